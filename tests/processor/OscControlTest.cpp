// OSC remote control with real datagrams on 127.0.0.1: messages from liblo's oscsend, and raw
// bytes from a plain UDP socket for what no well-behaved client sends. The port is one the system
// finds free when a test starts, handed to the processor in place of 9093, so that a running
// VARDO or another test run on the machine never collides with these tests.

#include "StageTestFiles.h"
#include "processor/ZeOscHandoff.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stagefiles;

namespace
{
// The port of the running test.
int port = 0;

bool hasOscsend()
{
    juce::ChildProcess which;
    return which.start ("which oscsend") && which.waitForProcessToFinish (10000) && which.getExitCode() == 0;
}

// OSC's padded strings and big-endian numbers.
struct OscBytes
{
    OscBytes& text (const juce::String& s)
    {
        out.write (s.toRawUTF8(), s.getNumBytesAsUTF8());
        out.writeRepeatedByte (0, (size_t) (4 - (int) (s.getNumBytesAsUTF8() % 4)));
        return *this;
    }
    OscBytes& raw (const void* data, size_t size)
    {
        out.write (data, size);
        return *this;
    }
    OscBytes& int32 (juce::int32 v)
    {
        out.writeIntBigEndian (v);
        return *this;
    }
    OscBytes& block (const juce::MemoryBlock& b)
    {
        out << b;
        return *this;
    }
    juce::MemoryBlock get() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

juce::MemoryBlock message (const juce::String& address) { return OscBytes().text (address).text (",").get(); }

juce::MemoryBlock bundleOf (const juce::MemoryBlock& element)
{
    return OscBytes().text ("#bundle").int32 (0).int32 (1).int32 ((juce::int32) element.getSize()).block (element).get();
}

void sendRaw (const juce::MemoryBlock& bytes)
{
    juce::DatagramSocket socket;
    ASSERT_EQ (socket.write ("127.0.0.1", port, bytes.getData(), (int) bytes.getSize()), (int) bytes.getSize());
}

template <typename Predicate>
bool waitUntil (Predicate predicate)
{
    // Delivery takes the receiver thread and a message-loop turn; a generous bound only stops a
    // broken build from hanging.
    for (int i = 0; i < 6000 && ! predicate(); ++i)
        harness::runMessageLoop (10);
    return predicate();
}

// Test programs keep the port closed (see support/TestMain.cpp); these tests open a free one.
struct OpenRemoteControlPort
{
    OpenRemoteControlPort() : scoped ((port = harness::freeUdpPort())) {}
    harness::ScopedRemoteControlPort scoped;
};

class OscControl : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasOscsend())
            GTEST_SKIP() << "oscsend (liblo-tools) is not installed";

        clearUserFolder();
        writeStageMode ([this] (juce::var& d)
        {
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, 0)->setProperty (StageModeFile::slotPresetKey (m), "");
            if (editFile)
                editFile (d);
        });
        processor = std::make_unique<ZePluginAudioProcessor>();
    }

    void oscsend (const juce::StringArray& addressAndArguments)
    {
        juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port) };
        command.addArray (addressAndArguments);
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (command));
        ASSERT_TRUE (child.waitForProcessToFinish (10000));
        ASSERT_EQ (child.getExitCode(), 0u) << command.joinIntoString (" ");
    }

    bool isOn (const char* id) const { return processor->apvts.getRawParameterValue (id)->load() != 0.0f; }

    // Everything sent before has been handled once a later message has been: the datagrams go
    // through one socket, one thread and one message queue in order.
    void sync()
    {
        const bool before = isOn ("isCompOn");
        sendRaw (message ("/VARDO/compressor"));
        ASSERT_TRUE (waitUntil ([&] { return isOn ("isCompOn") != before; })) << "the marker message never arrived";
    }

    void expectUntouched()
    {
        EXPECT_EQ (processor->visibleFxTab.load(), 1);
        EXPECT_FALSE (isOn ("isDelayOn"));
        EXPECT_EQ (processor->currentScene.load(), 0);
        EXPECT_EQ (processor->currentSlot.load(), -1);
        EXPECT_FALSE (isOn ("isReverbOn"));
    }

    OpenRemoteControlPort openPort;
    std::function<void (juce::var&)> editFile;
    std::unique_ptr<ZePluginAudioProcessor> processor;
};
} // namespace

