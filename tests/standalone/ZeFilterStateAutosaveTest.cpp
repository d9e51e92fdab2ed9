#include "standalone/ZeFilterStateAutosave.h"

#include "processor/ZePluginAudioProcessor.h"
#include "standalone/FakeAudioDeviceType.h"
#include "standalone/StandaloneTestWindow.h"
#include "standalone/ZeFilterStateText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// Settings that count what changes them: each change is one the settings file would write.
class CountingSettings : public juce::PropertySet
{
public:
    int changes = 0;

private:
    void propertyChanged() override { ++changes; }
};

// The processor's state as a letter names it: a block full of that letter; '-' is no processor.
juce::MemoryBlock stateNamed (char name)
{
    if (name == '-')
        return {};
    juce::MemoryBlock block (300);
    block.fillWith ((juce::uint8) name);
    return block;
}

struct Timeline
{
    const char* what;
    // What the settings hold at the start ('-' nothing), and then, one letter per read of the
    // state, the state read; the reads are stepMilliseconds apart.
    char stored;
    double stepMilliseconds;
    const char* reads;
    // For each read, the state it stored in the settings, or '.' for none.
    const char* stores;
};

void PrintTo (const Timeline& timeline, std::ostream* out)
{
    *out << timeline.what;
}

class ZeFilterStateAutosaveTimeline : public ::testing::TestWithParam<Timeline>
{
};
} // namespace

TEST_P (ZeFilterStateAutosaveTimeline, StoresOnceTheStateHasSettled)
{
    const auto& timeline = GetParam();
    CountingSettings settings;
    if (timeline.stored != '-')
        settings.setValue ("filterState", stateNamed (timeline.stored).toBase64Encoding());
    settings.changes = 0;

    char current = '-';
    ZeFilterStateAutosave autosave (settings, [&current] (juce::MemoryBlock& state) { state = stateNamed (current); });

    // Far from zero: the clock of a program that has been running for a while.
    const double start = 3.6e6;
    std::string stores;
    for (size_t i = 0; timeline.reads[i] != 0; ++i)
    {
        current = timeline.reads[i];
        const int before = settings.changes;
        autosave.readAt (start + (double) i * timeline.stepMilliseconds);

        if (settings.changes == before)
        {
            stores += '.';
            continue;
        }

        // The text must be what the program reads back at its next start.
        const auto decoded = ZeFilterStateText::decode (settings.getValue ("filterState"));
        ASSERT_TRUE (decoded.has_value()) << "read " << i;
        const char name = decoded->begin()[0];
        stores += *decoded == stateNamed (name) ? name : '?';
        EXPECT_EQ (settings.changes, before + 1) << "read " << i;
    }

    EXPECT_EQ (stores, timeline.stores);
}

// Reads come every 500 ms from the program's timer; a busy machine delivers them late.
INSTANTIATE_TEST_SUITE_P (
    ZeFilterStateAutosave, ZeFilterStateAutosaveTimeline,
    ::testing::Values (
        Timeline { "idle, the state already stored: nothing stored, ever", 'A', 500.0,
                   "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                   "........................................" },
        Timeline { "first start with nothing stored: what plays is stored once", '-', 500.0,
                   "AAAAAAAAAAAAAAAAAAAA",
                   "...A................" },
        Timeline { "one change, then still for half a minute: stored once, 1.5 s after", 'A', 500.0,
                   "AAAABBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
                   ".......B........................................................." },
        Timeline { "a knob turned for ten seconds: nothing while it turns, its last value after", 'A', 500.0,
                   "ABCDEFGHIJKLMNOPQRSTUVVVVVVVVVV",
                   "........................V......" },
        Timeline { "pauses shorter than the settle time: nothing until the last one", 'A', 500.0,
                   "ABBCCCDDEEEFFFFFFFF",
                   "..............F...." },
        Timeline { "turned and back before it settled: the settings already hold it", 'A', 500.0,
                   "ABBCCAAAAAAAAAAAAA",
                   ".................." },
        Timeline { "two changes apart: each stored once", 'A', 500.0,
                   "ABBBBBBBBCCCCCCCCC",
                   "....B.......C....." },
        Timeline { "no processor: the settings keep what they hold", 'A', 500.0,
                   "------------AAAAAAAA",
                   "...................." },
        Timeline { "a busy machine reads late: time counts, not reads", 'A', 3000.0,
                   "ABBBBB",
                   "..B..." },
        Timeline { "a faster timer: still 1.5 s of stillness", 'A', 100.0,
                   "ABBBBBBBBBBBBBBBBBBBBB",
                   "................B....." }));

TEST (ZeFilterStateAutosave, ProgramStoresAChangeWithoutAQuitAndTheFileOnDiskHoldsIt)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    standalone_test::WindowRig rig;
    auto* processor = dynamic_cast<ZePluginAudioProcessor*> (rig.window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    ASSERT_EQ (processor->apvts.getRawParameterValue ("isOverdriveOn")->load(), 0.0f);
    const auto file = rig.settingsFile.getFile();
    ASSERT_TRUE (rig.settings->save());

    harness::setParameter (*processor, "isOverdriveOn", 1.0f);
    juce::MemoryBlock playing;
    processor->getStateInformation (playing);
    const auto playingText = playing.toBase64Encoding();

    // What a program started now would read: the file on disk, as another settings object sees
    // it. The settings' own delayed save writes it, a few seconds after the change settled.
    auto storedOnDisk = [&file]
    {
        return juce::PropertiesFile (file, juce::PropertiesFile::Options()).getValue ("filterState");
    };

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    while (storedOnDisk() != playingText && juce::Time::getMillisecondCounterHiRes() < deadline)
        harness::runMessageLoop (100);

    ASSERT_EQ (storedOnDisk(), playingText) << "the change never reached the settings file";

    // Killed now, the program leaves the file as it is; the next start plays the change.
    juce::TemporaryFile leftBehind (".settings");
    ASSERT_TRUE (file.copyFileTo (leftBehind.getFile()));
    rig.window.reset();
    juce::PropertiesFile restartSettings (leftBehind.getFile(), juce::PropertiesFile::Options());
    rig.window = std::make_unique<juce::StandaloneFilterWindow> ("VARDO", juce::Colours::black, &restartSettings, false);
    auto* restarted = dynamic_cast<ZePluginAudioProcessor*> (rig.window->getAudioProcessor());
    ASSERT_NE (restarted, nullptr);
    EXPECT_EQ (restarted->apvts.getRawParameterValue ("isOverdriveOn")->load(), 1.0f);
    rig.window.reset();
}
