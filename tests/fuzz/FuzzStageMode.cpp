// StageMode.json as the processor reads it. Whatever the bytes, the session gets a complete stage
// set-up with one valid OSC address per action, and what it would save is either refused (past
// the bounds the reader takes) or a text that reads back as exactly itself, with every scene and
// slot text, MIDI text and OSC text as it was.
//
// While searching, an input takes the loader's way through the text without the file around it:
// decoded as a file's text is, parsed, what it holds saved as text and read back, repaired where
// parts are missing or damaged, completed by the migrations, then the OSC and MIDI tables are
// built from it. A text the loader cannot use only makes it fall back on the defaults.
// Every input of the corpus afterwards (and ctest, and a reproduced failure) also goes the whole
// way: written as the player's file and loaded by the processor, a file that cannot be used kept
// byte for byte beside the new one, the completed set-up saved as text and read back, then a slot
// selection and an edit that saves the file, which is read back.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

#include <cstring>

namespace
{
using fuzzsupport::require;

juce::Array<juce::File> setAsideFiles (const ZePluginAudioProcessor& p)
{
    return p.presetFolder.findChildFiles (juce::File::findFiles, false, "StageMode_unreadable*");
}

bool isValidAddress (const juce::String& text)
{
    try
    {
        juce::OSCAddress address (text);
        return true;
    }
    catch (const juce::OSCFormatError&)
    {
        return false;
    }
}

bool sameBytes (const juce::MemoryBlock& block, const std::uint8_t* data, std::size_t size)
{
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

void requireCompleteTables (ZePluginAudioProcessor& p)
{
    require (StageModeFile::hasValidShape (p.stageModeData), "the loaded stage set-up is incomplete");
    require (p.oscAddresses.size() == StageAction::count && p.oscCommandTexts.size() == StageAction::count,
             "not one OSC address per action");
    for (const auto& address : p.oscAddresses)
        require (isValidAddress (address), "an OSC address the receiver refuses");
    for (int i = 0; i < StageAction::count; ++i)
        p.midiMap.getMappingText (i, true);
}

// The texts the product reads from a set-up: every scene's 13 members, every action's MIDI and
// OSC text.
bool sameTexts (const juce::var& a, const juce::var& b)
{
    for (int s = 0; s < StageModeFile::sceneCount; ++s)
    {
        auto* sceneA = StageModeFile::getScene (a, s);
        auto* sceneB = StageModeFile::getScene (b, s);
        for (int m = -1; m < 2 * StageModeFile::slotCount; ++m)
        {
            const juce::String key = m < 0 ? juce::String ("name")
                                           : m % 2 == 0 ? StageModeFile::slotNameKey (m / 2) : StageModeFile::slotPresetKey (m / 2);
            if (StageModeFile::getText (sceneA, key) != StageModeFile::getText (sceneB, key))
                return false;
        }
    }

    for (const char* map : { "MIDI", "OSC" })
        for (const auto* key : StageAction::keys)
            if (StageModeFile::getText (StageModeFile::getObject (a, map), key)
                != StageModeFile::getText (StageModeFile::getObject (b, map), key))
                return false;
    return true;
}

// A set-up saves to a text the product refuses to write (past the reader's bounds), or to one
// that reads back complete, as exactly itself.
void requireSavesAsItself (const juce::var& data)
{
    const auto text = StageModeFile::toText (data);
    if (! StageModeFile::isWithinBounds (text))
        return;

    const auto reading = StageModeFile::read (text);
    require (reading.usable, "a saved stage set-up cannot be read");
    require (! reading.isCompleted(), "a saved stage set-up reads back incomplete");
    require (StageModeFile::toText (reading.data) == text, "a saved stage set-up reads back changed");
    require (sameTexts (reading.data, data), "a saved stage set-up reads back with other texts");
}

// What a file holds, written as the product writes it, reads back as the same text (or is past
// the bounds, and never written).
void requireWritesAsItself (const juce::var& data)
{
    const auto text = StageModeFile::toText (data);
    const auto reread = StageModeFile::parse (text);
    if (reread.getDynamicObject() == nullptr)
    {
        require (! StageModeFile::isWithinBounds (text), "a saved stage-mode text cannot be read");
        return;
    }
    require (StageModeFile::toText (reread) == text, "a saved stage-mode text reads back changed");
}

// The loader's steps on a file's text (ZePluginAudioProcessor::readStageModeFile, then the
// tables), as far as they depend on the text. The read (StageModeFile::read) goes step by step, so
// that what the text itself holds is written and read back before the defaults complete it: the
// parts from the defaults are the same for every input, and the completed set-up goes the whole
// way in the check of the corpus (saving and reading back what every input completes to would
// cost the search eight times its pace).
void search (ZePluginAudioProcessor& p, const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::MemoryInputStream (data, size, false).readEntireStreamAsString();
    auto setUp = StageModeFile::parse (text);
    if (setUp.getDynamicObject() == nullptr)
        return;

    requireWritesAsItself (setUp);
    StageModeFile::repair (setUp);
    StageModeFile::migrate (setUp);

    require (StageModeFile::hasValidShape (setUp), "a repaired stage set-up is incomplete");
    require (StageModeFile::repair (setUp) == 0, "a repaired stage set-up needs another repair");
    require (StageModeFile::migrate (setUp) == 0, "a completed stage set-up needs another migration");

    p.stageModeData = setUp;
    p.buildRemoteControlTables();
    requireCompleteTables (p);

    // Nothing of this input stays in the processor: an input that ends with as many frees as
    // allocations spares libFuzzer its leak check, which runs the input again.
    p.stageModeData = juce::var();
    p.oscAddresses.clear();
    p.oscCommandTexts.clear();
}

void loadAsFile (ZePluginAudioProcessor& p, const std::uint8_t* data, std::size_t size)
{
    for (const auto& file : setAsideFiles (p))
        file.deleteFile();

    // An empty input stands for a missing file.
    if (size == 0)
        p.stageModeFile.deleteFile();
    else
        require (p.stageModeFile.replaceWithData (data, size), "the stage-mode file cannot be written");

    p.loadStageModeFile();
    requireCompleteTables (p);
    requireSavesAsItself (p.stageModeData);

    const auto setAside = setAsideFiles (p);
    require (setAside.size() <= 1, "more than one file set aside");
    if (setAside.size() == 1)
    {
        juce::MemoryBlock kept;
        require (setAside.getFirst().loadFileAsData (kept) && sameBytes (kept, data, size),
                 "the file set aside differs from the player's file");
    }

    // A slot selection (its preset lookup; a found preset loads) and an edit that saves the file,
    // on what was loaded.
    p.selectSlot ((int) (size % StageModeFile::slotCount));
    p.nextScene();
    p.previousScene();
    juce::MemoryBlock before;
    p.stageModeFile.loadFileAsData (before);
    auto edited = p.stageModeData.clone();
    StageModeFile::getScene (edited, p.currentScene.load())->setProperty (StageModeFile::slotNameKey (0), "Slot");
    const bool renamed = p.setSlotName ("Slot", 0);
    require (renamed == StageModeFile::isWithinBounds (StageModeFile::toText (edited)),
             "a rename refused within the bounds, or kept beyond them");

    // What the file now holds: the renamed set-up, or (refused) what it held.
    juce::MemoryBlock after;
    p.stageModeFile.loadFileAsData (after);
    if (! renamed)
    {
        require (after == before, "a refused rename changed the file");
        return;
    }
    const auto reading = StageModeFile::read (p.stageModeFile);
    require (reading.usable && ! reading.isCompleted(), "the saved stage-mode file does not read back complete");
    require (sameTexts (reading.data, p.stageModeData), "the saved stage-mode file reads back with other texts");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    fuzzsupport::processor();
    return 0;
}

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: searching, 2.1 s for 48 kB of
// kept keys (their count, not their bytes, sets that time: the reader keeps a bounded number) and
// 990 ms per MB; with every check (files written, loaded, edited and read back), 6.0 s for 88 kB of
// keys and 3.7 s per MB.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 21.0, 5.0 }, { 60.0, 10.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::InputNamesScope names;
    auto& p = fuzzsupport::processor();
    fuzzsupport::startInput (p);

    search (p, data, size);
    if (! fuzzsupport::isSearching())
        loadAsFile (p, data, size);

    return 0;
}
