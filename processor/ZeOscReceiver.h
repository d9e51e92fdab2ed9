#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The remote-control receiver: one UDP port, one thread, and the product's own reading of OSC.
// The framework's OSC receiver is not used: its reader crashes on a message address that is not
// valid UTF-8, so one datagram from anywhere on the stage network would take the host down. The
// product needs nothing from a message but its address.
//
// Threads: connect and disconnect from one thread at a time (the message thread, or the owner's
// constructor and destructor); the callback runs on the receiving thread.
class ZeOscReceiver : private juce::Thread
{
public:
    using AddressCallback = std::function<void (const juce::String& address)>;

    explicit ZeOscReceiver (AddressCallback onMessageAddress);
    ~ZeOscReceiver() override;

    // Binds the port on every interface and starts receiving; false when the port cannot be bound.
    bool connect (int port);
    void disconnect();
    bool isConnected() const noexcept { return socket != nullptr; }

    // The address of a datagram holding exactly one well-formed OSC message: an address string,
    // a type-tag string starting with ',', and the arguments it names, strings zero-terminated and
    // padded with zeros to 4 bytes, numbers big-endian. Only the argument types the framework's
    // receiver knows are accepted (int32 'i', float32 'f', string 's', blob 'b', RGBA colour 'r'):
    // senders and tests rely on anything else making the packet invalid. Nothing for a bundle
    // (whose messages never performed actions), for any other packet, and for an address that is
    // not printable ASCII without blanks starting with '/', which no valid OSC address is.
    static std::optional<juce::String> readMessageAddress (const void* data, std::size_t size);

private:
    void run() override;

    AddressCallback onAddress;
    std::unique_ptr<juce::DatagramSocket> socket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeOscReceiver)
};
