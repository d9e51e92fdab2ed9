/*
 * Checks the processor's parameter layout against a table of the 85 host parameters: each id in
 * order, whether it is bool or float, its range, step, skew and default, its name made from the
 * id, and whether presets carry it. The first five rows are left out of presets, and the other 80
 * form presetParameterIds in the same host order. Further tests check that float values snap to
 * steps of 0.01 and name the type of the state tree's root.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// One expected parameter. minimum and maximum are read only for float rows; inPreset decides which
// of the two preset lists must hold the id.
struct Row
{
    const char* id;
    bool isBool;
    float minimum, maximum, defaultValue;
    bool inPreset;
};

// The host's parameter list, in order. Bool rows give their default as 0 or 1.
const Row expectedRows[] = {
    { "inputGaindB", false, -20, 20, 0, false },
    { "outputGaindB", false, -20, 20, 0, false },
    { "fxVisible", false, 0, 3, 1, false },
    { "isTunerMuted", true, 0, 1, 1, false },
    { "tunerPitch", false, 432, 445, 440, false },
    { "isDynControlOn", true, 0, 1, 1, true },
    { "dynBal", false, 0, 1, 0.5f, true },
    { "dynSmooth", false, 0, 1, 0.5f, true },
    { "isDynOn_0", true, 0, 1, 0, true }, { "dynRhytmVal_0", false, 0, 1, 0.25f, true }, { "dynLeadVal_0", false, 0, 1, 0.75f, true },
    { "isDynOn_1", true, 0, 1, 0, true }, { "dynRhytmVal_1", false, -12, 12, -3, true }, { "dynLeadVal_1", false, -12, 12, 1, true },
    { "isDynOn_2", true, 0, 1, 0, true }, { "dynRhytmVal_2", false, 0, 1, 0.25f, true }, { "dynLeadVal_2", false, 0, 1, 0.75f, true },
    { "isDynOn_3", true, 0, 1, 0, true }, { "dynRhytmVal_3", false, -12, 12, -3, true }, { "dynLeadVal_3", false, -12, 12, 1, true },
    { "isDynOn_4", true, 0, 1, 0, true }, { "dynRhytmVal_4", false, 0, 1, 0.25f, true }, { "dynLeadVal_4", false, 0, 1, 0.75f, true },
    { "isDynOn_5", true, 0, 1, 0, true }, { "dynRhytmVal_5", false, 0, 1, 0.5f, true }, { "dynLeadVal_5", false, 0, 1, 0.8f, true },
    { "isDynOn_6", true, 0, 1, 0, true }, { "dynRhytmVal_6", false, 0, 1, 0.2f, true }, { "dynLeadVal_6", false, 0, 1, 0.9f, true },
    { "isDynOn_7", true, 0, 1, 0, true }, { "dynRhytmVal_7", false, 0, 1, 0.2f, true }, { "dynLeadVal_7", false, 0, 1, 0.9f, true },
    { "isDynOn_8", true, 0, 1, 0, true }, { "dynRhytmVal_8", false, 0, 1, 0.1f, true }, { "dynLeadVal_8", false, 0, 1, 0.5f, true },
    { "isDynOn_9", true, 0, 1, 0, true }, { "dynRhytmVal_9", false, 0, 1, 0.1f, true }, { "dynLeadVal_9", false, 0, 1, 0.5f, true },
    { "isLowCutOn", true, 0, 1, 0, true },
    { "lowCutFreq", false, 50, 150, 60, true },
    { "isHighCutOn", true, 0, 1, 0, true },
    { "highCutFreq", false, 6000, 20000, 16000, true },
    { "isGateOn", true, 0, 1, 0, true },
    { "gateThreshold", false, -90, -40, -80, true },
    { "isCompOn", true, 0, 1, 0, true },
    { "compCompression", false, 0, 1, 0.6f, true },
    { "isOverdriveOn", true, 0, 1, 0, true },
    { "odDrive", false, 0, 1, 0.5f, true },
    { "odTone", false, 0, 1, 0.5f, true },
    { "odLevel", false, 0, 1, 0.5f, true },
    { "isAmpOn", true, 0, 1, 0, true },
    { "ch1orCh2", true, 0, 1, 0, true },
    { "gain_1", false, 0, 1, 0.5f, true },
    { "volume_1", false, -12, 12, 0, true },
    { "treble_1", false, -9, 9, 0, true },
    { "middle_1", false, -9, 9, 0, true },
    { "bass_1", false, -9, 9, 0, true },
    { "gain_2", false, 0, 1, 0.5f, true },
    { "volume_2", false, -12, 12, 0, true },
    { "treble_2", false, -9, 9, 0, true },
    { "middle_2", false, -9, 9, 0, true },
    { "bass_2", false, -9, 9, 0, true },
    { "isCabOn", true, 0, 1, 0, true },
    { "isChorusOn", true, 0, 1, 0, true },
    { "isChorusMonoStereo", false, 0, 2, 0, true },
    { "chorusLevel", false, 0, 1, 0.8f, true },
    { "chorusRate", false, 0, 1, 0.3f, true },
    { "chorusDepth", false, 0, 1, 0.4f, true },
    { "isPhaserOn", true, 0, 1, 0, true },
    { "isPhaserMonoStereo", false, 0, 2, 0, true },
    { "phaserLevel", false, 0, 1, 0.8f, true },
    { "phaserRate", false, 0, 1, 0.5f, true },
    { "phaserDepth", false, 0, 1, 0.5f, true },
    { "isDelayOn", true, 0, 1, 0, true },
    { "isDelaySyncOn", true, 0, 1, 1, true },
    { "isDelayDigitalAnalog", true, 0, 1, 0, true },
    { "isDelayMonoStereo", true, 0, 1, 1, true },
    { "isDelaySpillOverOn", true, 0, 1, 0, true },
    { "delayLevel", false, 0, 1, 0.2f, true },
    { "delayFeedback", false, 0, 1, 0.25f, true },
    { "delayTimeDivision", false, 0, 14, 8, true },
    { "delayBpm", false, 40, 180, 80, true },
    { "isReverbOn", true, 0, 1, 0, true },
    { "isReverbSpillOverOn", true, 0, 1, 0, true },
    { "reverbLevel", false, 0, 1, 0.25f, true },
};
} // namespace

TEST (ParameterLayout, MatchesTheHostTableRowByRow)
{
    ZePluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Both sizes are asserted before the loop, so a shorter list stops the test here instead of
    // being indexed past its end.
    ASSERT_EQ (parameters.size(), 85);
    ASSERT_EQ ((int) std::size (expectedRows), 85);

    for (int i = 0; i < 85; ++i)
    {
        const auto& row = expectedRows[i];
        SCOPED_TRACE (row.id);
        // A parameter without an id gives nullptr here and ends that row's checks.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (row.id));
        EXPECT_EQ (withId->getVersionHint(), 1);

        const juce::String id (row.id);
        // The name is the id with its first letter upper-cased, so "inputGaindB" must be named
        // "InputGaindB"; 100 characters leaves every name uncut.
        EXPECT_EQ (withId->getName (100), id.substring (0, 1).toUpperCase() + id.substring (1));
        EXPECT_EQ (withId->getLabel(), juce::String());
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());

        if (row.isBool)
        {
            auto* p = dynamic_cast<juce::AudioParameterBool*> (withId);
            ASSERT_NE (p, nullptr);
            // A bool default of 0 in the row means false and any other value true.
            EXPECT_EQ (p->get(), row.defaultValue != 0.0f);
        }
        else
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (withId);
            ASSERT_NE (p, nullptr);
            // Float ranges must match the row exactly, with a step of 0.01 and a skew of 1, so the
            // normalised value maps linearly.
            EXPECT_EQ (p->range.start, row.minimum);
            EXPECT_EQ (p->range.end, row.maximum);
            EXPECT_FLOAT_EQ (p->range.interval, 0.01f);
            EXPECT_EQ (p->range.skew, 1.0f);
            EXPECT_FLOAT_EQ (p->get(), row.defaultValue);
        }

        // Each id must be in exactly one of the two lists: in the preset list when inPreset is
        // true, otherwise in the excluded one.
        EXPECT_EQ (processor.presetParameterIds.contains (id), row.inPreset);
        EXPECT_NE (processor.presetExcludedParameterIds.contains (id), row.inPreset);
        // The raw value must start at the default too; for bool rows that is 0 or 1.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), row.defaultValue);
    }
}

TEST (ParameterLayout, PresetListKeepsHostOrder)
{
    ZePluginAudioProcessor processor;
    const auto& ids = processor.presetParameterIds;
    // 80 is the 85 rows minus the five excluded ones at the front.
    ASSERT_EQ (ids.size(), 80);
    EXPECT_EQ (ids[0], "isDynControlOn");
    EXPECT_EQ (ids[3], "isDynOn_0");
    // Preset index i is table row i + 5: isDynOn_0 is row 8 and so index 3, and reverbLevel is row
    // 84 and so index 79.
    EXPECT_EQ (ids[5], "dynLeadVal_0");
    EXPECT_EQ (ids[79], "reverbLevel");
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ (ids[i], juce::String (expectedRows[i + 5].id));

    // The excluded list keeps host order as well, matching the table's first five rows.
    EXPECT_EQ (processor.presetExcludedParameterIds,
               juce::StringArray ({ "inputGaindB", "outputGaindB", "fxVisible", "isTunerMuted", "tunerPitch" }));
}

TEST (ParameterLayout, HostValuesSnapToHundredths)
{
    ZePluginAudioProcessor processor;
    auto* pitch = processor.apvts.getParameter ("tunerPitch");
    // Normalised 0.5 over 432 to 445 gives 432 + 0.5 × 13 = 438.5, already on the 0.01 grid.
    pitch->setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("tunerPitch")->load(), 438.5f);

    auto* division = processor.apvts.getParameter ("delayTimeDivision");
    // 7.996/14 of the range 0 to 14 gives 7.996, which snaps to the nearest hundredth, 8.00.
    division->setValueNotifyingHost (7.996f / 14.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("delayTimeDivision")->load(), 8.0f);
}

TEST (ParameterLayout, StateTreeIsTheProductRoot)
{
    ZePluginAudioProcessor processor;
    // The state tree's type must be exactly VARDO_STATE.
    EXPECT_EQ (processor.apvts.state.getType().toString(), "VARDO_STATE");
}
