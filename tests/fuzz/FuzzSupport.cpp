#include "FuzzSupport.h"

#include "tools/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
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
    homeFolder = privatehome::makeTemporaryFolder ("vardo-fuzz");
    if (homeFolder.empty())
    {
        std::perror ("vardo fuzz: no temporary HOME");
        std::abort();
    }

    std::atexit (removeHome);
    privatehome::useAsHome (homeFolder);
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

// Every state and preset load reads the impulse response it names (or the default one) from the
// IRs folder. A factory response takes a good part of what reading a whole state costs; the
// readers under test only need files of the same names, so the fuzz HOME holds short ones.
void shortenImpulseResponses (const juce::File& folder)
{
    juce::AudioBuffer<float> impulse (1, 16);
    impulse.clear();
    impulse.setSample (0, 0, 0.5f);

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        require (writer != nullptr && writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples()),
                 "cannot write a short impulse response");
    }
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
        shortenImpulseResponses (sharedProcessor->irFolder);
    }
    return *sharedProcessor;
}

const std::vector<Parameter>& parameters()
{
    static const std::vector<Parameter> list = [] {
        std::vector<Parameter> result;
        auto& p = processor();
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                result.push_back ({ ranged, p.apvts.getRawParameterValue (ranged->paramID) });
        return result;
    }();
    return list;
}

void startInput (ZePluginAudioProcessor& p)
{
    p.setActivePresetFile ({}, false, true);
    p.currentScene.store (0);
    p.currentSlot.store (-1);
    p.editorWidth.store (910);
    p.editorHeight.store (700);
    p.hasLoadedState.store (false);
    // What an input had told the player (a state refused, a file set aside) goes with it.
    while (p.playerNotices.takeNext().has_value())
    {
    }
}

InputNamesScope::~InputNamesScope()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

bool isSearching()
{
    static const bool searching = [] {
        const char* value = std::getenv ("VARDO_FUZZ_SEARCH");
        return value != nullptr && std::string (value) == "1";
    }();
    return searching;
}

void require (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "vardo fuzz: %s\n", what);
    std::abort();
}
} // namespace fuzzsupport
