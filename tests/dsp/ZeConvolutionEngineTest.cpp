#include "dsp/ZeConvolutionEngine.h"

#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// Noise under an exponential decay that ends about 40 dB down, so every part of the response,
// the last tail level's included, adds to the output.
std::vector<float> decayingResponse (int length, unsigned seed)
{
    auto response = testsignals::noise (length, 0.5f, seed);
    for (int i = 0; i < length; ++i)
        response[(size_t) i] *= (float) std::exp (-4.6 * i / std::max (1, length));
    return response;
}

// Silence with short noise bursts spread over it: a direct convolution in double precision then
// costs only the bursts' samples times the output length, even for a response of 20 s.
std::vector<float> noiseBursts (int length, int count, unsigned seed)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    juce::Random random ((juce::int64) seed);
    for (int b = 0; b < count; ++b)
    {
        const int start = random.nextInt (juce::jmax (1, length - 32));
        for (int i = start; i < juce::jmin (length, start + 32); ++i)
            signal[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return signal;
}

// y[n] = sum of x[i] h[n - i] over the non-zero input samples, in double precision.
std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& response)
{
    std::vector<double> out (input.size(), 0.0);
    const auto length = (long) response.size();
    for (long i = 0; i < (long) input.size(); ++i)
    {
        const double x = input[(size_t) i];
        if (x == 0.0)
            continue;
        const long end = std::min ((long) input.size(), i + length);
        for (long n = i; n < end; ++n)
            out[(size_t) n] += x * response[(size_t) (n - i)];
    }
    return out;
}

enum class HostBlocks
{
    fixed,   // every call the block size
    varying, // calls of 1 .. block size samples, as hosts send now and then
};

// Runs the input through the engine in host blocks; with `varying`, call sizes are drawn at
// random up to the block size.
std::vector<float> runEngine (ZeConvolutionEngine& engine, const std::vector<float>& input, int block, HostBlocks blocks)
{
    std::vector<float> out (input.size());
    juce::Random random (99);
    for (size_t start = 0; start < input.size();)
    {
        int n = blocks == HostBlocks::fixed ? block : 1 + random.nextInt (block);
        n = (int) std::min ((size_t) n, input.size() - start);
        engine.process (input.data() + start, out.data() + start, n);
        start += (size_t) n;
    }
    return out;
}


struct EngineCase
{
    int length;  // response, samples
    int block;   // largest host block
    HostBlocks blocks;
    int inputLength;
    bool sparse; // noise bursts instead of noise throughout
};

void PrintTo (const EngineCase& c, std::ostream* out)
{
    *out << "response " << c.length << ", blocks " << (c.blocks == HostBlocks::varying ? "up to " : "") << c.block
         << ", input " << c.inputLength << (c.sparse ? " (bursts)" : "");
}
} // namespace

class ConvolutionEngineCases : public ::testing::TestWithParam<EngineCase>
{
};

// The output is the convolution itself, from the first sample (no latency), whatever the
// partitioning, the host block size (odd, power of two, 1, the largest) and its variation.
TEST_P (ConvolutionEngineCases, MatchesDirectConvolution)
{
    const auto c = GetParam();
    const auto response = decayingResponse (c.length, (unsigned) c.length);
    const auto input = c.sparse ? noiseBursts (c.inputLength, 12, (unsigned) c.block) : testsignals::noise (c.inputLength, 0.5f, 7u);

    ZeConvolutionEngine engine (response.data(), c.length, c.block);
    EXPECT_EQ (engine.responseLength(), c.length);
    testsignals::expectNearReference (runEngine (engine, input, c.block, c.blocks), directConvolution (input, response), 2e-5);
}

// Lengths from 1 sample to 20 s at 48 kHz; blocks from 1 to 8192 samples. The long responses
// reach the tail levels of every growth; the 20 s ones reach the largest partitions.
INSTANTIATE_TEST_SUITE_P (
    Table, ConvolutionEngineCases,
    ::testing::Values (EngineCase { 1, 1, HostBlocks::fixed, 300, false }, EngineCase { 1, 8192, HostBlocks::fixed, 20000, false },
                       EngineCase { 2, 7, HostBlocks::fixed, 500, false }, EngineCase { 31, 32, HostBlocks::fixed, 2000, false },
                       EngineCase { 33, 33, HostBlocks::varying, 2000, false }, EngineCase { 500, 1, HostBlocks::fixed, 3000, false },
                       EngineCase { 513, 64, HostBlocks::varying, 6000, false }, EngineCase { 4097, 100, HostBlocks::fixed, 12000, false },
                       EngineCase { 9602, 128, HostBlocks::fixed, 20000, false }, EngineCase { 9602, 32, HostBlocks::varying, 20000, false },
                       EngineCase { 9602, 511, HostBlocks::fixed, 20000, false }, EngineCase { 9602, 4096, HostBlocks::varying, 30000, false },
                       EngineCase { 48000, 1, HostBlocks::fixed, 60000, true }, EngineCase { 48000, 256, HostBlocks::varying, 60000, true },
                       EngineCase { 200000, 1000, HostBlocks::fixed, 220000, true }, EngineCase { 200000, 8192, HostBlocks::fixed, 220000, true },
                       EngineCase { 960000, 127, HostBlocks::fixed, 980000, true }, EngineCase { 960000, 8192, HostBlocks::varying, 980000, true }));

