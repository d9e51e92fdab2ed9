#include "dsp/ZeAmp.h"
#include "support/AmpModelText.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
using Complex = std::complex<double>;

float gainOf (double dB)
{
    return (float) std::pow (10.0, dB / 20.0);
}

// The amplifier with pass-through models, bound to its own parameter values.
struct AmpRig
{
    std::atomic<float> isAmpOn { 1.0f }, ch1orCh2 { 0.0f };
    std::atomic<float> gain1 { 0.5f }, volume1 { 0.0f }, treble1 { 0.0f }, middle1 { 0.0f }, bass1 { 0.0f };
    std::atomic<float> gain2 { 0.5f }, volume2 { 0.0f }, treble2 { 0.0f }, middle2 { 0.0f }, bass2 { 0.0f };
    ZeAmp amp { ampmodel::identityModelText(), ampmodel::identityModelText() };

    AmpRig()
    {
        amp.bind ({ &isAmpOn, &ch1orCh2, &gain1, &volume1, &treble1, &middle1, &bass1,
                    &gain2, &volume2, &treble2, &middle2, &bass2 });
    }

    void selectChannel (int channel)
    {
        ch1orCh2 = channel == 2 ? 1.0f : 0.0f;
        amp.parameterChanged ("ch1orCh2", ch1orCh2);
    }

    void process (std::vector<float>& signal, int block = 512)
    {
        for (int start = 0; start < (int) signal.size(); start += block)
            amp.process (signal.data() + start, std::min (block, (int) signal.size() - start));
    }

    // Plays both models past their fade-in, then clears every state.
    void prepareAndSettle (double sampleRate)
    {
        amp.prepare (sampleRate);
        amp.reset (false);
        const int previous = ch1orCh2 != 0.0f ? 2 : 1;
        for (int channel : { 1, 2 })
        {
            selectChannel (channel);
            std::vector<float> silence ((size_t) (0.7 * sampleRate), 0.0f);
            process (silence);
        }
        selectChannel (previous);
        amp.reset (true);
    }
};

struct ToneCase
{
    const char* name;
    double sampleRate;
    int channel;
    float volume, treble, middle, bass;
};

// The stage's response from the analogue prototypes and the cookbook peak, in double precision:
// bass shelf (s + a w)/(s + w) at 150 Hz and treble shelf (a s + w)/(s + w) at 1000 Hz through the
// bilinear transform without pre-warping, the 500 Hz peak with alpha = sin(w0) / q, the model's
// 30 Hz high-pass, and the volume, all with the channel's fixed offsets.
double expectedGain (const ToneCase& c, double frequency)
{
    const double sr = c.sampleRate;
    const bool one = c.channel == 1;
    const Complex z1 = std::polar (1.0, -2.0 * testsignals::pi * frequency / sr);
    const Complex s = 2.0 * (1.0 - z1) / (1.0 + z1);

    const double bassA = std::pow (10.0, (c.bass + (one ? -1.3 : 0.0)) / 20.0);
    const double bassW = 2.0 * testsignals::pi * 150.0 / sr;
    const Complex bass = (s + bassA * bassW) / (s + bassW);

    const double trebleA = std::pow (10.0, (c.treble + (one ? 1.3 : 0.0)) / 20.0);
    const double trebleW = 2.0 * testsignals::pi * 1000.0 / sr;
    const Complex treble = (trebleA * s + trebleW) / (s + trebleW);

    const double a = std::pow (10.0, (c.middle + (one ? -0.8 : 0.0)) / 40.0);
    const double w0 = 2.0 * testsignals::pi * 500.0 / sr;
    const double q = (std::abs (c.middle) + 9.0) / 18.0 * 0.8 + 0.8;
    const double alpha = std::sin (w0) / q;
    const Complex middle = (1.0 + alpha * a - 2.0 * std::cos (w0) * z1 + (1.0 - alpha * a) * z1 * z1)
                           / (1.0 + alpha / a - 2.0 * std::cos (w0) * z1 + (1.0 - alpha / a) * z1 * z1);

    const double hpW = 2.0 * testsignals::pi * 30.0 / sr;
    const double hpAlpha = std::sin (hpW) / (2.0 * 0.707);
    const double hpB = (1.0 + std::cos (hpW)) / 2.0;
    const Complex highPass = (hpB - 2.0 * hpB * z1 + hpB * z1 * z1)
                             / (1.0 + hpAlpha - 2.0 * std::cos (hpW) * z1 + (1.0 - hpAlpha) * z1 * z1);

    const double volume = std::pow (10.0, (c.volume + (one ? 2.5 : 3.2)) / 20.0);
    return std::abs (bass * middle * highPass * treble) * volume;
}

