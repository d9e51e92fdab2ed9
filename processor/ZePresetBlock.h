#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

// The preset block: the one byte format of preset files and host states. It is what JUCE's
// AudioProcessor::copyXmlToBinary writes and getXmlFromBinary reads: the magic "VC2!", the length
// of the XML text as a little-endian 32-bit count, the text on one line, a zero byte. The root is
// the parameter tree's type with one PARAM (id, value) per parameter.
class ZePresetBlock
{
public:
    static constexpr const char* rootTag = "VARDO_STATE";

    // No block the product writes comes near this: the biggest factory preset takes 3.5 kB, a
    // host state with every parameter 3.7 kB plus its two paths, and even two paths of the 4096
    // bytes a path can have, each byte written as an entity, add less than 50 kB. Anything
    // bigger is no preset: it is refused before a byte of it is parsed.
    static constexpr size_t maximumSize = 1 << 20;

    // The state element of a block; none when the block is bigger than maximumSize, too short,
    // lacks the magic, has a text length of 0 or with the top bit set, holds a text that is not
    // UTF-8, not plain XML (XML as the product writes it: no document type, elements nested at
    // most 64 deep, no attribute repeated within an element, at most 64 element and attribute
    // names besides the product's own, entities within a bound, see the source) or another root.
    // A length beyond the bytes present reads the bytes present. Takes time linear in the size.
    static std::unique_ptr<juce::XmlElement> read (const void* data, size_t size);
    // The same for a file; none when it cannot be read, is bigger than maximumSize or is no
    // regular file (a pipe, a device: opening one could wait for good).
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);
    // The same, handing back the bytes that were read: what a copy of the file must hold.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::MemoryBlock& bytes);

    // The block of a state, its text as the framework writes it (one line, the declaration, the
    // same escapes) but for every character beyond ASCII, which is written as UTF-8 where the
    // framework writes an entity ("&#233;", six bytes for a two-byte letter). An older version
    // reads it as the same state; a value of many such characters costs its reader nothing (see
    // the entity bound in the source). A block of ASCII text is byte for byte the framework's.
    static juce::MemoryBlock write (const juce::XmlElement& state);

    // True when read takes the block as far as its bounds go: at most maximumSize bytes and a
    // text that passes isPlainXmlText. What the product writes is checked with it before it goes
    // anywhere: a preset or host state it would refuse is never handed out as saved.
    static bool isWithinBounds (const juce::MemoryBlock& block);

    // The check every text of the product's XML files passes before the framework's XML parser
    // sees it (the blocks here, the standalone program's settings file): well-formed UTF-8 up to
    // the first zero byte, and XML of the plain kind the product writes, nested at most 64 deep.
    // The parser descends one call per nested element, runs out of stack on deep nesting, and
    // steps past the end of a text that is not UTF-8.
    static bool isPlainXmlText (const void* text, size_t size);

    // Replaces `target` with `block` in one step (ZeFileWrite), so a failure at any point leaves
    // the old file as it was; the result's message is the player's reason.
    static juce::Result writeFile (const juce::File& target, const juce::MemoryBlock& block);

    static juce::XmlElement* findParameter (juce::XmlElement& state, const juce::String& id);

    // The PARAM elements of a state by id, for looking up every parameter in turn: findParameter
    // walks the children each time, so doing that for each of a full state's parameters costs a
    // pass over all of them per parameter. The index answers as findParameter does (the first
    // PARAM with the id) for as long as the state's children are not changed.
    class ParameterIndex
    {
    public:
        explicit ParameterIndex (juce::XmlElement& state);
        juce::XmlElement* find (const juce::String& id) const;

    private:
        // Sorted by id; elements with the same id keep the order they stand in.
        std::vector<std::pair<juce::String, juce::XmlElement*>> entries;
    };

    // Sets the value of the PARAM for `id`, adding the PARAM when the state lacks it.
    static void setParameterValue (juce::XmlElement& state, const juce::String& id, float value);
    // Leaves one element per parameter of `processor` before a load: the PARAM findParameter
    // finds. Time linear in the number of children. The parameter tree takes every child whose id
    // names a parameter, whatever its tag, and the last of them wins; any other element naming a
    // parameter is removed, so a value hidden in one can never reach the parameter unchecked, and
    // what the tree takes is what this product reads (the setup values a load keeps, the
    // comparison with the preset file).
    // Adds a PARAM without value for every parameter the state lacks, so loading gives it its
    // default (the tree would otherwise keep whatever value it had before). A PARAM whose value is
    // unusable loses the value and so gets its default too.
    static void addMissingParameters (juce::XmlElement& state, const juce::AudioProcessor& processor);

    // Leaves only what the product reads: the root's own attributes (the paths, the version and
    // the window), one PARAM per parameter of `processor` with its id and value. Elements,
    // attributes and parameters of another version or program go.
    static void removeUnknownContent (juce::XmlElement& state, const juce::AudioProcessor& processor);

    // True when the PARAM has a value that is a finite number within the float range. Anything
    // else (NaN above all, which passes every range check) would reach the stages as it is.
    static bool hasUsableValue (const juce::XmlElement& parameter);
};
