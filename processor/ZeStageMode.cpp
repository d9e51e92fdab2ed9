#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZeUserFolder.h"

#include <iostream>

void ZePluginAudioProcessor::loadStageModeFile()
{
    stageModeData = readStageModeFile();
    buildRemoteControlTables();
}

juce::var ZePluginAudioProcessor::readStageModeFile()
{
    const auto* defaultBytes = StageModeFile::getDefaultFileData();
    const auto defaultSize = (size_t) StageModeFile::getDefaultFileSize();

    // Normally installed with the factory content; a player who deleted it gets it back.
    if (! stageModeFile.exists())
    {
        StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
        return StageModeFile::makeDefault();
    }

    auto reading = StageModeFile::read (stageModeFile);

    // A file that is not JSON, or whose top level is not an object, may still hold a player's
    // hand-made work: it is moved aside, never overwritten, and the session runs on the defaults.
    // A folder marked read-only is left as it is, as every writer of the folder leaves it.
    if (! reading.usable)
    {
        const auto folder = stageModeFile.getParentDirectory();
        const auto backup = folder.getNonexistentChildFile (stageModeFile.getFileNameWithoutExtension() + "_unreadable",
                                                            stageModeFile.getFileExtension(), true);
        if (! ZeFileWrite::isMarkedReadOnly (folder) && stageModeFile.moveFileTo (backup))
            StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
        else
            stageModeFileLocked = true;

        return StageModeFile::makeDefault();
    }

    // Parts that were missing or damaged are filled from the defaults and older files completed,
    // in memory; the result is written once. When the write fails the session still runs on the
    // completed data, and the next start simply completes the file again.
    if (reading.isCompleted())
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
    if (! StageModeFile::hasValidShape (stageModeData))
        return false;

    const auto text = StageModeFile::toText (stageModeData);
    const auto written = stageModeFileLocked
                             ? juce::Result::fail ("THE FILE CANNOT BE READ OR MOVED")
                             : ZeFileWrite::replace (stageModeFile, text.toRawUTF8(), text.getNumBytesAsUTF8());

    // Every edit after a failed save would fail the same way: the player hears it once, and again
    // only after a save has worked in between (space made, the folder writable again).
    if (written.failed() && ! stageModeSaveFailing)
        tellPlayer ("STAGE MODE CANNOT BE SAVED: " + written.getErrorMessage(), stageModeFile.getFullPathName());
    stageModeSaveFailing = written.failed();
    return written.wasOk();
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

void ZePluginAudioProcessor::setSlotPreset (const juce::String& name, int slot)
{
    if (slot < 0 || slot >= StageModeFile::slotCount)
        return;

    if (auto* scene = StageModeFile::getScene (stageModeData, currentScene.load()))
    {
        scene->setProperty (StageModeFile::slotPresetKey (slot), name);
        saveStageModeFile();
    }
}

void ZePluginAudioProcessor::setSceneName (const juce::String& name)
{
    if (auto* scene = StageModeFile::getScene (stageModeData, currentScene.load()))
    {
        scene->setProperty ("name", name);
        saveStageModeFile();
    }
}

void ZePluginAudioProcessor::setSlotName (const juce::String& name, int slot)
{
    if (slot < 0 || slot >= StageModeFile::slotCount)
        return;

    if (auto* scene = StageModeFile::getScene (stageModeData, currentScene.load()))
    {
        scene->setProperty (StageModeFile::slotNameKey (slot), name);
        saveStageModeFile();
    }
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
