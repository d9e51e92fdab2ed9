#include "dsp/ZeSpectrumMac.h"

#include "dsp/ZeSpectrumMacAvx2.h"

namespace
{
void accumulateSpectraPortable (const ZeSpectrumMac::Run& run) noexcept
{
    const int half = run.size / 2;
    float* __restrict sumRe = run.sum;
    float* __restrict sumIm = run.sum + half;

    // Bin 0 holds two real values, DC and Nyquist; the loop below treats it as complex and is
    // corrected afterwards.
    float dc = sumRe[0];
    float nyquist = sumIm[0];

    for (int k = run.first; k < run.first + run.count; ++k)
    {
        int slot = run.newest - k;
        while (slot < 0)
            slot += run.slots;

        const float* __restrict xRe = run.inputs + (long) slot * run.size;
        const float* __restrict xIm = xRe + half;
        const float* __restrict hRe = run.responses + (long) k * run.size;
        const float* __restrict hIm = hRe + half;

        dc += xRe[0] * hRe[0];
        nyquist += xIm[0] * hIm[0];

        for (int j = 0; j < half; ++j)
        {
            sumRe[j] += xRe[j] * hRe[j] - xIm[j] * hIm[j];
            sumIm[j] += xRe[j] * hIm[j] + xIm[j] * hRe[j];
        }
    }

    sumRe[0] = dc;
    sumIm[0] = nyquist;
}
} // namespace

bool ZeSpectrumMac::isAvx2Available() noexcept
{
    // GCC's CPU check also makes sure the operating system saves the AVX registers.
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
}

ZeSpectrumMac::Kernel ZeSpectrumMac::bestKernel() noexcept
{
    return isAvx2Available() ? Kernel::avx2 : Kernel::portable;
}

void ZeSpectrumMac::accumulate (const Run& run, Kernel kernel) noexcept
{
    if (run.count <= 0)
        return;

    if (kernel == Kernel::avx2 && isAvx2Available())
        ZeSpectrumMacAvx2::accumulate (run);
    else
        accumulateSpectraPortable (run);
}
