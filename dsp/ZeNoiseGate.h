#pragma once

#include <array>

// Detector half of the noise gate: follows the RMS of the input with a 50 ms mean square and a
// 100 ms envelope, opens while the envelope is strictly above the threshold, and smooths the
// open/closed decision into one gain per sample (100 ms). The gains land in a buffer that the
// chain applies much later, after the amplifier and cabinet.
//
// Audio thread only after prepare; all in single precision.
class ZeNoiseGate
{
public:
    // Gains the buffer holds; the chain never hands the gate a longer block.
    static constexpr int capacity = 8192;

    // Rate-dependent coefficients; the threshold is set separately.
    void prepare (double sampleRate) noexcept;
    // The gate starts closed and opens over its smoothing after a reset.
    void reset() noexcept;

    // Reads `count` samples and writes `count` gains; nothing happens for count <= 0.
    void computeGain (const float* samples, int count) noexcept;
    // Multiplies `count` samples by the gains of the last computeGain.
    void applyGain (float* samples, int count) const noexcept;

    float sampleRate = 48000.0f;
    // Negative radians per millisecond: a time T in ms gives the coefficient exp (timeFactor / T).
    float timeFactor = 0.0f;
    float threshold = 1.0e-4f;
    float meanSquareCoefficient = 0.0f;
    float meanSquare = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    float gainCoefficient = 0.0f;
    float gain = 1.0f;
    alignas (32) std::array<float, capacity> gainBuffer {};
};
