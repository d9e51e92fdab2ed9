#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeRealFft.h"

#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// Every size the cabinet's convolution can use.
std::vector<int> allFftSizes()
{
    std::vector<int> sizes;
    for (int n = ZeRealFft::smallestSize; n <= ZeRealFft::largestSize; n *= 2)
        sizes.push_back (n);
    return sizes;
}

// Bin k of the split form: real parts, then imaginary parts, Nyquist in the place of bin 0's
// imaginary part.
std::complex<double> splitBin (const ZeAlignedFloats& spectrum, int size, int k)
{
    const int half = size / 2;
    if (k == 0)
        return { spectrum[0], 0.0 };
    if (k == half)
        return { spectrum[(size_t) half], 0.0 };
    return { spectrum[(size_t) k], spectrum[(size_t) (half + k)] };
}
} // namespace

class RealFftSizes : public ::testing::TestWithParam<int>
{
};

// Against a DFT in double precision, at a few bins spread over the spectrum (all of them for the
// small sizes); and back again, which gives size x the signal.
TEST_P (RealFftSizes, MatchesTheDftAndInvertsToSizeTimesTheSignal)
{
    const int n = GetParam();
    const auto& fft = ZeRealFft::forSize (n);
    EXPECT_EQ (fft.size(), n);

    const auto signal = testsignals::noise (n, 1.0f, (unsigned) n);
    ZeAlignedFloats time ((size_t) n), work ((size_t) fft.workSize()), spectrum ((size_t) n), back ((size_t) n);
    std::copy (signal.begin(), signal.end(), time.data());

    fft.forward (time.data(), work.data(), spectrum.data());

    std::vector<int> bins;
    const int step = n <= 256 ? 1 : n / 64 + 1;
    for (int k = 0; k < n / 2; k += step)
        bins.push_back (k);
    bins.push_back (n / 2);

    double worst = 0.0;
    for (int k : bins)
    {
        std::complex<double> expected;
        for (int i = 0; i < n; ++i)
            expected += (double) signal[(size_t) i] * std::polar (1.0, -2.0 * testsignals::pi * (double) k * i / n);
        worst = std::max (worst, std::abs (splitBin (spectrum, n, k) - expected));
    }
    // Rounding of float transforms grows with the root of the size and its logarithm.
    EXPECT_LT (worst, 2e-6 * std::sqrt ((double) n) * std::log2 ((double) n) * 4.0);

    fft.inverse (spectrum.data(), work.data(), back.data());
    float worstBack = 0.0f;
    for (int i = 0; i < n; ++i)
        worstBack = std::max (worstBack, std::abs (back[(size_t) i] / (float) n - signal[(size_t) i]));
    EXPECT_LT (worstBack, 1e-5f);
}

// The audio thread runs these transforms: neither direction may allocate, at any size.
TEST_P (RealFftSizes, TransformsAllocateNothing)
{
    if (! allocations::isAvailable())
        GTEST_SKIP() << "no allocation counting in this build";

    const int n = GetParam();
    const auto& fft = ZeRealFft::forSize (n);
    ZeAlignedFloats time ((size_t) n), work ((size_t) fft.workSize()), spectrum ((size_t) n);
    time[1] = 1.0f;

    allocations::Scope scope;
    for (int i = 0; i < 3; ++i)
    {
        fft.forward (time.data(), work.data(), spectrum.data());
        fft.inverse (spectrum.data(), work.data(), time.data());
    }
    EXPECT_EQ (scope.count(), 0) << "size " << n;
}

INSTANTIATE_TEST_SUITE_P (Sizes, RealFftSizes, ::testing::ValuesIn (allFftSizes()));

TEST (RealFft, SameSizeIsOneSharedTransformAndBadSizesAreRefused)
{
    EXPECT_EQ (&ZeRealFft::forSize (256), &ZeRealFft::forSize (256));
    EXPECT_THROW (ZeRealFft::forSize (96), std::invalid_argument);
    EXPECT_THROW (ZeRealFft::forSize (32), std::invalid_argument);
    EXPECT_THROW (ZeRealFft::forSize (2 * ZeRealFft::largestSize), std::invalid_argument);
}
