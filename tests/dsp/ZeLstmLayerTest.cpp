/*
 * Tests the LSTM layer inside ZeAmpModel: random weights are turned into model text, loaded, and
 * prepared for a sample rate, which sets how many steps back the delayed state is read and a
 * weight for blending older and newer records; forwardBlock then runs samples and a conditioning
 * column through the layer and the dense layer. The outputs are checked against a double-precision
 * reference LSTM, the vector kernels against the portable one, and the kernel choice against the
 * CPU. Further tests cover the delay rule per rate, resizing on a second prepare, the defaults of
 * an unprepared layer, and a reset that clears state but keeps the weights.
 */
#include "dsp/ZeAmpModel.h"
#include "dsp/ZeLstmLayer.h"
#include "support/AmpModelText.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Kernel = ZeLstmLayer::Kernel;

// Portable comes first and is always present; the vector kernels follow only where the CPU runs
// them, so rotating through this list tries every kernel the machine has.
std::vector<Kernel> kernelsOfThisCpu()
{
    std::vector<Kernel> kernels { Kernel::portable };
    if (ZeLstmLayer::isAvx2Available())
        kernels.push_back (Kernel::avx2);
    if (ZeLstmLayer::isAvx512Available())
        kernels.push_back (Kernel::avx512);
    return kernels;
}

const char* nameOf (Kernel kernel)
{
    return kernel == Kernel::avx512 ? "avx512" : kernel == Kernel::avx2 ? "avx2" : "portable";
}

// A guitar-like input well inside the limiter, and a conditioning value that moves over the
// whole knob range, so both input columns matter.
void makeInputs (double sampleRate, int length, std::vector<float>& samples, std::vector<float>& conditioning)
{
    samples.resize ((size_t) length);
    conditioning.resize ((size_t) length);
    // A linear congruential generator with a fixed seed gives the same noise on every run and
    // platform.
    std::uint32_t seed = 7;
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Shifting out 8 of the 32 bits leaves 24 bits; dividing by 2^24 maps them to [0, 1), and
        // subtracting 0.5 centres the noise on zero.
        const double noise = (double) (seed >> 8) / 16777216.0 - 0.5;
        const double t = i / sampleRate;
        // A 196 Hz sine at 0.6 decays as exp(-3t) and restarts every half second, like repeated
        // plucks; with noise of at most ±0.1 the peak stays within 0.7.
        samples[(size_t) i] = (float) (0.6 * std::sin (2.0 * testsignals::pi * 196.0 * t) * std::exp (-3.0 * std::fmod (t, 0.5))
                                       + 0.2 * noise);
        // The conditioning sweeps 0 to 1 and back twice a second.
        conditioning[(size_t) i] = (float) (0.5 + 0.5 * std::sin (2.0 * testsignals::pi * 2.0 * t));
    }
}

// Expected delay steps for a rate, and the older-record weight handed to the reference so that it
// follows the same delayed-state rule.
struct RateCase
{
    double sampleRate;
    int delaySteps;
    float olderWeight;
};

class ZeLstmLayerReference : public ::testing::TestWithParam<RateCase> {};
} // namespace

