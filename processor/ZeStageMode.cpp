#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZeUserFolder.h"

#include <iostream>
#include <optional>

void ZePluginAudioProcessor::loadStageModeFile()
{
    stageModeData = readStageModeFile();
    buildRemoteControlTables();
}

juce::var ZePluginAudioProcessor::readStageModeFile()
{
    const auto* defaultBytes = StageModeFile::getDefaultFileData();
    const auto defaultSize = (size_t) StageModeFile::getDefaultFileSize();

    // Normally installed with the factory content; a player who deleted it gets it back. A link
    // there that leads nowhere now is the player's (ZePlayerFile) and is not written through.
    if (! stageModeFile.exists())
    {
        if (ZePlayerFile::isFree (stageModeFile))
            StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
        return StageModeFile::makeDefault();
    }

    auto reading = StageModeFile::read (stageModeFile);

    // A file that is not JSON, or whose top level is not an object, may still hold a player's
    // hand-made work: it is moved aside, never overwritten, and the session runs on the defaults.
    // A folder marked read-only is left as it is, as every writer of the folder leaves it, and so
    // is a link of the player's. The player hears where the file is kept, as of the settings file.
    if (! reading.usable)
    {
        const auto folder = stageModeFile.getParentDirectory();
        const auto backup = folder.getNonexistentChildFile (stageModeFile.getFileNameWithoutExtension() + "_unreadable",
                                                            stageModeFile.getFileExtension(), true);
        if (! ZeFileWrite::isMarkedReadOnly (folder) && ZePlayerFile::mayProductWrite (stageModeFile)
            && stageModeFile.moveFileTo (backup))
        {
            StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
            tellPlayer ("STAGE MODE UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:", backup.getFullPathName());
        }
        else
        {
            // Told now; the saves that fail for it are not told again.
            stageModeFileLocked = true;
            stageModeSaveFailing = true;
            tellPlayer ("STAGE MODE UNREADABLE, DEFAULTS IN USE AND NOT SAVED", stageModeFile.getFullPathName());
        }

        return StageModeFile::makeDefault();
    }

    // Parts that were missing or damaged are filled from the defaults and older files completed,
    // in memory; the result is written once, never through a link of the player's. When it is not
    // written, or the completed file would be past the bounds it must be read within, the session
    // still runs on the completed data, the file stays as it was, and the next start simply
    // completes it again.
    if (reading.isCompleted() && ZePlayerFile::mayProductWrite (stageModeFile))
    {
        stageModeData = reading.data;
        saveStageModeFile();

        for (int i = 0; i < reading.migrationSteps; ++i)
            std::cout << "--- UPDATE STAGE MODE JSON FILE DONE ---" << std::endl;
    }

    return reading.data;
}

void ZePluginAudioProcessor::buildRemoteControlTables()
{
    auto* osc = StageModeFile::getObject (stageModeData, "OSC");
    auto* midi = StageModeFile::getObject (stageModeData, "MIDI");

    oscAddresses.clearQuick();
    oscCommandTexts.clearQuick();

    for (int i = 0; i < StageAction::count; ++i)
    {
        const juce::String key (StageAction::keys[i]);

        // The framework refuses addresses holding blanks, '#', wildcards and the like; such a
        // text falls back to the action's default, so the lists stay one entry per action.
        auto address = "/VARDO" + StageModeFile::getText (osc, key);
        try
        {
            juce::OSCAddress check (address);
        }
        catch (const juce::OSCFormatError&)
        {
            address = "/VARDO/" + key;
        }

        oscAddresses.add (address);
        oscCommandTexts.add (address + " 1");

        midiMap.setFromText (i, StageModeFile::getText (midi, key));
    }
}

bool ZePluginAudioProcessor::saveStageModeFile()
{
    return storeStageModeData() == StageModeSave::saved;
}

