/*
 * Maps each of the 20 stage actions to one MIDI message, identified by kind and first data byte
 * regardless of channel. The two parallel arrays kinds and numbers hold the map, indexed by
 * action. getMessageKind classifies incoming bytes and findAction looks them up. learn assigns a
 * message and gives any action that already held it a different number. getMappingText writes the
 * file's text form, and setFromText and parseText read it back.
 */
#include "processor/StageMidiMap.h"

#include <limits>

namespace
{
bool isValidIndex (int index) noexcept { return index >= 0 && index < StageMidiMap::size; }
bool isValidKind (int kind) noexcept { return kind >= StageMidiKind::programChange && kind <= StageMidiKind::noteOff; }
bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// Numbers from the file only ever need to reach 127; saturating keeps a hand-edited run of digits
// from overflowing.
constexpr int numberLimit = 1000000000;
} // namespace

StageMidiMap::StageMidiMap()
{
    // Kind none never matches, because findAction returns before comparing when the message has no
    // kind.
    kinds.fill (StageMidiKind::none);
    numbers.fill (0);
}

int StageMidiMap::getMessageKind (const juce::MidiMessage& message) noexcept
{
    return getMessageKind (message.getRawData(), message.getRawDataSize());
}

int StageMidiMap::getMessageKind (const juce::uint8* data, int byteCount) noexcept
{
    // A program change needs two bytes; the other kinds need three.
    if (data == nullptr || byteCount < 2)
        return StageMidiKind::none;

    // The low nibble is the channel and is masked away.
    const int status = data[0] & 0xf0;

    if (status == 0xc0)
        return StageMidiKind::programChange;

    if (byteCount < 3)
        return StageMidiKind::none;

    if (status == 0xb0)
        return StageMidiKind::controller;
    if (status == 0x90)
        return data[2] != 0 ? StageMidiKind::noteOn : StageMidiKind::noteOff;
    if (status == 0x80)
        return StageMidiKind::noteOff;

    return StageMidiKind::none;
}

int StageMidiMap::getMessageNumber (const juce::MidiMessage& message, int kind) noexcept
{
    if (! isValidKind (kind) || message.getRawDataSize() < 2)
        return -1;
    // Byte 1 is the program, controller or note number.
    return message.getRawData()[1];
}

int StageMidiMap::findAction (const juce::MidiMessage& message) const noexcept
{
    const int kind = getMessageKind (message);
    if (kind == StageMidiKind::none)
        return -1;

    const int number = getMessageNumber (message, kind);
    // When file texts give several actions the same message, the lowest index wins.
    for (int i = 0; i < size; ++i)
        if (kinds[(size_t) i] == kind && numbers[(size_t) i] == number)
            return i;

    return -1;
}

int StageMidiMap::learn (const juce::MidiMessage& message, int index) noexcept
{
    const int kind = getMessageKind (message);
    if (kind == StageMidiKind::none || ! isValidIndex (index))
        return index;

    const int number = getMessageNumber (message, kind);
    // The holder is found before this action's entry changes, so it is never the learning action's
    // new entry.
    const int loser = findAction (message);

    // Already this action's message: nothing moves.
    if (loser == index)
        return index;

    // Before anything changes, so the loser's number and the learning action's old one count.
    int highest = std::numeric_limits<int>::min();
    for (int i = 0; i < size; ++i)
        if (kinds[(size_t) i] == kind)
            highest = juce::jmax (highest, numbers[(size_t) i]);

    kinds[(size_t) index] = kind;
    numbers[(size_t) index] = number;

    if (loser < 0)
        return index;

    // One above the highest in use while a message can still carry it; past the top, the lowest
    // number of the kind no other action has, the learning action's old one among them.
    if (highest < highestNumber)
    {
        // Example: controllers 7, 10 and 64 are in use; learning controller 10 onto action 3 while
        // action 5 held it moves action 5 to 65.
        numbers[(size_t) loser] = highest + 1;
        return loser;
    }

    std::array<bool, highestNumber + 1> taken {};
    for (int i = 0; i < size; ++i)
        if (i != loser && kinds[(size_t) i] == kind && numbers[(size_t) i] >= 0 && numbers[(size_t) i] <= highestNumber)
            taken[(size_t) numbers[(size_t) i]] = true;

    // The other actions hold at most size - 1 of the 128 numbers: one is always free.
    static_assert (size <= highestNumber + 1, "a displaced action must always find a free number");
    int lowest = 0;
    // With 127 already in use, the scan takes the lowest number from 0 up that no other action of
    // this kind holds.
    while (taken[(size_t) lowest])
        ++lowest;

    numbers[(size_t) loser] = lowest;
    return loser;
}

juce::String StageMidiMap::getMappingText (int index, bool withDetail) const
{
    if (! isValidIndex (index))
        return {};

    const int kind = kinds[(size_t) index];
    if (! isValidKind (kind))
        return {};

    // A controller 7 gives "CC CTRL 7" with the detail and "CC 7" without.
    return kindTexts[(size_t) kind] + (withDetail ? detailTexts[(size_t) kind] : juce::String())
           + juce::String (numbers[(size_t) index]);
}

void StageMidiMap::setFromText (int index, const juce::String& text) noexcept
{
    int kind = StageMidiKind::none, number = 0;
    if (isValidIndex (index) && parseText (text, kind, number))
    {
        kinds[(size_t) index] = kind;
        numbers[(size_t) index] = number;
    }
}

bool StageMidiMap::parseText (const juce::String& text, int& kind, int& number) noexcept
{
    // The order matters: "PC " wins, otherwise "CC " is required, then "CTRL " marks a controller
    // and "OFF " a note off, and any other "CC " text is a note on, so "CC ON 64" gives note on
    // 64.
    if (text.contains ("PC "))
        kind = StageMidiKind::programChange;
    else if (! text.contains ("CC "))
        return false;
    else if (text.contains ("CTRL "))
        kind = StageMidiKind::controller;
    else if (text.contains ("OFF "))
        kind = StageMidiKind::noteOff;
    else
        kind = StageMidiKind::noteOn;

    int start = text.length();
    // The scan runs back from the end over digits; "CC OFF x" has none and reads as 0.
    while (start > 0 && isAsciiDigit (text[start - 1]))
        --start;

    long long value = 0;
    for (int i = start; i < text.length(); ++i)
        value = juce::jmin ((long long) numberLimit, value * 10 + (text[i] - '0'));

    // The minus must directly precede the digits: "PC -5" gives −5.
    const bool negative = start < text.length() && start > 0 && text[start - 1] == '-';
    number = static_cast<int> (negative ? -value : value);
    return true;
}
