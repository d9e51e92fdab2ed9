#pragma once

// Preset blocks and stage-mode texts of the shapes that once cost time in the square of their
// size: many attributes on the root, many elements the product does not know each followed by a
// PARAM repeating one that came before, many keys in one JSON object; and an older stage-mode file
// of many kept keys, which completing once took past the reader's bound. Built as text, in time
// linear in the size, for the tests, the benchmarks and the fuzz seeds alike.

#include <juce_core/juce_core.h>

#include "processor/StageAction.h"

namespace oddblocks
{
// The XML text of a preset block (the bytes between the length and the zero byte).
inline juce::String textOf (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A preset block around any text: magic, length, text, zero byte.
inline juce::MemoryBlock blockOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// `text` with `insertion` put in before its character at `index`.
inline juce::String insertedAt (const juce::String& text, int index, const juce::String& insertion)
{
    const auto* bytes = text.toRawUTF8();
    const auto position = text.substring (0, index).getNumBytesAsUTF8();
    juce::MemoryOutputStream out;
    out.write (bytes, position);
    out << insertion;
    out.write (bytes + position, text.getNumBytesAsUTF8() - position);
    return out.toUTF8();
}

// The root element of `stateText` gains `count` attributes x0="0", x1="0", ... after its name.
inline juce::String withExtraRootAttributes (const juce::String& stateText, int count)
{
    const auto tag = juce::String ("<VARDO_STATE");
    const auto at = stateText.indexOf (tag);
    jassert (at >= 0);

    juce::MemoryOutputStream attributes;
    for (int i = 0; i < count; ++i)
        attributes << " x" << i << "=\"0\"";

    return insertedAt (stateText, at + tag.length(), attributes.toUTF8());
}

// Before the root's end, `count` pairs of an element the product does not know and a PARAM for
// `parameterId` with `value`, which repeats the state's own PARAM of that id.
inline juce::String withUnknownElementsAndRepeatedParams (const juce::String& stateText, int count,
                                                          const juce::String& parameterId, const juce::String& value)
{
    const auto end = stateText.lastIndexOf ("</VARDO_STATE>");
    jassert (end >= 0);

    juce::MemoryOutputStream elements;
    const auto param = "<PARAM id=\"" + parameterId + "\" value=\"" + value + "\"/>";
    for (int i = 0; i < count; ++i)
        elements << "<UNKNOWN/>" << param;

    return insertedAt (stateText, end, elements.toUTF8());
}

// A JSON object's text (StageMode.json) with `count` keys x0, x1, ... appended to its top level.
inline juce::String withExtraTopLevelKeys (const juce::String& jsonText, int count)
{
    const auto end = jsonText.lastIndexOfChar ('}');
    jassert (end >= 0);

    juce::MemoryOutputStream keys;
    for (int i = 0; i < count; ++i)
        keys << ",\r\n  \"x" << i << "\": 0";

    return insertedAt (jsonText, end, keys.toUTF8() + "\r\n");
}

// An older StageMode.json as a player may have it: compact, before the chorus, phaser,
// dynamic-control and tap-tempo actions, one scene of the player's ("OPENER"), slot 1 on
// program 42, and `keptKeys` keys of a set list the product keeps without reading (a third of the
// text at 3,900 keys). Completing it adds up to 900 keys.
inline juce::String olderStageModeFile (int keptKeys)
{
    juce::MemoryOutputStream text;
    text << "{\"MIDI\":{";
    for (int i = 0; i < 16; ++i)
        text << (i > 0 ? "," : "") << "\"" << StageAction::keys[i] << "\":\"PC " << (i == 2 ? 42 : i + 1) << "\"";
    text << "},\"OSC\":{";
    for (int i = 0; i < 16; ++i)
        text << (i > 0 ? "," : "") << "\"" << StageAction::keys[i] << "\":\"/" << StageAction::keys[i] << "\"";
    text << "},\"scenes\":{\"scene_1\":{\"name\":\"OPENER\"}},\"setlist\":{";
    for (int i = 0; i < keptKeys; ++i)
        text << (i > 0 ? "," : "") << "\"k" << i << "\":1";
    text << "}}";
    return text.toUTF8();
}
} // namespace oddblocks
