#pragma once

#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeRealFft.h"
#include "dsp/ZeSpectrumMac.h"

#include <cstdint>
#include <vector>

// Zero-latency convolution of a mono signal with one impulse response, partitioned non-uniformly
// in the frequency domain.
//
// The head runs the first partitions at the head size: the host block size rounded up to a power
// of two (at least 32). Each host block is transformed as soon as it arrives, its missing part
// taken as silence, and its output is the exact convolution: no latency, also for host blocks
// shorter than the head or not aligned with it. The rest of the response runs in tail levels,
// each with partitions `growth` times those of the level before, and each starting at twice its
// own partition size into the response. That offset gives a level one whole partition of time
// between the moment its input block is complete and the moment its output is due, and the
// level spreads its transforms and products over the host blocks of that time instead of doing
// them in one block. The partitioning is chosen per response, by an estimate of the work per
// sample, among uniform and non-uniform layouts.
//
// Each partition is convolved by overlap-save: a transform of the last two partitions of input,
// products with the response partitions' spectra summed, an inverse transform whose second half
// is the output.
//
// Threads. Made (planned, transformed, allocated) off the audio thread; reset and process
// allocate nothing, lock nothing and may run on the audio thread.
class ZeConvolutionEngine
{
public:
    static constexpr int smallestHead = 32;
    static constexpr int largestPartition = ZeRealFft::largestSize / 2;

    // One level of the partitioning: `count` partitions of `size` samples, the first starting
    // `offset` samples into the response.
    struct Level
    {
        int size = 0;
        int count = 0;
        int offset = 0;
    };

    // The partitioning chosen for a response of `length` samples (at least 1) run in host blocks
    // of at most `maximumBlock` samples; the first level is the head.
    static std::vector<Level> choosePartitioning (int length, int maximumBlock);

    // Copies and transforms the response. kernel: the spectral kernel to run (tests compare them).
    ZeConvolutionEngine (const float* response, int length, int maximumBlock,
                         ZeSpectrumMac::Kernel kernel = ZeSpectrumMac::bestKernel());
    ZeConvolutionEngine (const ZeConvolutionEngine&) = delete;
    ZeConvolutionEngine& operator= (const ZeConvolutionEngine&) = delete;

    // Silence in, silence out from here on.
    void reset() noexcept;
    // Any number of samples; output may be the input.
    void process (const float* input, float* output, int count) noexcept;

    int responseLength() const noexcept { return length; }
    int maximumBlock() const noexcept { return blockLimit; }
    std::vector<Level> partitioning() const;

private:
    struct Stage
    {
        Level level;
        int fftSize = 0;
        const ZeRealFft* fft = nullptr;
        ZeAlignedFloats responses; // count spectra, scaled by 1 / fftSize
        ZeAlignedFloats inputs;    // ring of count input spectra
        int newest = 0;            // ring slot of the newest complete input spectrum
        ZeAlignedFloats sum;       // products summed so far

        // Tail levels: the output of the current partition period, and the work done on the next.
        ZeAlignedFloats output;
        int workDone = 0;  // in units of one partition's products
        int transformWork = 0;
    };

    void processHead (float* output, int count) noexcept;
    void processTail (Stage& stage, float* output, int count) noexcept;
    void tailWork (Stage& stage, int target) noexcept;
    void finishTailPeriod (Stage& stage) noexcept;
    // Copies history samples [from, from + count) to `target`.
    void readHistory (std::int64_t from, int count, float* target) const noexcept;
    void multiplyAccumulate (Stage& stage, float* sum, int newest, int first, int count) const noexcept;

    int length = 0;
    int blockLimit = 1;
    ZeSpectrumMac::Kernel kernel;
    std::vector<Stage> stages; // stages[0] is the head

    ZeAlignedFloats history; // the input, a ring indexed by the time of each sample
    std::uint64_t historyMask = 0;
    std::int64_t now = 0;    // samples taken since the last reset

    ZeAlignedFloats timeScratch, workScratch, spectrumScratch;
};
