#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>


namespace fuzzsupport
{
namespace
{
std::string homeFolder;

void removeHome()
{
    if (! homeFolder.empty())
        juce::File (homeFolder).deleteRecursively();
}

void makeHome()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vardo-fuzz-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("vardo fuzz: no temporary HOME");
        std::abort();
    }

    homeFolder = pattern;
    std::atexit (removeHome);
    ::setenv ("HOME", homeFolder.c_str(), 1);
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
        ::unsetenv (name);
}

// Both are deleted by an exit handler registered once the processor stands: JUCE's own statics
// made up to then (the shutdown list, the leak counters) are destroyed after it. Ordinary static
// objects would be destroyed in the wrong order with them.
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
ZePluginAudioProcessor* sharedProcessor = nullptr;

void shutDown()
{
    delete sharedProcessor;
    sharedProcessor = nullptr;
    delete juceRuntime;
    juceRuntime = nullptr;
}
} // namespace

void startUp()
{
    // The targets hand OSC messages to the processor directly: its port stays closed.
    ZePluginAudioProcessor::remoteControlPort = 0;
    makeHome();
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
}

ZePluginAudioProcessor& processor()
{
    if (sharedProcessor == nullptr)
    {
        sharedProcessor = new ZePluginAudioProcessor();
        sharedProcessor->setRateAndBufferSizeDetails (48000.0, blockSize);
        sharedProcessor->prepareToPlay (48000.0, blockSize);
        std::atexit (shutDown);
    }
    return *sharedProcessor;
}

void processCleanBlock (ZePluginAudioProcessor& p)
{
    p.resetDspState();

    // A short block: enough to run every stage on what was loaded; the amplifier's network costs
    // the most per sample under the sanitizers.
    constexpr int samples = 64;
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const float x = 0.4f * std::sin (0.0575f * (float) i) + 0.1f * std::sin (0.31f * (float) i);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void require (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "vardo fuzz: %s\n", what);
    std::abort();
}
} // namespace fuzzsupport
