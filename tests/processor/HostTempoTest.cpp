// The delay's tempo and the host's: only a tempo the host reports is followed, with or without an
// editor, and following it never marks the preset modified.

#include "ScopedHome.h"
#include "processor/ZeConstants.h"
#include "support/FixedPlayHead.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testhome;

namespace
{
// The factory presets all hold 120 BPM with Sync on.
constexpr float presetTempo = 120.0f;

struct TempoCase
{
    const char* name;
    bool playHead;              // the host gives the processor a play head
    std::optional<double> bpm;  // the tempo its position carries
    bool sync;
    float expected;
};

void PrintTo (const TempoCase& c, std::ostream* out) { *out << c.name; }

// Blocks through the processor, each followed by what the message thread would do next.
void play (ZePluginAudioProcessor& processor, int blocks = 4)
{
    for (int i = 0; i < blocks; ++i)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        harness::processBlock (processor, buffer);
        processor.messageThread.flush();
    }
}

void loadAndSettle (ZePluginAudioProcessor& processor, const juce::File& preset)
{
    processor.setActivePresetFile (preset, true, true);
    ASSERT_TRUE (waitUntilReady (processor));
}

// A processor prepared under a host whose play head reports `bpm` (or no tempo), on the default
// preset once it has settled.
struct HostedProcessor
{
    explicit HostedProcessor (std::optional<double> bpm)
    {
        if (bpm.has_value())
            playHead.info.setBpm (*bpm);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);
        loadAndSettle (processor, processor.getDefaultPresetFile());
    }
    ~HostedProcessor() { processor.setPlayHead (nullptr); }

    ZePluginAudioProcessor processor;
    harness::FixedPlayHead playHead;
};

class HostTempo : public testing::TestWithParam<TempoCase>
{
};
} // namespace

TEST_P (HostTempo, OnlyAReportedTempoIsFollowedAndNeverMarksThePreset)
{
    ScopedHome home;
    const auto& c = GetParam();

    ZePluginAudioProcessor processor;
    harness::FixedPlayHead playHead;
    playHead.hasPosition = true;
    if (c.bpm.has_value())
        playHead.info.setBpm (*c.bpm);
    if (c.playHead)
        processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 64);

    // No editor: the processor follows on its own.
    loadAndSettle (processor, processor.getDefaultPresetFile());
    if (! c.sync)
    {
        harness::setParameter (processor, "isDelaySyncOn", 0.0f);
        processor.presetModified.store (false);
    }

    play (processor);

    EXPECT_EQ (valueOf (processor, "delayBpm"), c.expected);
    EXPECT_EQ (processor.isFollowingHostTempo(), c.sync && c.bpm.has_value() && c.playHead);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.isStateEqualToActivePreset(), c.sync) << "Sync itself was switched off in the other cases";

    processor.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Hosts, HostTempo,
    testing::Values (TempoCase { "noPlayHead", false, 100.0, true, presetTempo },
                     TempoCase { "positionWithoutTempo", true, std::nullopt, true, presetTempo },
                     TempoCase { "reportedTempo", true, 100.0, true, 100.0f },
                     TempoCase { "reportedTempoTruncated", true, 99.7, true, 99.0f },
                     TempoCase { "fasterThanTheKnob", true, 200.0, true, 180.0f },
                     TempoCase { "slowerThanTheKnob", true, 30.0, true, 40.0f },
                     TempoCase { "reportedTempoWithSyncOff", true, 100.0, false, presetTempo }),
    [] (const testing::TestParamInfo<TempoCase>& info) { return std::string (info.param.name); });

TEST (HostTempoFollowing, TheStandaloneProgramHasNoHostTempoToFollow)
{
    ScopedHome home;
    harness::ScopedStandalone standalone;
    HostedProcessor hosted (100.0);
    auto& processor = hosted.processor;

    play (processor);
    EXPECT_EQ (valueOf (processor, "delayBpm"), presetTempo);
    EXPECT_FALSE (processor.isFollowingHostTempo());
    EXPECT_FALSE (processor.isPresetModified());
}

// With a host at 100 BPM, every factory preset loads unmodified however the follow falls against
// the settle window, a later real change still marks it, and a later tempo change is followed.
TEST (HostTempoFollowing, SteppingThroughPresetsMarksNone)
{
    ScopedHome home;
    HostedProcessor hosted (100.0);
    auto& processor = hosted.processor;
    auto& playHead = hosted.playHead;

    for (const auto& path : factoryPresetFiles)
    {
        SCOPED_TRACE (path);
        const auto file = processor.presetFolder.getChildFile (path);
        // Followed inside the settle window...
        processor.setActivePresetFile (file, true, true);
        play (processor, 1);
        EXPECT_EQ (valueOf (processor, "delayBpm"), 100.0f);
        ASSERT_TRUE (waitUntilReady (processor));
        EXPECT_FALSE (processor.isPresetModified());

        // ...and after it.
        playHead.info.setBpm (90.0);
        play (processor, 1);
        EXPECT_EQ (valueOf (processor, "delayBpm"), 90.0f);
        EXPECT_FALSE (processor.isPresetModified());
        playHead.info.setBpm (100.0);
        play (processor, 1);
    }

    const float drive = valueOf (processor, "odDrive");
    harness::setParameter (processor, "odDrive", drive > 0.5f ? drive - 0.3f : drive + 0.3f);
    EXPECT_TRUE (processor.isPresetModified()) << "only the followed tempo is left out";
}

// A session saved while following restores unmodified in a host that reports a tempo; where
// none is reported, the stored tempo is the player's and differs from the preset's.
TEST (HostTempoFollowing, ARestoredSessionComparesWithoutTheFollowedTempo)
{
    ScopedHome home;
    juce::MemoryBlock state;
    {
        HostedProcessor source (100.0);
        play (source.processor);
        ASSERT_EQ (valueOf (source.processor, "delayBpm"), 100.0f);
        source.processor.getStateInformation (state);
    }

    for (const bool hostReportsTempo : { true, false })
    {
        SCOPED_TRACE (hostReportsTempo);
        HostedProcessor target (hostReportsTempo ? std::optional<double> (100.0) : std::nullopt);
        play (target.processor, 1);

        target.processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (target.processor.getActivePresetFile(), target.processor.getDefaultPresetFile());
        EXPECT_EQ (target.processor.isPresetModified(), ! hostReportsTempo);
    }
}
