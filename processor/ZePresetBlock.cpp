#include "processor/ZePresetBlock.h"

#include "processor/StageModeFile.h"

#include <limits>

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const void* data, size_t size)
{
    // The framework's reader takes the size as int; a block beyond that is no preset block.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return {};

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

void ZePresetBlock::addMissingParameters (juce::XmlElement& state, const juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (findParameter (state, ranged->paramID) == nullptr)
                state.createNewChildElement ("PARAM")->setAttribute ("id", ranged->paramID);
}
