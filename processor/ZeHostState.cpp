#include "processor/ZePluginAudioProcessor.h"

#include "processor/ZePresetBlock.h"
#include "processor/ZeUserFolder.h"

namespace
{
// The editor's size limits; its width fixes its height at the ratio 1.3.
constexpr int minimumEditorWidth = 806;
constexpr int maximumEditorWidth = 1560;
constexpr int minimumEditorHeight = 620;
constexpr int maximumEditorHeight = 1200;
constexpr double editorAspectRatio = 1.3;
} // namespace

void ZePluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy with every parameter's latest value flushed into it: the live tree only catches up
    // on the parameter tree's own timer.
    auto state = apvts.copyState().createXml();
    if (state == nullptr)
        return;

    int width = editorWidth.load();
    int height = editorHeight.load();

    // The standalone window may have been resized since the editor opened; its size is only read
    // on the thread the editor belongs to.
    if (isStandalone() && juce::MessageManager::existsAndIsCurrentThread())
    {
        if (const auto* editor = getActiveEditor())
        {
            width = editor->getWidth();
            height = editor->getHeight();
        }
    }

    state->setAttribute ("windowWidth", width);
    state->setAttribute ("windowHeight", height);
    state->setAttribute ("cab_IRid", cabinet.getImpulseResponseFile());
    state->setAttribute ("activePreset", getActivePresetFile().getFullPathName());
    state->setAttribute ("verId", JucePlugin_VersionString);

    copyXmlToBinary (*state, destData);
}

void ZePluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Programs the host sent as part of this restore are no choice of the player's.
    programQueue.restoring();
    isLoadingState.store (true);
    startSettleTimer();

    try
    {
        if (auto state = ZePresetBlock::read (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0))
        {
            const int width = state->getIntAttribute ("windowWidth");
            const int height = state->getIntAttribute ("windowHeight");
            if (width > 0 && height > 0)
            {
                editorWidth.store (width);
                editorHeight.store (height);
            }
            else
            {
                // No stored size: the current one, within the editor's limits.
                const int keptWidth = juce::jlimit (minimumEditorWidth, maximumEditorWidth, editorWidth.load());
                editorWidth.store (keptWidth);
                editorHeight.store (juce::jlimit (minimumEditorHeight, maximumEditorHeight,
                                                  juce::roundToInt (keptWidth / editorAspectRatio)));
            }
            state->removeAttribute ("windowWidth");
            state->removeAttribute ("windowHeight");

            // Only a preset in the user's Presets folder can become active: a later save writes there.
            {
                const auto preset = ZeUserFolder::findPreset (presetFolder, state->getStringAttribute ("activePreset"));
                const std::lock_guard<std::mutex> lock (activePresetLock);
                activePresetFile = preset;
            }
            currentSlot.store (-1);
            state->removeAttribute ("activePreset");

            ZePresetBlock::addMissingParameters (*state, *this);
            apvts.replaceState (juce::ValueTree::fromXml (*state));
            publishRestoredValues();
            hasLoadedState.store (true);

            // Likewise only an impulse response in the IRs folder; anything else gives the default.
            const auto impulseResponse = ZeUserFolder::findImpulseResponse (irFolder, state->getStringAttribute ("cab_IRid"),
                                                                            ZeUserFolder::StoredAs::fullPath);
            cabinet.setImpulseResponseFile (impulseResponse.getFullPathName());

            presetModified.store (! isStateEqualToActivePreset());
            followRestoredPage();
        }
    }
    catch (...)
    {
        // Audio may be running: the stages are cleared by the audio thread at its next block.
        requestDspReset();
    }

    isLoadingState.store (false);
}
