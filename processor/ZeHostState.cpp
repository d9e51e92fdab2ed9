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

    destData = ZePresetBlock::write (*state);

    // A state of a preset near the bounds, with the full paths and the window added, or one
    // holding what a newer version or another program put there, could be too large for the
    // reader. The host gets a state that restores, without the parts this version keeps but
    // never reads: the player's sound, preset and window come back; the rest could not have.
    if (! ZePresetBlock::isWithinBounds (destData))
    {
        ZePresetBlock::removeUnknownContent (*state, *this);
        destData = ZePresetBlock::write (*state);

        if (! stateTrimmingTold.exchange (true))
            tellPlayer ("SESSION SAVED WITHOUT THE DATA THIS VERSION DOES NOT USE",
                        "The preset held attributes or elements of another version or program; with them the session "
                        "would be too large to restore.");
    }
}

void ZePluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Programs the host sent as part of this restore are no choice of the player's.
    programQueue.restoring();
    isLoadingState.store (true);
    startSettleTimer();

    try
    {
        const auto size = sizeInBytes > 0 ? (size_t) sizeInBytes : 0;
        auto state = ZePresetBlock::read (data, size);

        // Nothing changes; the player hears why the session does not sound as saved.
        if (state == nullptr && data != nullptr && size > 0)
            tellPlayer ("SAVED STATE UNREADABLE, NOTHING RESTORED",
                        "The state handed over to restore (" + juce::String ((juce::int64) size)
                            + " bytes) is damaged or larger than this version reads.");

        if (state != nullptr)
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
            makeActivePresetFile (ZeUserFolder::findPreset (presetFolder, state->getStringAttribute ("activePreset")), true);
            state->removeAttribute ("activePreset");

            ZePresetBlock::addMissingParameters (*state, *this);
            apvts.replaceState (juce::ValueTree::fromXml (*state));
            publishRestoredValues();
            hasLoadedState.store (true);

            // Likewise only an impulse response in the IRs folder; anything else gives the default,
            // and the player hears which file the session named.
            const auto storedImpulseResponse = state->getStringAttribute ("cab_IRid");
            const auto impulseResponse = ZeUserFolder::findImpulseResponse (irFolder, storedImpulseResponse,
                                                                            ZeUserFolder::StoredAs::fullPath);
            cabinet.setImpulseResponseFile (impulseResponse.getFullPathName());
            tellImpulseResponseFallBack (storedImpulseResponse, impulseResponse);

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
