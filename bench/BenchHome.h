#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// HOME moved to a fresh temporary folder while it lives, so the user folder a processor installs
// never touches the developer's own; the folder goes, and HOME comes back, at the end. Make it
// before JUCE and the processor, and so let it outlive them.
class ScopedBenchHome
{
public:
    ScopedBenchHome()
    {
        if (const char* current = std::getenv ("HOME"))
            previous = current;
        char pattern[] = "/tmp/vardo-bench-home-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = juce::File (made);
            ::setenv ("HOME", made, 1);
        }
    }

    ~ScopedBenchHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    ScopedBenchHome (const ScopedBenchHome&) = delete;
    ScopedBenchHome& operator= (const ScopedBenchHome&) = delete;

private:
    juce::String previous;
    juce::File folder;
};