TEST (ConvolutionEngine, PortableAndAvx2KernelsGiveTheSameOutput)
{
    if (! ZeSpectrumMac::isAvx2Available())
        GTEST_SKIP() << "this CPU has no AVX2";

    const auto response = decayingResponse (30000, 5u);
    const auto input = testsignals::noise (40000, 0.5f, 9u);
    ZeConvolutionEngine portable (response.data(), 30000, 64, ZeSpectrumMac::Kernel::portable);
    ZeConvolutionEngine avx2 (response.data(), 30000, 64, ZeSpectrumMac::Kernel::avx2);

    const auto a = runEngine (portable, input, 64, HostBlocks::fixed);
    const auto b = runEngine (avx2, input, 64, HostBlocks::fixed);
    std::vector<double> reference (a.begin(), a.end());
    testsignals::expectNearReference (b, reference, 1e-5);
}

TEST (ConvolutionEngine, ResetForgetsTheInput)
{
    const auto response = decayingResponse (20000, 3u);
    ZeConvolutionEngine engine (response.data(), 20000, 128);
    runEngine (engine, testsignals::noise (10000, 0.5f, 4u), 128, HostBlocks::varying);

    engine.reset();
    const auto out = runEngine (engine, testsignals::impulse (25000), 128, HostBlocks::fixed);
    testsignals::expectNearReference (out, directConvolution (testsignals::impulse (25000), response), 2e-5);
}

// Where the schedule's correctness rests: the head starts the response at the host block size
// (a power of two, at least 32), each tail level starts where the level before ends and at
// twice its own partition size, and the levels cover the whole response.
TEST (ConvolutionEngine, PartitioningCoversTheResponseWithTheTailsOnTime)
{
    for (int length : { 1, 100, 2048, 9602, 48000, 960000, 3840000 })
    {
        for (int block : { 1, 33, 128, 1000, 8192 })
        {
            const auto levels = ZeConvolutionEngine::choosePartitioning (length, block);
            ASSERT_FALSE (levels.empty());
            int head = 32;
            while (head < block)
                head *= 2;
            EXPECT_EQ (levels[0].size, head);
            EXPECT_EQ (levels[0].offset, 0);

            for (size_t i = 1; i < levels.size(); ++i)
            {
                EXPECT_EQ (levels[i].offset, 2 * levels[i].size) << length << " / " << block << " level " << i;
                EXPECT_EQ (levels[i].offset, levels[i - 1].offset + levels[i - 1].count * levels[i - 1].size);
                EXPECT_EQ (levels[i].size % levels[i - 1].size, 0);
                EXPECT_LE (levels[i].size, ZeConvolutionEngine::largestPartition);
            }
            const auto& last = levels.back();
            EXPECT_GE ((long) last.offset + (long) last.count * last.size, (long) length);
            EXPECT_LT ((long) last.offset + (long) (last.count - 1) * last.size, (long) length) << "a partition of silence";
        }
    }
}

// Processing allocates nothing, whatever the layout: head blocks, partial blocks, tail work spread
// over host blocks and finished at period ends. Every transform size these layouts use is listed;
// ZeRealFft's own test runs every size there is.
TEST (ConvolutionEngine, ProcessingAllocatesNothing)
{
    if (! allocations::isAvailable())
        GTEST_SKIP() << "no allocation counting in this build";

    std::set<int> sizesRun;
    for (const auto& [length, block] : std::vector<std::pair<int, int>> { { 9602, 1 }, { 9602, 100 }, { 40000, 32 }, { 200000, 256 },
                                                                            { 960000, 1024 }, { 960000, 8192 } })
    {
        const auto response = decayingResponse (length, 2u);
        ZeConvolutionEngine engine (response.data(), length, block);
        for (const auto& level : engine.partitioning())
            sizesRun.insert (2 * level.size);

        const auto input = testsignals::noise (std::max (3 * engine.partitioning().back().size, 4 * block), 0.5f, 5u);
        std::vector<float> out (input.size());
        juce::Random random (1);

        allocations::Scope scope;
        for (size_t start = 0; start < input.size();)
        {
            const int n = (int) std::min ((size_t) (1 + random.nextInt (block)), input.size() - start);
            engine.process (input.data() + start, out.data() + start, n);
            start += (size_t) n;
        }
        engine.reset();
        EXPECT_EQ (scope.count(), 0) << "response " << length << ", block " << block;
    }

    std::string sizes;
    for (int n : sizesRun)
        sizes += std::to_string (n) + " ";
    RecordProperty ("transform_sizes", sizes);
    EXPECT_GE (sizesRun.size(), 6u) << sizes;
}
