#pragma once

#include <array>

#include "dsp/ZeBiquad.h"
#include "dsp/ZeDelayLine.h"
#include "dsp/ZeLfo.h"

// Three-voice chorus core. The input, low-passed at 4.5 kHz, goes into one delay line; three
// voices read it at 28, 23.4 and 20.6 ms, each swept by its own sine at one, two and three times
// the rate, by up to 15 % of its base delay. The dry path is the unfiltered input.
//
// Audio thread only (prepare and reset also on the thread that prepares, never while audio runs).
// The line is allocated once, at construction; its 11520 samples hold the widest sweep (32.2 ms)
// up to about 357 kHz, and longer delays are clamped to the line.
class ZeChorus
{
public:
    static constexpr int numVoices = 3;
    static constexpr int lineSize = 11520;

    ZeChorus();

    // Sample-rate dependent fields and the input low-pass. The level, rate and depth are set
    // afterwards by the owner, since the depth depends on the base delays in samples.
    void prepare (double sampleRate) noexcept;

    // LFO phases to 0, the line zeroed and rewound, the input low-pass cleared.
    void reset() noexcept;

    // Level 0 ... 1: wet 0.1 ... 1, dry down to -5 dB from 0.2 on, output down to -3.5 dB from 0.3 on.
    void setLevel (float level) noexcept;
    // Voices run at r, 2r and 3r Hz.
    void setRate (float rateHz) noexcept;
    // Depth 0 ... 1: each voice sweeps by depth x 15 % of its base delay.
    void setDepth (float depth) noexcept;

    // One channel in place.
    void processMono (float* samples, int count) noexcept;
    // Reads the left channel as input and writes both; the right channel's content is ignored.
    void processStereo (float* left, float* right, int count) noexcept;

    float getDryGain() const noexcept { return dryGain; }
    float getWetGain() const noexcept { return wetGain; }
    float getOutputGain() const noexcept { return outputGain; }
    const ZeLfo& getVoiceLfo (int voice) const noexcept { return voiceLfos[(size_t) voice]; }
    float getBaseDelaySamples (int voice) const noexcept { return baseDelaySamples[(size_t) voice]; }
    const ZeDelayLine& getLine() const noexcept { return line; }

    // -12 dB: how much of the outer voices reaches the opposite side in stereo.
    static constexpr float stereoCrossGain = 0.25118864f;

private:
    // The longest stretch whose reads all lie before it (see ZeDelayLine::readRun).
    int readAhead() const noexcept;

    template <bool stereo>
    void process (float* left, float* right, int count) noexcept;

    float sampleRate = 48000.0f;
    float radiansPerHz = 6.2831853071795864769f / 48000.0f;
    float dryGain = 1.0f;
    float wetGain = 0.5f;
    float outputGain = 1.0f;
    std::array<float, numVoices> baseDelaysMs { 28.0f, 23.4f, 20.6f };
    std::array<float, numVoices> baseDelaySamples {};
    std::array<ZeLfo, numVoices> voiceLfos {};
    ZeDelayLine line { lineSize };
    ZeBiquad inputLowPass;
};
