#include "dsp/ZeAmpModel.h"

#include "VardoResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct ShippedModelSilenceCase
{
    int channel;
    double sampleRate;
};

std::string silenceCaseName (const ShippedModelSilenceCase& c)
{
    return "channel" + std::to_string (c.channel) + "_" + std::to_string ((int) c.sampleRate);
}

void PrintTo (const ShippedModelSilenceCase& c, std::ostream* out) { *out << silenceCaseName (c); }

class ShippedAmpModelOnSilence : public ::testing::TestWithParam<ShippedModelSilenceCase> {};
} // namespace

// Nothing played while the gain knob turns (a slot, a host program or automation moving it
// between songs): the shipped network must not thump. The knob goes 0 -> 1 -> 0 -> 0.5 -> 1 ->
// 0.2, a move every 0.6 s, each a full 250 ms ramp of the model, the fastest the stage makes;
// full sweeps and moves to and from 0 are where a network's silent output shifts most. The
// model's own output, after its 30 Hz high-pass, stays below -60 dB re full scale from the end of
// its fade-in on.
TEST_P (ShippedAmpModelOnSilence, StaysQuietWhileTheGainMoves)
{
    const auto c = GetParam();
    ZeAmpModel model;
    model.loadModel (c.channel == 1 ? std::string_view (VardoResources::VARDO_CH_1_json, (size_t) VardoResources::VARDO_CH_1_jsonSize)
                                    : std::string_view (VardoResources::VARDO_CH_2_json, (size_t) VardoResources::VARDO_CH_2_jsonSize));
    model.prepare (c.sampleRate);
    model.setGainTarget (0.0f);
    model.reset (true);

    const float moves[] = { 1.0f, 0.0f, 0.5f, 1.0f, 0.2f };
    const int block = 128;
    const auto at = [&c] (double seconds) { return (int) (seconds * c.sampleRate); };
    const int fadeEnd = at (0.6), firstMove = at (1.0), moveEvery = at (0.6), end = at (4.5);

    std::vector<float> buffer ((size_t) block);
    float peak = 0.0f;
    int nextMove = 0;
    for (int start = 0; start < end; start += block)
    {
        if (nextMove < 5 && start >= firstMove + nextMove * moveEvery)
            model.setGainTarget (moves[nextMove++]);
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        model.process (buffer.data(), block);
        if (start >= fadeEnd)
            for (const float x : buffer)
                peak = std::max (peak, std::abs (x));
    }

    ASSERT_EQ (nextMove, 5);
    EXPECT_LT (20.0 * std::log10 (std::max (peak, 1.0e-12f)), -60.0);
}

INSTANTIATE_TEST_SUITE_P (ChannelsAndRates, ShippedAmpModelOnSilence,
                          ::testing::Values (ShippedModelSilenceCase { 1, 48000.0 }, ShippedModelSilenceCase { 1, 44100.0 },
                                             ShippedModelSilenceCase { 2, 48000.0 }, ShippedModelSilenceCase { 2, 44100.0 },
                                             ShippedModelSilenceCase { 1, 96000.0 }, ShippedModelSilenceCase { 2, 96000.0 }),
                          [] (const auto& info) { return silenceCaseName (info.param); });
