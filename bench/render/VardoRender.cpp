// Runs the whole processor headless and prints its real-time factor: seconds of audio per second
// of this thread's CPU time spent in processBlock.
//
//   vardo_render [--rate 48000] [--block 128] [--seconds 30] [--warmup 1] [--input file.wav]
//                [--preset none|default|file.xml] [--switches default|amp|all] [--set id=value]...
//                [--limiter] [--output out.wav] [--write-input di.wav]
//   vardo_render --table [--repeat 5] [--seconds 10]    rates x block sizes x (default preset, all on)
//   vardo_render --memory [--rate 48000] [--block 512]   resident memory around one processor
//
// The warm-up renders the first seconds of the signal untimed (page faults of the delay lines,
// caches); the timed pass then renders the whole signal from where the warm-up left the state.

#include "processor/ZePluginAudioProcessor.h"
#include "render/RenderSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// VmHWM (peak) and VmRSS (now) of this process in KiB, from /proc/self/status.
struct Resident
{
    long peakKiB = 0, nowKiB = 0;
};

Resident readResident()
{
    Resident r;
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
    {
        std::istringstream fields (line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "VmHWM:")
            r.peakKiB = value;
        else if (key == "VmRSS:")
            r.nowKiB = value;
    }
    return r;
}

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

struct Settings
{
    double rate = 48000.0;
    int block = 128;
    double seconds = 30.0;
    double warmup = 1.0;
    juce::String preset = "none";
    juce::String switches = "default";
    juce::StringPairArray extra;
    bool limiter = false;
};

struct Result
{
    double audioSeconds = 0.0, threadSeconds = 0.0, processSeconds = 0.0;
    float peak = 0.0f;
    double realtimeFactor() const { return threadSeconds > 0.0 ? audioSeconds / threadSeconds : 0.0; }
    // Counts the work of every thread of the process during the pass, background loaders included.
    double processRealtimeFactor() const { return processSeconds > 0.0 ? audioSeconds / processSeconds : 0.0; }
};

// The preset first, then the switches and single values on top, all before prepare, so the first
// prepare builds the cabinet's response and no block runs a crossfade between two responses.
bool configure (ZePluginAudioProcessor& processor, const Settings& settings)
{
    if (settings.preset == "default")
    {
        if (! processor.getDefaultPresetFile().existsAsFile())
        {
            std::cerr << "no default preset file (no user folder?)\n";
            return false;
        }
        processor.setActivePresetFile (processor.getDefaultPresetFile(), true, true);
    }
    else if (settings.preset != "none")
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (settings.preset);
        if (! file.existsAsFile())
        {
            std::cerr << "cannot read " << settings.preset << "\n";
            return false;
        }
        processor.setActivePresetFile (file, true, true);
    }

    apply (processor, switchPreset (settings.switches));
    apply (processor, settings.extra);
    processor.setPlayConfigDetails (2, 2, settings.rate, settings.block);
    processor.prepareToPlay (settings.rate, settings.block);
    return true;
}

// Renders `signal` (mono, copied to both inputs) in place, in blocks; optionally times it.
Result render (ZePluginAudioProcessor& processor, const Settings& settings, juce::AudioBuffer<float>& stereo,
               int length)
{
    // The output limiter runs inside processBlock only in the standalone program, which this tool
    // is not; it runs the same limiter after each block itself when asked to.
    const bool addLimiter = settings.limiter && ! ZePluginAudioProcessor::isStandalone();
    juce::MidiBuffer midi;
    float* const channels[2] = { stereo.getWritePointer (0), stereo.getWritePointer (1) };

    const double t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double p0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    for (int start = 0; start < length; start += settings.block)
    {
        const int n = std::min (settings.block, length - start);
        float* const part[2] = { channels[0] + start, channels[1] + start };
        juce::AudioBuffer<float> view (part, 2, n);
        processor.processBlock (view, midi);
        if (addLimiter)
        {
            processor.outputLimiter.process (part[0], n, 0);
            processor.outputLimiter.process (part[1], n, 1);
        }
    }

    Result result;
    result.threadSeconds = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;
    result.processSeconds = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - p0;
    result.audioSeconds = length / settings.rate;
    result.peak = stereo.getMagnitude (0, length);
    return result;
}

