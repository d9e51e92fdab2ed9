#pragma once

#include "dsp/ZeReverbAllpass.h"
#include "dsp/ZeReverbDelayLine.h"
#include "dsp/ZeReverbModAllpass.h"
#include "dsp/ZeReverbMultiTapLine.h"
#include "dsp/ZeReverbStateVariableFilter.h"
#include "dsp/ZeReverbTapAllpass.h"

#include <array>

// Stereo plate reverb with early reflections. Each input is darkened by a 2860 Hz low-pass; the
// two filtered channels feed two multi-tap lines (the early reflections), and their mono sum runs
// through four diffusers into a figure-of-eight tank (Dattorro's plate topology with this
// product's own constants): per side a modulated all-pass, a line, a 9300 Hz damping low-pass, an
// all-pass and a second line, each side feeding the other through 0.2435. Seven taps per side
// form the tail. Wet and dry are scaled together by an output gain that falls as the level rises.
//
// Audio-thread object: prepare, reset, setLevel and process belong to one thread at a time
// (ZeReverb_I carries changes over). Every buffer is allocated by the constructor and sized
// independently of the sample rate; times are converted to samples in single precision and
// clamped to the buffers.
//
// The computation is the sample-by-sample one of the design, carried out a stretch of samples at
// a time: each element in turn works through the whole stretch (its reads, writes and advances
// as runs), the four low-passes side by side in the lanes of SSE registers. That gives the same
// results as long as no element reads within the stretch what another element writes within it,
// which bounds the stretch (longestStretch): the shortest delay any element's reads reach back.
class ZeReverb
{
public:
    static constexpr std::array<float, 4> tankLineSeconds { 0.15f, 0.12f, 0.14f, 0.11f };
    static constexpr std::array<std::array<float, 4>, 4> tankLineTapSeconds { {
        { 0.0f, 0.067f, 0.011f, 0.121f },
        { 0.0f, 0.036f, 0.089f, 0.0f },
        { 0.0f, 0.0089f, 0.099f, 0.0f },
        { 0.0f, 0.067f, 0.0041f, 0.0f },
    } };
    static constexpr std::array<float, 2> earlyLineSeconds { 0.089f, 0.069f };
    static constexpr std::array<std::array<float, 8>, 2> earlyTapSeconds { {
        { 0.0f, 0.0199f, 0.0219f, 0.0354f, 0.0389f, 0.0414f, 0.0692f, 0.0f },
        { 0.0f, 0.0099f, 0.011f, 0.0182f, 0.0189f, 0.0213f, 0.0431f, 0.0f },
    } };
    static constexpr std::array<float, 4> diffuserSeconds { 0.0048f, 0.0036f, 0.0127f, 0.0093f };
    static constexpr std::array<float, 4> diffuserGains { 0.75f, 0.75f, 0.625f, 0.625f };
    static constexpr std::array<float, 2> tankAllpassSeconds { 0.06f, 0.089f };
    static constexpr float tankAllpassGain = 0.3935f;
    static constexpr std::array<std::array<float, 4>, 2> tankAllpassTapSeconds { {
        { 0.0f, 0.006f, 0.041f, 0.0f },
        { 0.0f, 0.031f, 0.011f, 0.0f },
    } };
    static constexpr std::array<float, 2> modulationRates { 1.2f, 0.8f };
    static constexpr std::array<float, 2> modulationDepthSeconds { 0.00054f, 0.00054f };
    static constexpr std::array<float, 2> modulatedDelaySeconds { 0.02f, 0.03f };
    static constexpr float modulatedAllpassGain = 0.8f;
    static constexpr float inputCutoffHz = 2860.0f;
    static constexpr float dampingCutoffHz = 9300.0f;
    static constexpr float crossFeedGain = 0.2435f;

    // (int)(sampleRate * seconds) in single precision, clamped to 0 ... maximum.
    static int toSamples (float sampleRate, float seconds, int maximum) noexcept;

    // Does nothing when the integer sample rate is unchanged: lengths, positions and coefficients
    // stay as they are.
    void prepare (float newSampleRate) noexcept;
    // Clears every state and buffer, the cross-feed included, so a NaN or an infinity that got
    // into the tank is gone for good.
    void reset() noexcept;
    // "reverbLevel" 0 ... 1: wet 0.7 x, output gain 10^(-2.65 wet / 20).
    void setLevel (float x) noexcept;

    // Both channels in place; while spilling over the input feeds nothing, and the dry signal
    // still passes times the output gain.
    void process (float* left, float* right, int count, bool spillingOver) noexcept;

    // The longest stretch of samples the reverb can work through one element at a time and give
    // what sample-by-sample processing gives (see process); at least 1.
    int longestStretch() const noexcept;

    float sampleRate = 0.0f;
    float wet = 0.0f;
    float outputGain = 1.0f;
    float crossFeedRight = 0.0f; // 0.2435 x the left side's last output
    float crossFeedLeft = 0.0f;  // 0.2435 x the right side's last output

    std::array<ZeReverbStateVariableFilter, 2> inputLowPass;
    std::array<ZeReverbStateVariableFilter, 2> dampingLowPass;
    std::array<ZeReverbDelayLine, 4> tankLines;
    std::array<ZeReverbMultiTapLine, 2> earlyLines;
    std::array<ZeReverbAllpass, 4> diffusers;
    std::array<ZeReverbTapAllpass, 2> tankAllpasses;
    std::array<ZeReverbModAllpass, 2> modulatedAllpasses;

private:
    void processStretch (float* left, float* right, int count, float inputGain) noexcept;
};
