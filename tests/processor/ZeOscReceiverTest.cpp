// The product's own reading of OSC datagrams: which packets count as one message, what address
// they give, and which action that address names.

#include "processor/ZeOscReceiver.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
// OSC's padded strings and big-endian numbers, as bytes.
struct Packet
{
    // Appends the string with its zero terminator and pads it to a multiple of four bytes; one to
    // four zeros are always added, so "/VARDO/tuner" (12 bytes) becomes 16 and "," becomes 4.
    Packet& text (const std::string& s)
    {
        bytes += s;
        bytes.append (4 - s.size() % 4, '\0');
        return *this;
    }
    // Appends bytes with no terminator or padding, for blob contents and for strings that are
    // meant to be malformed.
    Packet& raw (const std::string& s)
    {
        bytes += s;
        return *this;
    }
    // Appends the value as four big-endian bytes, highest first: 0x11223344 gives 11 22 33 44.
    Packet& word (std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char> ((v >> shift) & 0xff);
        return *this;
    }
    // The datagram built so far; it is read by data and size, since it holds zero bytes.
    std::string bytes;
};

// One datagram for readMessageAddress; an empty address means the datagram must be rejected.
struct Case
{
    const char* name;
    std::string bytes;
    std::optional<std::string> address;
};

// Lets the test framework print a case by its name rather than by its bytes.
std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.name; }

class ReadMessageAddress : public testing::TestWithParam<Case> {};

const std::string tuner = "/VARDO/tuner";

// The first eight cases are single well-formed messages and give their address; every later one
// must give nothing. In "EveryKnownType" the blob is a length word of 5, five bytes and three
// zeros, which pads it to eight.
const Case cases[] = {
    { "NoArguments", Packet().text (tuner).text (",").bytes, tuner },
    { "EveryKnownType", Packet().text (tuner).text (",ifsbr").word (1).word (0x3f000000).text ("abc").word (5).raw ("hello").raw (std::string (3, '\0')).word (0x11223344).bytes, tuner },
    { "EmptyBlobAndString", Packet().text (tuner).text (",bs").word (0).text ("").bytes, tuner },
    { "TagsWithoutBytes", Packet().text (tuner).text (",TFNI").bytes, tuner },
    { "SixtyFourBitTypes", Packet().text (tuner).text (",dht").word (0x3ff80000).word (0).word (0xffffffff).word (0xfffffffb).word (1).word (2).bytes, tuner },
    { "CharacterAndMidi", Packet().text (tuner).text (",cm").word ('x').word (0x00904064).bytes, tuner },
    { "EveryTypeAtOnce", Packet().text (tuner).text (",iTfsFdNhbItcmr").word (1).word (0x3f000000).text ("a").word (0).word (0).word (0).word (5)
                              .word (3).raw (std::string ("xyz\0", 4)).word (0).word (1).word ('c').word (0x00b00740).word (0xff0000ff).bytes, tuner },
    { "WildcardsArePassedOnAsText", Packet().text ("/VARDO/*").text (",").bytes, std::string ("/VARDO/*") },

    { "TooShort", std::string ("/VA"), std::nullopt },
    { "NoTypeTags", Packet().text (tuner).bytes, std::nullopt },
    { "TypeTagsWithoutComma", Packet().text (tuner).text ("i").word (1).bytes, std::nullopt },
    { "ArgumentMissing", Packet().text (tuner).text (",i").bytes, std::nullopt },
    { "StringNotEnded", Packet().text (tuner).text (",s").raw ("abcd").bytes, std::nullopt },
    { "BlobBeyondThePacket", Packet().text (tuner).text (",b").word (0x100000).bytes, std::nullopt },
    { "BlobLengthWithTopBit", Packet().text (tuner).text (",b").word (0xfffffffc).bytes, std::nullopt },
    { "UnknownType", Packet().text (tuner).text (",Z").bytes, std::nullopt },
    { "UnknownTypeAfterKnownOnes", Packet().text (tuner).text (",TiZ").word (1).bytes, std::nullopt },
    { "DoubleCutShort", Packet().text (tuner).text (",d").word (0).bytes, std::nullopt },
    { "TimeTagMissing", Packet().text (tuner).text (",it").word (1).bytes, std::nullopt },
    { "BytesForATagWithoutBytes", Packet().text (tuner).text (",T").word (1).bytes, std::nullopt },
    { "BytesAfterTheMessage", Packet().text (tuner).text (",").word (0).bytes, std::nullopt },
    { "PaddingNotZero", Packet().raw (tuner).raw (std::string ("\0xyz", 4)).text (",").bytes, std::nullopt },
    { "NoLeadingSlash", Packet().text ("VARDO/tuner").text (",").bytes, std::nullopt },
    { "Blank", Packet().text ("/VARDO/tu ner").text (",").bytes, std::nullopt },
    { "Bundle", Packet().text ("#bundle").word (0).word (1).word (16).text (tuner).text (",").bytes, std::nullopt },
    { "ContinuationByteAlone", Packet().text ("/VARD\xaf/tuner").text (",").bytes, std::nullopt },
    { "LeadByteCutOff", Packet().text ("/VARDO/tuner\xc3").text (",").bytes, std::nullopt },
    { "ValidUtf8ButNotAscii", Packet().text ("/VARDO/tun\xc3\xa9r").text (",").bytes, std::nullopt },
    { "ControlCharacter", Packet().text ("/VARDO/\ttuner").text (",").bytes, std::nullopt },
};

