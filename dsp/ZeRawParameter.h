#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// Raw parameter values are the parameter tree's own atomics, read on any thread.

inline float readRaw (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
}

// A two-state parameter is on when its raw value is not 0 (a NaN counts as on).
inline bool isSwitchOn (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load (std::memory_order_relaxed) != 0.0f;
}

// Position and index parameters are used truncated to an integer.
inline int positionOf (const std::atomic<float>* raw) noexcept
{
    const float v = readRaw (raw);
    if (! (v > -2147483648.0f && v < 2147483647.0f))
        return 0;
    return static_cast<int> (v);
}

// Looks up a parameter's raw value; every ID the product asks for exists in its layout.
inline std::atomic<float>* fetchRaw (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* raw = apvts.getRawParameterValue (id);
    jassert (raw != nullptr);
    return raw;
}
