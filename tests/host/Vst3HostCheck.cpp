// Loads VARDO.vst3 through JUCE's VST3 hosting, as a DAW would: checks identity, parameters and
// programs, prepares at several rates and block sizes, processes audio, and round-trips the
// state into a second instance. Exits non-zero on the first failed check.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
int failures = 0;

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "ok    " : "FAIL  ") << what << std::endl;
    if (! condition)
        ++failures;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats,
                                                 const juce::PluginDescription& description,
                                                 double rate, int block)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, block, error);
    if (instance == nullptr)
        std::cout << "load error: " << error << std::endl;
    return instance;
}

void processAndCheck (juce::AudioPluginInstance& plugin, double rate, int block)
{
    plugin.setPlayConfigDetails (2, 2, rate, block);
    plugin.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    bool finite = true, copied = true;
    double energy = 0.0;
    const int blocks = (int) std::ceil (rate / block); // one second

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (double) (b * block + i) / rate;
            buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            buffer.setSample (1, i, 0.0f);
        }
        plugin.processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
        {
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            finite = finite && std::isfinite (l) && std::isfinite (r);
            copied = copied && l == r;
            energy += (double) l * l;
        }
    }
    plugin.releaseResources();

    const auto where = juce::String (rate) + " Hz, " + juce::String (block) + " samples";
    check (finite, "finite output at " + where);
    check (copied, "first input copied to both outputs at " + where);
    check (energy > 1.0, "signal passes at " + where);
}

// VmHWM (peak) and VmRSS (now) of this process in KiB.
std::pair<long, long> residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    long peak = 0, now = 0;
    while (std::getline (status, line))
    {
        std::istringstream fields (line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "VmHWM:")
            peak = value;
        else if (key == "VmRSS:")
            now = value;
    }
    return { peak, now };
}

// --memory: one instance at 48 kHz / 512, a few seconds of a guitar-range sine through it, and the
// resident memory at each step. No checks; for the benchmark notes.
int reportMemory (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description, double seconds)
{
    const auto show = [] (const char* when) {
        const auto [peak, now] = residentKiB();
        std::cout << when << ": VmHWM " << peak << " KiB, VmRSS " << now << " KiB" << std::endl;
    };

    show ("before loading");
    auto plugin = load (formats, description, 48000.0, 512);
    if (plugin == nullptr)
        return 1;
    show ("after loading");

    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    show ("after prepare");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const double t = (double) (b * 512 + i) / 48000.0;
            buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            buffer.setSample (1, i, 0.0f);
        }
        plugin->processBlock (buffer, midi);
    }
    show ("after processing");

    plugin->releaseResources();
    plugin.reset();
    show ("after unloading");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool memory = argc >= 2 && juce::String (argv[1]) == "--memory";
    const int bundleArgument = memory ? 2 : 1;
    if (argc <= bundleArgument)
    {
        std::cerr << "usage: vardo_vst3_host path/to/VARDO.vst3\n"
                     "       vardo_vst3_host --memory path/to/VARDO.vst3 [seconds]" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[bundleArgument]);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());
    check (found.size() == 1, "one plug-in in " + bundle.getFileName());
    if (found.isEmpty())
        return 1;

    const auto& description = *found[0];
    if (memory)
        return reportMemory (formats, description, argc > 3 ? juce::String (argv[3]).getDoubleValue() : 5.0);

    check (description.name == "VARDO", "name is VARDO (" + description.name + ")");
    check (description.manufacturerName == "ZELK", "vendor is ZELK (" + description.manufacturerName + ")");
    check (description.version == "1.3.4", "version 1.3.4 (" + description.version + ")");
    check (description.category.contains ("Fx") && description.category.contains ("Distortion"),
           "category Fx|Distortion (" + description.category + ")");
    check (! description.isInstrument, "an effect, not an instrument");

    auto plugin = load (formats, description, 48000.0, 512);
    check (plugin != nullptr, "instance created");
    if (plugin == nullptr)
        return 1;

    check (plugin->acceptsMidi(), "accepts MIDI");
    check (plugin->getNumPrograms() == 21, "21 programs (" + juce::String (plugin->getNumPrograms()) + ")");
    check (plugin->getProgramName (0) == "Default", "program 0 is Default");
    check (plugin->getProgramName (20) == "Tap Tempo", "program 20 is Tap Tempo");

    // The wrapper adds bypass and program parameters and, so MIDI controllers reach the plug-in
    // in every host, one parameter per controller and channel.
    int named = 0;
    for (auto* p : plugin->getParameters())
    {
        const auto name = p->getName (100);
        if (name != "Bypass" && name != "Program" && ! name.startsWith ("MIDI CC "))
            ++named;
    }
    check (named == 85, "85 product parameters (" + juce::String (named) + " besides the wrapper's)");
    check (plugin->getParameters()[0]->getName (100) == "InputGaindB", "first parameter InputGaindB");
    check (findParameter (*plugin, "ReverbLevel") != nullptr, "ReverbLevel is listed");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 32, 128, 512, 1024 })
            processAndCheck (*plugin, rate, block);

    // State round trip into a second instance.
    auto* level = findParameter (*plugin, "ReverbLevel");
    auto* drive = findParameter (*plugin, "OdDrive");
    check (level != nullptr && drive != nullptr, "parameters found by name");
    if (level == nullptr || drive == nullptr)
        return 1;

    level->setValueNotifyingHost (0.73f);
    drive->setValueNotifyingHost (0.21f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    check (state.getSize() > 9, "state saved (" + juce::String ((int) state.getSize()) + " bytes)");

    auto second = load (formats, description, 48000.0, 512);
    check (second != nullptr, "second instance created");
    if (second == nullptr)
        return 1;

    second->setStateInformation (state.getData(), (int) state.getSize());
    check (std::abs (findParameter (*second, "ReverbLevel")->getValue() - 0.73f) < 0.006f, "ReverbLevel restored");
    check (std::abs (findParameter (*second, "OdDrive")->getValue() - 0.21f) < 0.006f, "OdDrive restored");

    second.reset();
    plugin.reset();

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
