#include "processor/ZePresetBlock.h"

#include "processor/StageModeFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Well-formed UTF-8 up to the first zero byte, where the framework's text ends. Encoded
// surrogates pass: the framework writes a lone one as it is, and its reader steps over them
// correctly.
bool isWellFormedUtf8 (const unsigned char* text, size_t size) noexcept
{
    size_t i = 0;
    while (i < size && text[i] != 0)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, smallest = 0x10000;
        else
            return false;

        if (extra >= size - i)
            return false;

        juce::uint32 codePoint = lead & (0x3fu >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        if (codePoint < smallest || codePoint > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const void* data, size_t size)
{
    // The framework's reader takes the size as int; a block beyond that is no preset block.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // The framework's reader hands the text (as far as the stated length and the bytes present
    // go) to its XML parser unchecked, and the parser steps past the end of a text that is not
    // UTF-8. The product never writes such a block.
    if (size > 8)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        const auto stated = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (! isWellFormedUtf8 (bytes + 8, std::min (size - 8, stated)))
            return {};
    }

    auto state = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    // Exactly the tree's type: the framework's own tag test ignores case.
    if (state == nullptr || state->getTagName() != rootTag)
        return {};

    return state;
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (file == juce::File() || ! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return read (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock ZePresetBlock::write (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

bool ZePresetBlock::writeFile (const juce::File& target, const juce::MemoryBlock& block)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The same marks the stage-mode file honours: checked on the mode bits, which a rename (or a
    // writer with root rights) would otherwise pass over.
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() || StageModeFile::isMarkedReadOnly (folder) || StageModeFile::isMarkedReadOnly (target))
        return false;

    // Removes the hidden file again on every way out, unless it has become the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk() || ! out.write (block.getData(), block.getSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().replaceFileIn (target);
}

juce::XmlElement* ZePresetBlock::findParameter (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

void ZePresetBlock::setParameterValue (juce::XmlElement& state, const juce::String& id, float value)
{
    auto* parameter = findParameter (state, id);
    if (parameter == nullptr)
    {
        parameter = state.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
    }

    // As a double, the text reads back as exactly this float.
    parameter->setAttribute ("value", (double) value);
}

bool ZePresetBlock::hasUsableValue (const juce::XmlElement& parameter)
{
    if (! parameter.hasAttribute ("value"))
        return false;

    const double value = parameter.getDoubleAttribute ("value");
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

void ZePresetBlock::addMissingParameters (juce::XmlElement& state, const juce::AudioProcessor& processor)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->hasAttribute ("value") && ! hasUsableValue (*child))
            child->removeAttribute ("value");

    for (auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (findParameter (state, ranged->paramID) == nullptr)
                state.createNewChildElement ("PARAM")->setAttribute ("id", ranged->paramID);
}
