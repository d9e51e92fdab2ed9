/*
 * Writes and reads the MIDI ring declared with ZeMidiHandoff: offer() copies each stage message
 * into a three-byte slot, and the reading side rebuilds messages from the slots between taken and
 * written. The counters are unsigned and wrap, so their difference stays the queue length: written
 * 5 after wrapping and taken 4294967295 give 6.
 */
#include "processor/ZeMidiHandoff.h"

#include "processor/StageMidiMap.h"

namespace
{
// A program change has one data byte, the other stage messages two.
int sizeOf (const juce::uint8* bytes) noexcept
{
    // Status 0xC3 masks to 0xC0, a program change: two bytes are kept and the slot's third byte is
    // zeroed.
    return (bytes[0] & 0xf0) == 0xc0 ? 2 : 3;
}
} // namespace

bool ZeMidiHandoff::offer (const juce::MidiBuffer& midi) noexcept
{
    auto next = written.load (std::memory_order_relaxed);
    const auto free = capacity - (next - taken.load (std::memory_order_acquire));
    juce::uint32 queued = 0, lost = 0;

    for (const auto metadata : midi)
    {
        if (StageMidiMap::getMessageKind (metadata.data, metadata.numBytes) == StageMidiKind::none)
            continue;

        if (queued == free)
        {
            ++lost;
            continue;
        }

        auto& slot = slots[(size_t) ((next + queued) & mask)];
        const int size = sizeOf (metadata.data);
        for (int b = 0; b < 3; ++b)
            slot.bytes[b] = b < size ? metadata.data[b] : 0;
        ++queued;
    }

    // One release store after all slots are filled, so the reader never sees a position whose
    // bytes are still being written.
    if (queued > 0)
        written.store (next + queued, std::memory_order_release);
    if (lost > 0)
        dropped.fetch_add (lost);

    return queued > 0 || lost > 0;
}

juce::MidiMessage ZeMidiHandoff::messageAt (juce::uint32 position) const noexcept
{
    const auto& slot = slots[(size_t) (position & mask)];
    return juce::MidiMessage (slot.bytes, sizeOf (slot.bytes), 0.0);
}

int ZeMidiHandoff::getNumPending() const noexcept
{
    return (int) (written.load (std::memory_order_acquire) - taken.load (std::memory_order_relaxed));
}

juce::MidiBuffer ZeMidiHandoff::getPendingCopy() const
{
    juce::MidiBuffer copy;
    const auto end = written.load (std::memory_order_acquire);
    int sample = 0;
    for (auto position = taken.load (std::memory_order_relaxed); position != end; ++position)
        copy.addEvent (messageAt (position), sample++);
    return copy;
}
