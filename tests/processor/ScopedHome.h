#pragma once

// A fresh HOME for one test: set before the processor is constructed (which installs the user
// folder under it) and restored, with everything below it removed, when the test ends.

#include "processor/ZePluginAudioProcessor.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace testhome
{
class ScopedHome
{
public:
    ScopedHome()
    {
        const char* current = std::getenv ("HOME");
        previous = current != nullptr ? current : "";
        home = juce::File (juce::String (previous)).getNonexistentChildFile ("home", {}, false);
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        ::setenv ("HOME", previous.c_str(), 1);

        // Read-only marks left by a test must not stop the clean-up; links are not followed.
        home.setReadOnly (false);
        for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            if (! f.isSymbolicLink())
                f.setReadOnly (false);
        home.deleteRecursively (false);
    }

    juce::File folder() const { return home; }
    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File root() const { return documents().getChildFile ("VARDO"); }
    juce::File presets() const { return root().getChildFile ("Presets"); }
    juce::File irs() const { return root().getChildFile ("IRs"); }

private:
    std::string previous;
    juce::File home;
};

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

inline bool sameBytes (const juce::MemoryBlock& block, const void* data, size_t size)
{
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

// Runs the message loop until the settle timer has made the preset ready again; false when it
// never does (the deadline, a minute at least, only stops a broken build from hanging: the timer's
// 300 ms can take several times that on a busy machine).
inline bool waitUntilReady (const ZePluginAudioProcessor& processor)
{
    for (int i = 0; i < 6000 && ! processor.isPresetReady(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return processor.isPresetReady();
}

// The value of a parameter in its own range.
inline float valueOf (const ZePluginAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace testhome
