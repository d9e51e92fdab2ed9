#include "processor/ZePluginAudioProcessor.h"

void ZePluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZePluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    isLoadingState.store (true);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    hasLoadedState.store (true);
    bindParameters();
    isLoadingState.store (false);
}
