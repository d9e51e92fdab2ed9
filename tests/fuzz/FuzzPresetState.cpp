// The preset block as a host state (setStateInformation) and as a preset file (loaded as the
// active preset), each followed by a block of audio. Whatever the bytes, every parameter then
// lies in its range, and a state saved afterwards restores to exactly itself: a host that saves
// and reopens a session gets what it saved.

#include "FuzzSupport.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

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

std::vector<float> liveValues (ZePluginAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (p.apvts.getRawParameterValue (ranged->paramID)->load());
    return values;
}

std::unique_ptr<juce::XmlElement> withoutParameterValues (const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    fuzzsupport::require (xml != nullptr, "a saved host state cannot be read");
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        child->removeAttribute ("value");
    return xml;
}

// Restoring a saved state gives every parameter the value it had, and the rest of the state as
// it was. The values are compared as the parameters hold them: the parameter tree may keep the
// text of a value the parameter clamped (a value beyond its range, loaded while the parameter
// already held the range's end), which restores to the same value. The order of the root's
// attributes changes with every restore.
void requireStableRoundTrip (ZePluginAudioProcessor& p)
{
    const auto values = liveValues (p);
    const auto saved = savedState (p);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = liveValues (p);
    for (size_t i = 0; i < values.size(); ++i)
        if (restored[i] != values[i])
            std::fprintf (stderr, "%s: %.9g saved, %.9g restored\n",
                          p.getParameters()[(int) i]->getName (64).toRawUTF8(), values[i], restored[i]);
    fuzzsupport::require (restored == values, "a saved host state restores other parameter values");

    const auto first = withoutParameterValues (saved);
    const auto second = withoutParameterValues (savedState (p));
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