ZePluginAudioProcessor::StageModeSave ZePluginAudioProcessor::storeStageModeData()
{
    if (! StageModeFile::hasValidShape (stageModeData))
        return StageModeSave::notWritten;

    // The reader's own bounds: a file past them would be set aside at the next start, and the
    // player's scenes with it. Each change refused is told; the file keeps what it held.
    const auto text = StageModeFile::toText (stageModeData);
    if (! StageModeFile::isWithinBounds (text))
    {
        tellPlayer ("STAGE MODE NOT SAVED: THE FILE WOULD BE TOO LARGE TO READ BACK", stageModeFile.getFullPathName());
        return StageModeSave::tooLarge;
    }

    const auto written = stageModeFileLocked
                             ? juce::Result::fail ("THE FILE CANNOT BE READ OR MOVED")
                             : ZeFileWrite::replace (stageModeFile, text.toRawUTF8(), text.getNumBytesAsUTF8());

    // Every edit after a failed save would fail the same way: the player hears it once, and again
    // only after a save has worked in between (space made, the folder writable again).
    if (written.failed() && ! stageModeSaveFailing)
        tellPlayer ("STAGE MODE CANNOT BE SAVED: " + written.getErrorMessage(), stageModeFile.getFullPathName());
    stageModeSaveFailing = written.failed();
    return written.wasOk() ? StageModeSave::saved : StageModeSave::notWritten;
}

void ZePluginAudioProcessor::nextScene()
{
    currentScene.store ((currentScene.load() + 1) % StageModeFile::sceneCount);
    currentSlot.store (-1);
    notifyStageModeListeners();
}

void ZePluginAudioProcessor::previousScene()
{
    const int scene = currentScene.load();
    currentScene.store (scene > 0 ? scene - 1 : StageModeFile::sceneCount - 1);
    currentSlot.store (-1);
    notifyStageModeListeners();
}

void ZePluginAudioProcessor::selectSlot (int slot)
{
    currentSlot.store (slot);

    auto* scene = StageModeFile::getScene (stageModeData, currentScene.load());
    const auto presetName = StageModeFile::getText (scene, StageModeFile::slotPresetKey (slot));

    // A slot whose file cannot be read is selected all the same, like one whose file is missing:
    // the sound stays, the player is told, and next_slot / prev_slot step on past it.
    if (presetName.isNotEmpty())
    {
        const auto file = findSlotPresetFile (presetName);
        if (file != juce::File())
            setActivePresetFile (file, true, false);
    }

    notifyStageModeListeners();
}

juce::File ZePluginAudioProcessor::findSlotPresetFile (const juce::String& name) const
{
    if (name == defaultPresetFile.getFileNameWithoutExtension())
        return defaultPresetFile;

    // Found by listing the preset folders, never by building a path from the name, so a slot
    // text can only ever pick one of the player's preset files.
    for (const auto* folder : { "Factory", "User" })
        for (const auto& file : ZeUserFolder::findPresetFiles (presetFolder.getChildFile (folder)))
            if (file.getFileNameWithoutExtension() == name)
                return file;

    return {};
}

bool ZePluginAudioProcessor::setSlotPreset (const juce::String& name, int slot)
{
    if (slot < 0 || slot >= StageModeFile::slotCount)
        return false;

    return setSceneMember (StageModeFile::slotPresetKey (slot), name);
}

bool ZePluginAudioProcessor::setSceneName (const juce::String& name)
{
    return setSceneMember ("name", StageModeFile::boundedName (name));
}

bool ZePluginAudioProcessor::setSlotName (const juce::String& name, int slot)
{
    if (slot < 0 || slot >= StageModeFile::slotCount)
        return false;

    return setSceneMember (StageModeFile::slotNameKey (slot), StageModeFile::boundedName (name));
}

bool ZePluginAudioProcessor::setSceneMember (const juce::Identifier& key, const juce::String& text)
{
    auto* scene = StageModeFile::getScene (stageModeData, currentScene.load());
    if (scene == nullptr)
        return false;

    const auto* member = scene->getProperties().getVarPointer (key);
    const auto previous = member != nullptr ? std::optional<juce::var> (*member) : std::nullopt;

    scene->setProperty (key, text);
    if (storeStageModeData() != StageModeSave::tooLarge)
        return true;

    // Refused: the set-up stays as the file holds it.
    if (previous.has_value())
        scene->setProperty (key, *previous);
    else
        scene->removeProperty (key);
    return false;
}

void ZePluginAudioProcessor::notifyStageModeListeners()
{
    messageThread.call ([this] { stageModeListeners.call ([] (StageModeListener& l) { l.stageModeChanged(); }); });
}

void ZePluginAudioProcessor::repaintEditor()
{
    messageThread.call ([this]
    {
        if (auto* editor = getActiveEditor())
            editor->repaint();
    });
}
