#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"
#include "processor/ZeFileLock.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZeUserFolder.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace
{
// How long an edit waits for another instance that holds StageMode.json: a holder reads the file
// once and writes it once, which takes milliseconds, on a slow disk a second at worst.
constexpr int stageModeLockWaitMilliseconds = 2000;

// The texts the remote-control tables are built from: each action's OSC and MIDI text.
juce::StringArray remoteControlTextsOf (const juce::var& data)
{
    auto* osc = StageModeFile::getObject (data, "OSC");
    auto* midi = StageModeFile::getObject (data, "MIDI");

    juce::StringArray texts;
    for (const auto* key : StageAction::keys)
    {
        texts.add (StageModeFile::getText (osc, key));
        texts.add (StageModeFile::getText (midi, key));
    }
    return texts;
}
} // namespace

void ZePluginAudioProcessor::loadStageModeFile()
{
    unsavedStageModeEdits.clear();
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
        {
            StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
            stageModeFileStamp = ZeFileStamp::of (stageModeFile);
        }
        return StageModeFile::makeDefault();
    }

    // A completion written back, or a file moved aside, must not undo what another instance
    // saves meanwhile. Reading needs no lock (every writer renames a whole file into place), so
    // when another instance keeps the file past the wait the start goes on without it.
    const ZeFileLock lock (stageModeFile, stageModeLockWaitMilliseconds);
    stageModeFileStamp = ZeFileStamp::of (stageModeFile);
    auto reading = StageModeFile::read (stageModeFile);

    // A file that is not JSON, or whose top level is not an object, may still hold a player's
    // hand-made work: it is moved aside, never overwritten, and the session runs on the defaults.
    // A folder marked read-only is left as it is, as every writer of the folder leaves it, and so
    // is a link of the player's. The player hears where the file is kept, as of the settings file.
    if (! reading.usable)
    {
        // At a start the product sets nothing aside through a link of the player's: the session
        // runs on the defaults and tells so. An edit the player makes later does (see
        // changeStageMode), as any save the player asks for writes where the link leads.
        const auto backup = ZePlayerFile::mayProductWrite (stageModeFile) ? setStageModeFileAside() : juce::File();
        if (backup != juce::File())
        {
            StageModeFile::write (stageModeFile, defaultBytes, defaultSize);
            stageModeFileStamp = ZeFileStamp::of (stageModeFile);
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
        storeStageModeData();

        for (int i = 0; i < reading.migrationSteps; ++i)
            std::cout << "--- UPDATE STAGE MODE JSON FILE DONE ---" << std::endl;
    }

    return reading.data;
}

juce::File ZePluginAudioProcessor::setStageModeFileAside()
{
    // Through a link the file is set aside where the link leads, and the link stays: the new file
    // is written there too, in the player's synced folder rather than in place of the link. A link
    // to a folder, or to nothing, is itself set aside, as anything else in the file's place.
    auto file = stageModeFile;
    if (ZePlayerFile::isLink (file))
        if (const auto destination = ZePlayerFile::follow (file); destination.problem.wasOk() && destination.end.existsAsFile())
            file = destination.end;

    const auto folder = file.getParentDirectory();
    const auto backup = folder.getNonexistentChildFile (file.getFileNameWithoutExtension() + "_unreadable",
                                                        file.getFileExtension(), true);
    if (ZeFileWrite::isMarkedReadOnly (folder) || ! file.moveFileTo (backup))
        return {};
    return backup;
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

    // The receiving thread matches against its own copy, replaced whole while it runs.
    oscReceiver.setAddresses (oscAddresses);
}

bool ZePluginAudioProcessor::saveStageModeFile()
{
    const ZeFileLock lock (stageModeFile, stageModeLockWaitMilliseconds);
    return storeStageModeData() == StageModeSave::saved;
}

ZePluginAudioProcessor::StageModeSave ZePluginAudioProcessor::storeStageModeData (const juce::Result& refusal)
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

    const auto written = refusal.failed()       ? refusal
                         : stageModeFileLocked ? juce::Result::fail ("THE FILE CANNOT BE READ OR MOVED")
                                               : ZeFileWrite::replace (stageModeFile, text.toRawUTF8(), text.getNumBytesAsUTF8());

    // Every edit after a failed save would fail the same way: the player hears it once, and again
    // only after a save has worked in between (space made, the folder writable again).
    if (written.failed() && ! stageModeSaveFailing)
        tellPlayer ("STAGE MODE CANNOT BE SAVED: " + written.getErrorMessage(), stageModeFile.getFullPathName());
    stageModeSaveFailing = written.failed();
    if (written.failed())
        return StageModeSave::notWritten;

    stageModeFileStamp = ZeFileStamp::of (stageModeFile);
    return StageModeSave::saved;
}

