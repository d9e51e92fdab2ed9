#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZePluginAudioProcessor;

// The plug-in window. Placeholder until the editor is built: an empty panel at the stored size.
class ZePluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZePluginAudioProcessorEditor (ZePluginAudioProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    ZePluginAudioProcessor& audioProcessor;
};