// Each instance is named after its case, so the names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P (Packets, ReadMessageAddress, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
} // namespace

TEST_P (ReadMessageAddress, GivesTheAddressOfExactlyOneWellFormedMessage)
{
    const auto& c = GetParam();
    // The size is passed alongside the pointer because the packet holds zero bytes of its own.
    const auto address = ZeOscReceiver::readMessageAddress (c.bytes.data(), c.bytes.size());

    // Presence is asserted first so the address is only dereferenced when one was expected.
    ASSERT_EQ (address.has_value(), c.address.has_value());
    if (c.address.has_value())
        EXPECT_EQ (address->toStdString(), *c.address);
}

namespace
{
// The address of a well-formed message against the table, as the receiving thread matches it.
struct MatchCase
{
    const char* name;
    std::string bytes;
    // Index into the table set in the test below, or -1 when no action matches.
    int action;
};

std::ostream& operator<< (std::ostream& out, const MatchCase& c) { return out << c.name; }

class FindAction : public testing::TestWithParam<MatchCase> {};

// "/VARDO" sits at indices 3 and 4 of the table, so 3 shows the first match wins; matching is
// exact, by case, with no wildcard expansion, and a malformed message or a bundle names nothing.
const MatchCase matchCases[] = {
    { "First", Packet().text ("/VARDO/next_scene").text (",").bytes, 0 },
    { "WithArguments", Packet().text ("/VARDO/delay").text (",is").word (1).text ("x").bytes, 2 },
    { "TheFirstOfTwoEqualAddresses", Packet().text ("/VARDO").text (",").bytes, 3 },
    { "OtherCase", Packet().text ("/VARDO/DELAY").text (",").bytes, -1 },
    { "APrefixOfOne", Packet().text ("/VARDO/del").text (",").bytes, -1 },
    { "OneAsPrefix", Packet().text ("/VARDO/delay/x").text (",").bytes, -1 },
    { "Wildcard", Packet().text ("/VARDO/*").text (",").bytes, -1 },
    { "ArgumentMissing", Packet().text ("/VARDO/delay").text (",i").bytes, -1 },
    { "Bundle", Packet().text ("#bundle").word (0).word (1).word (20).text ("/VARDO/delay").text (",").bytes, -1 },
};

INSTANTIATE_TEST_SUITE_P (Packets, FindAction, testing::ValuesIn (matchCases),
                          [] (const testing::TestParamInfo<MatchCase>& info) { return std::string (info.param.name); });
} // namespace

TEST_P (FindAction, GivesTheFirstActionWhoseAddressIsExactlyTheMessages)
{
    // The callback is never reached here: findAction is called directly, with no socket.
    ZeOscReceiver receiver ([] (int) {});
    // Indices 0 to 4 are the action numbers that matchCases expects.
    receiver.setAddresses ({ "/VARDO/next_scene", "/VARDO/tuner", "/VARDO/delay", "/VARDO", "/VARDO" });
    const auto& c = GetParam();
    EXPECT_EQ (receiver.findAction (c.bytes.data(), c.bytes.size()), c.action);
}

TEST (ZeOscReceiver, DeliversTheActionsOfDatagramsItReceives)
{
    std::mutex lock;
    std::vector<int> received;
    juce::WaitableEvent arrived;
    // The callback runs on the receiving thread, so the vector is guarded; the event fires once
    // both expected actions are in.
    ZeOscReceiver receiver ([&] (int action)
    {
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (action);
        if (received.size() == 2)
            arrived.signal();
    });
    receiver.setAddresses ({ "/VARDO/tuner", "/VARDO/delay" });

    // Any free port: the processor's own may be in use by another program.
    const int port = harness::freeUdpPort();
    ASSERT_TRUE (receiver.connect (port));

    juce::DatagramSocket sender;
    // In order: a non-ASCII address, delay with an int argument (action 1), reverb (in no table),
    // tuner (action 0); only the second and fourth should reach the callback.
    for (const auto& packet : { Packet().text ("/VARD\xaf/tuner").text (",").bytes, Packet().text ("/VARDO/delay").text (",i").word (1).bytes,
                                Packet().text ("/VARDO/reverb").text (",").bytes, Packet().text ("/VARDO/tuner").text (",").bytes })
        ASSERT_EQ (sender.write ("127.0.0.1", port, packet.data(), (int) packet.size()), (int) packet.size());

    // Up to ten seconds for both actions; only two of the four datagrams can ever arrive.
    ASSERT_TRUE (arrived.wait (10000));
    receiver.disconnect();
    EXPECT_FALSE (receiver.isConnected());
    // The expected order follows the send order, as datagrams on the loopback address arrive.
    EXPECT_EQ (received, (std::vector<int> { 1, 0 })) << "junk and addresses of no action end on the receiving thread";
}

