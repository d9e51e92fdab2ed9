// StageMode.json as the processor reads it: the bytes are written as the player's file, then the
// processor loads it. Whatever the bytes, the session gets a complete stage set-up with one valid
// OSC address per action, a file that cannot be used is kept byte for byte beside the new one, and
// what the processor saves reads back as exactly what it holds.

#include "FuzzSupport.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

#include <cstring>

namespace
{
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
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    fuzzsupport::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using fuzzsupport::require;

    auto& p = fuzzsupport::processor();
    for (const auto& file : setAsideFiles (p))
        file.deleteFile();

    // An empty input stands for a missing file.
    if (size == 0)
        p.stageModeFile.deleteFile();
    else if (! p.stageModeFile.replaceWithData (data, size))
        return 0;

    p.currentScene.store (0);
    p.currentSlot.store (-1);
    p.loadStageModeFile();

    require (StageModeFile::hasValidShape (p.stageModeData), "the loaded stage set-up is incomplete");
    require (p.oscAddresses.size() == StageAction::count && p.oscCommandTexts.size() == StageAction::count,
             "not one OSC address per action");
    for (const auto& address : p.oscAddresses)
        require (isValidAddress (address), "an OSC address the receiver refuses");
    for (int i = 0; i < StageAction::count; ++i)
        p.midiMap.getMappingText (i, true);

    const auto setAside = setAsideFiles (p);
    require (setAside.size() <= 1, "more than one file set aside");
    if (setAside.size() == 1)
    {
        juce::MemoryBlock kept;
        require (setAside.getFirst().loadFileAsData (kept) && sameBytes (kept, data, size),
                 "the file set aside differs from the player's file");
    }

    // What the processor holds survives its own save and a fresh read.
    const auto text = StageModeFile::toText (p.stageModeData);
    const auto reread = StageModeFile::parse (text);
    require (StageModeFile::hasValidShape (reread), "a saved stage set-up reads back incomplete");
    require (StageModeFile::toText (reread) == text, "a saved stage set-up reads back changed");

    // A slot selection (its preset lookup; a found preset loads, which costs) and an edit that
    // saves the file, on what was loaded.
    p.selectSlot ((int) (size % StageModeFile::slotCount));
    p.nextScene();
    p.previousScene();
    p.setSlotName ("Slot", 0);

    return 0;
}
