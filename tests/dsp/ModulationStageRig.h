#pragma once

#include <atomic>
#include <vector>

// A chorus or phaser stage bound to raw values of its own, as the parameter tree would hand them
// over.
template <typename Stage>
struct ModulationStageRig
{
    ModulationStageRig (double sampleRate, float levelValue, float rateValue, float depthValue)
        : level (levelValue), rate (rateValue), depth (depthValue)
    {
        stage.bind ({ &on, &position, &level, &rate, &depth });
        stage.prepare (sampleRate);
        stage.reset();
    }

    void set (const char* id, std::atomic<float>& raw, float value)
    {
        raw.store (value);
        stage.parameterChanged (id, value);
    }

    std::vector<float> mono (std::vector<float> x)
    {
        stage.processMono (x.data(), (int) x.size());
        return x;
    }

    std::atomic<float> on { 1.0f }, position { 0.0f }, level, rate, depth;
    Stage stage;
};
