// The preset block as a host state (setStateInformation) and as a preset file (loaded as the
// active preset), through the processor's own readers, on one processor made once per process.
// Whatever the bytes, every parameter then lies in its range; a block one reader takes, the other
// takes too; what the product saves from a block it took is one it reads back: the host state
// always, with the same content (a host that saves and reopens a session gets what it saved), and
// a preset whenever it is saved at all (a save the reader would refuse writes nothing).
//
// While searching, each input goes through both readers with the range check (a block the first
// refused is not written to a file for the second), and what the product would save is written
// and read back: the host state, and the preset block of the state as a save builds it, compared
// element for element. Restoring the saved state and saving the preset to its file and reading
// it back, at ten times the cost of a load, take their place on every input of the corpus once
// the search has ended, in ctest, and when a single input is repeated. No audio runs: the stages read only parameters in their
// ranges, which is checked here, and their behaviour over those ranges belongs to their own tests.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "processor/ZePresetBlock.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using fuzzsupport::require;

juce::MemoryBlock savedState (ZePluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Whatever was loaded, every parameter holds a number in its range: the stages read them raw.
void requireParametersInRange()
{
    for (const auto& [parameter, raw] : fuzzsupport::parameters())
    {
        const float value = raw->load();
        const auto& range = parameter->getNormalisableRange();
        const bool inRange = std::isfinite (value) && value >= range.start && value <= range.end;
        if (! inRange)
            std::fprintf (stderr, "%s: %.9g\n", parameter->paramID.toRawUTF8(), value);
        require (inRange, "a parameter outside its range after a load");
    }
}

std::vector<float> liveValues()
{
    std::vector<float> values;
    for (const auto& entry : fuzzsupport::parameters())
        values.push_back (entry.raw->load());
    return values;
}

std::unique_ptr<juce::XmlElement> withoutParameterValues (const juce::MemoryBlock& state)
{
    auto xml = ZePresetBlock::read (state.getData(), state.getSize());
    require (xml != nullptr, "a saved host state cannot be read");
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        child->removeAttribute ("value");
    return xml;
}

// The host state reads back, whatever the state holds; the preset block a save would write reads
// back as exactly what was written, or is one the save refuses.
void requireSavesRead (ZePluginAudioProcessor& p)
{
    const auto saved = savedState (p);
    require (ZePresetBlock::read (saved.getData(), saved.getSize()) != nullptr, "a saved host state cannot be read");

    const auto preset = p.makePresetState();
    require (preset != nullptr, "no preset state");
    const auto block = ZePresetBlock::write (*preset);
    if (! ZePresetBlock::isWithinBounds (block))
        return;

    const auto reread = ZePresetBlock::read (block.getData(), block.getSize());
    require (reread != nullptr, "a preset within the bounds cannot be read");
    require (reread->isEquivalentTo (preset.get(), false), "a preset reads back changed");
}

// Saving the preset to its file: a save that is refused leaves the file as it was; a saved file
// holds exactly what was saved.
void requirePresetSaveReadsBack (ZePluginAudioProcessor& p, const juce::File& file)
{
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    const auto preset = p.makePresetState();

    const auto saved = p.savePresetFile (file);
    if (saved.failed())
    {
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        require (saved.getErrorMessage() == "IT WOULD BE TOO LARGE TO READ BACK", "a preset save failed for another reason");
        require (after == before, "a refused save changed the file");
        return;
    }

    const auto reread = ZePresetBlock::read (file);
    require (reread != nullptr && reread->isEquivalentTo (preset.get(), false), "a saved preset reads back changed");
}

// Restoring a saved state gives every parameter the value it had, and the rest of the state as
// it was. The values are compared as the parameters hold them: the parameter tree may keep the
// text of a value the parameter clamped (a value beyond its range, loaded while the parameter
// already held the range's end), which restores to the same value. The order of the root's
// attributes changes with every restore.
void requireStableRoundTrip (ZePluginAudioProcessor& p)
{
    const auto values = liveValues();
    const auto saved = savedState (p);
    const auto first = withoutParameterValues (saved);

    p.hasLoadedState.store (false);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    require (p.hasLoadedState.load(), "a saved host state is not restored");

    const auto restored = liveValues();
    for (size_t i = 0; i < values.size(); ++i)
        if (restored[i] != values[i])
            std::fprintf (stderr, "%s: %.9g saved, %.9g restored\n",
                          fuzzsupport::parameters()[i].parameter->paramID.toRawUTF8(), values[i], restored[i]);
    require (restored == values, "a saved host state restores other parameter values");

    const auto second = withoutParameterValues (savedState (p));
    if (! first->isEquivalentTo (second.get(), true))
        std::fprintf (stderr, "%s\n%s\n", first->toString().toRawUTF8(), second->toString().toRawUTF8());
    require (first->isEquivalentTo (second.get(), true), "a saved host state does not restore to itself");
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
// machine running three to four times as much work as it has cores: searching, 2.1 s for 112 kB of
// entities (the most a value takes) and 4.2 s per MB for 1 MB of unknown elements; with every check
// (a whole state saved and restored twice, a preset saved and read back), 7.6 s and 11.4 s per MB.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 20.0, 22.0 }, { 72.0, 48.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) INT_MAX)
        return 0;

    const fuzzsupport::InputNamesScope names;
    auto& p = fuzzsupport::processor();
    fuzzsupport::startInput (p);

    p.setStateInformation (data, (int) size);
    requireParametersInRange();
    const bool applied = p.hasLoadedState.load();
    if (applied && fuzzsupport::isSearching())
        requireSavesRead (p);
    if (applied && ! fuzzsupport::isSearching())
        requireStableRoundTrip (p);

    // A block the reader refused changed nothing, and the preset-file load reads it the same way.
    if (! applied && fuzzsupport::isSearching())
        return 0;

    const auto presetFile = p.presetFolder.getChildFile ("User").getChildFile ("Fuzz.xml");
    require (presetFile.replaceWithData (data, size), "the preset file cannot be written");
    p.hasLoadedState.store (false);
    p.setActivePresetFile (presetFile, true, true);
    require (p.hasLoadedState.load() == applied, "the host-state and preset-file readers disagree on a block");
    requireParametersInRange();
    if (applied && ! fuzzsupport::isSearching())
    {
        requireStableRoundTrip (p);
        requirePresetSaveReadsBack (p, presetFile);
    }

    return 0;
}
