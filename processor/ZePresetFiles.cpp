#include "processor/ZePluginAudioProcessor.h"

#include "dsp/ZeRegularFile.h"
#include "editor/ZeCapitals.h"
#include "editor/ZeFileDisplayName.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZePresetBlock.h"
#include "processor/ZeUserFolder.h"

namespace
{
// Parameter changes of the load itself (tree replacement, listeners) and of the moments after it
// do not mark the preset modified for this long.
constexpr int settleMilliseconds = 300;

// Two values count as one setting when the knob positions they give lie within a hundred-
// thousandth of the travel: the file's text and the tree's float go through different
// conversions, and no control sets a value that finely.
bool isSameSetting (const juce::RangedAudioParameter& parameter, float stored, float current)
{
    return std::abs (parameter.convertTo0to1 (stored) - parameter.convertTo0to1 (current)) <= 1.0e-5f;
}
} // namespace

void ZePluginAudioProcessor::startSettleTimer()
{
    settleStartsPending.fetch_add (1);
    presetReady.store (false);

    // Timers belong to the message thread; a restore may come on any host thread.
    messageThread.call ([this]
    {
        startTimer (settleMilliseconds);
        settleStartsPending.fetch_sub (1);
    });
}

bool ZePluginAudioProcessor::setActivePresetFile (const juce::File& file, bool loadNow, bool clearSlot)
{
    // A file to be loaded is read first: one that holds no preset never becomes the active one.
    std::unique_ptr<juce::XmlElement> state;
    if (loadNow && (state = readPreset (file)) == nullptr)
    {
        reportUnreadablePreset (file);
        return false;
    }

    if (state != nullptr)
        setActivePresetFile (file, *state, clearSlot);
    else
        makeActivePresetFile (file, clearSlot);
    return true;
}

void ZePluginAudioProcessor::setActivePresetFile (const juce::File& file, juce::XmlElement& state, bool clearSlot)
{
    makeActivePresetFile (file, clearSlot);
    applyPreset (state);
}

void ZePluginAudioProcessor::makeActivePresetFile (const juce::File& file, bool clearSlot)
{
    // Save writes into the active preset: anything but a preset file of the player's would be
    // replaced by one (StageMode.json named by a host state, say). Such a file leaves none active.
    // A preset is kept under the name the lists show, so they find it.
    const auto active = ZePlayerFile::findPreset (presetFolder, file);
    {
        const std::lock_guard<std::mutex> lock (activePresetLock);
        activePresetFile = active;
    }

    if (clearSlot)
        currentSlot.store (-1);
}

juce::File ZePluginAudioProcessor::presetImpulseResponse (const juce::XmlElement& preset) const
{
    return ZeUserFolder::findImpulseResponse (irFolder, preset.getStringAttribute ("cab_IRid"), ZeUserFolder::StoredAs::relativePath);
}

bool ZePluginAudioProcessor::tellImpulseResponseFallBack (const juce::String& storedPath, const juce::File& named)
{
    // The cabinet reads and checks the file as it is given it: by now it plays the file, or the
    // default in its place.
    if (cabinet.getImpulseResponseFile() == named.getFullPathName())
        return false;

    // Data that names no response asks for the default.
    if (storedPath.trim().isEmpty())
        return true;

    // A file that is there by where it is; one that is not (gone, on another machine, named
    // outside the IRs folder, which is never read from) as the data names it.
    const bool isThere = named.exists();
    const auto shown = isThere ? named.getFullPathName() : storedPath;
    tellPlayer ("IR \"" + ZeCapitals::of (zeFileDisplayName (shown)) + "\""
                    + (isThere ? " CANNOT BE READ" : " IS NOT IN THE IRS FOLDER") + ": THE CABINET PLAYS THE DEFAULT IR",
                shown);
    return true;
}

bool ZePluginAudioProcessor::loadActivePreset()
{
    const auto file = getActivePresetFile();
    auto state = readPreset (file);
    if (state == nullptr)
    {
        reportUnreadablePreset (file);
        return false;
    }

    applyPreset (*state);
    return true;
}

std::unique_ptr<juce::XmlElement> ZePluginAudioProcessor::readPreset (const juce::File& file)
{
    try
    {
        return ZePresetBlock::read (file);
    }
    catch (...)
    {
        return {};
    }
}

