#include "dsp/ZeDynamicAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831853071795864769f;

// Below this weighted band level the playing is a pause and the last decision stands.
constexpr float pauseLevel = 0.01f;

// Out-of-range or NaN smoothing values would size windows past the rings.
float clampSmoothing (float m) noexcept
{
    return m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
}
} // namespace

ZeDynamicAnalyser::ZeDynamicAnalyser()
{
    // Sized for the construction rate, so a block before the first prepare stays inside the rings.
    lowSquares.assign (static_cast<size_t> (bandWindowFor (1.0f, sampleRate)), 0.0f);
    highSquares.assign (lowSquares.size(), 0.0f);
    leadSquares.assign (static_cast<size_t> (decisionWindowFor (1.0f, sampleRate)), 0.0f);
}

int ZeDynamicAnalyser::bandWindowFor (float smoothing, float rate) noexcept
{
    // The factor is the float 0.2 rounded up (0.20000002); the sum and product run in double so
    // that the default 0.5 at 48 kHz gives exactly 21600.
    const double seconds = static_cast<double> (0.20000002f) * clampSmoothing (smoothing) + 0.35;
    return std::max (1, static_cast<int> (seconds * rate));
}

int ZeDynamicAnalyser::decisionWindowFor (float smoothing, float rate) noexcept
{
    const double seconds = 1.5 * clampSmoothing (smoothing) + 0.3;
    return std::max (1, static_cast<int> (seconds * rate));
}

void ZeDynamicAnalyser::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    radiansPerHz = twoPi / sampleRate;

    // The longest windows ("dynSmooth" at 1) at this rate, so no rate overflows a ring.
    lowSquares.assign (static_cast<size_t> (bandWindowFor (1.0f, sampleRate)), 0.0f);
    highSquares.assign (lowSquares.size(), 0.0f);
    leadSquares.assign (static_cast<size_t> (decisionWindowFor (1.0f, sampleRate)), 0.0f);

    bandWindow = std::min (bandWindow, static_cast<int> (lowSquares.size()));
    inverseBandWindow = 1.0f / static_cast<float> (bandWindow);
    decisionWindow = std::min (decisionWindow, static_cast<int> (leadSquares.size()));
    inverseDecisionWindow = 1.0f / static_cast<float> (decisionWindow);

    reset();
}

void ZeDynamicAnalyser::setBalance (float balance) noexcept
{
    // Crossover from 700 Hz (balance 0) down to 500 Hz (balance 1), RBJ low- and high-pass pair at
    // Q 0.707, with the high band weighted up as the crossover falls.
    const float fc = 700.0f - 200.0f * balance;
    const float w = fc * radiansPerHz;
    const float alpha = std::sin (w) * 0.5f / 0.707f;
    const float cosW = std::cos (w);
    const float invA0 = 1.0f / (1.0f + alpha);

    lowPass.invA0 = invA0;
    lowPass.minusA1 = 2.0f * cosW * invA0;
    lowPass.minusA2 = -(1.0f - alpha) * invA0;
    lowPass.b0 = (1.0f - cosW) * 0.5f * invA0;
    lowPass.b1 = 2.0f * lowPass.b0;
    lowPass.b2 = lowPass.b0;

    highPass.invA0 = invA0;
    highPass.minusA1 = lowPass.minusA1;
    highPass.minusA2 = lowPass.minusA2;
    highPass.b0 = (1.0f + cosW) * 0.5f * invA0;
    highPass.b1 = -2.0f * highPass.b0;
    highPass.b2 = highPass.b0;

    highWeight = 2.0f + 1.5f * balance;
}

