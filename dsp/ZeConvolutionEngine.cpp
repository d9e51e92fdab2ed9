#include "dsp/ZeConvolutionEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
int partitionPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

int partitionLog2 (int powerOfTwo) noexcept
{
    int bits = 0;
    while ((1 << bits) < powerOfTwo)
        ++bits;
    return bits;
}

// The work of one transform of `fftSize` points, in units of one partition's spectral products
// (fftSize / 2 complex multiply-adds). Measured (vardo_bench BM_RealFft, BM_SpectrumMac) on
// FFTW's transforms against the AVX2 kernel: a transform costs about as much as the products of
// log2 (fftSize) partitions up to 2048 points, fewer above, where the products wait on memory.
// For responses of 0.2 to 20 s at blocks of 32 to 1024, any factor from 0.8 to 1.2 picks a layout
// within 2 % of the cheapest by those measurements.
double transformWorkOf (int fftSize) noexcept
{
    return (double) partitionLog2 (fftSize);
}

// Work per sample of a layout, in complex multiply-adds. The head's own transforms are the same
// for every layout with that head and are left out.
double layoutWorkPerSample (const std::vector<ZeConvolutionEngine::Level>& levels) noexcept
{
    double work = 0.0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& level = levels[i];
        work += (double) level.count;
        if (i > 0)
            work += 2.0 * transformWorkOf (2 * level.size);
    }
    return work;
}
} // namespace

std::vector<ZeConvolutionEngine::Level> ZeConvolutionEngine::choosePartitioning (int responseLength, int maximumBlock)
{
    const int length = std::max (1, responseLength);
    const int head = std::min (largestPartition, std::max (smallestHead, partitionPowerOfTwo (std::max (1, maximumBlock))));

    std::vector<Level> best { { head, (length + head - 1) / head, 0 } };
    double bestWork = layoutWorkPerSample (best);

    for (int growth : { 2, 4, 8 })
    {
        // The head covers up to the first tail level's offset, twice that level's partition.
        std::vector<Level> levels { { head, 2 * growth, 0 } };
        for (long size = (long) head * growth; size <= largestPartition; size *= growth)
        {
            const int offset = 2 * (int) size;
            if (offset >= length)
                break;

            // The levels so far, ending with this one, which takes the rest of the response.
            levels.push_back ({ (int) size, (int) ((length - offset + size - 1) / size), offset });
            const double work = layoutWorkPerSample (levels);
            if (work < bestWork)
            {
                best = levels;
                bestWork = work;
            }
            // Going on, this level becomes an intermediate one that ends where the next starts.
            levels.back().count = 2 * growth - 2;
        }
    }
    return best;
}

