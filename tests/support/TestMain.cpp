// Every test gets its own HOME: the processor installs its user folder under ~/Documents at
// construction, and tests must neither see each other's files nor touch the developer's own.
// A test runs in a fresh empty HOME whether its process runs one test or many, and each process
// has a temporary folder of its own.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "processor/ZePluginAudioProcessor.h"
#include "tools/PrivateHome.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <string>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

class FreshHomePerTest : public ::testing::EmptyTestEventListener
{
public:
    explicit FreshHomePerTest (std::string rootFolder) : root (std::move (rootFolder)) {}

    void OnTestStart (const ::testing::TestInfo&) override
    {
        const auto home = root + "/home-" + std::to_string (++count);
        juce::File (home).createDirectory();
        ::setenv ("HOME", home.c_str(), 1);
    }

private:
    std::string root;
    int count = 0;
};

std::string makeTemporaryFolder()
{
    auto made = privatehome::makeTemporaryFolder ("vardo-test");
    if (made.empty())
        std::abort();
    return made;
}
} // namespace

int main (int argc, char** argv)
{
    const auto root = makeTemporaryFolder();
    const auto firstHome = root + "/home-0";
    ::mkdir (firstHome.c_str(), 0700);
    privatehome::useAsHome (firstHome);

    // Test programs run side by side (the shards of one among them), and tests pick folders below
    // the temporary folder by a name that is free when they look: a folder of the process's own
    // keeps one process from taking, and deleting, the folder another has just picked.
    const auto temporary = root + "/tmp";
    ::mkdir (temporary.c_str(), 0700);
    ::setenv ("TMPDIR", temporary.c_str(), 1);

    // Tests run side by side, so their processors leave the remote-control port closed; the
    // tests of remote control open it and take turns.
    ZePluginAudioProcessor::remoteControlPort = 0;

    // A test process shares the virtual display with the others running beside it, and JUCE's
    // message socket is closed at shutdown while late posts can still arrive: a peer gone at exit
    // must be a failed write, not a death by signal that fails a test which passed.
    ::signal (SIGPIPE, SIG_IGN);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshHomePerTest (root));
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    juce::File (root).deleteRecursively();
    return result;
}
