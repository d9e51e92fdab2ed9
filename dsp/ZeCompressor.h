#pragma once

// One-knob compressor core: a peak envelope follower with a hard knee, no look-ahead and no gain
// smoothing. The knob's amount (0.1 ... 0.8) picks threshold and make-up from two tables; ratio,
// attack and release are read once from their tables at fixed points (5.6:1, 30 ms, 700 ms).
//
// Audio thread only after prepare; all in single precision.
class ZeCompressor
{
public:
    static constexpr int points = 5;
    // The common axis of the five tables.
    static constexpr float amountPoints[points] = { 0.0f, 0.3f, 0.5f, 0.7f, 1.0f };
    static constexpr float ratioTable[points] = { 1.03f, 3.2f, 5.6f, 16.0f, 300.0f };
    static constexpr float attackTable[points] = { 0.5f, 1.0f, 5.0f, 10.0f, 50.0f };        // ms
    static constexpr float releaseTable[points] = { 100.0f, 200.0f, 400.0f, 800.0f, 1000.0f }; // ms
    static constexpr float thresholdTable[points] = { -6.5f, -12.0f, -25.0f, -35.5f, -50.0f }; // dB
    static constexpr float makeUpTable[points] = { 0.0f, 0.0f, 4.0f, 13.0f, 25.0f };          // dB

    // Fixed points at which ratio, attack and release are read.
    static constexpr float ratioPoint = 0.5f;
    static constexpr float attackPoint = 0.85f;
    static constexpr float releasePoint = 0.65f;

    // Linear interpolation over the amount axis; the last segment extrapolates above 1 and the
    // first below 0.
    static float interpolate (const float (&table)[points], float value) noexcept;

    void setSampleRate (double sampleRate) noexcept;
    // Ratio, attack and release at their fixed points, with the coefficients for the current rate.
    void prepareDynamics() noexcept;
    // Threshold and make-up from the amount; takes effect at once, without a ramp.
    void setAmount (float amount) noexcept;
    void reset() noexcept { envelope = 0.0f; }
    void process (float* samples, int count) noexcept;

    float samplesPerMs = 48.0f;
    float timeFactor = static_cast<float> (-2.0 * 3.14159265358979323846 / 48.0);
    float ratio = 1.0f;
    float attackTime = 1.0f;
    float releaseTime = 100.0f;
    float makeUpGain = 1.0f;
    float threshold = 1.0f;
    float inverseThreshold = 1.0f;
    float exponent = 1.0f / 5.6f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
};