TEST_F (OscControl, AddressesAndCommandsFollowTheActions)
{
    ASSERT_EQ (processor->oscAddresses.size(), 20);
    ASSERT_EQ (processor->oscCommandTexts.size(), 20);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (processor->oscAddresses[i], "/VARDO/" + juce::String (StageAction::keys[i]));
        EXPECT_EQ (processor->oscCommandTexts[i], processor->oscAddresses[i] + " 1");
    }
}

TEST_F (OscControl, KnownAddressPerformsItsActionWhateverTheArguments)
{
    // Arguments are never read, whatever their types: those of OSC 1.0 and its usual extensions.
    const juce::StringArray argumentSets[] = { {}, { "i", "1" }, { "i", "0" }, { "s", "hello" }, { "f", "0.5" }, { "isf", "7", "x", "2" },
                                               { "T" }, { "F" }, { "N" }, { "I" }, { "d", "1.5" }, { "h", "-5" }, { "c", "x" },
                                               { "m", "90407f00" }, { "TFNIdhcmisf", "1.5", "7", "y", "00000001", "2", "z", "0.5" } };

    int expectedPage = 1;
    for (const auto& arguments : argumentSets)
    {
        juce::StringArray command { "/VARDO/tuner" };
        command.addArray (arguments);
        oscsend (command);
        expectedPage = expectedPage == 0 ? 1 : 0;
        EXPECT_TRUE (waitUntil ([&] { return processor->visibleFxTab.load() == expectedPage; }))
            << "arguments: " << arguments.joinIntoString (" ");
    }

    // A time tag, which oscsend cannot send.
    sendRaw (OscBytes().text ("/VARDO/tuner").text (",t").int32 (0).int32 (1).get());
    expectedPage = expectedPage == 0 ? 1 : 0;
    EXPECT_TRUE (waitUntil ([&] { return processor->visibleFxTab.load() == expectedPage; })) << "a time tag";

    oscsend ({ "/VARDO/delay" });
    EXPECT_TRUE (waitUntil ([&] { return isOn ("isDelayOn"); }));
    oscsend ({ "/VARDO/delay", "i", "1" });
    EXPECT_TRUE (waitUntil ([&] { return ! isOn ("isDelayOn"); })) << "there is no 'on' message: every message switches";

    oscsend ({ "/VARDO/slot_2" });
    EXPECT_TRUE (waitUntil ([&] { return processor->currentSlot.load() == 1; }));
    oscsend ({ "/VARDO/next_scene" });
    EXPECT_TRUE (waitUntil ([&] { return processor->currentScene.load() == 1; }));
}

TEST_F (OscControl, OtherCaseWildcardsAndStrangersDoNothing)
{
    for (const char* address : { "/VARDO/TUNER", "/vardo/tuner", "/VARDO/*", "/*/tuner", "/VARDO/tune?", "/VARDO/{tuner,delay}",
                                 "/VARDO/[d]elay", "/VARDO", "/VARDO/tuner/extra", "/OTHER/next_scene", "/VARDO/next_scene_" })
        oscsend ({ address });

    sync();
    expectUntouched();
}

TEST_F (OscControl, MessagesInsideABundleDoNothing)
{
    sendRaw (bundleOf (message ("/VARDO/tuner")));
    sendRaw (bundleOf (bundleOf (message ("/VARDO/delay"))));
    sync();
    expectUntouched();
}

