// The preset block as a host state (setStateInformation) and as a preset file (loaded as the
// active preset), each followed by a block of audio. Whatever the bytes, every parameter then
// lies in its range, and a state saved afterwards restores to exactly itself: a host that saves
// and reopens a session gets what it saved.

#include "FuzzSupport.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
juce::MemoryBlock savedState (ZePluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Whatever was loaded, every parameter holds a number in its range: the stages read them raw.
void requireParametersInRange (ZePluginAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float value = p.apvts.getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            fuzzsupport::require (std::isfinite (value) && value >= range.start && value <= range.end,
                                  "a parameter outside its range after a load");
        }
}

// Compared as XML: the order of the root's attributes changes with every restore.
void requireStableRoundTrip (ZePluginAudioProcessor& p)
{
    const auto saved = savedState (p);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto again = savedState (p);

    const auto first = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    const auto second = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    fuzzsupport::require (first != nullptr && second != nullptr, "a saved host state cannot be read");
    if (! first->isEquivalentTo (second.get(), true))
        std::fprintf (stderr, "%s\n%s\n", first->toString().toRawUTF8(), second->toString().toRawUTF8());
    fuzzsupport::require (first->isEquivalentTo (second.get(), true), "a saved host state does not restore to itself");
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
    if (size > (std::size_t) INT_MAX)
        return 0;

    auto& p = fuzzsupport::processor();

    p.setStateInformation (data, (int) size);
    requireParametersInRange (p);
    fuzzsupport::processCleanBlock (p);
    requireStableRoundTrip (p);

    const auto presetFile = p.presetFolder.getChildFile ("User").getChildFile ("Fuzz.xml");
    if (presetFile.replaceWithData (data, size))
    {
        p.setActivePresetFile (presetFile, true, true);
        requireParametersInRange (p);
        fuzzsupport::processCleanBlock (p);
        requireStableRoundTrip (p);
    }

    return 0;
}