ZeConvolutionEngine::ZeConvolutionEngine (const float* response, int responseLength, int maximumBlock,
                                          ZeSpectrumMac::Kernel kernelToUse)
    : length (std::max (1, responseLength)), blockLimit (std::max (1, maximumBlock)), kernel (kernelToUse)
{
    const auto levels = choosePartitioning (length, blockLimit);

    int largestFft = 0;
    for (const auto& level : levels)
        largestFft = std::max (largestFft, 2 * level.size);

    timeScratch.allocate ((size_t) largestFft);
    workScratch.allocate ((size_t) largestFft + 16);
    spectrumScratch.allocate ((size_t) largestFft);

    stages.resize (levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
    {
        auto& stage = stages[i];
        stage.level = levels[i];
        stage.fftSize = 2 * stage.level.size;
        stage.fft = &ZeRealFft::forSize (stage.fftSize);
        stage.transformWork = std::max (1, (int) std::lround (transformWorkOf (stage.fftSize)));

        const auto n = (size_t) stage.fftSize;
        const auto count = (size_t) stage.level.count;
        stage.responses.allocate (count * n);
        stage.inputs.allocate (count * n);
        stage.sum.allocate (n);
        if (i > 0)
            stage.output.allocate ((size_t) stage.level.size);

        // Each partition's spectrum: its samples in the first half, silence in the second, so the
        // second half of every overlap-save output is free of wrap-around.
        const float scale = 1.0f / (float) stage.fftSize;
        for (size_t k = 0; k < count; ++k)
        {
            timeScratch.clear();
            const long start = (long) stage.level.offset + (long) k * stage.level.size;
            for (long j = 0; j < stage.level.size && start + j < responseLength; ++j)
                timeScratch[(size_t) j] = response[start + j];

            float* spectrum = stage.responses.data() + k * n;
            stage.fft->forward (timeScratch.data(), workScratch.data(), spectrum);
            for (size_t j = 0; j < n; ++j)
                spectrum[j] *= scale;
        }
    }

    // The input is read back up to three partitions of the largest level behind the newest sample.
    const int historySize = partitionPowerOfTwo (4 * levels.back().size);
    history.allocate ((size_t) historySize);
    historyMask = (std::uint64_t) historySize - 1;

    reset();
}

std::vector<ZeConvolutionEngine::Level> ZeConvolutionEngine::partitioning() const
{
    std::vector<Level> levels;
    for (const auto& stage : stages)
        levels.push_back (stage.level);
    return levels;
}

void ZeConvolutionEngine::reset() noexcept
{
    history.clear();
    now = 0;
    for (auto& stage : stages)
    {
        stage.inputs.clear();
        stage.sum.clear();
        stage.output.clear();
        stage.newest = 0;
        stage.workDone = 0;
    }
}

void ZeConvolutionEngine::process (const float* input, float* output, int count) noexcept
{
    const int head = stages.front().level.size;

    while (count > 0)
    {
        // Chunks end at head boundaries, which are the boundaries of every level too.
        const int position = (int) (now & (head - 1));
        const int chunk = std::min (count, head - position);

        const auto start = (std::uint64_t) now & historyMask;
        const auto first = std::min ((std::uint64_t) chunk, historyMask + 1 - start);
        std::memcpy (history.data() + start, input, first * sizeof (float));
        std::memcpy (history.data(), input + first, (size_t) (chunk - (int) first) * sizeof (float));

        processHead (output, chunk);
        for (size_t i = 1; i < stages.size(); ++i)
            processTail (stages[i], output, chunk);

        now += chunk;
        input += chunk;
        output += chunk;
        count -= chunk;
    }
}

void ZeConvolutionEngine::readHistory (std::int64_t from, int count, float* target) const noexcept
{
    // Times before the last reset read as silence: the ring is cleared then, and is never filled
    // that far ahead.
    const auto start = (std::uint64_t) from & historyMask;
    const auto first = std::min ((std::uint64_t) count, historyMask + 1 - start);
    std::memcpy (target, history.data() + start, first * sizeof (float));
    std::memcpy (target + first, history.data(), (size_t) (count - (int) first) * sizeof (float));
}

void ZeConvolutionEngine::multiplyAccumulate (Stage& stage, float* sum, int newest, int first, int count) const noexcept
{
    ZeSpectrumMac::Run run;
    run.sum = sum;
    run.inputs = stage.inputs.data();
    run.slots = stage.level.count;
    run.newest = newest;
    run.responses = stage.responses.data();
    run.first = first;
    run.count = count;
    run.size = stage.fftSize;
    ZeSpectrumMac::accumulate (run, kernel);
}

void ZeConvolutionEngine::processHead (float* output, int count) noexcept
{
    auto& stage = stages.front();
    const int size = stage.level.size;
    const int n = stage.fftSize;
    const int position = (int) (now & (size - 1));
    const std::int64_t blockStart = now - position;
    const int slot = stage.newest + 1 == stage.level.count ? 0 : stage.newest + 1;

    // The older partitions' products change only once a block: summed at its first chunk.
    if (position == 0)
    {
        stage.sum.clear();
        multiplyAccumulate (stage, stage.sum.data(), slot, 1, stage.level.count - 1);
    }

    // The previous block and what has arrived of this one; the rest of it is still to come and
    // counts as silence, which leaves the outputs up to now exact.
    const int known = size + position + count;
    readHistory (blockStart - size, known, timeScratch.data());
    std::memset (timeScratch.data() + known, 0, (size_t) (n - known) * sizeof (float));

    float* spectrum = stage.inputs.data() + (size_t) slot * (size_t) n;
    stage.fft->forward (timeScratch.data(), workScratch.data(), spectrum);

    std::memcpy (spectrumScratch.data(), stage.sum.data(), (size_t) n * sizeof (float));
    multiplyAccumulate (stage, spectrumScratch.data(), slot, 0, 1);
    stage.fft->inverse (spectrumScratch.data(), workScratch.data(), timeScratch.data());

    std::memcpy (output, timeScratch.data() + size + position, (size_t) count * sizeof (float));

    if (position + count == size)
        stage.newest = slot;
}

void ZeConvolutionEngine::processTail (Stage& stage, float* output, int count) noexcept
{
    const int size = stage.level.size;
    const int phase = (int) (now & (size - 1));

    const float* ready = stage.output.data() + phase;
    for (int i = 0; i < count; ++i)
        output[i] += ready[i];

    // This period's work is due at its end, when its output starts to be read; until then it
    // goes in step with the samples, so that no block carries a level's whole transform and
    // product work. The inverse transform waits for the end, where it may overwrite the output
    // just read.
    const int end = phase + count;
    if (end == size)
        finishTailPeriod (stage);
    else
        tailWork (stage, (int) ((long) (stage.transformWork + stage.level.count) * end / size));
}

void ZeConvolutionEngine::tailWork (Stage& stage, int target) noexcept
{
    const int size = stage.level.size;

    if (stage.workDone == 0)
    {
        // The input block that completed at the start of this period, with the one before it.
        const std::int64_t periodStart = now - (now & (size - 1));
        readHistory (periodStart - 2 * size, 2 * size, timeScratch.data());

        const int slot = stage.newest + 1 == stage.level.count ? 0 : stage.newest + 1;
        stage.fft->forward (timeScratch.data(), workScratch.data(),
                            stage.inputs.data() + (size_t) slot * (size_t) stage.fftSize);
        stage.newest = slot;
        stage.sum.clear();
        stage.workDone = stage.transformWork;
    }

    const int partitionsDone = stage.workDone - stage.transformWork;
    const int partitions = std::min (stage.level.count - partitionsDone, target - stage.workDone);
    if (partitions > 0)
    {
        multiplyAccumulate (stage, stage.sum.data(), stage.newest, partitionsDone, partitions);
        stage.workDone += partitions;
    }
}

void ZeConvolutionEngine::finishTailPeriod (Stage& stage) noexcept
{
    tailWork (stage, std::numeric_limits<int>::max());

    stage.fft->inverse (stage.sum.data(), workScratch.data(), timeScratch.data());
    std::memcpy (stage.output.data(), timeScratch.data() + stage.level.size, (size_t) stage.level.size * sizeof (float));
    stage.workDone = 0;
}