TEST_F (OscControl, JunkDatagramsAreDroppedWithoutHarm)
{
    std::vector<juce::MemoryBlock> junk;
    junk.emplace_back ("/", 1);
    junk.emplace_back ("/VA", 3);
    junk.emplace_back (juce::MemoryBlock (4, true));
    junk.push_back (OscBytes().text ("/VARDO/tuner").get());                                  // no type tags
    junk.push_back (OscBytes().text ("/VARDO/tuner").text (",i").get());                      // argument missing
    junk.push_back (OscBytes().text ("/VARDO/tuner").text (",s").raw ("abcd", 4).get());      // string not ended
    junk.push_back (OscBytes().text ("/VARDO/tuner").text (",b").int32 (0x100000).get());     // blob larger than the datagram
    junk.push_back (OscBytes().text ("/VARDO/tuner").text (",Z").get());                      // unknown type
    junk.push_back (OscBytes().text ("/VARDO/tuner").text (",d").int32 (0).get());            // a double cut short
    junk.push_back (OscBytes().text ("VARDO/tuner").text (",").get());                        // no leading slash
    junk.push_back (OscBytes().text ("/VARDO/tu ner").text (",").get());                      // a blank
    junk.push_back (OscBytes().raw ("/VARDO/\xff\xfe\0\0", 12).text (",").get());             // not ASCII
    junk.push_back (OscBytes().text ("#bundle").int32 (0).int32 (1).int32 (0x7ffffff0).get()); // element overruns
    junk.push_back (OscBytes().text ("#bundle").int32 (0).get());                              // time tag cut off

    // A pattern whose wildcard matching against the addresses would take longer than the
    // universe has existed.
    junk.push_back (message ("/VARDO/" + juce::String::repeatedString ("*", 200) + "x"));
    junk.push_back (message ("/" + juce::String::repeatedString ("*", 3000) + "/" + juce::String::repeatedString ("?*", 3000) + "!"));

    auto nested = message ("/VARDO/tuner");
    for (int depth = 0; depth < 1000; ++depth)
        nested = bundleOf (nested);
    junk.push_back (nested);

    juce::MemoryBlock large (60000);
    large.fillWith ('A');
    large[0] = '/';
    junk.push_back (large);

    juce::Random random (2024);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock noise ((size_t) (4 + random.nextInt (1500)));
        for (size_t b = 0; b < noise.getSize(); ++b)
            noise[b] = (char) random.nextInt (256);
        if (i % 2 == 0)   // half of them start like a message to a known address
            noise.copyFrom ("/VARDO/tuner\0\0\0\0", 0, 16);
        junk.push_back (noise);
    }

    for (size_t i = 0; i < junk.size(); ++i)
    {
        sendRaw (junk[i]);
        // Let the receiver catch up now and then: a socket drops what overflows its buffer, and
        // this shows the receiver is still alive after each group.
        if (i % 20 == 19)
            sync();
    }

    sync();
    expectUntouched();
}

// Found by fuzzing: the framework's OSC reader crashed on such an address (a negative-size copy
// while splitting the address), taking the host down with one datagram.
TEST_F (OscControl, AddressesThatAreNotUtf8AreDroppedWithoutHarm)
{
    const std::vector<std::string> addresses { std::string ("/VARD\xaf/tuner"),      // a continuation byte alone
                                               std::string ("/VARDO/tuner\xc3"),     // a lead byte cut off
                                               std::string ("/\xe2\x82/delay"),       // a sequence cut short
                                               std::string ("/VARDO/\xc0\xaf"),       // an overlong form
                                               std::string ("/\xf8\x88\x80\x80\x80") };
    for (const auto& address : addresses)
    {
        OscBytes packet;
        packet.raw (address.data(), address.size()).raw ("\0\0\0\0", 4 - address.size() % 4).text (",");
        sendRaw (packet.get());
        sendRaw (bundleOf (packet.get()));
    }

    sync();
    expectUntouched();
}

TEST_F (OscControl, ArgumentsNeverReachAFile)
{
    const auto before = bytesOf (stageModeFile());
    oscsend ({ "/VARDO/slot_1", "s", "../../../etc/passwd" });
    oscsend ({ "/VARDO/slot_1", "s", presetFolder().getChildFile ("User/Evil.xml").getFullPathName() });
    sync();
    EXPECT_EQ (processor->getActivePresetFile(), juce::File());
    EXPECT_FALSE (presetFolder().getChildFile ("User/Evil.xml").exists());
    EXPECT_EQ (bytesOf (stageModeFile()), before);
}