void ZeDynamicAnalyser::setWindows (float smoothing) noexcept
{
    const int band = std::min (bandWindowFor (smoothing, sampleRate), static_cast<int> (lowSquares.size()));
    const int decision = std::min (decisionWindowFor (smoothing, sampleRate), static_cast<int> (leadSquares.size()));

    if (band == bandWindow && decision == decisionWindow)
        return;

    bandWindow = band;
    inverseBandWindow = 1.0f / static_cast<float> (band);
    decisionWindow = decision;
    inverseDecisionWindow = 1.0f / static_cast<float> (decision);

    // The running sums only hold the squares of the old windows; kept, they would never be
    // subtracted again and could hold the share at its old value for good.
    reset();
}

void ZeDynamicAnalyser::reset() noexcept
{
    low1 = low2 = high1 = high2 = Section {};
    std::fill (lowSquares.begin(), lowSquares.end(), 0.0f);
    std::fill (highSquares.begin(), highSquares.end(), 0.0f);
    std::fill (leadSquares.begin(), leadSquares.end(), 0.0f);
    lowSum = highSum = leadSum = 0.0f;
    bandIndex = decisionIndex = 0;
    lead = 0.0f;
    analysis.store (0.0f, std::memory_order_relaxed);
}

void ZeDynamicAnalyser::requestBalance (float balance) noexcept
{
    pendingBalance.store (balance, std::memory_order_relaxed);
    balanceRequest.request();
}

void ZeDynamicAnalyser::requestWindows (float smoothing) noexcept
{
    pendingSmoothing.store (smoothing, std::memory_order_relaxed);
    windowsRequest.request();
}

void ZeDynamicAnalyser::requestReset() noexcept
{
    resetRequest.request();
}

float ZeDynamicAnalyser::getAnalysis() const noexcept
{
    return resetRequest.isPending() ? 0.0f : analysis.load (std::memory_order_relaxed);
}

void ZeDynamicAnalyser::carryOutRequests() noexcept
{
    if (balanceRequest.consume())
        setBalance (pendingBalance.load (std::memory_order_relaxed));

    if (windowsRequest.consume())
        setWindows (pendingSmoothing.load (std::memory_order_relaxed));

    if (resetRequest.consume())
        reset();
}

void ZeDynamicAnalyser::process (const float* samples, float inputGain, int count) noexcept
{
    carryOutRequests();

    if (! enabled.load (std::memory_order_acquire))
        return;

    float share = analysis.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i] * inputGain;
        const float l = low2.process (low1.process (x, lowPass), lowPass);
        const float h = high2.process (high1.process (x, highPass), highPass);

        const float l2 = l * l;
        const float h2 = h * h;
        lowSum = lowSum - lowSquares[(size_t) bandIndex] + l2;
        lowSquares[(size_t) bandIndex] = l2;
        highSum = highSum - highSquares[(size_t) bandIndex] + h2;
        highSquares[(size_t) bandIndex] = h2;
        const float rmsLow = std::sqrt (std::abs (lowSum) * inverseBandWindow);
        const float rmsHigh = std::sqrt (std::abs (highSum) * inverseBandWindow);

        if (++bandIndex >= bandWindow)
            bandIndex = 0;

        const float weightedLow = rmsLow * lowWeight;
        const float weightedHigh = rmsHigh * highWeight;
        if (weightedLow >= pauseLevel || weightedHigh >= pauseLevel)
            lead = weightedHigh >= weightedLow ? 1.0f : 0.0f;

        const float lead2 = lead * lead;
        leadSum = leadSum - leadSquares[(size_t) decisionIndex] + lead2;
        leadSquares[(size_t) decisionIndex] = lead2;
        if (++decisionIndex >= decisionWindow)
            decisionIndex = 0;

        share = std::sqrt (std::abs (leadSum) * inverseDecisionWindow);
    }

    // A NaN or infinity in the input or in the crossover reaches the band sums, which would keep
    // it for good (the decisions then never change again); checked once per block.
    if (! std::isfinite (lowSum) || ! std::isfinite (highSum))
    {
        reset();
        return;
    }

    analysis.store (share, std::memory_order_relaxed);
}