void ZePluginAudioProcessor::reportUnreadablePreset (const juce::File& file)
{
    // The player chose a file, or a slot named one: the sound, the active preset and its marker
    // stay as they were, and whoever shows presets says why nothing changed.
    if (file == juce::File())
        return;

    messageThread.call ([this, file]
    {
        if (onPresetUnreadable != nullptr)
            onPresetUnreadable (file);
    });
}

void ZePluginAudioProcessor::applyPreset (juce::XmlElement& state)
{
    startSettleTimer();
    bool fellBack = false;

    try
    {
        // The setup parameters belong to the player's rig, not to the preset.
        for (const auto& id : presetExcludedParameterIds)
            if (const auto* value = apvts.getRawParameterValue (id))
                ZePresetBlock::setParameterValue (state, id, value->load());

        ZePresetBlock::addMissingParameters (state, *this);
        apvts.replaceState (juce::ValueTree::fromXml (state));
        publishRestoredValues();
        hasLoadedState.store (true);

        const auto impulseResponse = presetImpulseResponse (state);
        cabinet.setImpulseResponseFile (impulseResponse.getFullPathName());

        // A response that cannot be found or read leaves the cabinet on its default: the sound
        // is not what was saved, so the preset shows as modified at once and stays so, and the
        // player hears which file it was.
        fellBack = tellImpulseResponseFallBack (state.getStringAttribute ("cab_IRid"), impulseResponse);
        if (fellBack)
        {
            presetReady.store (true);
            markPresetModified();
        }

        followRestoredPage();

        messageThread.call ([this]
        {
            if (getActiveEditor() != nullptr && cabinet.onFileChanged != nullptr)
                cabinet.onFileChanged();
        });
        repaintEditor();

        presetModified.store (fellBack);
    }
    catch (...)
    {
        // Audio may be running: the stages are cleared by the audio thread at its next block.
        requestDspReset();
    }
}

std::unique_ptr<juce::XmlElement> ZePluginAudioProcessor::makePresetState()
{
    auto state = apvts.copyState().createXml();
    if (state == nullptr)
        return {};

    state->setAttribute ("cab_IRid", ZeUserFolder::storedPathOf (irFolder, cabinet.getImpulseResponseFile()));
    state->setAttribute ("verId", JucePlugin_VersionString);
    return state;
}

juce::Result ZePluginAudioProcessor::savePresetFile (const juce::File& target)
{
    const auto state = makePresetState();
    if (state == nullptr)
        return juce::Result::fail ("THE STATE COULD NOT BE COPIED");

    // A preset that loaded can still save as one the reader refuses (what the parameter tree adds,
    // escapes of text held as it was read): it is not written, and the old file stays.
    const auto block = ZePresetBlock::write (*state);
    if (! ZePresetBlock::isWithinBounds (block))
        return juce::Result::fail ("IT WOULD BE TOO LARGE TO READ BACK");

    const auto written = ZePresetBlock::writeFile (target, block);
    if (written.wasOk())
        presetModified.store (false);
    return written;
}

juce::Result ZePluginAudioProcessor::saveActivePreset()
{
    return savePresetFile (getActivePresetFile());
}

bool ZePluginAudioProcessor::isStateEqualToActivePreset()
{
    // No active preset, or one that cannot be read, leaves nothing to differ from.
    const auto state = ZePresetBlock::read (getActivePresetFile());
    if (state == nullptr)
        return true;

    // Compared as numbers: the tree writes its floats with other digits than the file holds.
    const ZePresetBlock::ParameterIndex fileParameters (*state);
    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || presetExcludedParameterIds.contains (ranged->paramID))
            continue;

        // The host's tempo is followed, not stored: it differs from the preset's by design.
        if (ranged->paramID == "delayBpm" && isFollowingHostTempo())
            continue;

        const auto* element = fileParameters.find (ranged->paramID);
        // A value a load would not take counts as the default it gives.
        const float stored = element != nullptr && ZePresetBlock::hasUsableValue (*element)
                                 ? (float) element->getDoubleAttribute ("value")
                                 : ranged->convertFrom0to1 (ranged->getDefaultValue());
        const float current = apvts.getRawParameterValue (ranged->paramID)->load();

        if (! isSameSetting (*ranged, stored, current))
            return false;
    }

    return cabinet.getImpulseResponseFile() == presetImpulseResponse (*state).getFullPathName();
}
