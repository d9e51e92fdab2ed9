#include "editor/ZePluginAudioProcessorEditor.h"

#include "processor/ZePluginAudioProcessor.h"

ZePluginAudioProcessorEditor::ZePluginAudioProcessorEditor (ZePluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (audioProcessor.editorWidth.load(), audioProcessor.editorHeight.load());
}

void ZePluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff313132));
}
