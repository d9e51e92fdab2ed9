#include "dsp/ZeAmpModel.h"

#include "dsp/ZeModelWeights.h"

#include <algorithm>
#include <cmath>

namespace
{
// The network was trained at 48 kHz.
constexpr double nativeRate = 48000.0;
constexpr float rampMs = 250.0f;
constexpr float fadeSeconds = 0.3f;
// The steps run in stretches of this many samples, with their conditioning values on the stack.
constexpr int stepStretch = 64;
} // namespace

ZeAmpModel::ZeAmpModel()
{
    inputLimiter.samplesPerMs = 48000.0f * 0.001f;
}

void ZeAmpModel::loadModel (std::string_view text)
{
    // Everything is read and checked before anything changes.
    const auto weights = ZeModelWeights::fromJson (text);

    lstm.setInputWeights (transposeMatrix (weights.inputWeights));
    lstm.setRecurrentWeights (transposeMatrix (weights.recurrentWeights));
    lstm.setBias (weights.inputBias, weights.recurrentBias);
    dense.setWeights (weights.denseWeights, weights.denseBias);

    lstm.reset();
    fadeElapsed = 0.0f;
    fadeActive = true;
}

void ZeAmpModel::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Above the native rate each step starts from the state of sr / 48000 steps back.
    const float delayFactor = newSampleRate > nativeRate ? static_cast<float> (newSampleRate / nativeRate) : 1.0f;
    lstm.prepare (delayFactor);
    lstm.reset();

    highPass.setSampleRate (newSampleRate);
    highPass.setHighPass (30.0f, 0.707f);
    highPass.clear();

    samplesPerMs = static_cast<float> (newSampleRate) * 0.001f;
    rampRemaining = static_cast<int> (samplesPerMs * rampMs);

    fadeIncrement = static_cast<float> (1.0 / (newSampleRate * fadeSeconds));

    inputLimiter.setup (newSampleRate, 100.0f, 1.0f);
}

void ZeAmpModel::reset (bool clearNetwork) noexcept
{
    if (clearNetwork)
    {
        lstm.reset();
        highPass.clear();
    }

    takeRequestedGainTarget();
    gainCurrent = gainTarget;
    inputLimiter.clearEnvelopes();
}

void ZeAmpModel::setGainTarget (float value) noexcept
{
    requestedGainTarget.store (value, std::memory_order_relaxed);
    gainRequest.request();
}

void ZeAmpModel::takeRequestedGainTarget() noexcept
{
    // Every request restarts a full ramp from the value reached so far.
    if (gainRequest.consume())
    {
        gainTarget = requestedGainTarget.load (std::memory_order_relaxed);
        rampRemaining = static_cast<int> (samplesPerMs * rampMs);
    }

    // A ramp that set out from a NaN or infinite target would feed the network NaN to its very
    // end, long after the target is valid again: it starts from the target instead.
    if (! std::isfinite (gainCurrent))
        gainCurrent = gainTarget;
}

float ZeAmpModel::nextConditioning() noexcept
{
    if (rampRemaining <= 0)
        return gainTarget;

    gainCurrent += (gainTarget - gainCurrent) / static_cast<float> (rampRemaining);
    --rampRemaining;
    return gainCurrent;
}

void ZeAmpModel::process (float* samples, int count) noexcept
{
    if (count <= 0)
        return;

    takeRequestedGainTarget();
    inputLimiter.process (samples, count, 0);

    float conditioning[stepStretch];
    float network[stepStretch];

    for (int start = 0; start < count; start += stepStretch)
    {
        const int n = std::min (stepStretch, count - start);
        for (int i = 0; i < n; ++i)
            conditioning[i] = nextConditioning();

        lstm.forwardBlock (samples + start, conditioning, n, dense, network);

        for (int i = 0; i < n; ++i)
            samples[start + i] += network[i];
        output = network[n - 1];
    }

    highPass.process (samples, count);
    applyFadeIn (samples, count);
}

void ZeAmpModel::applyFadeIn (float* samples, int count) noexcept
{
    if (! fadeActive)
        return;

    // The silence is counted in whole blocks. Multiplied rather than cleared, so a NaN still
    // reaches the processor's output guard.
    if (fadeElapsed < fadeSeconds)
    {
        fadeElapsed += static_cast<float> (count / sampleRate);
        for (int i = 0; i < count; ++i)
            samples[i] *= 0.0f;
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        samples[i] *= fadeGain;
        fadeGain += fadeIncrement;
        if (fadeGain >= 1.0f)
        {
            fadeActive = false;
            return;
        }
    }
}
