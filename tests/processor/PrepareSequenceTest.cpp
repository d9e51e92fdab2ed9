// The call orders of real hosts: prepare and release at every rate a host can choose and every
// kind of block size, up and down, with state restores, preset loads, stage actions, program
// changes and parameter moves between them, and audio after each step. Every stage is on and the
// tuner analyses, so that every buffer, window and ring of the chain is resized while it holds a
// position from the set-up before. The sanitizers watch for the memory faults; the test itself
// checks that every output sample is finite and that a re-prepared chain plays exactly like a
// fresh one.

#include "support/AllModules.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
enum class Between
{
    nothing,
    restoreState,
    loadPreset,
    stageActions,
    programChange,
    moveParameters
};

const char* nameOf (Between b)
{
    switch (b)
    {
        case Between::nothing: return "nothing";
        case Between::restoreState: return "state restore";
        case Between::loadPreset: return "preset load";
        case Between::stageActions: return "stage actions";
        case Between::programChange: return "program change";
        case Between::moveParameters: return "parameter moves";
    }
    return "";
}

struct Step
{
    double rate;
    int block;              // announced to prepareToPlay
    int delivered;          // the blocks then passed (0: the announced size)
    bool release;           // releaseResources before the prepare
    Between between;        // done before the prepare
    double seconds;         // audio afterwards
};

// Up and down across 8 kHz ... 384 kHz and 1 ... 8192 samples. The steps at 96 kHz and above
// leave the tuner's window more than a quarter full before a step down (its window is four times
// longer there), and the steps with smaller blocks follow larger ones at the same rate.
const Step steps[] = {
    { 48000.0, 512, 0, false, Between::nothing, 0.05 },
    { 96000.0, 1024, 0, false, Between::moveParameters, 0.12 },
    { 44100.0, 441, 0, true, Between::nothing, 0.05 },
    { 192000.0, 8192, 0, false, Between::restoreState, 0.1 },
    { 48000.0, 4096, 0, false, Between::nothing, 0.05 },
    { 8000.0, 1, 0, true, Between::stageActions, 0.05 },
    { 384000.0, 8192, 0, false, Between::loadPreset, 0.07 },
    { 11025.0, 7, 0, false, Between::nothing, 0.05 },
    { 352800.0, 333, 0, true, Between::programChange, 0.07 },
    { 352800.0, 64, 0, false, Between::nothing, 0.03 },
    { 22050.0, 64, 0, false, Between::moveParameters, 0.05 },
    { 176400.0, 8191, 0, false, Between::nothing, 0.1 },
    { 16000.0, 2048, 512, true, Between::restoreState, 0.05 },
    { 88200.0, 127, 0, false, Between::stageActions, 0.08 },
    { 32000.0, 8192, 0, false, Between::nothing, 0.05 },
    { 96000.0, 8192, 0, false, Between::loadPreset, 0.15 },
    { 96000.0, 2, 0, false, Between::nothing, 0.01 },
    { 44100.0, 1, 0, true, Between::moveParameters, 0.02 },
    { 192000.0, 4097, 0, false, Between::nothing, 0.1 },
    { 22050.0, 8192, 2048, false, Between::restoreState, 0.05 },
    { 384000.0, 100, 0, true, Between::nothing, 0.03 },
    { 8000.0, 8192, 0, false, Between::programChange, 0.05 },
    { 48000.0, 480, 1920, false, Between::stageActions, 0.05 },
    { 44100.0, 1024, 0, false, Between::nothing, 0.05 },
};

// A small generator of its own, so every run moves the same parameters to the same values.
struct Lcg
{
    std::uint32_t state = 12345u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 16777216.0f;
    }
};

juce::MemoryBlock stateOf (ZePluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Every parameter but the switches that keep the stages on and the tuner analysing unmuted.
void moveParameters (ZePluginAudioProcessor& processor, Lcg& random)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = parameter != nullptr ? parameter->paramID : juce::String();
        if (id.isEmpty() || (id.startsWith ("is") && id.endsWith ("On")) || id.startsWith ("isDynOn_")
            || id == "fxVisible" || id == "isTunerMuted" || id == "inputGaindB" || id == "outputGaindB")
            continue;
        parameter->setValueNotifyingHost (random.next());
    }
}

void doBetween (ZePluginAudioProcessor& processor, Between between, const juce::MemoryBlock& allOnState, Lcg& random)
{
    switch (between)
    {
        case Between::nothing:
            break;
        case Between::restoreState:
            processor.setStateInformation (allOnState.getData(), (int) allOnState.getSize());
            break;
        case Between::loadPreset:
        {
            const auto presets = processor.presetFolder.findChildFiles (juce::File::findFiles, true, "*.xml");
            ASSERT_FALSE (presets.isEmpty());
            processor.setActivePresetFile (presets[(int) (random.next() * (float) presets.size())], true, true);
            break;
        }
        case Between::stageActions:
            // Each switch off and on again, the other channel, the tuner page away and back, a tap,
            // a slot (which loads its preset) and the scene steps.
            for (int action : { 11, 11, 12, 12, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 10, 10, 19, 2, 0, 1 })
                processor.performStageAction (action);
            break;
        case Between::programChange:
            processor.setCurrentProgram (3);
            processor.setCurrentProgram (14);
            break;
        case Between::moveParameters:
            moveParameters (processor, random);
            break;
    }

    // A load may switch stages off and leave the tuner's page; they are all on again for the audio.
    harness::switchAllModulesOn (processor, random.next() < 0.5f);
}
} // namespace

