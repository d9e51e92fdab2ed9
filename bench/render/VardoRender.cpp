// Runs the whole processor headless and prints its real-time factor (seconds of audio per second
// of processing time on this thread).
//
//   vardo_render [--rate 48000] [--block 128] [--seconds 30] [--input file.wav]
//                [--switches default|all] [--set id=value]... [--output out.wav]

#include "processor/ZePluginAudioProcessor.h"
#include "render/RenderSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <iostream>

namespace
{
// Parameter values of a switch preset; every stage that exists adds itself to "all".
juce::StringPairArray switchPreset (const juce::String& name)
{
    juce::StringPairArray values;
    if (name == "all")
    {
        for (auto* id : { "isLowCutOn", "isHighCutOn", "isGateOn", "isCompOn", "isOverdriveOn", "isAmpOn",
                          "isCabOn", "isChorusOn", "isPhaserOn", "isDelayOn", "isReverbOn", "isDynControlOn" })
            values.set (id, "1");
        values.set ("isChorusMonoStereo", "2");
        values.set ("isPhaserMonoStereo", "2");
        for (int n = 0; n < 10; ++n)
            values.set ("isDynOn_" + juce::String (n), "1");
        // The tuner analyses only on its page; unmuted so the rest of the chain still sounds.
        values.set ("fxVisible", "0");
        values.set ("isTunerMuted", "0");
    }
    else if (name == "amp")
    {
        values.set ("isAmpOn", "1");
        values.set ("isCabOn", "1");
    }
    return values;
}

void apply (ZePluginAudioProcessor& processor, const juce::StringPairArray& values)
{
    for (const auto& key : values.getAllKeys())
    {
        auto* parameter = processor.apvts.getParameter (key);
        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter: " << key << "\n";
            std::exit (2);
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[key].getFloatValue()));
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    double rate = 48000.0;
    int block = 128;
    double seconds = 30.0;
    juce::String input, output, switches = "default";
    juce::StringPairArray extra;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const juce::String value = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        if (arg == "--rate") { rate = value.getDoubleValue(); ++i; }
        else if (arg == "--block") { block = value.getIntValue(); ++i; }
        else if (arg == "--seconds") { seconds = value.getDoubleValue(); ++i; }
        else if (arg == "--input") { input = value; ++i; }
        else if (arg == "--output") { output = value; ++i; }
        else if (arg == "--switches") { switches = value; ++i; }
        else if (arg == "--set") { extra.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false)); ++i; }
        else
        {
            std::cerr << "usage: vardo_render [--rate Hz] [--block n] [--seconds s] [--input file.wav] "
                         "[--switches default|amp|all] [--set id=value]... [--output file.wav]\n";
            return 2;
        }
    }

    if (rate <= 0.0 || block <= 0 || seconds <= 0.0)
    {
        std::cerr << "rate, block and seconds must be positive\n";
        return 2;
    }

    juce::AudioBuffer<float> signal;
    if (input.isNotEmpty())
    {
        if (! render::readWave (juce::File::getCurrentWorkingDirectory().getChildFile (input), signal, rate))
        {
            std::cerr << "cannot read " << input << "\n";
            return 1;
        }
    }
    else
    {
        signal = render::makeGuitarSignal (rate, seconds);
    }

    ZePluginAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, block);
    apply (processor, switchPreset (switches));
    apply (processor, extra);
    processor.prepareToPlay (rate, block);

    const int length = signal.getNumSamples();
    juce::AudioBuffer<float> rendered (2, length);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    double processing = 0.0;
    for (int start = 0; start < length; start += block)
    {
        const int n = juce::jmin (block, length - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, signal, 0, start, n);
        buffer.copyFrom (1, 0, signal, 0, start, n);

        const auto t0 = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        processing += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        rendered.copyFrom (0, start, buffer, 0, 0, n);
        rendered.copyFrom (1, start, buffer, 1, 0, n);
    }

    const double audioSeconds = length / rate;
    std::cout << "switches=" << switches << " rate=" << rate << " block=" << block
              << " audio=" << audioSeconds << "s cpu=" << processing << "s"
              << " realtime_factor=" << (processing > 0.0 ? audioSeconds / processing : 0.0)
              << " peak=" << rendered.getMagnitude (0, length) << "\n";

    if (output.isNotEmpty())
    {
        juce::WavAudioFormat format;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
        file.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (rendered, 0, length))
        {
            std::cerr << "cannot write " << output << "\n";
            return 1;
        }
    }
    return 0;
}
