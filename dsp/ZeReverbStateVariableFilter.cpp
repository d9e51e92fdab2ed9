#include "dsp/ZeReverbStateVariableFilter.h"

#include <cmath>

void ZeReverbStateVariableFilter::prepare (float sampleRate, float cutoffHz) noexcept
{
    oversampledRate = 4.0f * sampleRate;
    f = static_cast<float> (2.0 * std::sin ((double) cutoffHz * 3.14159265358979323846 / (4.0 * (double) sampleRate)));
}