// The product's network against the textbook LSTM in the file's own gate order: a swapped gate
// block, a transposed matrix, a missing bias or a wrong delayed-state rule all show here. The
// steps run in stretches of changing length, switching kernels between stretches, so the state
// each kernel leaves behind is the one the other reads.
TEST_P (ZeLstmLayerReference, MatchesDoublePrecisionLstm)
{
    const auto rate = GetParam();
    const auto weights = ampmodel::randomWeights (2024, 0.5);

    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (weights));
    model.prepare (rate.sampleRate);
    // Checks first that prepare chose the delay the reference is built for; otherwise any mismatch
    // would look like a numeric error.
    ASSERT_EQ (model.lstm.delaySteps, rate.delaySteps);

    const int length = 24000;
    std::vector<float> samples, conditioning;
    makeInputs (rate.sampleRate, length, samples, conditioning);

    // One pass uses only the portable kernel; the other cycles through every kernel the CPU has,
    // one per stretch.
    for (const auto& schedule : { std::vector<Kernel> { Kernel::portable }, kernelsOfThisCpu() })
    {
        // The reference is built new for each pass, so the layer must also start from zero state.
        model.lstm.reset();
        ampmodel::ReferenceLstm reference (weights, rate.delaySteps, rate.olderWeight);

        std::vector<float> outputs ((size_t) length);
        // The lengths cycle through 1, 64, 7, 33, 128 and 2, which is 235 samples per cycle, so
        // block boundaries fall at uneven places in the 24000 samples.
        const int stretches[] = { 1, 64, 7, 33, 128, 2 };
        int start = 0, n = 0;
        while (start < length)
        {
            // The last stretch is cut to what remains, so no step runs past the end of the input.
            const int count = std::min (stretches[n % 6], length - start);
            // With three kernels, stretch 0 runs portable, stretch 1 avx2, stretch 2 avx512,
            // stretch 3 portable again, and so on, so each kernel picks up state another one left.
            model.lstm.setKernel (schedule[(size_t) n % schedule.size()]);
            model.lstm.forwardBlock (samples.data() + start, conditioning.data() + start, count, model.dense,
                                     outputs.data() + start);
            start += count;
            ++n;
        }

        double maxError = 0.0, energy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // The reference steps once per sample after the whole run; its outputs are compared
            // with the stored ones in order.
            const double expected = reference.step (samples[(size_t) i], conditioning[(size_t) i]);
            maxError = std::max (maxError, std::abs (expected - outputs[(size_t) i]));
            energy += expected * expected;
        }

        // An absolute error of 1e-4 allows float rounding against double precision but not a wrong
        // gate or weight.
        EXPECT_LT (maxError, 1e-4) << "kernels " << schedule.size() << " at " << rate.sampleRate;
        // The network does something: the comparison is not between two silences.
        EXPECT_GT (std::sqrt (energy / length), 0.05);

        // The final hidden state is compared too, so an error that the dense layer happens to hide
        // still shows.
        const auto hidden = model.lstm.getOutputs();
        for (int u = 0; u < ampmodel::units; ++u)
            EXPECT_NEAR (hidden[u], reference.hiddenState()[(size_t) u], 1e-4);
    }
}

// 88200 Hz keeps one delay step but blends records with an older weight of 0.8375, while 96 and
// 192 kHz use whole steps of 2 and 4; each case is named by its integer rate.
INSTANTIATE_TEST_SUITE_P (Rates, ZeLstmLayerReference,
                          ::testing::Values (RateCase { 48000.0, 1, 0.0f }, RateCase { 44100.0, 1, 0.0f },
                                             RateCase { 96000.0, 2, 0.0f }, RateCase { 88200.0, 1, 0.8375f },
                                             RateCase { 192000.0, 4, 0.0f }),
                          [] (const auto& info) { return std::to_string ((int) info.param.sampleRate); });

// The vector kernels give the portable kernel's outputs, step by step, at every rate rule.
class ZeLstmLayerKernels : public ::testing::TestWithParam<Kernel>
{
};

