#pragma once

// The user folder as the stage-mode tests see it: every test starts from an empty folder under
// the test process's own HOME and writes the StageMode.json and preset files it needs before it
// constructs a processor.

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"
#include "processor/ZePluginAudioProcessor.h"

#include <cstring>
#include <functional>

namespace stagefiles
{
inline juce::File rootFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VARDO");
}

inline juce::File presetFolder() { return rootFolder().getChildFile ("Presets"); }
inline juce::File stageModeFile() { return presetFolder().getChildFile ("StageMode.json"); }

inline void clearUserFolder()
{
    if (rootFolder().exists())
    {
        // Read-only marks left by a test must not stop the clean-up.
        for (const auto& f : rootFolder().findChildFiles (juce::File::findFilesAndDirectories, true))
            f.setReadOnly (false);
        rootFolder().deleteRecursively();
    }
    presetFolder().createDirectory();
}

inline juce::MemoryBlock defaultBytes()
{
    return { StageModeFile::getDefaultFileData(), (size_t) StageModeFile::getDefaultFileSize() };
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Also for empty blocks, which the framework's own comparison hands to memcmp as null pointers.
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The default content changed by `edit`, written as the product writes it.
inline void writeStageMode (const std::function<void (juce::var&)>& edit)
{
    auto data = StageModeFile::makeDefault();
    edit (data);
    writeText (stageModeFile(), StageModeFile::toText (data));
}

inline juce::DynamicObject& member (const juce::var& data, const char* name)
{
    return *StageModeFile::getObject (data, name);
}

// A preset file the slot tests can find: a preset block without parameters, so loading it gives
// every parameter its default. Its content does not matter to which file is chosen.
inline juce::File makePreset (const juce::String& relativePath)
{
    const auto file = presetFolder().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VARDO_STATE"), block);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}
} // namespace stagefiles
