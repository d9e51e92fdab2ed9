// The low cut, gate, compressor, overdrive and high cut switched on through the real parameter
// layout, measured at the processor's output.

#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Runs a mono signal through the processor block by block and returns channel 0 of the output.
std::vector<float> render (ZePluginAudioProcessor& processor, const std::vector<float>& input,
                           const std::function<void (int block)>& beforeBlock = {})
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (size_t start = 0, block = 0; start < input.size(); start += blockSize, ++block)
    {
        if (beforeBlock)
            beforeBlock ((int) block);
        const int n = (int) std::min<size_t> (blockSize, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, n);
        buffer.copyFrom (1, 0, input.data() + start, n);
        harness::processBlock (processor, buffer);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + (long) start);
    }
    return output;
}

double magnitude (const std::vector<float>& signal, double frequency)
{
    return testsignals::magnitudeAt (signal, frequency, sampleRate, (int) signal.size() / 2);
}

struct Processor
{
    Processor() { processor.prepareToPlay (sampleRate, blockSize); }
    void set (const juce::String& id, float value) { harness::setParameter (processor, id, value); }

    ZePluginAudioProcessor processor;
};
} // namespace

TEST (CutsGateCompOverdrivePath, LowCutRemovesLowsBeforeEverythingElse)
{
    Processor p;
    p.set ("lowCutFreq", 150.0f);
    const auto input = testsignals::sine (40.0, sampleRate, 48000, 0.5f);
    const double off = magnitude (render (p.processor, input), 40.0);

    p.set ("isLowCutOn", 1.0f);
    const double on = magnitude (render (p.processor, input), 40.0);
    EXPECT_NEAR (off, 0.5, 1e-3);
    EXPECT_LT (on / off, 0.08); // a second-order slope: about -23 dB at 40 Hz

    const auto treble = testsignals::sine (2000.0, sampleRate, 48000, 0.5f);
    EXPECT_NEAR (magnitude (render (p.processor, treble), 2000.0), 0.5, 0.005);
}

TEST (CutsGateCompOverdrivePath, HighCutFollowsItsFrequencyFromTheNextBlock)
{
    Processor p;
    p.set ("isHighCutOn", 1.0f);
    const auto input = testsignals::sine (12000.0, sampleRate, 48000, 0.5f);
    EXPECT_GT (magnitude (render (p.processor, input), 12000.0), 0.45); // at 16 kHz by default

    p.set ("highCutFreq", 6000.0f);
    EXPECT_LT (magnitude (render (p.processor, input), 12000.0), 0.15);

    // A change between two blocks is designed by the audio thread at the next block.
    std::vector<float> output = render (p.processor, input, [&] (int block) {
        if (block == 100)
            p.set ("highCutFreq", 20000.0f);
    });
    EXPECT_GT (testsignals::peak (output.data() + 100 * blockSize + 2000, 4000), 0.45f);
    EXPECT_LT (testsignals::peak (output.data() + 60 * blockSize, 4000), 0.15f);
}