// The stage-mode file may be read again while the port receives: each datagram is matched against
// one whole table, the old or the new, never a table half replaced.
TEST (ZeOscReceiver, TheAddressesCanBeReplacedWhileItReceives)
{
    std::mutex lock;
    std::vector<int> received;
    ZeOscReceiver receiver ([&] (int action)
    {
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (action);
    });
    // Reads under the same lock, as the receiving thread may still be appending.
    const auto count = [&] (int action)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::count (received.begin(), received.end(), action);
    };

    // The tuner is action 1 in both tables.
    const juce::StringArray first { "/VARDO/a", "/VARDO/tuner" }, second { "/VARDO/b", "/VARDO/tuner", "/VARDO/c" };
    receiver.setAddresses (first);
    const int port = harness::freeUdpPort();
    ASSERT_TRUE (receiver.connect (port));

    juce::DatagramSocket sender;
    const auto tuner = Packet().text ("/VARDO/tuner").text (",").bytes;
    // Each send happens right after a table swap; because the tuner is index 1 in both, every
    // tuner matched in this loop must give 1.
    for (int i = 0; i < 2000; ++i)
    {
        receiver.setAddresses (i % 2 == 0 ? second : first);
        sender.write ("127.0.0.1", port, tuner.data(), (int) tuner.size());
    }

    // Once replaced, the tuner's address names nothing; the socket keeps the datagrams in order.
    receiver.setAddresses ({ "/VARDO/end" });
    const auto end = Packet().text ("/VARDO/end").text (",").bytes;
    // Sends end and tuner pairs every 10 ms until the first end (action 0) is seen, giving up
    // after 6000 rounds.
    for (int i = 0; i < 6000 && count (0) == 0; ++i)
    {
        sender.write ("127.0.0.1", port, end.data(), (int) end.size());
        sender.write ("127.0.0.1", port, tuner.data(), (int) tuner.size());
        juce::Thread::sleep (10);
    }
    receiver.disconnect();

    ASSERT_GT (count (0), 0);
    // The first 0 splits the list: before it only tuners from the alternating tables, after it
    // only ends.
    const auto firstEnd = std::find (received.begin(), received.end(), 0);
    // At least one tuner from the swapping loop must have been matched.
    EXPECT_GT (firstEnd - received.begin(), 0) << "tuners sent while the tables changed were matched";
    // Everything before the first end is action 1, so no datagram saw a half-replaced table.
    EXPECT_EQ (std::count (received.begin(), firstEnd, 1), firstEnd - received.begin()) << "only the tuner, by either table";
    // Everything from the first end on is 0: tuners sent after the last swap match nothing.
    EXPECT_EQ (std::count (firstEnd, received.end(), 0), received.end() - firstEnd) << "the old address, no more";
}

// A port held by another socket is never taken from it, whether that socket allows address reuse
// (the framework's default) or not; a waiting receiver takes it once it is free.
TEST (ZeOscReceiver, WaitsForAPortHeldElsewhereAndTakesItOnceFree)
{
    // Both kinds of holder must keep the port from the receiver.
    for (const bool holderAllowsReuse : { true, false })
    {
        SCOPED_TRACE (holderAllowsReuse);
        const int port = harness::freeUdpPort();
        auto holder = std::make_unique<juce::DatagramSocket> (false);
        holder->setEnablePortReuse (holderAllowsReuse);
        ASSERT_TRUE (holder->bindToPort (port));

        juce::WaitableEvent arrived;
        ZeOscReceiver receiver ([&] (int) { arrived.signal(); });
        receiver.setAddresses ({ "/VARDO/delay" });
        // A plain connect fails at once; connectOrWait then leaves the receiver unconnected but
        // waiting.
        EXPECT_FALSE (receiver.connect (port));
        receiver.connectOrWait (port);
        EXPECT_FALSE (receiver.isConnected());
        EXPECT_TRUE (receiver.isWaitingForPort());

        // Freeing the port lets the waiting receiver take it; the message loop is pumped in 10 ms
        // steps, up to 6000 of them, while that happens.
        holder.reset();
        for (int i = 0; i < 6000 && ! receiver.isConnected(); ++i)
            harness::runMessageLoop (10);
        ASSERT_TRUE (receiver.isConnected()) << "taken within a few seconds";
        EXPECT_FALSE (receiver.isWaitingForPort());

        juce::DatagramSocket sender;
        const auto packet = Packet().text ("/VARDO/delay").text (",").bytes;
        // A datagram that reaches the callback shows the receiver really holds the port.
        ASSERT_EQ (sender.write ("127.0.0.1", port, packet.data(), (int) packet.size()), (int) packet.size());
        EXPECT_TRUE (arrived.wait (10000));

        // Disconnecting ends a wait as well.
        ZeOscReceiver later ([] (int) {});
        // The port is now held by the first receiver, so this one can only wait.
        later.connectOrWait (port);
        EXPECT_TRUE (later.isWaitingForPort());
        later.disconnect();
        EXPECT_FALSE (later.isWaitingForPort());
    }
}
