#pragma once

#include <array>

#include "dsp/ZeLfo.h"

// Six-stage phaser core. Six identical first-order all-passes, whose break frequency one sine
// sweeps around 1600 Hz, are mixed with the dry signal; the coefficient follows the sweep every
// sample. In stereo the right channel has its own chain centred on 1800 Hz, driven by the same
// sweep, so the notches of the two sides lie apart.
//
// Audio thread only (prepare and reset also on the thread that prepares, never while audio runs).
class ZePhaser
{
public:
    static constexpr int numStages = 6;
    static constexpr float leftCentre = 1600.0f;
    static constexpr float rightCentre = 1800.0f;

    void prepare (double sampleRate) noexcept;

    // Sweep phase and all twenty-four all-pass states to 0.
    void reset() noexcept;

    // Level 0 ... 1 of the all-pass path; from 0.5 on the whole output comes down, to -2 dB at 1.
    void setLevel (float level) noexcept;
    // Rate 0 ... 1 gives 0.06 ... 2 Hz: even at 0 the sweep moves.
    void setRate (float rate) noexcept;
    // Depth 0 ... 1 gives a sweep of 0 ... +-1400 Hz around the centres.
    void setDepth (float depth) noexcept;

    // Channel 0 in place, with the left chain.
    void processMono (float* samples, int count) noexcept;
    // Both channels in place, each with its own chain and its own input.
    void processStereo (float* left, float* right, int count) noexcept;

    // Coefficient g = (1 - t) / (1 + t), t = tan (break frequency x pi / sample rate), of a stage
    // with the transfer function (g - 1/z) / (1 - g/z).
    static float allPassCoefficient (float breakFrequency, float halfRadiansPerHz) noexcept;

    float getLevel() const noexcept { return level; }
    float getCompensationGain() const noexcept { return compensationGain; }
    const ZeLfo& getLfo() const noexcept { return lfo; }
    // The coefficient of the last processed sample: 0 the left (mono) chain, 1 the right chain.
    float getCoefficient (int chain) const noexcept { return chain == 0 ? left.coefficient : right.coefficient; }

private:
    template <bool stereo>
    void processChains (float* leftSamples, float* rightSamples, int count) noexcept;
    // g[i] for the break frequencies centre + sweep[i].
    void coefficients (float centre, const float* sweep, float* g, int count) const noexcept;

    // Six stages y := g (h + y1) - x1, x1 := h, y1 := y, h := y: the transfer function
    // (g - 1/z) / (1 - g/z) each.
    struct Chain
    {
        void clear() noexcept
        {
            x1.fill (0.0f);
            y1.fill (0.0f);
        }

        std::array<float, numStages> x1 {};
        std::array<float, numStages> y1 {};
        float coefficient = 0.0f;
    };

    float sampleRate = 48000.0f;
    float halfRadiansPerHz = 3.14159265358979323846f / 48000.0f;
    float level = 0.5f;
    float compensationGain = 1.0f;
    ZeLfo lfo;
    Chain left, right;
};