// The gate decides on the signal before the input gain and silences the output after the cabinet.
TEST (CutsGateCompOverdrivePath, GateSilencesQuietPlayingAndPassesLoudPlaying)
{
    Processor p;
    p.set ("isGateOn", 1.0f);
    p.set ("gateThreshold", -40.0f);

    // After prepare the gate is closed and a signal below the threshold keeps it closed.
    const auto quiet = testsignals::sine (196.0, sampleRate, 48000, 0.005f);
    const auto closed = render (p.processor, quiet);
    EXPECT_EQ (testsignals::peak (closed.data(), (int) closed.size()), 0.0f);

    // The input gain does not move the decision: +20 dB makes the output louder, not the gate open.
    p.set ("inputGaindB", 20.0f);
    const auto stillClosed = render (p.processor, quiet);
    EXPECT_EQ (testsignals::peak (stillClosed.data(), (int) stillClosed.size()), 0.0f);
    p.set ("inputGaindB", 0.0f);

    const auto loud = testsignals::sine (196.0, sampleRate, 48000, 0.3f);
    const auto open = render (p.processor, loud);
    EXPECT_NEAR (magnitude (open, 196.0), 0.3, 0.003);
    EXPECT_LT (testsignals::peak (open.data(), 240), 0.3f * 0.3f); // opening over 100 ms, not at once

    // The detector sees the low cut's output: a 30 Hz note above the threshold opens the gate only
    // while the low cut leaves it alone.
    Processor q;
    q.set ("isGateOn", 1.0f);
    q.set ("gateThreshold", -40.0f);
    q.set ("lowCutFreq", 150.0f);
    const auto low = testsignals::sine (30.0, sampleRate, 48000, 0.05f);
    EXPECT_GT (magnitude (render (q.processor, low), 30.0), 0.045);
    q.processor.prepareToPlay (sampleRate, blockSize);
    q.set ("isLowCutOn", 1.0f);
    EXPECT_EQ (testsignals::peak (render (q.processor, low).data(), 48000), 0.0f);
}

// Switching the gate off only stops it: switched on again, it continues from its stored gain.
TEST (CutsGateCompOverdrivePath, GateKeepsItsStateWhileSwitchedOff)
{
    Processor p;
    p.set ("isGateOn", 1.0f);
    p.set ("gateThreshold", -90.0f);
    const auto note = testsignals::sine (196.0, sampleRate, 3 * blockSize, 0.3f);
    render (p.processor, note); // 16 ms: partly open
    const auto& core = p.processor.noiseGate.getCore();
    const float stored = core.gain;
    ASSERT_GT (stored, 0.3f);
    ASSERT_LT (stored, 0.9f);

    p.set ("isGateOn", 0.0f);
    const auto passed = render (p.processor, note);
    EXPECT_EQ (core.gain, stored);
    EXPECT_NEAR (magnitude (passed, 196.0), 0.3, 0.003);

    p.set ("isGateOn", 1.0f);
    std::vector<float> one (blockSize, 0.1f);
    render (p.processor, one);
    EXPECT_FLOAT_EQ (core.gainBuffer[0], (stored - 1.0f) * core.gainCoefficient + 1.0f);
}

TEST (CutsGateCompOverdrivePath, CompressorAddsMakeUpBelowAndCompressesAbove)
{
    Processor p;
    p.set ("isCompOn", 1.0f);
    p.set ("compCompression", 1.0f); // threshold -40.333 dB, make-up +17 dB

    const auto quiet = testsignals::sine (440.0, sampleRate, 48000, 0.005f);
    EXPECT_NEAR (magnitude (render (p.processor, quiet), 440.0), 0.005 * std::pow (10.0, 17.0 / 20.0), 1e-5);

    // A DC level 28 dB above the threshold comes out 28 / 5.6 = 5 dB above it, plus the make-up.
    const double thresholdDb = -40.333;
    std::vector<float> dc (48000, (float) std::pow (10.0, (thresholdDb + 28.0) / 20.0));
    const auto out = render (p.processor, dc);
    EXPECT_NEAR (20.0 * std::log10 (out.back()), thresholdDb + 5.0 + 17.0, 0.02);

    // Less compression: make-up 0 dB, so a quiet signal passes unchanged.
    p.set ("compCompression", 0.0f);
    const auto plain = render (p.processor, quiet);
    EXPECT_NEAR (magnitude (plain, 440.0), 0.005, 1e-6);
}