juce::AudioBuffer<float> toStereo (const juce::AudioBuffer<float>& mono, int length)
{
    juce::AudioBuffer<float> stereo (2, length);
    stereo.copyFrom (0, 0, mono, 0, 0, length);
    stereo.copyFrom (1, 0, mono, 0, 0, length);
    return stereo;
}

// One fresh processor: configure, warm up, timed pass. `rendered` receives the timed output.
Result measure (const Settings& settings, const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>* rendered)
{
    ZePluginAudioProcessor processor;
    if (! configure (processor, settings))
        std::exit (1);

    const int length = signal.getNumSamples();
    const int warmupLength = std::min (length, static_cast<int> (settings.warmup * settings.rate));
    if (warmupLength > 0)
    {
        auto warmup = toStereo (signal, warmupLength);
        render (processor, settings, warmup, warmupLength);
    }

    auto stereo = toStereo (signal, length);
    const auto result = render (processor, settings, stereo, length);
    if (rendered != nullptr)
        *rendered = std::move (stereo);
    return result;
}

bool writeWave (const juce::String& path, const juce::AudioBuffer<float>& buffer, double rate, int bits)
{
    juce::WavAudioFormat format;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate,
                                                                             (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// Rates x block sizes x (default preset, default preset with every stage on); each cell the
// median of `repeat` fresh processors.
int printTable (Settings base, int repeat)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blocks[] = { 32, 128, 512 };
    const char* modes[] = { "default", "all" };

    std::cout << "| rate (Hz) | block | default preset | every stage on |\n|---|---|---|---|\n";
    for (double rate : rates)
    {
        const auto signal = render::makeGuitarSignal (rate, base.seconds);
        for (int block : blocks)
        {
            double factors[2] = {};
            for (int m = 0; m < 2; ++m)
            {
                Settings settings = base;
                settings.rate = rate;
                settings.block = block;
                settings.preset = "default";
                settings.switches = modes[m];
                settings.limiter = m == 1;
                std::vector<double> runs;
                for (int r = 0; r < repeat; ++r)
                    runs.push_back (measure (settings, signal, nullptr).realtimeFactor());
                factors[m] = median (runs);
                std::cerr << rate << " Hz, " << block << ", " << modes[m] << ": runs";
                for (double x : runs)
                    std::cerr << " " << juce::String (x, 1);
                std::cerr << "\n";
            }
            std::cout << "| " << (int) rate << " | " << block << " | " << juce::String (factors[0], 1) << " | "
                      << juce::String (factors[1], 1) << " |" << std::endl;
        }
    }
    return 0;
}

// Bytes the heap has handed out and not taken back (glibc: arena blocks in use plus blocks served
// by mmap), so a processor's own allocations show apart from pages the allocator keeps resident.
long heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<long> (info.uordblks + info.hblkhd);
}

// Resident memory before and after constructing, preparing and running one processor, and the
// heap it holds once prepared.
int printMemory (const Settings& settings)
{
    // The signal buffers exist before the first reading, so only the processor's memory is counted.
    const auto signal = render::makeGuitarSignal (settings.rate, settings.seconds);
    auto stereo = toStereo (signal, signal.getNumSamples());
    const auto show = [] (const char* when, const Resident& r) {
        std::cout << when << ": VmHWM " << r.peakKiB << " KiB, VmRSS " << r.nowKiB << " KiB\n";
    };

    const auto before = readResident();
    const long heapBefore = heapInUse();
    show ("before construction", before);
    {
        ZePluginAudioProcessor processor;
        const auto constructed = readResident();
        show ("after construction", constructed);
        if (! configure (processor, settings))
            return 1;
        const auto prepared = readResident();
        show ("after prepare", prepared);
        const long heapPrepared = heapInUse() - heapBefore;
        std::cout << "heap held by the prepared processor: " << heapPrepared << " bytes ("
                  << (heapPrepared + 512) / 1024 << " KiB)\n";
        render (processor, settings, stereo, signal.getNumSamples());
        const auto processed = readResident();
        show ("after processing", processed);
        std::cout << "one processor (" << settings.switches << ", " << settings.rate << " Hz, " << settings.block
                  << "): peak +" << (processed.peakKiB - before.peakKiB) << " KiB over the process before it, resident +"
                  << (processed.nowKiB - before.nowKiB) << " KiB\n";
    }
    show ("after destruction", readResident());
    return 0;
}

