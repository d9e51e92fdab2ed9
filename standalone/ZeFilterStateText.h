#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The processor's state as the settings file keeps it under "filterState": the text that JUCE's
// MemoryBlock::toBase64Encoding writes, the block's size in decimal digits, a dot, then six bits
// per character from JUCE's own alphabet (".A-Za-z0-9+", not RFC 4648).
//
// The file is the player's and may be damaged. MemoryBlock::fromBase64Encoding sizes the block
// from the digits before it looks at the text, so a size of "-1" or "3000000000" asks for
// exabytes and ends the program with std::bad_alloc at every start. The declared size is checked
// against the text first here, so no text can ask for more memory than its own length.
//
// Pure: no file, window or device; any thread.
class ZeFilterStateText
{
public:
    // The settings key, shared by every place that stores or reads the state.
    static constexpr const char* settingsKey = "filterState";

    // The text a quit and the running program's autosave store.
    static juce::String encode (const juce::MemoryBlock& state) { return state.toBase64Encoding(); }

    // The block the text holds; nothing when the text is not exactly what toBase64Encoding writes
    // (a size that is not plain decimal digits, a size the characters do not match, a character
    // outside the alphabet) or when the block is empty.
    static std::optional<juce::MemoryBlock> decode (const juce::String& text);
};