TEST (CutsGateCompOverdrivePath, OverdriveAddsAsymmetricHarmonics)
{
    Processor p;
    const auto input = testsignals::sine (200.0, sampleRate, 48000, 0.3f);
    const auto clean = render (p.processor, input);
    EXPECT_LT (magnitude (clean, 400.0), 1e-5);
    EXPECT_LT (magnitude (clean, 600.0), 1e-5);

    p.set ("isOverdriveOn", 1.0f);
    p.set ("odDrive", 1.0f);
    const auto driven = render (p.processor, input);
    const double fundamental = magnitude (driven, 200.0);
    EXPECT_GT (fundamental, 0.05);
    EXPECT_GT (magnitude (driven, 600.0) / fundamental, 0.05); // odd harmonics of the clipping
    EXPECT_GT (magnitude (driven, 400.0) / fundamental, 0.002); // even ones, a few tenths of a percent, of its asymmetry

    // Level runs from -6 dB to 0 dB.
    p.set ("odLevel", 0.0f);
    const double quietest = magnitude (render (p.processor, input), 200.0);
    p.set ("odLevel", 1.0f);
    const double loudest = magnitude (render (p.processor, input), 200.0);
    EXPECT_NEAR (20.0 * std::log10 (loudest / quietest), 6.0, 0.01);
}

// prepareToPlay at every rate sets the stages up for it, and a long block is cut into pieces the
// gate's buffer holds.
TEST (CutsGateCompOverdrivePath, EveryStageRunsAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        ZePluginAudioProcessor processor;
        for (auto* id : { "isLowCutOn", "isHighCutOn", "isGateOn", "isCompOn", "isOverdriveOn" })
            harness::setParameter (processor, id, 1.0f);
        harness::setParameter (processor, "highCutFreq", 20000.0f);
        harness::setParameter (processor, "gateThreshold", -90.0f);
        processor.prepareToPlay (rate, 16384);

        const int length = (int) rate;
        auto input = testsignals::sine (330.0, rate, length, 0.2f);
        juce::AudioBuffer<float> buffer (2, 16384);
        std::vector<float> output;
        for (int start = 0; start < length; start += 16384)
        {
            const int n = std::min (16384, length - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input.data() + start, n);
            buffer.copyFrom (1, 0, input.data() + start, n);
            harness::processBlock (processor, buffer);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        for (float x : output)
            ASSERT_TRUE (std::isfinite (x)) << rate;
        const double m = testsignals::magnitudeAt (output, 330.0, rate, length / 2);
        EXPECT_GT (m, 0.05) << rate;
        EXPECT_LT (m, 1.0) << rate;
        EXPECT_FLOAT_EQ (processor.noiseGate.getCore().sampleRate, (float) rate);
        EXPECT_FLOAT_EQ (processor.compressor.getCore().samplesPerMs, (float) (rate * 0.001));
        EXPECT_EQ (processor.overdrive.getCore().samplePeriod, 1.0 / rate);
    }
}

// A NaN reaching the output resets these stages with the rest: the gate closes again.
TEST (CutsGateCompOverdrivePath, OutputGuardResetsTheStages)
{
    Processor p;
    for (auto* id : { "isLowCutOn", "isGateOn", "isCompOn", "isOverdriveOn" })
        p.set (id, 1.0f);
    p.set ("gateThreshold", -90.0f);
    render (p.processor, testsignals::sine (200.0, sampleRate, 48000, 0.3f));
    ASSERT_GT (p.processor.noiseGate.getCore().gain, 0.99f);

    std::vector<float> broken (blockSize, 0.1f);
    broken[10] = std::nanf ("");
    const auto out = render (p.processor, broken);
    EXPECT_EQ (testsignals::peak (out.data(), blockSize), 0.0f);
    EXPECT_EQ (p.processor.noiseGate.getCore().gain, 0.0f);
    EXPECT_EQ (p.processor.compressor.getCore().envelope, 0.0f);
    EXPECT_EQ (p.processor.overdrive.getCore().previousInput, 0.0);
    EXPECT_EQ (p.processor.prePostEq.getLowCut().y1, 0.0f);

    // And the chain plays on.
    const auto after = render (p.processor, testsignals::sine (200.0, sampleRate, 48000, 0.3f));
    for (float x : after)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (testsignals::peak (after.data() + 24000, 24000), 0.01f);
}
