#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace harness
{
// A host's play head that reports what the test sets: a position (or none), its tempo and
// transport.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};
} // namespace harness
