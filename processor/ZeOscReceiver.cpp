/*
 * Receives OSC datagrams on its own thread and turns each one into at most one action index. run()
 * waits on the socket and reads a datagram whole. findAction then parses it with PacketReader,
 * which walks the OSC layout without copying and rejects any packet whose lengths, padding or type
 * tags do not add up exactly. The address is compared byte for byte with the table that
 * setAddresses swaps in under addressLock. Binding happens on the caller's thread or, while the
 * port is taken, on timer retries; disconnect stops the thread before it frees the socket.
 */
#include "processor/ZeOscReceiver.h"

#include <cstring>
#include <utility>

namespace
{
// The largest payload a UDP datagram can carry.
constexpr int maximumDatagram = 65535;
constexpr int pollMilliseconds = 100;

// A cursor over one datagram: each step checks the bytes left before it moves, so reads never pass
// size, and a failed step ends the parse.
class PacketReader
{
public:
    PacketReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool isAtEnd() const noexcept { return position == size; }

    // A zero-terminated string padded with zeros to a multiple of 4 bytes; its bytes without the
    // terminator, or nothing.
    std::optional<std::pair<const std::uint8_t*, std::size_t>> string() noexcept
    {
        const auto* start = data + position;
        // memchr is bounded by the bytes left, so a string with no zero before the end of the
        // datagram fails.
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (start, 0, size - position));
        if (end == nullptr)
            return std::nullopt;

        const auto length = static_cast<std::size_t> (end - start);
        // The terminator counts toward the padding: "/ab" (3 bytes) takes 4, and "/abc" (4 bytes)
        // takes 8.
        if (! skipPadded (length + 1))
            return std::nullopt;

        return std::make_pair (start, length);
    }

    bool skipWord() noexcept { return skip (4); }

    bool skipBlob() noexcept
    {
        if (size - position < 4)
            return false;

        const auto* p = data + position;
        // The blob's size is a big-endian 32-bit word; a size of 5 then skips 8 bytes of data and
        // padding.
        const auto length = (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16)
                            | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
        position += 4;
        return skipPadded (length);
    }

private:
    bool skip (std::size_t count) noexcept
    {
        if (count > size - position)
            return false;
        position += count;
        return true;
    }

