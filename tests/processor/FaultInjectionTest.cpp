// NaN and infinity wherever they can enter: in the input (one sample, a whole block) and in every
// parameter (the raw values the stages read, the values a host sets, and the values a prepare
// reads). The output is finite at every block, and once the fault is gone normal sound resumes
// within one block: no filter, delay line, reverb tank, network state, convolution history,
// envelope or analysis keeps the poison. The stages that only analyse (tuner, dynamic control)
// are checked by what they report.

#include "support/AllModules.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Fault
{
    const char* name;
    float value;
};
const Fault faults[] = { { "NaN", notANumber }, { "+inf", infinity }, { "-inf", -infinity } };

double rmsOf (const juce::AudioBuffer<float>& buffer)
{
    return std::sqrt (0.5 * (std::pow (testsignals::rms (buffer.getReadPointer (0), buffer.getNumSamples()), 2.0)
                             + std::pow (testsignals::rms (buffer.getReadPointer (1), buffer.getNumSamples()), 2.0)));
}

// A processor in the all-on setting that has played for a while, with the level its output had
// then as the measure of normal sound.
class FaultFixture
{
public:
    FaultFixture()
    {
        input = testsignals::pluckedStrings (sampleRate, 64 * blockSize, 0.9f);
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        harness::switchAllModulesOn (processor);
        processor.prepareToPlay (sampleRate, blockSize);
        harness::skipAmpFadeIn (processor);

        // Past the gate's opening after the prepare.
        double sum = 0.0;
        for (int b = 0; b < 24; ++b)
        {
            play();
            if (b >= 16)
                sum += rmsOf (block);
        }
        normalLevel = sum / 8.0;
    }

    // One block of the input; `fault` may change it before it goes in.
    void play (const std::function<void (juce::AudioBuffer<float>&)>& fault = nullptr)
    {
        block.setSize (2, blockSize, false, false, true);
        const int offset = (position++ % 60) * blockSize;
        block.copyFrom (0, 0, input.data() + offset, blockSize);
        block.copyFrom (1, 0, input.data() + offset, blockSize);
        if (fault != nullptr)
            fault (block);
        processor.processBlock (block, midi);
    }

    // After the fault has gone: the first block already sounds, every later one too (a poisoned
    // state that surfaced later would have the output guard silence it), and the level comes back.
    // A reset, by the output guard or a prepare, closes the gate, which opens again over its
    // 100 ms smoothing, and clears the echoes: the first blocks after one are quieter, rising.
    void expectRecovery()
    {
        double lateLevel = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            play();
            ASSERT_TRUE (harness::allFinite (block)) << "block " << b << " after the fault";
            const double level = rmsOf (block);
            EXPECT_GT (level, 0.01 * normalLevel) << "block " << b << " after the fault";
            if (b >= 4)
                lateLevel += level / 4.0;
        }
        EXPECT_GT (lateLevel, 0.25 * normalLevel) << "the level does not come back";
    }

    ZePluginAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::vector<float> input;
    int position = 0;
    double normalLevel = 0.0;
};

struct InputFault
{
    Fault fault;
    bool wholeBlock;
};

std::string nameOf (const Fault& f)
{
    return f.value != f.value ? "NaN" : (f.value > 0.0f ? "PlusInf" : "MinusInf");
}
} // namespace

//==================================================================================================
class InputFaults : public testing::TestWithParam<InputFault>
{
};

TEST_P (InputFaults, OutputStaysFiniteAndSoundResumes)
{
    const auto fault = GetParam().fault;
    const bool wholeBlock = GetParam().wholeBlock;
    FaultFixture f;
    ASSERT_GT (f.normalLevel, 0.01);

    f.play ([&] (juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            if (wholeBlock)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), fault.value, b.getNumSamples());
            else
                b.setSample (ch, 100, fault.value);
        }
    });
    ASSERT_TRUE (harness::allFinite (f.block));

    f.expectRecovery();
}

INSTANTIATE_TEST_SUITE_P (Faults, InputFaults,
                          testing::Values (InputFault { faults[0], false }, InputFault { faults[1], false }, InputFault { faults[2], false },
                                           InputFault { faults[0], true }, InputFault { faults[1], true }, InputFault { faults[2], true }),
                          [] (const testing::TestParamInfo<InputFault>& info)
                          { return nameOf (info.param.fault) + (info.param.wholeBlock ? "Block" : "Sample"); });

//==================================================================================================
// How the bad value reaches the stages.
enum class Route
{
    raw,     // written into the raw value the stages read, as nothing but memory corruption would
    host,    // set as the normalised value by a host (which JUCE passes on to the listeners)
    prepare, // in the raw value while the host prepares again, which reads every raw value
};

struct ParameterFault
{
    Fault fault;
    Route route;
};

class ParameterFaults : public testing::TestWithParam<ParameterFault>
{
};

