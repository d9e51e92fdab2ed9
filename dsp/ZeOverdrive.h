#pragma once

#include "dsp/ZeBiquad.h"

// Overdrive pedal core: pre-gain, a 500 Hz high-pass, a diode clipper (a resistor into two diodes
// of different ideality, one per polarity) solved in closed form with the Wright omega function
// and made alias-poor by first-order antiderivative anti-aliasing, the clean input mixed back, a
// 20 Hz high-pass and a low-pass that falls from 6 kHz to 3 kHz as the drive rises. After it, a
// first-order tone low-pass and the level and loudness-compensation gains.
//
// The clipper path runs in double precision; tone and gains in single precision. Audio thread
// only after prepare.
class ZeOverdrive
{
public:
    // One-pole section y = b0 x + b1 x1 + a1 y1, designed with w = 2 pi f T (no pre-warping).
    struct OnePole
    {
        void setHighPass (double w) noexcept;
        void setLowPass (double w) noexcept;
        double process (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }
        void clear() noexcept { x1 = y1 = 0.0; }

        double x1 = 0.0, y1 = 0.0;
        double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    };

    // One polarity of the clipper, with the constants the per-sample path needs.
    struct DiodeBranch
    {
        void setIdeality (double n) noexcept;

        double ideality = 1.44;
        double nVt = 0.0;                 // n Vt
        double inverseNVt = 0.0;          // 1 / (n Vt)
        double minusHalfNVtSquared = 0.0; // -(n Vt)^2 / 2
        double lambda = 0.0;              // ln (R Is / (n Vt)) + R Is / (n Vt)
        double antiderivativeAtZero = 0.0;
    };

    static constexpr double saturationCurrent = 1.0e-12; // A
    static constexpr double seriesResistance = 1.0e3;    // ohm
    static constexpr double rIs = seriesResistance * saturationCurrent;
    static constexpr double thermalVoltage = 26.0e-3;    // V
    // Below this step between consecutive clipper inputs the difference quotient is replaced by
    // the characteristic at the midpoint.
    static constexpr double illConditionedStep = 1.0e-12;

    // Loudness compensation in dB at drive 0, 0.1, ... 1.
    static constexpr int compensationPoints = 11;
    static constexpr float compensationDrives[compensationPoints] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                                                      0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
    static constexpr float compensationTable[compensationPoints] = { -6.5f, -6.9f, -7.9f, -8.2f, -8.8f, -9.4f,
                                                                     -9.8f, -10.2f, -10.5f, -10.8f, -11.0f };

    ZeOverdrive() noexcept;

    // Wright omega: the w with w + ln w = v. A cubic first guess (v - ln v from 8 up) and one
    // Newton step; below -3.3414... it is e^v.
    static double wrightOmega (double v) noexcept;

    void setIdealities (double positive, double negative) noexcept;
    void setDryGain (double gain) noexcept { dryGain = gain; }

    // Sample period, the fixed high-passes and the tone section's rate. Drive and tone are to be
    // set again afterwards, since their designs depend on the rate.
    void prepare (double sampleRate) noexcept;

    // Each clamped to 0 ... 1.
    void setDrive (double drive) noexcept;
    void setTone (double tone) noexcept;
    void setLevel (double level) noexcept;

    void reset() noexcept;

    // Pre-gain, 500 Hz high-pass, clipper, dry mix, 20 Hz high-pass and drive low-pass, in place.
    void process (float* samples, int count) noexcept;
    // Tone low-pass, then the compensation and level gains (their product formed once).
    void processToneAndLevel (float* samples, int count) noexcept;

    // Static characteristic f(u) and its antiderivative F(u), the branch chosen by the sign of u.
    double characteristic (double u) const noexcept { return characteristicOn (u, u >= 0.0); }
    double antiderivative (double u) const noexcept;
    // One anti-aliased clipper step from the previous input to u.
    double clip (double u) noexcept;

    double samplePeriod = 1.0 / 48000.0;
    double sampleRate = 48000.0;
    DiodeBranch positive, negative;
    OnePole highPass500, driveLowPass, highPass20;
    double preGain = 1.0;
    double dryGain = 10.0;
    double previousAntiderivative = 0.0;
    double previousInput = 0.0;
    double drive = 0.5;
    float levelGain = 0.5f;
    float compensationGain = 1.0f;
    ZeBiquad tone;

private:
    double characteristicOn (double u, bool positiveBranch) const noexcept;
};
