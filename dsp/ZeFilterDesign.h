#pragma once

// Highest frequency the cut filters and the overdrive design their filters at. The designs use
// the angle without pre-warping, and a second-order section designed at or above half the sample
// rate turns unstable (a 20 kHz high cut at 32 kHz would blow up). The limit sits just above
// 20 kHz at 44.1 kHz, so from 44.1 kHz up no setting of any range is touched.
inline constexpr double maximumDesignRatio = 0.4536;
inline double clampDesignFrequency (double frequency, double sampleRate) noexcept
{
    const double limit = maximumDesignRatio * sampleRate;
    return frequency < limit ? frequency : limit;
}

inline float clampDesignFrequency (float frequency, double sampleRate) noexcept
{
    const auto limit = static_cast<float> (maximumDesignRatio * sampleRate);
    return frequency < limit ? frequency : limit;
}