TEST_P (ZeLstmLayerKernels, AgreeWithThePortableKernel)
{
    const Kernel kernel = GetParam();
    // A kernel the CPU cannot run is skipped rather than failed, since setKernel would fall back
    // and the comparison would be empty.
    if ((kernel == Kernel::avx2 && ! ZeLstmLayer::isAvx2Available()) || (kernel == Kernel::avx512 && ! ZeLstmLayer::isAvx512Available()))
        GTEST_SKIP() << "this CPU does not run the " << nameOf (kernel) << " kernel";

    // These rates cover one plain step, one blended step and two steps.
    for (double rate : { 48000.0, 88200.0, 96000.0 })
    {
        // Both models load the same text, so any difference comes from the kernel alone.
        ZeAmpModel a, b;
        const auto text = ampmodel::toJson (ampmodel::randomWeights (99, 0.7));
        a.loadModel (text);
        b.loadModel (text);
        a.prepare (rate);
        b.prepare (rate);
        a.lstm.setKernel (Kernel::portable);
        b.lstm.setKernel (kernel);
        // Confirms that the request was honoured, so b really runs the vector kernel.
        ASSERT_EQ (b.lstm.getKernel(), kernel);

        std::vector<float> samples, conditioning;
        makeInputs (rate, 9600, samples, conditioning);
        std::vector<float> outA (samples.size()), outB (samples.size());
        // One block of 9600 samples per model, with no breaks between calls.
        a.lstm.forwardBlock (samples.data(), conditioning.data(), (int) samples.size(), a.dense, outA.data());
        b.lstm.forwardBlock (samples.data(), conditioning.data(), (int) samples.size(), b.dense, outB.data());

        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR (outA[i], outB[i], 2e-5) << "sample " << i << " at " << rate;
        // Every delayed record is compared, not just the outputs, so the kernels must leave the
        // same state behind for the next block.
        for (size_t r = 0; r < a.lstm.delayedCells.size(); ++r)
            for (int u = 0; u < ampmodel::units; ++u)
            {
                EXPECT_NEAR (a.lstm.delayedCells[r][u], b.lstm.delayedCells[r][u], 2e-5);
                EXPECT_NEAR (a.lstm.delayedHiddens[r][u], b.lstm.delayedHiddens[r][u], 2e-5);
            }
        for (int u = 0; u < ampmodel::units; ++u)
            EXPECT_NEAR (a.lstm.cell[u], b.lstm.cell[u], 2e-5);
        // These two input entries are compared exactly, so both kernels must leave identical
        // values there.
        EXPECT_EQ (a.lstm.input[0], b.lstm.input[0]);
        EXPECT_EQ (a.lstm.input[1], b.lstm.input[1]);
        // Entry 22 is 1 after construction and after reset; the vector kernel must leave it at 1
        // after a run as well.
        EXPECT_EQ (b.lstm.input[22], 1.0f);
    }
}

// Only the vector kernels are instantiated, since the portable kernel is the reference they are
// measured against.
INSTANTIATE_TEST_SUITE_P (VectorKernels, ZeLstmLayerKernels, ::testing::Values (Kernel::avx2, Kernel::avx512),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });

// A new layer runs the fastest kernel the CPU has; asking for one the CPU lacks gives the fastest
// it has.
TEST (ZeLstmLayer, KernelFollowsTheCpu)
{
    // Order of preference: avx512, then avx2, then portable.
    const Kernel fastest = ZeLstmLayer::isAvx512Available() ? Kernel::avx512
                           : ZeLstmLayer::isAvx2Available() ? Kernel::avx2
                                                            : Kernel::portable;
    ZeLstmLayer layer;
    EXPECT_EQ (layer.getKernel(), fastest);
    EXPECT_EQ (ZeLstmLayer::bestKernel(), fastest);

    // Asking for avx512 on a CPU without it gives the fastest available kernel; asking for avx2
    // without it gives portable.
    layer.setKernel (Kernel::avx512);
    EXPECT_EQ (layer.getKernel(), fastest);
    layer.setKernel (Kernel::avx2);
    EXPECT_EQ (layer.getKernel(), ZeLstmLayer::isAvx2Available() ? Kernel::avx2 : Kernel::portable);
    layer.setKernel (Kernel::portable);
    EXPECT_EQ (layer.getKernel(), Kernel::portable);
}

struct PrepareCase
{
    double sampleRate;
    int delaySteps;
    float olderWeight;
};

class ZeLstmLayerPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (ZeLstmLayerPrepare, DelayStepsAndWeights)
{
    const auto c = GetParam();
    ZeAmpModel model;
    // No weights are loaded: prepare alone sets the delay rule and the record sizes.
    model.prepare (c.sampleRate);
    EXPECT_EQ (model.lstm.delaySteps, c.delaySteps);
    EXPECT_NEAR (model.lstm.olderWeight, c.olderWeight, 1e-6f);
    // The two weights sum to 1, so at 88200 Hz the newer record counts 0.1625.
    EXPECT_NEAR (model.lstm.newerWeight, 1.0f - c.olderWeight, 1e-6f);
    // One record more than the delay steps, for example three records for the two steps at 96 kHz.
    EXPECT_EQ (model.lstm.delayedCells.size(), (size_t) c.delaySteps + 1);
    EXPECT_EQ (model.lstm.delayedHiddens.size(), (size_t) c.delaySteps + 1);
}

