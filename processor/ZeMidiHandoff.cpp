#include "processor/ZeMidiHandoff.h"

bool ZeMidiHandoff::offer (const juce::MidiBuffer& midi) noexcept
{
    if (midi.isEmpty())
        return false;

    int current = state.load();
    do
    {
        if (current == handling || current == filling)
            return false;
    } while (! state.compare_exchange_weak (current, filling));

    int count = 0;
    for (const auto metadata : midi)
    {
        if (metadata.numBytes > 3 || metadata.numBytes <= 0 || count == capacity)
            continue;

        auto& e = events[(size_t) count++];
        for (int b = 0; b < metadata.numBytes; ++b)
            e.bytes[b] = metadata.data[b];
        e.size = metadata.numBytes;
        e.samplePosition = metadata.samplePosition;
    }

    numEvents = count;
    state.store (count > 0 ? ready : idle);
    return count > 0;
}

juce::MidiBuffer ZeMidiHandoff::getPendingCopy() const
{
    juce::MidiBuffer copy;
    if (state.load() == ready)
        for (int i = 0; i < numEvents; ++i)
            copy.addEvent (events[(size_t) i].bytes, events[(size_t) i].size, events[(size_t) i].samplePosition);
    return copy;
}