// One processor through the whole table, as a host would drive it over a session.
TEST (PrepareSequence, EveryRateAndBlockSizeUpAndDownStaysFinite)
{
    ZePluginAudioProcessor processor;
    harness::switchAllModulesOn (processor);
    const auto allOnState = stateOf (processor);
    Lcg random;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (std::to_string ((int) step.rate) + " Hz, block " + std::to_string (step.block) + " after "
                      + nameOf (step.between) + (step.release ? " and a release" : ""));

        if (step.release)
            processor.releaseResources();
        doBetween (processor, step.between, allOnState, random);
        processor.prepareToPlay (step.rate, step.block);
        ASSERT_TRUE (processor.tuner.isActive());

        const int delivered = step.delivered > 0 ? step.delivered : step.block;
        const int length = juce::jmax (delivered, (int) (step.seconds * step.rate));
        const auto input = testsignals::pluckedStrings (step.rate, length, 0.8f);
        juce::AudioBuffer<float> buffer (2, delivered);

        for (int start = 0; start < length; start += delivered)
        {
            // The last block is shorter when the length is not a multiple, as hosts do at the end
            // of a loop.
            const int n = juce::jmin (delivered, length - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input.data() + start, n);
            buffer.copyFrom (1, 0, input.data() + start, n);
            harness::processBlock (processor, buffer);
            ASSERT_TRUE (harness::allFinite (buffer)) << "block at " << start;
        }
    }
}

//==================================================================================================
struct ReprepareCase
{
    double fromRate;
    int fromBlock;
    double toRate;
    int toBlock;
};

void PrintTo (const ReprepareCase& c, std::ostream* os)
{
    *os << c.fromRate << "/" << c.fromBlock << " then " << c.toRate << "/" << c.toBlock;
}

class PrepareAgain : public testing::TestWithParam<ReprepareCase> {};

// Whatever a processor played before, once prepared for a new rate or block size it plays exactly
// like a processor prepared for it from the start: no position, count or index of the old set-up
// survives into the new buffers. The cabinet stays off here: its engine loads the response in the
// background, so two processors need not switch to it at the same sample.
TEST_P (PrepareAgain, PlaysLikeAFreshProcessor)
{
    const auto& c = GetParam();

    auto setUp = [] (ZePluginAudioProcessor& p)
    {
        harness::switchAllModulesOn (p);
        harness::setParameter (p, "isCabOn", 0.0f);
    };

    ZePluginAudioProcessor played, fresh;
    setUp (played);
    setUp (fresh);

    played.prepareToPlay (c.fromRate, c.fromBlock);
    harness::skipAmpFadeIn (played);
    const auto before = testsignals::pluckedStrings (c.fromRate, (int) (0.37 * c.fromRate), 0.8f);
    juce::AudioBuffer<float> buffer (2, c.fromBlock);
    for (int start = 0; start + c.fromBlock <= (int) before.size(); start += c.fromBlock)
    {
        buffer.copyFrom (0, 0, before.data() + start, c.fromBlock);
        buffer.copyFrom (1, 0, before.data() + start, c.fromBlock);
        harness::processBlock (played, buffer);
    }

    played.prepareToPlay (c.toRate, c.toBlock);
    fresh.prepareToPlay (c.toRate, c.toBlock);
    harness::skipAmpFadeIn (played);
    harness::skipAmpFadeIn (fresh);

    // An impulse, then playing: the reverb's and delay's taps show in the impulse's tail.
    const int length = (int) (0.25 * c.toRate) / c.toBlock * c.toBlock;
    auto input = testsignals::pluckedStrings (c.toRate, length, 0.8f);
    std::fill (input.begin(), input.begin() + length / 2, 0.0f);
    input[0] = 0.9f;

    juce::AudioBuffer<float> a (2, c.toBlock), b (2, c.toBlock);
    float largest = 0.0f;
    int firstDifference = -1;
    for (int start = 0; start < length; start += c.toBlock)
    {
        for (auto* block : { &a, &b })
        {
            block->copyFrom (0, 0, input.data() + start, c.toBlock);
            block->copyFrom (1, 0, input.data() + start, c.toBlock);
        }
        harness::processBlock (played, a);
        harness::processBlock (fresh, b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.toBlock; ++i)
            {
                const float d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
                if (d > 0.0f && firstDifference < 0)
                    firstDifference = start + i;
                largest = juce::jmax (largest, d);
            }
    }

    EXPECT_EQ (largest, 0.0f) << "first difference at sample " << firstDifference;
}

INSTANTIATE_TEST_SUITE_P (Sequences, PrepareAgain, testing::Values (
    ReprepareCase { 48000.0, 512, 44100.0, 512 },
    ReprepareCase { 192000.0, 1024, 48000.0, 256 },
    ReprepareCase { 44100.0, 128, 96000.0, 128 },
    ReprepareCase { 22050.0, 64, 16000.0, 64 },
    ReprepareCase { 48000.0, 1024, 48000.0, 100 }));
