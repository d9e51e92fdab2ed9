#pragma once

// The Q of a maximally flat (Butterworth) second-order section: alpha = sin(w) / sqrt(2).
inline constexpr float butterworthQ = 0.70710678f;

// One channel of a direct-form-I filter section. Coefficients are stored normalised by a0, with
// the feedback terms negated so the recursion is a plain sum. A section that was never designed
// has all coefficients at zero and outputs silence.
//
// Not thread-safe: the owner designs and processes on the audio thread (a design requested from a
// parameter listener is carried over with a request flag, see ZeRequestFlag).
class ZeBiquad
{
public:
    void setSampleRate (double sampleRate) noexcept;

    // Second-order high-pass (RBJ cookbook, no pre-warping of the angle).
    void setHighPass (float frequency, float q) noexcept;

    // order 1: first-order low-pass by the bilinear transform of w/(s + w) with w used directly
    // (q ignored); order 2: RBJ low-pass; any other order leaves the section unchanged.
    void setLowPass (float frequency, float q, int order) noexcept;

    void process (float* samples, int count) noexcept;
    void processFirstOrder (float* samples, int count) noexcept;

    // Clears the history and keeps the coefficients.
    void clear() noexcept;

    float radiansPerHz = 6.2831853071795864769f / 48000.0f;
    unsigned int order = 2;
    float invA0 = 0.0f;
    float minusA1 = 0.0f, minusA2 = 0.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x0 = 0.0f, x1 = 0.0f, x2 = 0.0f;
    float y0 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
