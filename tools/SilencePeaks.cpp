// Prints how loud the whole chain is on silence while the amplifier's gain moves and its channel
// switches, per preset file: what a player hears between songs when a slot, a host program or host
// automation turns the gain with nothing played.
//
//     vardo_silence_peaks [--rate 48000] [--set id=value]... preset.xml...
//
// For each preset, one processor (128-sample blocks) loads it the way the stage slots do, settles
// on silence, and then, still on silence: the active channel's gain is moved by host automation
// 0 -> 1 -> 0 -> 0.5 -> 1 -> 0.2 (a move every 0.6 s; the model ramps each over 250 ms), the
// channel is switched by the "Amp Ch" host program, the other channel's gain makes the same moves,
// and the channel is switched back. One tab-separated line per preset: the output's peak (both
// channels) in dB re full scale over the gain moves of the first channel, the first switch, the
// other channel's moves and the switch back, and over all of it.
//
// --set changes a parameter (in its own range) after each load, e.g. --set isCabOn=0, to find which
// stage makes what is heard.
//
// Runs with a temporary HOME of its own (the processor installs its user folder there) and with
// the remote-control port closed.

#include "processor/StageAction.h"
#include "processor/ZePluginAudioProcessor.h"
#include "tools/PrivateHome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
constexpr int blockSize = 128;
constexpr float knobMoves[] = { 1.0f, 0.0f, 0.5f, 1.0f, 0.2f };
constexpr double moveSeconds = 0.6;

[[noreturn]] void usage()
{
    std::cerr << "usage: vardo_silence_peaks [--rate 48000] [--set id=value]... preset.xml...\n";
    std::exit (2);
}

int indexOfAction (const char* key)
{
    for (int i = 0; i < StageAction::count; ++i)
        if (juce::String (StageAction::keys[i]) == key)
            return i;
    return -1;
}

// Below -200 dB (a gate closed, or nothing but denormals) reads as -200.
double toDecibels (float peak) { return std::max (-200.0, 20.0 * std::log10 (std::max (1.0e-12, (double) peak))); }

class SilenceRun
{
public:
    explicit SilenceRun (double rate) : sampleRate (rate)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Plays `seconds` of silence and returns the output's peak.
    float play (double seconds)
    {
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int left = (int) (seconds * sampleRate); left > 0; left -= blockSize)
        {
            const int n = std::min (blockSize, left);
            block.setSize (2, n, false, false, true);
            block.clear();
            processor.processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                peak = std::max (peak, block.getMagnitude (channel, 0, n));
        }
        return peak;
    }

    void automate (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
        {
            std::cerr << "no parameter " << id << "\n";
            std::exit (2);
        }
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    bool secondChannel() const { return processor.apvts.getRawParameterValue ("ch1orCh2")->load() > 0.5f; }

    void switchChannel()
    {
        // The host program list starts with "Default"; program n performs stage action n - 1.
        static const int ampCh = indexOfAction ("amp_ch");
        processor.setCurrentProgram (ampCh + 1);
    }

    float moveGain()
    {
        const char* id = secondChannel() ? "gain_2" : "gain_1";
        automate (id, 0.0f);
        float peak = play (1.0);
        for (const float value : knobMoves)
        {
            automate (id, value);
            peak = std::max (peak, play (moveSeconds));
        }
        return std::max (peak, play (0.5));
    }

    void load (const juce::File& preset, const juce::StringPairArray& overrides)
    {
        processor.setActivePresetFile (preset, true, true);
        for (const auto& id : overrides.getAllKeys())
            automate (id.toRawUTF8(), overrides[id].getFloatValue());
        play (0.1);
        processor.prepareToPlay (sampleRate, blockSize);
        // Both models fade in once, the first time they play; the settle covers it on both
        // channels, and brings each network to the silence of its gain.
        for (int i = 0; i < 2; ++i)
        {
            play (1.0);
            switchChannel();
        }
        play (1.0);
    }

    ZePluginAudioProcessor processor;

private:
    const double sampleRate;
    juce::AudioBuffer<float> block { 2, blockSize };
};
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0;
    juce::StringPairArray overrides;
    juce::Array<juce::File> presets;
    const auto here = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--rate" && i + 1 < argc)
            rate = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--set" && i + 1 < argc && juce::String (argv[i + 1]).contains ("="))
        {
            const juce::String setting (argv[++i]);
            overrides.set (setting.upToFirstOccurrenceOf ("=", false, false), setting.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg.startsWith ("--"))
            usage();
        else
            presets.add (here.getChildFile (arg));
    }
    if (presets.isEmpty() || rate < 8000.0)
        usage();
    for (const auto& preset : presets)
    {
        if (! preset.existsAsFile())
        {
            std::cerr << "cannot read " << preset.getFullPathName() << "\n";
            return 1;
        }
    }

    const auto home = privatehome::makeTemporaryFolder ("vardo-silence");
    if (home.empty())
        return 1;
    privatehome::useAsHome (home);
    ZePluginAudioProcessor::remoteControlPort = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::cout << "preset\tmoves\tswitch\tother moves\tswitch back\tall" << std::endl;
        for (const auto& preset : presets)
        {
            SilenceRun run (rate);
            run.load (preset, overrides);
            const float moves = run.moveGain();
            run.switchChannel();
            const float switched = run.play (1.0);
            const float otherMoves = run.moveGain();
            run.switchChannel();
            const float back = run.play (1.0);
            const float all = std::max ({ moves, switched, otherMoves, back });
            std::cout << preset.getFileNameWithoutExtension();
            for (const float peak : { moves, switched, otherMoves, back, all })
                std::cout << "\t" << juce::String (toDecibels (peak), 1);
            std::cout << std::endl;
        }
    }

    juce::File (home).deleteRecursively();
    return 0;
}
