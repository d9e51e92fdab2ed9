#pragma once

// Highest frequency the cut filters and the overdrive design their filters at. The designs use
// the angle without pre-warping, and a second-order section designed at or above half the sample
// rate turns unstable (a 20 kHz high cut at 32 kHz would blow up). 0.45 x the rate keeps every
// design on the safe side; at 44.1 kHz it only touches a high cut above 19845 Hz.
inline double clampDesignFrequency (double frequency, double sampleRate) noexcept
{
    const double limit = 0.45 * sampleRate;
    return frequency < limit ? frequency : limit;
}

inline float clampDesignFrequency (float frequency, double sampleRate) noexcept
{
    const auto limit = static_cast<float> (0.45 * sampleRate);
    return frequency < limit ? frequency : limit;
}
