#include "dsp/ZeReverbStateVariableFilter.h"

#include "dsp/ZeFilterDesign.h"

#include <cmath>

void ZeReverbStateVariableFilter::prepare (float sampleRate, float cutoffHz) noexcept
{
    oversampledRate = 4.0f * sampleRate;
    // Below half the sample rate, where the four passes stay stable (see the header).
    const double cutoff = clampDesignFrequency (static_cast<double> (cutoffHz), static_cast<double> (sampleRate));
    f = static_cast<float> (2.0 * std::sin (cutoff * 3.14159265358979323846 / (4.0 * (double) sampleRate)));

    // One pass: s := P s + p x + c, with s = (low, band), from the stored (float) f and q.
    const double g = f, d = q, tiny = 1.0e-25;
    const double P[2][2] = { { 1.0, g }, { -g, 1.0 - g * g - d * g } };
    const double p[2] = { 0.0, g };
    const double c[2] = { tiny, -g * tiny };

    // Four passes: A = P^4, and b, e = (I + P + P^2 + P^3) p, c.
    double power[2][2] = { { 1.0, 0.0 }, { 0.0, 1.0 } };
    double sum[2][2] = { { 0.0, 0.0 }, { 0.0, 0.0 } };
    for (int pass = 0; pass < 4; ++pass)
    {
        double next[2][2];
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
            {
                sum[r][k] += power[r][k];
                next[r][k] = P[r][0] * power[0][k] + P[r][1] * power[1][k];
            }
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                power[r][k] = next[r][k];
    }

    a11 = static_cast<float> (power[0][0]);
    a12 = static_cast<float> (power[0][1]);
    a21 = static_cast<float> (power[1][0]);
    a22 = static_cast<float> (power[1][1]);
    b1 = static_cast<float> (sum[0][0] * p[0] + sum[0][1] * p[1]);
    b2 = static_cast<float> (sum[1][0] * p[0] + sum[1][1] * p[1]);
    e1 = static_cast<float> (sum[0][0] * c[0] + sum[0][1] * c[1]);
    e2 = static_cast<float> (sum[1][0] * c[0] + sum[1][1] * c[1]);
}
