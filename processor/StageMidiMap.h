#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The kind of MIDI message a stage action listens to. The channel never matters.
namespace StageMidiKind
{
enum : int
{
    none = -1,          // any other message, and a map entry whose file text named no kind
    programChange = 0,
    controller = 1,     // any controller value
    noteOn = 2,
    noteOff = 3         // includes a note on with velocity 0
};
} // namespace StageMidiKind

// The MIDI message mapped to each of the 20 stage actions, with the text forms StageMode.json
// and the settings table use. Message thread only.
class StageMidiMap
{
public:
    static constexpr int size = 20;
    // The largest program, controller or note number a message carries.
    static constexpr int highestNumber = 127;

    // Every entry starts without a kind: it matches nothing and renders as an empty text until
    // the stage-mode file or learning gives it one.
    StageMidiMap();

    static int getMessageKind (const juce::MidiMessage& message) noexcept;
    // The same from a message's raw bytes (the audio thread's hand-off sorts by it).
    static int getMessageKind (const juce::uint8* data, int size) noexcept;
    // The first data byte for kinds 0 to 3, else -1.
    static int getMessageNumber (const juce::MidiMessage& message, int kind) noexcept;

    // The lowest action index mapped to the message's kind and number; -1 for none.
    int findAction (const juce::MidiMessage& message) const noexcept;

    // Gives action `index` the message. An action that had the message already moves to one above
    // the highest number of that kind; when that would pass 127, to the lowest number of that kind
    // that no other action has. So learning leaves every moved action a number a message can
    // reach, and one no other action has. Returns the index of the moved action, or `index` itself.
    int learn (const juce::MidiMessage& message, int index) noexcept;

    // "PC 5", "CC CTRL 7", "CC ON 64", "CC OFF 64" with the detail; "PC 5", "CC 7" without.
    // Empty for an entry without a kind.
    juce::String getMappingText (int index, bool withDetail) const;

    // Reads a file text into entry `index`; a text that names no kind leaves the entry as it is.
    void setFromText (int index, const juce::String& text) noexcept;

    // The file's reading rule: the kind by the substrings "PC ", "CC ", "CTRL " and "OFF "
    // (case-sensitive), the number from the decimal digits at the end (0 without digits,
    // negative after a directly preceding minus sign, saturated far beyond any MIDI number).
    // False when the text names no kind.
    static bool parseText (const juce::String& text, int& kind, int& number) noexcept;

    std::array<int, size> numbers {};
    std::array<int, size> kinds {};
    const std::array<juce::String, 4> kindTexts { "PC ", "CC ", "CC ", "CC " };
    const std::array<juce::String, 4> detailTexts { "", "CTRL ", "ON ", "OFF " };
};