class ZeAmpTone : public ::testing::TestWithParam<ToneCase> {};
} // namespace

TEST_P (ZeAmpTone, ResponseMatchesTheTransferFunction)
{
    const auto c = GetParam();
    AmpRig rig;
    rig.volume1 = rig.volume2 = c.volume;
    rig.treble1 = rig.treble2 = c.treble;
    rig.middle1 = rig.middle2 = c.middle;
    rig.bass1 = rig.bass2 = c.bass;
    rig.ch1orCh2 = c.channel == 2 ? 1.0f : 0.0f;
    rig.prepareAndSettle (c.sampleRate);

    const float amplitude = 0.1f;
    for (double frequency : { 50.0, 150.0, 300.0, 500.0, 1000.0, 3000.0, 10000.0 })
    {
        rig.amp.reset (true);
        auto signal = testsignals::sine (frequency, c.sampleRate, (int) (0.4 * c.sampleRate), amplitude);
        rig.process (signal);
        const double measured = testsignals::magnitudeAt (signal, frequency, c.sampleRate, (int) (0.2 * c.sampleRate)) / amplitude;
        EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 (expectedGain (c, frequency)), 0.02)
            << frequency << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, ZeAmpTone,
    ::testing::Values (ToneCase { "Channel1Flat48k", 48000.0, 1, 0.0f, 0.0f, 0.0f, 0.0f },
                       ToneCase { "Channel2Flat48k", 48000.0, 2, 0.0f, 0.0f, 0.0f, 0.0f },
                       ToneCase { "Channel1Extremes48k", 48000.0, 1, 6.0f, 9.0f, -9.0f, 9.0f },
                       ToneCase { "Channel2Extremes48k", 48000.0, 2, -12.0f, -9.0f, 9.0f, -9.0f },
                       ToneCase { "Channel1Flat96k", 96000.0, 1, 0.0f, 0.0f, 0.0f, 0.0f },
                       ToneCase { "Channel1Mixed96k", 96000.0, 1, -3.0f, -6.0f, 9.0f, -9.0f },
                       ToneCase { "Channel2Mixed96k", 96000.0, 2, 3.0f, 4.5f, -4.0f, 7.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

// With the switch off the block is untouched, bit for bit, and neither model moves on.
TEST (ZeAmp, OffLeavesTheBlockAndTheModelsAlone)
{
    AmpRig rig;
    rig.amp.prepare (48000.0);
    rig.amp.reset (false);
    rig.isAmpOn = 0.0f;
    rig.amp.parameterChanged ("gain_1", 0.9f);

    std::vector<float> block (1024);
    std::uint32_t seed = 1;
    for (auto& x : block)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((int) (seed >> 8) - (1 << 23)) / (float) (1 << 22);
    }
    auto processed = block;
    rig.amp.process (processed.data(), (int) processed.size());
    EXPECT_EQ (std::memcmp (block.data(), processed.data(), block.size() * sizeof (float)), 0);
    EXPECT_FALSE (rig.amp.isOn());

    for (auto* model : { &rig.amp.channel1Model, &rig.amp.channel2Model })
    {
        EXPECT_EQ (model->fadeElapsed, 0.0f);
        EXPECT_EQ (model->rampRemaining, 12000);
    }
    EXPECT_EQ (rig.amp.channel1Model.gainTarget, 0.5f);
}

// Listener changes are requests: the audio thread designs the sections and starts the ramps at
// its next block; until then nothing the audio thread reads has changed.
TEST (ZeAmp, ListenerChangesTakeEffectAtTheNextBlock)
{
    AmpRig rig;
    rig.prepareAndSettle (48000.0);
    const auto treble = rig.amp.treble1;
    const auto middle = rig.amp.middle2;

    rig.amp.parameterChanged ("treble_1", 6.0f);
    rig.amp.parameterChanged ("middle_2", -4.0f);
    rig.amp.parameterChanged ("gain_1", 0.9f);
    rig.amp.parameterChanged ("volume_2", 5.0f);
    EXPECT_EQ (rig.amp.treble1.b0, treble.b0);
    EXPECT_EQ (rig.amp.middle2.b0, middle.b0);
    EXPECT_EQ (rig.amp.channel1Model.gainTarget, 0.5f);
    EXPECT_FLOAT_EQ (rig.amp.volume2.getTargetValue(), gainOf (3.2));

    std::vector<float> block (64, 0.0f);
    rig.process (block);
    EXPECT_FLOAT_EQ (rig.amp.treble1Gain, gainOf (7.3));
    EXPECT_NE (rig.amp.treble1.b0, treble.b0);
    EXPECT_NEAR (rig.amp.middle2Gain, std::pow (10.0f, -0.1f), 1e-6f);
    EXPECT_NE (rig.amp.middle2.b0, middle.b0);
    EXPECT_EQ (rig.amp.channel1Model.gainTarget, 0.9f);
    EXPECT_FLOAT_EQ (rig.amp.volume2.getTargetValue(), gainOf (8.2));
}

// A volume change ramps linearly over 250 ms; a second change during the ramp starts a new full
// ramp from the value reached.
TEST (ZeAmp, VolumeRampsOver250Ms)
{
    AmpRig rig;
    rig.prepareAndSettle (48000.0);
    const float start = gainOf (2.5);
    ASSERT_FLOAT_EQ (rig.amp.volume1.getCurrentValue(), start);

    rig.amp.parameterChanged ("volume_1", 6.0f);
    std::vector<float> block (6000, 0.0f);
    rig.process (block, 500);
    const float reached = rig.amp.volume1.getCurrentValue();
    EXPECT_NEAR (reached, 0.5f * (start + gainOf (8.5)), 1e-3f);

    rig.amp.parameterChanged ("volume_1", -6.0f);
    rig.process (block, 500);
    EXPECT_NEAR (rig.amp.volume1.getCurrentValue(), 0.5f * (reached + gainOf (-3.5)), 1e-3f);
    rig.process (block, 500);
    EXPECT_FLOAT_EQ (rig.amp.volume1.getCurrentValue(), gainOf (-3.5));
    EXPECT_FALSE (rig.amp.volume1.isSmoothing());
}

// A channel switch takes effect at the next block and continues from the shared filter histories.
TEST (ZeAmp, ChannelSwitchKeepsTheToneHistories)
{
    AmpRig rig;
    rig.bass2 = 6.0f;
    rig.prepareAndSettle (48000.0);

    auto signal = testsignals::sine (100.0, 48000.0, 1000, 0.3f);
    rig.process (signal);
    const auto bass = rig.amp.bassHistory;
    ASSERT_NE (bass.y1, 0.0f);

    rig.selectChannel (2);
    float x = 0.0f;
    rig.amp.process (&x, 1);
    const auto& section = rig.amp.bass2;
    EXPECT_FLOAT_EQ (rig.amp.bassHistory.y1, section.b1 * bass.x1 - section.a1 * bass.y1);
    EXPECT_EQ (rig.amp.middleHistory.x2, bass.y1);
    EXPECT_NE (rig.amp.trebleHistory.y1, 0.0f);
}

// The first time channel 2 plays after construction its model fades in; channel 1's model, not
// processed meanwhile, stays where it was.
TEST (ZeAmp, FirstUseOfChannel2FadesIn)
{
    AmpRig rig;
    rig.amp.prepare (48000.0);
    rig.amp.reset (false);

    std::vector<float> warm ((size_t) 48000, 0.0f);
    rig.process (warm, 480);
    ASSERT_FALSE (rig.amp.channel1Model.fadeActive);
    const float elapsed = rig.amp.channel1Model.fadeElapsed;
    rig.amp.parameterChanged ("gain_1", 0.2f);

    rig.selectChannel (2);
    auto signal = testsignals::sine (440.0, 48000.0, 48000, 0.3f);
    rig.process (signal, 480);

    // 0.3 s is exactly 30 blocks of 480; the float count of elapsed time decides the last one.
    EXPECT_EQ (testsignals::peak (signal.data(), 30 * 480), 0.0f);
    EXPECT_GT (testsignals::peak (signal.data() + 31 * 480, 480), 0.0f);
    EXPECT_LT (testsignals::peak (signal.data() + 31 * 480, 480), 0.2f);
    EXPECT_GT (testsignals::peak (signal.data() + 47000, 1000), 0.3f);

    EXPECT_EQ (rig.amp.channel1Model.fadeElapsed, elapsed);
    EXPECT_EQ (rig.amp.channel1Model.gainTarget, 0.5f);
}

TEST (ZeAmp, ToneStackIsSilentUntilPrepared)
{
    AmpRig rig;
    auto signal = testsignals::sine (440.0, 48000.0, 4096, 0.3f);
    rig.process (signal);
    EXPECT_EQ (testsignals::peak (signal.data(), 4096), 0.0f);
}