namespace
{
struct StageChangeCounter : ZePluginAudioProcessor::StageModeListener
{
    void stageModeChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

// A flood while the message thread is busy elsewhere (a host loading, a dialog): what waits is
// the queue of actions, no larger than it is, and one message-thread call takes all of it: the
// slot actions of six senders taking turns load each slot once, not once per datagram. What did
// not fit is told once, with its number, after the flood.
TEST_F (OscControl, AFloodWaitsInABoundedQueueThatOneCallTakes)
{
    StageChangeCounter changes;
    processor->addStageModeListener (&changes);

    juce::DatagramSocket sender;
    const juce::MemoryBlock flood[] = { message ("/VARDO/slot_1"), message ("/VARDO/slot_2"), message ("/VARDO/none"),
                                        OscBytes().text ("/VARDO/slot_2").text (",i").get() };
    int sent = 0;
    const auto sendSome = [&]
    {
        for (int i = 0; i < 100; ++i, ++sent)
        {
            const auto& packet = flood[sent % 4];
            sender.write ("127.0.0.1", port, packet.getData(), (int) packet.getSize());
        }
        juce::Thread::sleep (1);
    };

    // The message loop does not run meanwhile. Datagrams the system's socket buffer drops never
    // reach the receiver, so it sends until the queue is full and more were counted as dropped.
    while (processor->pendingOsc.getNumDropped() < 1000 && sent < 10000000)
    {
        sendSome();
        ASSERT_LE (processor->pendingOsc.getNumPending(), ZeOscHandoff::capacity);
    }
    EXPECT_EQ (changes.calls, 0);

    // Closing the port ends the receiving thread: the counts are final.
    processor->oscReceiver.disconnect();
    EXPECT_EQ (processor->pendingOsc.getNumPending(), ZeOscHandoff::capacity);
    const auto dropped = processor->pendingOsc.getNumDropped();

    processor->messageThread.flush();
    EXPECT_EQ (processor->pendingOsc.getNumPending(), 0) << "one call takes the whole queue";
    EXPECT_EQ (changes.calls, 2) << "slot 1 and slot 2 once each";

    // Told at the next look, which finds no new drops.
    ASSERT_TRUE (waitUntil ([&] { return ! processor->playerNotices.isEmpty(); }));
    const auto notices = harness::takeNotices (*processor);
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].heading, "OSC MESSAGES WERE MISSED");
    EXPECT_TRUE (notices[0].detail.startsWith (juce::String (dropped) + " OSC messages came")) << notices[0].detail;

    // Remote control goes on; nothing more is told.
    ASSERT_TRUE (processor->oscReceiver.connect (port));
    sync();
    harness::runMessageLoop (50);
    EXPECT_TRUE (harness::takeNotices (*processor).empty());
    processor->removeStageModeListener (&changes);
}

class OscControlEditedFile : public OscControl
{
protected:
    void SetUp() override
    {
        editFile = [] (juce::var& d)
        {
            member (d, "OSC").setProperty ("slot_1", "/first_slot");
            member (d, "OSC").setProperty ("tuner", "/my tuner");     // a blank: not an OSC address
            member (d, "OSC").setProperty ("delay", "/de*lay");       // a wildcard
            member (d, "OSC").setProperty ("reverb", "");
        };
        OscControl::SetUp();
    }
};

TEST_F (OscControlEditedFile, TextsFromTheFileTakeEffectAndInvalidOnesFallBack)
{
    ASSERT_EQ (processor->oscAddresses.size(), 20);
    EXPECT_EQ (processor->oscAddresses[2], "/VARDO/first_slot");
    EXPECT_EQ (processor->oscAddresses[10], "/VARDO/tuner");
    EXPECT_EQ (processor->oscAddresses[14], "/VARDO/delay");
    EXPECT_EQ (processor->oscAddresses[15], "/VARDO");
    EXPECT_EQ (processor->oscCommandTexts[15], "/VARDO 1");

    oscsend ({ "/VARDO/slot_1" });
    sync();
    EXPECT_EQ (processor->currentSlot.load(), -1) << "the old address does nothing";

    oscsend ({ "/VARDO/first_slot" });
    EXPECT_TRUE (waitUntil ([&] { return processor->currentSlot.load() == 0; }));
    oscsend ({ "/VARDO/tuner" });
    EXPECT_TRUE (waitUntil ([&] { return processor->visibleFxTab.load() == 0; }));
    oscsend ({ "/VARDO" });
    EXPECT_TRUE (waitUntil ([&] { return isOn ("isReverbOn"); }));
}

//==================================================================================================
// The port held by another program: the processor works without remote control, never takes the
// port from the holder, and takes it once it is free.
struct HolderCase
{
    const char* name;
    bool addressReuse;   // how the holder bound the port (the framework's sockets, and older
                         // VARDOs, allow reuse)
};

