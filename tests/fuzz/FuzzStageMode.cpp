// StageMode.json as the processor reads it. Whatever the bytes, the session gets a complete stage
// set-up with one valid OSC address per action, and what it holds saves to a text that reads back
// as exactly itself.
//
// While searching, an input takes the loader's way through the text without the file around it:
// decoded as a file's text is, parsed, repaired where parts are missing or damaged, completed by
// the migrations, then the OSC and MIDI tables are built from it. A text the loader cannot use
// only makes it fall back on the defaults.
// Every input of the corpus afterwards (and ctest, and a reproduced failure) also goes the whole
// way: written as the player's file and loaded by the processor, a file that cannot be used kept
// byte for byte beside the new one, then a slot selection and an edit that saves the file.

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

// What the processor holds survives its own save and a fresh read.
void requireSavesAsItself (ZePluginAudioProcessor& p)
{
    const auto text = StageModeFile::toText (p.stageModeData);
    const auto reread = StageModeFile::parse (text);
    require (StageModeFile::hasValidShape (reread), "a saved stage set-up reads back incomplete");
    require (StageModeFile::toText (reread) == text, "a saved stage set-up reads back changed");
}

// The loader's steps on a file's text (ZePluginAudioProcessor::readStageModeFile, then the
// tables), as far as they depend on the text.
void search (ZePluginAudioProcessor& p, const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::MemoryInputStream (data, size, false).readEntireStreamAsString();
    auto reading = StageModeFile::read (text);
    if (! reading.usable)
        return;

    require (StageModeFile::hasValidShape (reading.data), "a repaired stage set-up is incomplete");
    require (StageModeFile::repair (reading.data) == 0, "a repaired stage set-up needs another repair");
    require (StageModeFile::migrate (reading.data) == 0, "a completed stage set-up needs another migration");

    p.stageModeData = reading.data;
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
    requireSavesAsItself (p);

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
    p.setSlotName ("Slot", 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    fuzzsupport::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::InputNamesScope names;
    auto& p = fuzzsupport::processor();
    fuzzsupport::startInput (p);

    search (p, data, size);
    if (! fuzzsupport::isSearching())
        loadAsFile (p, data, size);

    return 0;
}
