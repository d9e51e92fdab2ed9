/*
 * Checks both spectral multiply-accumulate kernels against a double-precision reference. The
 * spectra use the split form, with DC and Nyquist real-only. Each partition k is multiplied by
 * input ring slot newest - k, and the products are added onto a starting sum. Each case sets the
 * size, ring slot count, newest slot and partition range. The AVX2 kernel runs only where the
 * machine supports it.
 */
#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeSpectrumMac.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
// The spectrum size, the number of ring slots, the newest slot, and the first partition and number
// of partitions to add.
struct MacCase
{
    int size;
    int slots;
    int newest;
    int first;
    int count;
};

void PrintTo (const MacCase& c, std::ostream* out)
{
    *out << "size " << c.size << ", slots " << c.slots << ", newest " << c.newest << ", partitions " << c.first << "+" << c.count;
}

// The sum written out bin by bin in double precision: partition k multiplies ring slot newest - k.
std::vector<double> macReference (const MacCase& c, const ZeAlignedFloats& start, const ZeAlignedFloats& inputs,
                               const ZeAlignedFloats& responses)
{
    const int half = c.size / 2;
    std::vector<double> sum (start.data(), start.data() + c.size);
    for (int k = c.first; k < c.first + c.count; ++k)
    {
        // The double modulo keeps the slot in range when newest - k is negative. With newest 2,
        // slots 6 and k 5: (-3 % 6 + 6) % 6 = 3.
        const int slot = ((c.newest - k) % c.slots + c.slots) % c.slots;
        const float* x = inputs.data() + (size_t) slot * (size_t) c.size;
        const float* h = responses.data() + (size_t) k * (size_t) c.size;
        // DC and Nyquist sit at 0 and half and are multiplied as real numbers.
        sum[0] += (double) x[0] * h[0];                 // DC
        sum[(size_t) half] += (double) x[half] * h[half]; // Nyquist
        // Bins 1 to half - 1 take a full complex product.
        for (int j = 1; j < half; ++j)
        {
            const auto product = std::complex<double> (x[j], x[half + j]) * std::complex<double> (h[j], h[half + j]);
            sum[(size_t) j] += product.real();
            sum[(size_t) (half + j)] += product.imag();
        }
    }
    return sum;
}

// A buffer of noise values, used as arbitrary spectrum data.
ZeAlignedFloats filledSpectrum (int count, unsigned seed)
{
    ZeAlignedFloats values ((size_t) count);
    const auto noise = testsignals::noise (count, 1.0f, seed);
    std::copy (noise.begin(), noise.end(), values.data());
    return values;
}
} // namespace

class SpectrumMacCases : public ::testing::TestWithParam<MacCase>
{
};

// Both kernels against the reference, with the ring wrapping and sub-ranges of partitions as the
// convolution's tail levels use them.
TEST_P (SpectrumMacCases, BothKernelsMatchTheComplexProducts)
{
    const auto c = GetParam();
    const auto inputs = filledSpectrum (c.slots * c.size, 11u);
    // Responses are indexed from partition 0, so the buffer must cover first + count partitions.
    const auto responses = filledSpectrum ((c.first + c.count) * c.size, 12u);
    const auto start = filledSpectrum (c.size, 13u);
    const auto expected = macReference (c, start, inputs, responses);

    for (auto kernel : { ZeSpectrumMac::Kernel::portable, ZeSpectrumMac::Kernel::avx2 })
    {
        if (kernel == ZeSpectrumMac::Kernel::avx2 && ! ZeSpectrumMac::isAvx2Available())
            continue;

        // Each kernel starts from a copy of the same starting sum.
        ZeAlignedFloats sum ((size_t) c.size);
        std::copy (start.data(), start.data() + c.size, sum.data());

        ZeSpectrumMac::Run run;
        run.sum = sum.data();
        run.inputs = inputs.data();
        run.slots = c.slots;
        run.newest = c.newest;
        run.responses = responses.data();
        run.first = c.first;
        run.count = c.count;
        run.size = c.size;
        ZeSpectrumMac::accumulate (run, kernel);

        double worst = 0.0;
        for (int j = 0; j < c.size; ++j)
            worst = std::max (worst, std::abs ((double) sum[(size_t) j] - expected[(size_t) j]));
        // The tolerance grows with the number of partitions added.
        EXPECT_LT (worst, 2e-6 * (c.count + 1)) << (kernel == ZeSpectrumMac::Kernel::avx2 ? "AVX2" : "portable");
    }
}

// The cases cover a single slot, ring wrap-around, sub-ranges starting past partition 0, a full
// ring, and a count of 0, where the sum must stay as it started.
INSTANTIATE_TEST_SUITE_P (Cases, SpectrumMacCases,
                          ::testing::Values (MacCase { 64, 1, 0, 0, 1 }, MacCase { 64, 6, 2, 0, 6 },
                                             MacCase { 128, 6, 2, 1, 5 }, MacCase { 1024, 14, 0, 3, 7 },
                                             MacCase { 4096, 30, 29, 0, 30 }, MacCase { 256, 8, 5, 0, 0 }));
