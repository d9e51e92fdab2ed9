// What a host reads of every parameter after a restore: the restored value, exactly, also for a
// switch the host had left at an in-between value that rounds to the restored position.

#include "StageTestFiles.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace stagefiles;

namespace
{
std::vector<juce::RangedAudioParameter*> switchesOf (ZePluginAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->isBoolean())
            result.push_back (ranged);
    return result;
}

// Every other switch on, the others off; "isTunerMuted" off, so the tuner does not mute.
bool restoredPosition (size_t index) { return index % 2 == 1; }

struct RestoreCase
{
    const char* name;
    std::function<void (ZePluginAudioProcessor&, const juce::MemoryBlock& hostState)> restore;
};

void PrintTo (const RestoreCase& c, std::ostream* out) { *out << c.name; }

class RestoredHostValues : public testing::TestWithParam<RestoreCase>
{
};

const juce::String presetName = "Positions";
} // namespace

TEST_P (RestoredHostValues, SwitchesLeftInBetweenReadExactlyTheRestoredPosition)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_1_preset", presetName); });

    // The state to restore: the switches at their positions, saved as a host state and a preset.
    juce::MemoryBlock hostState;
    {
        ZePluginAudioProcessor source;
        const auto switches = switchesOf (source);
        ASSERT_EQ (switches.size(), 29u);
        for (size_t i = 0; i < switches.size(); ++i)
            switches[i]->setValueNotifyingHost (restoredPosition (i) ? 1.0f : 0.0f);
        source.getStateInformation (hostState);
        ASSERT_TRUE (source.savePresetFile (presetFolder().getChildFile ("User/" + presetName + ".xml")));
    }

    ZePluginAudioProcessor processor;
    const auto switches = switchesOf (processor);

    // The host moves each switch to a value on the same side of the middle: the switch does not
    // change position, but the host's value is no longer 0 or 1.
    for (size_t i = 0; i < switches.size(); ++i)
    {
        switches[i]->setValueNotifyingHost (restoredPosition (i) ? 0.7f : 0.3f);
        ASSERT_EQ (switches[i]->getValue(), restoredPosition (i) ? 0.7f : 0.3f) << "the raw host value is kept";
    }

    GetParam().restore (processor, hostState);
    harness::runMessageLoop();

    for (size_t i = 0; i < switches.size(); ++i)
    {
        const auto& id = switches[i]->paramID;
        EXPECT_EQ (switches[i]->getValue(), restoredPosition (i) ? 1.0f : 0.0f) << id;
        EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), restoredPosition (i) ? 1.0f : 0.0f) << id;
    }

    // Nothing else shows the host another value than the one the processor runs on.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            EXPECT_NEAR (ranged->getValue(), ranged->convertTo0to1 (processor.apvts.getRawParameterValue (ranged->paramID)->load()), 1.0e-6f)
                << ranged->paramID;
}

INSTANTIATE_TEST_SUITE_P (
    Restores, RestoredHostValues,
    testing::Values (
        RestoreCase { "hostState",
                      [] (ZePluginAudioProcessor& p, const juce::MemoryBlock& state)
                      { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        RestoreCase { "presetLoad",
                      [] (ZePluginAudioProcessor& p, const juce::MemoryBlock&)
                      { p.setActivePresetFile (presetFolder().getChildFile ("User/" + presetName + ".xml"), true, true); } },
        RestoreCase { "stageAction", [] (ZePluginAudioProcessor& p, const juce::MemoryBlock&) { p.performStageAction (2); } },
        RestoreCase { "programChange", [] (ZePluginAudioProcessor& p, const juce::MemoryBlock&) { p.setCurrentProgram (3); } }),
    [] (const testing::TestParamInfo<RestoreCase>& info) { return std::string (info.param.name); });
