#include "dsp/ZeCabConvolution.h"

void ZeCabConvolution::prepare (double, juce::uint32) {}
void ZeCabConvolution::reset() noexcept {}
void ZeCabConvolution::process (juce::AudioBuffer<float>&) noexcept {}
