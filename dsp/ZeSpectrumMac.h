#pragma once

// The inner loop of partitioned convolution: a sum of products of spectra, added to an
// accumulator. Spectra are in ZeRealFft's split form (real parts, then imaginary parts, the real
// Nyquist bin in the place of bin 0's imaginary part), so bin 0 multiplies its two real halves
// separately.
//
// Two kernels: the portable one (x86-64 baseline code, which the compiler vectorises with SSE2)
// and one for CPUs with AVX2 and FMA (ZeSpectrumMacAvx2), chosen once at run time. They agree
// within float rounding.
struct ZeSpectrumMac
{
    enum class Kernel { portable, avx2 };

    struct Run
    {
        float* sum = nullptr;             // `size` floats, added to
        const float* inputs = nullptr;    // a ring of `slots` input spectra of `size` floats each
        int slots = 1;
        int newest = 0;                   // the ring slot that partition 0 multiplies
        const float* responses = nullptr; // partition k's spectrum at responses + k x size
        int first = 0;                    // partitions first .. first + count - 1; partition k
        int count = 0;                    // multiplies ring slot newest - k (wrapping)
        int size = 0;                     // FFT size: a multiple of 64
    };

    static bool isAvx2Available() noexcept;
    // The fastest kernel this CPU runs.
    static Kernel bestKernel() noexcept;

    // Every buffer on a 32-byte boundary. AVX2 falls back to the portable kernel on a CPU
    // without it.
    static void accumulate (const Run& run, Kernel kernel) noexcept;
};