ZePluginAudioProcessor::StageModeSave ZePluginAudioProcessor::changeStageMode (const std::function<StageModeFile::Edits()>& makeEdits)
{
    auto saved = StageModeSave::notWritten;
    bool tookOthersChanges = false;
    {
        const ZeFileLock lock (stageModeFile, stageModeLockWaitMilliseconds);
        auto refusal = juce::Result::ok();

        // The file as it is now, as every other instance left it. A session that could not read its
        // file at the start never reads or writes it (storeStageModeData refuses), and a missing
        // file is written with the session's set-up.
        if (lock.getOutcome() == ZeFileLock::Outcome::busy)
        {
            refusal = juce::Result::fail ("ANOTHER VARDO KEEPS THE FILE BUSY");
        }
        else if (! stageModeFileLocked && stageModeFile.exists())
        {
            const auto stamp = ZeFileStamp::of (stageModeFile);
            auto reading = StageModeFile::read (stageModeFile);
            if (reading.usable)
            {
                tookOthersChanges = stamp != stageModeFileStamp;
                stageModeFileStamp = stamp;
                adoptStageModeData (std::move (reading.data));
            }
            else if (const auto backup = setStageModeFileAside(); backup != juce::File())
            {
                // Damaged since this session read it (edited by hand, say): kept, as at a start,
                // and the set-up the player sees is saved in its place.
                tellPlayer ("STAGE MODE UNREADABLE, SET ASIDE. THE FILE IS KEPT AS:", backup.getFullPathName());
            }
            else
            {
                refusal = juce::Result::fail ("THE FILE CANNOT BE READ");
            }
        }

        const auto edits = makeEdits();
        std::vector<std::optional<juce::var>> previous (edits.size());
        for (size_t i = 0; i < edits.size(); ++i)
            StageModeFile::apply (stageModeData, edits[i], &previous[i]);

        saved = storeStageModeData (refusal);

        if (saved == StageModeSave::tooLarge)
        {
            // Refused: the set-up stays as the file holds it.
            for (size_t i = edits.size(); i-- > 0;)
                StageModeFile::undo (stageModeData, edits[i], previous[i]);
        }
        else if (saved == StageModeSave::saved)
        {
            unsavedStageModeEdits.clear();
        }
        else
        {
            // Kept in the session and made again, on the file as it will be then, with the next edit.
            for (const auto& edit : edits)
            {
                auto& unsaved = unsavedStageModeEdits;
                unsaved.erase (std::remove_if (unsaved.begin(), unsaved.end(), [&edit] (const StageModeFile::Edit& e) { return e.isOfSameMember (edit); }),
                               unsaved.end());
                unsaved.push_back (edit);
            }
        }
    }

    // Outside the lock: a listener may edit again.
    if (tookOthersChanges)
        notifyStageModeListeners();
    return saved;
}

bool ZePluginAudioProcessor::followStageModeFile()
{
    if (stageModeFileLocked)
        return false;

    const auto stamp = ZeFileStamp::of (stageModeFile);
    if (stamp == stageModeFileStamp)
        return false;

    // No lock: every writer renames a whole file into place, so a read gets one whole version.
    // The stamp is taken first: a file replaced meanwhile is read again at the next look.
    stageModeFileStamp = stamp;
    auto reading = StageModeFile::read (stageModeFile);
    if (! reading.usable)
        return false;

    adoptStageModeData (std::move (reading.data));
    return true;
}

void ZePluginAudioProcessor::adoptStageModeData (juce::var data)
{
    for (const auto& edit : unsavedStageModeEdits)
        StageModeFile::apply (data, edit);

    const bool tablesChanged = remoteControlTextsOf (data) != remoteControlTextsOf (stageModeData);
    stageModeData = std::move (data);
    if (tablesChanged)
        buildRemoteControlTables();
}

void ZePluginAudioProcessor::nextScene()
{
    followStageModeFile();
    currentScene.store ((currentScene.load() + 1) % StageModeFile::sceneCount);
    currentSlot.store (-1);
    notifyStageModeListeners();
}

void ZePluginAudioProcessor::previousScene()
{
    followStageModeFile();
    const int scene = currentScene.load();
    currentScene.store (scene > 0 ? scene - 1 : StageModeFile::sceneCount - 1);
    currentSlot.store (-1);
    notifyStageModeListeners();
}

void ZePluginAudioProcessor::selectSlot (int slot)
{
    followStageModeFile();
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
    const int scene = currentScene.load();
    if (StageModeFile::getScene (stageModeData, scene) == nullptr)
        return false;

    return changeStageMode ([&] { return StageModeFile::Edits { { scene, key, text } }; }) != StageModeSave::tooLarge;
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