void PrintTo (const HolderCase& c, std::ostream* out) { *out << c.name; }

class OscControlPortTaken : public testing::TestWithParam<HolderCase>
{
};

TEST_P (OscControlPortTaken, ProcessorWorksWithoutOscWhenThePortIsTaken)
{
    // The holder takes any free port; the processor is given the same one.
    const int holder = ::socket (AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE (holder, 0);
    const int reuse = GetParam().addressReuse ? 1 : 0;
    ASSERT_EQ (::setsockopt (holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse)), 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    ASSERT_EQ (::bind (holder, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    socklen_t length = sizeof (address);
    ASSERT_EQ (::getsockname (holder, reinterpret_cast<sockaddr*> (&address), &length), 0);
    port = ntohs (address.sin_port);

    clearUserFolder();
    harness::ScopedRemoteControlPort openPort (port);
    auto processor = std::make_unique<ZePluginAudioProcessor>();
    EXPECT_EQ (processor->getRemoteControlPort(), port);
    EXPECT_TRUE (processor->isRemoteControlPortTaken());
    EXPECT_FALSE (processor->oscReceiver.isConnected());

    // The holder receives the datagram; the processor never sees it.
    sendRaw (message ("/VARDO/tuner"));
    char received[64] {};
    timeval timeout { 60, 0 };
    ::setsockopt (holder, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    EXPECT_GT (::recv (holder, received, sizeof (received), 0), 0);
    harness::runMessageLoop (50);
    EXPECT_EQ (processor->visibleFxTab.load(), 1);

    processor->performStageAction (10);
    EXPECT_EQ (processor->visibleFxTab.load(), 0) << "everything else works as usual";

    // Freed, the port is taken within a few seconds, and remote control works.
    ::close (holder);
    EXPECT_TRUE (waitUntil ([&] { return processor->oscReceiver.isConnected(); }));
    EXPECT_FALSE (processor->isRemoteControlPortTaken());
    sendRaw (message ("/VARDO/tuner"));
    EXPECT_TRUE (waitUntil ([&] { return processor->visibleFxTab.load() == 1; }));
}

INSTANTIATE_TEST_SUITE_P (Holders, OscControlPortTaken,
                          testing::Values (HolderCase { "withoutAddressReuse", false }, HolderCase { "withAddressReuse", true }),
                          [] (const testing::TestParamInfo<HolderCase>& info) { return std::string (info.param.name); });

// Two instances in one process, as two plug-in instances in one host: the first keeps the port,
// the second leaves it alone and takes over once the first is gone.
TEST (OscControlPort, TheFirstInstanceKeepsThePortAndTheNextTakesItOnceItIsFree)
{
    clearUserFolder();
    OpenRemoteControlPort openPort;
    auto first = std::make_unique<ZePluginAudioProcessor>();
    auto second = std::make_unique<ZePluginAudioProcessor>();

    EXPECT_TRUE (first->oscReceiver.isConnected());
    EXPECT_FALSE (first->isRemoteControlPortTaken());
    EXPECT_FALSE (second->oscReceiver.isConnected());
    EXPECT_TRUE (second->isRemoteControlPortTaken());

    // Every message reaches the first, none the second: each switches the first's delay.
    for (int i = 1; i <= 3; ++i)
    {
        sendRaw (message ("/VARDO/delay"));
        ASSERT_TRUE (waitUntil ([&] { return (first->apvts.getRawParameterValue ("isDelayOn")->load() != 0.0f) == (i % 2 == 1); }));
    }
    harness::runMessageLoop (50);
    EXPECT_EQ (second->apvts.getRawParameterValue ("isDelayOn")->load(), 0.0f);

    first.reset();
    EXPECT_TRUE (waitUntil ([&] { return second->oscReceiver.isConnected(); })) << "taken within a few seconds";
    EXPECT_FALSE (second->isRemoteControlPortTaken());
    sendRaw (message ("/VARDO/delay"));
    EXPECT_TRUE (waitUntil ([&] { return second->apvts.getRawParameterValue ("isDelayOn")->load() != 0.0f; }));

    // A third instance now waits for the second.
    auto third = std::make_unique<ZePluginAudioProcessor>();
    EXPECT_TRUE (third->isRemoteControlPortTaken());
}
