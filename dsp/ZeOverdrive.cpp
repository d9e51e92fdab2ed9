#include "dsp/ZeOverdrive.h"

#include "dsp/ZeFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

double clampUnit (double x) noexcept
{
    return std::clamp (x, 0.0, 1.0);
}
} // namespace

void ZeOverdrive::OnePole::setHighPass (double w) noexcept
{
    b0 = 2.0 / (w + 2.0);
    b1 = -b0;
    a1 = (2.0 - w) / (2.0 + w);
}

void ZeOverdrive::OnePole::setLowPass (double w) noexcept
{
    b0 = w / (w + 2.0);
    b1 = b0;
    a1 = (2.0 - w) / (2.0 + w);
}

void ZeOverdrive::DiodeBranch::setIdeality (double n) noexcept
{
    ideality = n;
    nVt = n * thermalVoltage;
    inverseNVt = 1.0 / nVt;
    minusHalfNVtSquared = -0.5 * nVt * nVt;
    lambda = std::log (rIs * inverseNVt) + rIs * inverseNVt;

    // Both branches meet at u = 0 with the same ideality only; with two idealities their
    // antiderivatives differ there by a few 1e-12. Over a step that small the difference quotient
    // turns that offset into a spike far above the clipper's ceiling (a note decaying through
    // zero), so each branch is measured from its own value at 0.
    const double w = wrightOmega (lambda);
    antiderivativeAtZero = minusHalfNVtSquared * w * (w + 2.0);
}

ZeOverdrive::ZeOverdrive() noexcept
{
    setIdealities (1.44, 1.44);
}

double ZeOverdrive::wrightOmega (double v) noexcept
{
    if (v <= -3.34145955276862)
        return std::exp (v);

    const double w0 = v < 8.0
                          ? ((0.04775931364975583 - 0.0013142931498778 * v) * v + 0.3631952663804445) * v + 0.6313183464296682
                          : v - std::log (v);

    return w0 - (w0 - std::exp (v - w0)) / (w0 + 1.0);
}

void ZeOverdrive::setIdealities (double positiveIdeality, double negativeIdeality) noexcept
{
    positive.setIdeality (positiveIdeality);
    negative.setIdeality (negativeIdeality);
    previousAntiderivative = antiderivative (previousInput);
}

void ZeOverdrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    samplePeriod = 1.0 / newSampleRate;
    highPass20.setHighPass (twoPi * 20.0 * samplePeriod);
    highPass500.setHighPass (twoPi * 500.0 * samplePeriod);
    tone.radiansPerHz = static_cast<float> (twoPi / newSampleRate);
}

void ZeOverdrive::setDrive (double newDrive) noexcept
{
    drive = clampUnit (newDrive);
    preGain = std::pow (10.0, (24.0 * drive + 16.0) / 20.0);

    const double cutoff = clampDesignFrequency (6000.0 - 3000.0 * drive, sampleRate);
    driveLowPass.setLowPass (twoPi * cutoff * samplePeriod);

    const auto d = static_cast<float> (drive);
    int i = 1;
    while (i < compensationPoints - 1 && ! (d < compensationDrives[i]))
        ++i;
    const float dB = compensationTable[i - 1]
                     + (compensationTable[i] - compensationTable[i - 1]) * (d - compensationDrives[i - 1])
                           / (compensationDrives[i] - compensationDrives[i - 1]);
    compensationGain = std::pow (10.0f, dB / 20.0f);
}

void ZeOverdrive::setTone (double newTone) noexcept
{
    const auto frequency = static_cast<float> (1000.0 + 2500.0 * clampUnit (newTone));
    tone.setLowPass (clampDesignFrequency (frequency, sampleRate), 0.707f, 1);
}

void ZeOverdrive::setLevel (double level) noexcept
{
    const auto l = static_cast<float> (clampUnit (level));
    levelGain = std::pow (10.0f, (6.0f * l - 6.0f) / 20.0f);
}

void ZeOverdrive::reset() noexcept
{
    highPass500.clear();
    driveLowPass.clear();
    highPass20.clear();
    tone.clear();
    previousInput = 0.0;
    previousAntiderivative = antiderivative (0.0);
}

double ZeOverdrive::characteristicOn (double u, bool positiveBranch) const noexcept
{
    if (positiveBranch)
        return u + rIs - positive.nVt * wrightOmega (u * positive.inverseNVt + positive.lambda);

    return u - rIs + negative.nVt * wrightOmega (negative.lambda - u * negative.inverseNVt);
}

double ZeOverdrive::antiderivative (double u) const noexcept
{
    const auto& branch = u >= 0.0 ? positive : negative;
    const double v = u >= 0.0 ? u * positive.inverseNVt + positive.lambda : negative.lambda - u * negative.inverseNVt;
    const double w = wrightOmega (v);
    return branch.minusHalfNVtSquared * w * (w + 2.0) - branch.antiderivativeAtZero + rIs * u + 0.5 * u * u;
}

double ZeOverdrive::clip (double u) noexcept
{
    const double F = antiderivative (u);
    const double du = u - previousInput;

    // The midpoint takes the branch of the new input, as the antiderivative does.
    const double y = std::abs (du) < illConditionedStep ? characteristicOn (0.5 * (u + previousInput), u >= 0.0)
                                                        : (F - previousAntiderivative) / du;

    previousAntiderivative = F;
    previousInput = u;
    return y;
}

void ZeOverdrive::process (float* samples, int count) noexcept
{
    // In stretches, pass by pass: the 500 Hz high-pass (a serial recurrence), then the clipper's
    // antiderivatives, which depend on nothing but their own input and so overlap one another in
    // the processor instead of waiting behind the filters, then the difference quotients and the
    // output filters. Every value is computed as in a sample-by-sample loop, in the same order.
    constexpr int stretch = 64;
    double u[stretch], F[stretch];

    OnePole in = highPass500, hp = highPass20, lp = driveLowPass;
    double previousU = previousInput, previousF = previousAntiderivative;
    const double pre = preGain, dry = dryGain;

    for (int start = 0; start < count; start += stretch)
    {
        const int n = std::min (stretch, count - start);
        float* const block = samples + start;

        for (int i = 0; i < n; ++i)
            u[i] = in.process (static_cast<double> (block[i]) * pre);

        for (int i = 0; i < n; ++i)
            F[i] = antiderivative (u[i]);

        for (int i = 0; i < n; ++i)
        {
            const double du = u[i] - previousU;
            // The midpoint takes the branch of the new input, as the antiderivative does.
            const double y = std::abs (du) < illConditionedStep ? characteristicOn (0.5 * (u[i] + previousU), u[i] >= 0.0)
                                                                : (F[i] - previousF) / du;
            previousU = u[i];
            previousF = F[i];

            double z = y + static_cast<double> (block[i]) * dry;
            z = hp.process (z);
            z = lp.process (z);
            block[i] = static_cast<float> (z);
        }
    }

    highPass500 = in;
    highPass20 = hp;
    driveLowPass = lp;
    previousInput = previousU;
    previousAntiderivative = previousF;
}

void ZeOverdrive::processToneAndLevel (float* samples, int count) noexcept
{
    tone.processFirstOrder (samples, count);

    const float gain = compensationGain * levelGain;
    for (int i = 0; i < count; ++i)
        samples[i] *= gain;
}
