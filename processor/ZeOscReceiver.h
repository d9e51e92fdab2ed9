#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The remote-control receiver: one UDP port, one thread, and the product's own reading of OSC.
// The framework's OSC receiver is not used: its reader crashes on a message address that is not
// valid UTF-8, so one datagram from anywhere on the stage network would take the host down. The
// product needs nothing from a message but its address.
//
// Every datagram is judged here, on the receiving thread, before anything leaves it: one that is
// not a single well-formed message, or whose address names no action, ends here. The actions take
// any arguments, so well-formed is all they are checked for. What is left is an action's index,
// for the caller to queue: a flood from the network never reaches the message thread as more
// than that.
//
// The port is bound without address reuse. With reuse, every VARDO on the machine (two plug-in
// instances, a plug-in and the standalone program) would bind it, and the system would hand each
// datagram to the newest one only: the foot controller would silently drive whichever instance
// was opened last. Without it the first instance keeps the port, and a later one waits for it.
//
// Threads: connect, connectOrWait and disconnect from one thread at a time (the message thread, or
// the owner's constructor and destructor); the retries run on the message thread; the callback
// runs on the receiving thread. setAddresses may be called from any thread at any time: the
// receiving thread matches each datagram against the addresses set last.
class ZeOscReceiver : private juce::Thread,
                      private juce::Timer
{
public:
    // The index of the action a datagram's address names.
    using ActionCallback = std::function<void (int action)>;

    // How often a waiting receiver tries the port again.
    static constexpr int retryMilliseconds = 2000;

    explicit ZeOscReceiver (ActionCallback onMessageAction);
    ~ZeOscReceiver() override;

    // Binds the port on every interface and starts receiving; false when the port cannot be bound.
    bool connect (int port);
    // connect(); while the port is held by another program, tries again every retryMilliseconds
    // on the message thread until it is bound or disconnect() is called.
    void connectOrWait (int port);
    void disconnect();
    bool isConnected() const noexcept { return socket != nullptr; }
    // True while connectOrWait waits for its port.
    bool isWaitingForPort() const noexcept { return waitingPort.load() != 0; }

    // The address of a datagram holding exactly one well-formed OSC message: an address string,
    // a type-tag string starting with ',', and the arguments it names, strings zero-terminated and
    // padded with zeros to 4 bytes, numbers big-endian. The argument types of OSC 1.0 and its
    // common extensions are accepted: 32-bit 'i', 'f', 'r' (RGBA colour), 'c' (character) and 'm'
    // (MIDI message); 64-bit 'h', 'd' and 't' (time tag); 's' (string); 'b' (blob); and 'T', 'F',
    // 'N', 'I' (true, false, nil, impulse), which carry no bytes. Any other tag
    // makes the packet invalid: its arguments could not be told apart. Nothing for a bundle
    // (whose messages never performed actions), for any other packet, and for an address that is
    // not printable ASCII without blanks starting with '/', which no valid OSC address is.
    static std::optional<juce::String> readMessageAddress (const void* data, std::size_t size);

    // The addresses of the actions, in action order; a datagram naming the address at index i
    // performs action i.
    void setAddresses (const juce::StringArray& addresses);
    // The index of the first address equal to that of the datagram's message (readMessageAddress),
    // compared as text; -1 for none and for a datagram that is no message.
    int findAction (const void* data, std::size_t size) const;

private:
    bool bindAndStart (int port);
    void run() override;
    void timerCallback() override;

    ActionCallback onAction;
    std::unique_ptr<juce::DatagramSocket> socket;
    mutable std::mutex addressLock;
    std::vector<std::string> actionAddresses;
    std::atomic<int> waitingPort { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeOscReceiver)
};