    // `count` bytes, then zeros up to the next multiple of 4.
    bool skipPadded (std::size_t count) noexcept
    {
        const auto padded = (count + 3) / 4 * 4;
        if (count > size - position || padded > size - position)
            return false;

        // Padding must be zero bytes; anything else makes the packet invalid.
        for (auto i = position + count; i < position + padded; ++i)
            if (data[i] != 0)
                return false;

        position += padded;
        return true;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// Printable ASCII without blanks, the only characters an OSC address may hold.
bool isPlainAddress (const std::uint8_t* text, std::size_t length) noexcept
{
    if (length == 0 || text[0] != '/')
        return false;

    for (std::size_t i = 0; i < length; ++i)
        if (text[i] <= 0x20 || text[i] > 0x7e)
            return false;

    return true;
}

// The address bytes of a datagram readMessageAddress takes, without a copy.
std::optional<std::pair<const std::uint8_t*, std::size_t>> readAddress (const void* data, std::size_t size) noexcept
{
    // Fewer than 4 bytes cannot hold even a padded address.
    if (data == nullptr || size < 4)
        return std::nullopt;

    PacketReader reader (static_cast<const std::uint8_t*> (data), size);

    const auto address = reader.string();
    // A bundle begins with '#', not '/', so it is rejected here.
    if (! address.has_value() || ! isPlainAddress (address->first, address->second))
        return std::nullopt;

    const auto tags = reader.string();
    if (! tags.has_value() || tags->second == 0 || tags->first[0] != ',')
        return std::nullopt;

    // Starts after the ','. Each tag consumes its argument's bytes, so a tag string of "," alone
    // passes with no arguments.
    for (std::size_t i = 1; i < tags->second; ++i)
    {
        bool ok = false;
        switch (tags->first[i])
        {
            case 'i': case 'f': case 'r': case 'c': case 'm': ok = reader.skipWord(); break;
            case 'h': case 'd': case 't': ok = reader.skipWord() && reader.skipWord(); break;
            case 's': ok = reader.string().has_value(); break;
            case 'b': ok = reader.skipBlob(); break;
            case 'T': case 'F': case 'N': case 'I': ok = true; break;
            default: break;
        }

        if (! ok)
            return std::nullopt;
    }

    // Bytes left over after the last argument mean a second message or a malformed one, and the
    // whole datagram is rejected.
    if (! reader.isAtEnd())
        return std::nullopt;

    return address;
}
} // namespace

ZeOscReceiver::ZeOscReceiver (ActionCallback onMessageAction)
    : juce::Thread ("VARDO OSC"), onAction (std::move (onMessageAction))
{
}

ZeOscReceiver::~ZeOscReceiver()
{
    disconnect();
}

bool ZeOscReceiver::connect (int port)
{
    // Stops any earlier socket, thread and retry timer before binding anew.
    disconnect();
    return bindAndStart (port);
}

bool ZeOscReceiver::bindAndStart (int port)
{
    // The framework's datagram socket allows address reuse from the start; off before binding.
    auto candidate = std::make_unique<juce::DatagramSocket> (false);
    candidate->setEnablePortReuse (false);
    if (! candidate->bindToPort (port))
        return false;

    // The socket is kept only once it is bound, so isConnected() stays false on failure and run()
    // always has a socket.
    socket = std::move (candidate);
    startThread();
    return true;
}

void ZeOscReceiver::connectOrWait (int port)
{
    if (connect (port))
        return;

    waitingPort.store (port);
    // The retries run on the message thread; a nonzero waitingPort also makes isWaitingForPort()
    // true.
    startTimer (retryMilliseconds);
}

void ZeOscReceiver::timerCallback()
{
    const int port = waitingPort.load();
    if (port == 0)
    {
        stopTimer();
        return;
    }

    // On failure the timer keeps running and tries again after retryMilliseconds.
    if (socket == nullptr && bindAndStart (port))
    {
        stopTimer();
        waitingPort.store (0);
    }
}

void ZeOscReceiver::disconnect()
{
    stopTimer();
    waitingPort.store (0);

    if (socket == nullptr)
        return;

    // Closing the socket wakes the thread from its wait.
    signalThreadShouldExit();
    socket->shutdown();
    stopThread (10000);
    socket.reset();
}

void ZeOscReceiver::run()
{
    // One buffer of the largest datagram size per thread start, so a datagram fits whole and
    // nothing is allocated per datagram.
    juce::HeapBlock<std::uint8_t> buffer (maximumDatagram);

    while (! threadShouldExit())
    {
        // The 100 ms timeout bounds how long an exit request waits to be noticed; a negative
        // result ends the thread.
        const int ready = socket->waitUntilReady (true, pollMilliseconds);
        if (ready < 0 || threadShouldExit())
            return;
        if (ready == 0)
            continue;

        const int received = socket->read (buffer.get(), maximumDatagram, false);
        if (received <= 0)
            continue;

        // Parsing and matching happen here, on the receiving thread, so only an index into the
        // address table reaches the callback.
        const int action = findAction (buffer.get(), static_cast<std::size_t> (received));
        if (action >= 0 && onAction != nullptr)
            onAction (action);
    }
}

std::optional<juce::String> ZeOscReceiver::readMessageAddress (const void* data, std::size_t size)
{
    const auto address = readAddress (data, size);
    if (! address.has_value())
        return std::nullopt;

    // The bytes passed isPlainAddress, so this conversion sees ASCII only; the explicit length
    // means no terminator is needed.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (address->first), static_cast<int> (address->second));
}

void ZeOscReceiver::setAddresses (const juce::StringArray& addresses)
{
    // Converted to std::string once here, so findAction compares raw bytes with no conversion per
    // datagram.
    std::vector<std::string> table;
    table.reserve ((size_t) addresses.size());
    for (const auto& address : addresses)
        table.push_back (address.toStdString());

    // Swapped under the lock, freed outside it: the receiving thread waits for no allocation.
    {
        const std::lock_guard<std::mutex> lock (addressLock);
        actionAddresses.swap (table);
    }
}

int ZeOscReceiver::findAction (const void* data, std::size_t size) const
{
    const auto address = readAddress (data, size);
    if (! address.has_value())
        return -1;

    // Compared as text, exactly: wildcard matching (whose cost grows exponentially with the
    // asterisks of a pattern) is never run on what arrives from the network.
    const std::lock_guard<std::mutex> lock (addressLock);
    // The lock is held through the loop, so no swap can happen mid-search. The first equal entry
    // wins when addresses repeat, and lengths are compared first so memcmp never reads past either
    // string.
    for (size_t i = 0; i < actionAddresses.size(); ++i)
    {
        const auto& candidate = actionAddresses[i];
        if (candidate.size() == address->second && std::memcmp (candidate.data(), address->first, address->second) == 0)
            return (int) i;
    }

    return -1;
}