INSTANTIATE_TEST_SUITE_P (Rates, ZeLstmLayerPrepare,
                          ::testing::Values (PrepareCase { 44100.0, 1, 0.0f }, PrepareCase { 48000.0, 1, 0.0f },
                                             PrepareCase { 88200.0, 1, 0.8375f }, PrepareCase { 96000.0, 2, 0.0f },
                                             PrepareCase { 192000.0, 4, 0.0f }),
                          [] (const auto& info) { return std::to_string ((int) info.param.sampleRate); });

// Going back to a lower rate shrinks the records, and the layer runs within them.
TEST (ZeLstmLayer, PrepareAgainResizesTheRecords)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (ampmodel::randomWeights (5, 0.5)));
    // 192 kHz grows the records to five; preparing at 48 kHz then has to shrink them to two.
    model.prepare (192000.0);
    model.prepare (48000.0);
    EXPECT_EQ (model.lstm.delaySteps, 1);
    EXPECT_EQ (model.lstm.delayedCells.size(), 2u);

    std::vector<float> block (256, 0.3f);
    // The full model runs a constant input through the shrunk records, and every output must come
    // out finite.
    model.process (block.data(), (int) block.size());
    for (float s : block)
        EXPECT_TRUE (std::isfinite (s));
}

// A layer that was never prepared is a plain 48 kHz LSTM and stays within its records.
TEST (ZeLstmLayer, UnpreparedLayerRunsAsAPlainLstm)
{
    for (auto kernel : kernelsOfThisCpu())
    {
        ZeLstmLayer layer;
        // The unprepared defaults match a 48 kHz prepare: one step, two records and no blending.
        EXPECT_EQ (layer.delaySteps, 1);
        EXPECT_EQ (layer.delayedCells.size(), 2u);
        EXPECT_EQ (layer.delayedHiddens.size(), 2u);
        EXPECT_EQ (layer.olderWeight, 0.0f);
        EXPECT_EQ (layer.input[22], 1.0f);

        layer.setKernel (kernel);
        ZeDenseLayer dense;
        std::vector<float> samples (100, 0.5f), conditioning (100, 0.5f), outputs (100, -1.0f);
        // Every output starts at -1 and has to be overwritten with 0 when a default-built dense
        // layer is used, for every kernel of this CPU.
        layer.forwardBlock (samples.data(), conditioning.data(), 100, dense, outputs.data());
        for (float s : outputs)
            EXPECT_EQ (s, 0.0f) << nameOf (kernel);
    }
}

TEST (ZeLstmLayer, ResetClearsTheStateAndKeepsTheWeights)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (ampmodel::randomWeights (11, 0.5)));
    model.prepare (96000.0);
    // A copy of the weights is taken so the comparison after reset is against values the layer
    // cannot change.
    const ZeLstmLayer::Weights before = model.lstm.weights;

    std::vector<float> samples (300, 0.4f), conditioning (300, 0.5f), outputs (300);
    model.lstm.forwardBlock (samples.data(), conditioning.data(), 300, model.dense, outputs.data());
    // The run must leave a nonzero cell state; otherwise the reset would have nothing to clear.
    ASSERT_GT (model.lstm.cell.norm(), 0.0f);

    model.lstm.reset();
    EXPECT_EQ (model.lstm.cell.norm(), 0.0f);
    EXPECT_EQ (model.lstm.getOutputs().norm(), 0.0f);
    for (const auto& record : model.lstm.delayedCells)
        EXPECT_EQ (record.norm(), 0.0f);
    for (const auto& record : model.lstm.delayedHiddens)
        EXPECT_EQ (record.norm(), 0.0f);
    EXPECT_EQ (model.lstm.input[22], 1.0f);
    // The delay chosen by the 96 kHz prepare survives the reset, so it needs no second prepare.
    EXPECT_EQ (model.lstm.delaySteps, 2);
    EXPECT_TRUE (model.lstm.weights == before);
}
