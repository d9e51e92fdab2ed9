/*
 * Copies a model's dense row into the fixed 20-value weight vector, and sets the bias.
 */
#include "dsp/ZeDenseLayer.h"

#include <cassert>

void ZeDenseLayer::setWeights (const std::vector<float>& newWeights, float newBias) noexcept
{
    assert (newWeights.size() == (size_t) inputs);
    for (int k = 0; k < inputs; ++k)
        weights[k] = newWeights[(size_t) k];
    bias = newBias;
}