[[noreturn]] void usage()
{
    std::cerr << "usage: vardo_render [--rate Hz] [--block n] [--seconds s] [--warmup s] [--input file.wav] "
                 "[--preset none|default|file] [--switches default|amp|all] [--set id=value]... [--limiter] "
                 "[--output file.wav] [--write-input file.wav]\n"
                 "       vardo_render --table [--repeat n] [--seconds s]\n"
                 "       vardo_render --memory [--rate Hz] [--block n] [--switches ...]\n";
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    Settings settings;
    juce::String input, output, writeInput;
    bool table = false, memory = false;
    int repeat = 5;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        const juce::String value = hasValue ? juce::String (argv[i + 1]) : juce::String();
        if (arg == "--table") table = true;
        else if (arg == "--memory") memory = true;
        else if (arg == "--limiter") settings.limiter = true;
        else if (! hasValue) usage();
        else if (arg == "--rate") { settings.rate = value.getDoubleValue(); ++i; }
        else if (arg == "--block") { settings.block = value.getIntValue(); ++i; }
        else if (arg == "--seconds") { settings.seconds = value.getDoubleValue(); ++i; }
        else if (arg == "--warmup") { settings.warmup = value.getDoubleValue(); ++i; }
        else if (arg == "--repeat") { repeat = value.getIntValue(); ++i; }
        else if (arg == "--input") { input = value; ++i; }
        else if (arg == "--output") { output = value; ++i; }
        else if (arg == "--write-input") { writeInput = value; ++i; }
        else if (arg == "--preset") { settings.preset = value; ++i; }
        else if (arg == "--switches") { settings.switches = value; ++i; }
        else if (arg == "--set") { settings.extra.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false)); ++i; }
        else usage();
    }

    if (settings.rate <= 0.0 || settings.block <= 0 || settings.seconds <= 0.0 || settings.warmup < 0.0 || repeat <= 0)
    {
        std::cerr << "rate, block, seconds and repeat must be positive, warmup not negative\n";
        return 2;
    }
    // Every stage on includes the standalone program's output limiter.
    if (settings.switches == "all")
        settings.limiter = true;

    if (table)
        return printTable (settings, repeat);
    if (memory)
        return printMemory (settings);

    juce::AudioBuffer<float> signal;
    if (input.isNotEmpty())
    {
        double fileRate = 0.0;
        if (! render::readWave (juce::File::getCurrentWorkingDirectory().getChildFile (input), signal, fileRate))
        {
            std::cerr << "cannot read " << input << "\n";
            return 1;
        }
        settings.rate = fileRate;
    }
    else
    {
        signal = render::makeGuitarSignal (settings.rate, settings.seconds);
    }

    if (writeInput.isNotEmpty() && ! writeWave (writeInput, signal, settings.rate, 32))
    {
        std::cerr << "cannot write " << writeInput << "\n";
        return 1;
    }

    juce::AudioBuffer<float> rendered;
    const auto result = measure (settings, signal, &rendered);

    std::cout << "switches=" << settings.switches << " preset=" << settings.preset << " rate=" << settings.rate
              << " block=" << settings.block << " audio=" << result.audioSeconds << "s cpu=" << result.threadSeconds << "s"
              << " realtime_factor=" << result.realtimeFactor() << " process_cpu=" << result.processSeconds
              << "s process_realtime_factor=" << result.processRealtimeFactor() << " peak=" << result.peak << "\n";

    // 32-bit float, so that two builds' outputs can be compared to the last bit.
    if (output.isNotEmpty() && ! writeWave (output, rendered, settings.rate, 32))
    {
        std::cerr << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