TEST_P (ParameterFaults, EveryParameterOutputStaysFiniteAndSoundResumes)
{
    const auto fault = GetParam().fault;
    const auto route = GetParam().route;
    FaultFixture f;
    ASSERT_GT (f.normalLevel, 0.01);

    for (auto* p : f.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;
        SCOPED_TRACE (parameter->paramID.toStdString());

        auto* raw = f.processor.apvts.getRawParameterValue (parameter->paramID);
        ASSERT_NE (raw, nullptr);
        const float rawBefore = raw->load();
        const float normalisedBefore = parameter->getValue();

        switch (route)
        {
            case Route::raw:
                raw->store (fault.value);
                f.play();
                break;
            case Route::host:
                parameter->setValueNotifyingHost (fault.value);
                f.play();
                break;
            case Route::prepare:
                raw->store (fault.value);
                // Another block size makes the prepare configure every stage again.
                f.processor.prepareToPlay (sampleRate, 2 * blockSize);
                f.play();
                break;
        }
        ASSERT_TRUE (harness::allFinite (f.block)) << "with the fault";

        switch (route)
        {
            case Route::raw:
                raw->store (rawBefore);
                break;
            case Route::host:
                parameter->setValueNotifyingHost (normalisedBefore);
                break;
            case Route::prepare:
                raw->store (rawBefore);
                f.processor.prepareToPlay (sampleRate, blockSize);
                harness::skipAmpFadeIn (f.processor);
                break;
        }
        ASSERT_TRUE (std::isfinite (raw->load()));

        f.expectRecovery();
        if (testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Faults, ParameterFaults,
                          testing::Values (ParameterFault { faults[0], Route::raw }, ParameterFault { faults[1], Route::raw },
                                           ParameterFault { faults[2], Route::raw }, ParameterFault { faults[0], Route::host },
                                           ParameterFault { faults[1], Route::host }, ParameterFault { faults[2], Route::host },
                                           ParameterFault { faults[0], Route::prepare }, ParameterFault { faults[1], Route::prepare },
                                           ParameterFault { faults[2], Route::prepare }),
                          [] (const testing::TestParamInfo<ParameterFault>& info)
                          {
                              const char* route = info.param.route == Route::raw ? "Raw" : info.param.route == Route::host ? "Host" : "Prepare";
                              return route + nameOf (info.param.fault);
                          });

//==================================================================================================
// The analysing stages feed no output the guard could watch: they must clear themselves.
struct TunerCase
{
    const char* name;
    bool muted;
    Fault fault;
};

class TunerFaults : public testing::TestWithParam<TunerCase>
{
};

TEST_P (TunerFaults, TunerFindsThePitchAgain)
{
    const auto c = GetParam();
    FaultFixture f;
    harness::setParameter (f.processor, "isTunerMuted", c.muted ? 1.0f : 0.0f);

    f.play ([&] (juce::AudioBuffer<float>& b) { b.setSample (0, 17, c.fault.value); });
    ASSERT_TRUE (harness::allFinite (f.block));

    // The window the fault fell into, then two more that hold only the note (6144 samples each).
    constexpr int blocks = 3 * 6144 / blockSize;
    const auto note = testsignals::sine (110.0, sampleRate, blocks * blockSize, 0.5f);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int n = 0; n < blocks; ++n)
    {
        block.copyFrom (0, 0, note.data() + n * blockSize, blockSize);
        block.copyFrom (1, 0, note.data() + n * blockSize, blockSize);
        harness::processBlock (f.processor, block);
        ASSERT_TRUE (harness::allFinite (block));
    }
    // In cents, within the detector's measured accuracy on a clean window (0.4 cents below 340 Hz).
    EXPECT_NEAR (1200.0 * std::log2 (f.processor.tuner.detectedFrequency() / 110.0), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Faults, TunerFaults,
                          testing::Values (TunerCase { "NaNMuted", true, faults[0] }, TunerCase { "NaNSounding", false, faults[0] },
                                           TunerCase { "InfMuted", true, faults[1] }, TunerCase { "MinusInfSounding", false, faults[2] }),
                          [] (const testing::TestParamInfo<TunerCase>& info) { return std::string (info.param.name); });

// A NaN crossover setting from a host poisons the analysis filters while the audio stays clean.
// (A host's infinities arrive clamped to the ends of the range.)
TEST (DynamicControlFaults, AnalysisFollowsThePlayingAgain)
{
    FaultFixture f;

    f.processor.apvts.getParameter ("dynBal")->setValueNotifyingHost (notANumber);
    f.play();
    ASSERT_TRUE (harness::allFinite (f.block));
    harness::setParameter (f.processor, "dynBal", 0.5f);

    // Two seconds of low notes make most decisions rhythm decisions, two of bright ones lead
    // decisions: a frozen analysis would fail one of the two.
    const auto playFor2Seconds = [&f] (double frequency)
    {
        const int blocks = 2 * (int) sampleRate / blockSize;
        const auto tone = testsignals::sine (frequency, sampleRate, blocks * blockSize, 0.5f);
        juce::AudioBuffer<float> block (2, blockSize);
        for (int n = 0; n < blocks; ++n)
        {
            block.copyFrom (0, 0, tone.data() + n * blockSize, blockSize);
            block.copyFrom (1, 0, tone.data() + n * blockSize, blockSize);
            harness::processBlock (f.processor, block);
            ASSERT_TRUE (harness::allFinite (block));
        }
    };
    playFor2Seconds (110.0);
    EXPECT_LT (f.processor.dynamicControl.analyser.getAnalysis(), 0.5f);
    playFor2Seconds (2500.0);
    EXPECT_GT (f.processor.dynamicControl.analyser.getAnalysis(), 0.5f);
}
