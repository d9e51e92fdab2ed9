// Prints how loud each preset file plays, so that factory presets can be balanced against each
// other (tools/make_factory_presets.py runs it after writing them):
//
//     vardo_preset_levels [--input di.wav] [--gain dB] [--write-reference file.wav] preset.xml...
//
// One tab-separated line per preset: its name, its level on the DI (with --input) and its level on
// the meter's own reference playing, each as the RMS of both outputs in dB re full scale
// (PresetLevelMeter). --gain scales the DI first, as a hotter or softer pickup would. The DI is a
// mono (or first-channel) WAV file; its rate is the rate the processor runs at.
//
// The program runs with a temporary HOME of its own, so the processors it makes never touch the
// user's files, and with the remote-control port closed.

#include "PresetLevelMeter.h"

#include "processor/ZePluginAudioProcessor.h"
#include "tools/PrivateHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
bool readWave (const juce::File& file, std::vector<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWave (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 32, {}, 0));
    const float* channels[] = { samples.data() };
    return writer != nullptr && writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

[[noreturn]] void usage()
{
    std::cerr << "usage: vardo_preset_levels [--input di.wav] [--gain dB] [--write-reference file.wav] preset.xml...\n";
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    juce::String input, writeReference;
    double gaindB = 0.0;
    juce::Array<juce::File> presets;
    const auto here = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--input" && hasValue) input = argv[++i];
        else if (arg == "--gain" && hasValue) gaindB = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--write-reference" && hasValue) writeReference = argv[++i];
        else if (arg.startsWith ("--")) usage();
        else presets.add (here.getChildFile (arg));
    }
    if (presets.isEmpty() && writeReference.isEmpty())
        usage();
    for (const auto& preset : presets)
    {
        if (! preset.existsAsFile())
        {
            std::cerr << "cannot read " << preset.getFullPathName() << "\n";
            return 1;
        }
    }

    std::vector<float> di;
    double diRate = 0.0;
    if (input.isNotEmpty())
    {
        if (! readWave (here.getChildFile (input), di, diRate))
        {
            std::cerr << "cannot read " << input << " as a WAV file\n";
            return 1;
        }
        const auto gain = (float) juce::Decibels::decibelsToGain (gaindB, -1000.0);
        for (auto& x : di)
            x *= gain;
    }

    constexpr double referenceRate = 48000.0;
    const auto reference = PresetLevelMeter::referencePlaying (referenceRate);
    if (writeReference.isNotEmpty() && ! writeWave (here.getChildFile (writeReference), reference, referenceRate))
    {
        std::cerr << "cannot write " << writeReference << "\n";
        return 1;
    }

    const auto home = privatehome::makeTemporaryFolder ("vardo-levels");
    if (home.empty())
        return 1;
    privatehome::useAsHome (home);
    ZePluginAudioProcessor::remoteControlPort = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<PresetLevelMeter> diMeter;
        if (! di.empty())
            diMeter = std::make_unique<PresetLevelMeter> (diRate);
        PresetLevelMeter referenceMeter (referenceRate);

        std::cout << "preset" << (di.empty() ? "" : "\tDI") << "\treference" << std::endl;
        for (const auto& preset : presets)
        {
            std::cout << preset.getFileNameWithoutExtension();
            if (diMeter != nullptr)
                std::cout << "\t" << juce::String (diMeter->measure (preset, di), 2);
            std::cout << "\t" << juce::String (referenceMeter.measure (preset, reference), 2) << std::endl;
        }
    }

    juce::File (home).deleteRecursively();
    return 0;
}
