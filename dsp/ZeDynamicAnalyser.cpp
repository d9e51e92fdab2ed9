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
    reset();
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

int ZeDynamicAnalyser::indexBehind (int writeIndex, int length, int capacity) noexcept
{
    const int index = writeIndex - length;
    return index < 0 ? index + capacity : index;
}

float ZeDynamicAnalyser::resizeSum (float sum, const std::vector<float>& ring, int writeIndex, int length, int newLength) noexcept
{
    const int capacity = static_cast<int> (ring.size());

    // The squares between the two window starts, oldest first.
    const int from = std::min (length, newLength);
    const int to = std::max (length, newLength);
    float difference = 0.0f;
    for (int index = indexBehind (writeIndex, to, capacity), k = from; k < to; ++k)
    {
        difference += ring[(size_t) index];
        if (++index == capacity)
            index = 0;
    }

    return newLength > length ? sum + difference : sum - difference;
}

void ZeDynamicAnalyser::setWindows (float smoothing) noexcept
{
    const int band = std::min (bandWindowFor (smoothing, sampleRate), static_cast<int> (lowSquares.size()));
    const int decision = std::min (decisionWindowFor (smoothing, sampleRate), static_cast<int> (leadSquares.size()));

    if (band != bandWindow)
    {
        lowSum = resizeSum (lowSum, lowSquares, bandIndex, bandWindow, band);
        highSum = resizeSum (highSum, highSquares, bandIndex, bandWindow, band);
        bandWindow = band;
        inverseBandWindow = 1.0f / static_cast<float> (band);
        bandTail = indexBehind (bandIndex, band, static_cast<int> (lowSquares.size()));
    }

    if (decision != decisionWindow)
    {
        leadSum = resizeSum (leadSum, leadSquares, decisionIndex, decisionWindow, decision);
        decisionWindow = decision;
        inverseDecisionWindow = 1.0f / static_cast<float> (decision);
        decisionTail = indexBehind (decisionIndex, decision, static_cast<int> (leadSquares.size()));
    }
}

void ZeDynamicAnalyser::reset() noexcept
{
    histories = Histories {};
    std::fill (lowSquares.begin(), lowSquares.end(), 0.0f);
    std::fill (highSquares.begin(), highSquares.end(), 0.0f);
    std::fill (leadSquares.begin(), leadSquares.end(), 0.0f);
    lowSum = highSum = leadSum = 0.0f;
    bandIndex = decisionIndex = 0;
    bandTail = indexBehind (0, bandWindow, static_cast<int> (lowSquares.size()));
    decisionTail = indexBehind (0, decisionWindow, static_cast<int> (leadSquares.size()));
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

    if (! enabled.load (std::memory_order_acquire) || count <= 0)
        return;

    // The state lives in locals for the block: the rings are floats like the members, and the
    // compiler would otherwise reload every member after each store into a ring.
    Histories z = histories;
    const Coefficients lp = lowPass, hp = highPass;
    float* const lows = lowSquares.data();
    float* const highs = highSquares.data();
    float* const leads = leadSquares.data();
    const int bandCapacity = static_cast<int> (lowSquares.size());
    const int decisionCapacity = static_cast<int> (leadSquares.size());
    float sumLow = lowSum, sumHigh = highSum, sumLead = leadSum;
    int band = bandIndex, bandOut = bandTail, decision = decisionIndex, decisionOut = decisionTail;
    const float inverseBand = inverseBandWindow;
    const float weightLow = lowWeight, weightHigh = highWeight;
    float decided = lead;

    for (int i = 0; i < count; ++i)
    {
        // Each section: y = b0 x + b1 x1 + b2 x2 + minusA1 y1 + minusA2 y2, summed in that order.
        const float x = samples[i] * inputGain;
        const float low1 = lp.b0 * x + lp.b1 * z.input1 + lp.b2 * z.input2 + lp.minusA1 * z.low1 + lp.minusA2 * z.low2;
        const float l = lp.b0 * low1 + lp.b1 * z.low1 + lp.b2 * z.low2 + lp.minusA1 * z.lowOut1 + lp.minusA2 * z.lowOut2;
        const float high1 = hp.b0 * x + hp.b1 * z.input1 + hp.b2 * z.input2 + hp.minusA1 * z.high1 + hp.minusA2 * z.high2;
        const float h = hp.b0 * high1 + hp.b1 * z.high1 + hp.b2 * z.high2 + hp.minusA1 * z.highOut1 + hp.minusA2 * z.highOut2;
        z.input2 = z.input1;
        z.input1 = x;
        z.low2 = z.low1;
        z.low1 = low1;
        z.lowOut2 = z.lowOut1;
        z.lowOut1 = l;
        z.high2 = z.high1;
        z.high1 = high1;
        z.highOut2 = z.highOut1;
        z.highOut1 = h;

        const float lowSquare = l * l;
        const float highSquare = h * h;
        sumLow = sumLow - lows[bandOut] + lowSquare;
        sumHigh = sumHigh - highs[bandOut] + highSquare;
        lows[band] = lowSquare;
        highs[band] = highSquare;
        if (++band == bandCapacity)
            band = 0;
        if (++bandOut == bandCapacity)
            bandOut = 0;

        const float weightedLow = std::sqrt (std::abs (sumLow) * inverseBand) * weightLow;
        const float weightedHigh = std::sqrt (std::abs (sumHigh) * inverseBand) * weightHigh;
        if (weightedLow >= pauseLevel || weightedHigh >= pauseLevel)
            decided = weightedHigh >= weightedLow ? 1.0f : 0.0f;

        // A decision is 0 or 1, so it is its own square.
        sumLead = sumLead - leads[decisionOut] + decided;
        leads[decision] = decided;
        if (++decision == decisionCapacity)
            decision = 0;
        if (++decisionOut == decisionCapacity)
            decisionOut = 0;
    }

    histories = z;
    lowSum = sumLow;
    highSum = sumHigh;
    leadSum = sumLead;
    bandIndex = band;
    bandTail = bandOut;
    decisionIndex = decision;
    decisionTail = decisionOut;
    lead = decided;

    // A NaN or infinity in the input or in the crossover reaches the band sums, which would keep
    // it for good (the decisions then never change again); checked once per block.
    if (! std::isfinite (lowSum) || ! std::isfinite (highSum))
    {
        reset();
        return;
    }

    // Only the block's last share is ever read.
    analysis.store (std::sqrt (std::abs (leadSum) * inverseDecisionWindow), std::memory_order_relaxed);
}
