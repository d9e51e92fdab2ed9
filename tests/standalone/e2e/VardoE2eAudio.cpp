// Audio side of the standalone end-to-end test:
//
//   vardo_e2e_audio make-settings SETTINGS SIGNAL.wav   settings that select the JACK client below,
//                                                       a muted input and a known processor state;
//                                                       the known input signal
//   vardo_e2e_audio play-record SIGNAL.wav OUT.wav GO   JACK client "vardo-e2e": once the file GO
//                                                       exists, plays SIGNAL into the program and
//                                                       records both outputs into OUT
//   vardo_e2e_audio render SETTINGS SIGNAL.wav OUT.wav  the same processor state rendered offline,
//                                                       as the standalone program runs it
//   vardo_e2e_audio compare RECORDED.wav OFFLINE.wav    aligns the two and checks they match
//   vardo_e2e_audio state SETTINGS PARAMETER            prints a switch's value (0 or 1) in the
//                                                       processor state stored in the settings
//   vardo_e2e_audio write-states                        writes the program's settings file (under
//                                                       HOME) over and over, as the program saves
//                                                       it, each time with another numbered state;
//                                                       says "writing" after the first write
//   vardo_e2e_audio check-states                        checks that file is whole: a properties
//                                                       file whose state is one written whole

#include "processor/ZePluginAudioProcessor.h"
#include "render/RenderSignals.h"
#include "standalone/CustomStandaloneFilterApp.h"
#include "standalone/ZeFilterStateText.h"
#include "standalone/ZeSettingsFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double signalSeconds = 3.0;
constexpr double tailSeconds = 0.5;
const char* const clientName = "vardo-e2e";

juce::JUCEApplicationBase* noApplication() { return nullptr; }

// The processor takes its standalone shape (mono input, output limiter) while this lives.
struct ScopedStandalone
{
    ScopedStandalone() : previous (juce::JUCEApplicationBase::createInstance) { juce::JUCEApplicationBase::createInstance = &noApplication; }
    ~ScopedStandalone() { juce::JUCEApplicationBase::createInstance = previous; }
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

bool writeWave (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool readWaveAll (const juce::File& file, juce::AudioBuffer<float>& out)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    out.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&out, 0, (int) reader->lengthInSamples, 0, true, true);
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::String& path)
{
    return std::make_unique<juce::PropertiesFile> (juce::File (path), juce::PropertiesFile::Options());
}

void setParameter (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

//==================================================================================================
int makeSettings (const juce::String& settingsPath, const juce::String& signalPath)
{
    ScopedStandalone standalone;
    ZePluginAudioProcessor processor;
    // Amplifier and cabinet on: the recording must show real processing. The dynamic control is
    // off, since it moves parameters on the message thread at times no offline render can repeat.
    setParameter (processor, "isAmpOn", 1.0f);
    setParameter (processor, "isCabOn", 1.0f);
    setParameter (processor, "isDynControlOn", 0.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto settings = openSettings (settingsPath);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", clientName);
    setup.setAttribute ("audioInputDeviceName", clientName);
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", blockSize);
    settings->setValue ("audioSetup", &setup);
    settings->setValue ("shouldMuteInput", true);
    settings->setValue ("filterState", state.toBase64Encoding());
    if (! settings->save())
    {
        std::cerr << "cannot write " << settingsPath << "\n";
        return 1;
    }

    // Quiet enough that the output limiter never acts on it.
    auto signal = render::makeGuitarSignal (sampleRate, signalSeconds);
    signal.applyGain (0.25f);
    return writeWave (juce::File (signalPath), signal) ? 0 : 1;
}

//==================================================================================================
struct Session
{
    jack_port_t* send = nullptr;
    jack_port_t* returns[2] {};
    std::vector<float> signal;
    std::vector<float> recorded[2];
    std::atomic<bool> armed { false };
    std::atomic<bool> finished { false };
    size_t position = 0;
};

int process (jack_nframes_t frames, void* arg)
{
    auto& s = *static_cast<Session*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (s.send, frames));
    const float* in[2] = { static_cast<float*> (jack_port_get_buffer (s.returns[0], frames)),
                           static_cast<float*> (jack_port_get_buffer (s.returns[1], frames)) };

    std::fill (out, out + frames, 0.0f);
    if (! s.armed.load() || s.finished.load())
        return 0;

    const size_t total = s.recorded[0].size();
    for (jack_nframes_t i = 0; i < frames && s.position < total; ++i, ++s.position)
    {
        out[i] = s.position < s.signal.size() ? s.signal[s.position] : 0.0f;
        s.recorded[0][s.position] = in[0][i];
        s.recorded[1][s.position] = in[1][i];
    }

    if (s.position >= total)
        s.finished.store (true);
    return 0;
}

int playRecord (const juce::String& signalPath, const juce::String& outPath, const juce::String& goPath)
{
    juce::AudioBuffer<float> signal;
    if (! readWaveAll (juce::File (signalPath), signal))
        return 1;

    Session session;
    session.signal.assign (signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples());
    const size_t total = session.signal.size() + (size_t) (tailSeconds * sampleRate);
    session.recorded[0].assign (total, 0.0f);
    session.recorded[1].assign (total, 0.0f);

    jack_status_t status {};
    auto* client = jack_client_open (clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::cerr << "cannot reach the JACK server\n";
        return 1;
    }

    session.send = jack_port_register (client, "send", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    session.returns[0] = jack_port_register (client, "return_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    session.returns[1] = jack_port_register (client, "return_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, &session);
    if (jack_activate (client) != 0)
        return 1;

    std::cout << "ready" << std::endl;
    const juce::File go (goPath);
    while (! go.exists())
        juce::Thread::sleep (20);

    session.armed.store (true);
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! session.finished.load() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    jack_client_close (client);
    if (! session.finished.load())
    {
        std::cerr << "the recording did not finish\n";
        return 1;
    }

    juce::AudioBuffer<float> recorded (2, (int) total);
    for (int ch = 0; ch < 2; ++ch)
        recorded.copyFrom (ch, 0, session.recorded[ch].data(), (int) total);
    return writeWave (juce::File (outPath), recorded) ? 0 : 1;
}

//==================================================================================================
int renderOffline (const juce::String& settingsPath, const juce::String& signalPath, const juce::String& outPath)
{
    juce::AudioBuffer<float> signal;
    if (! readWaveAll (juce::File (signalPath), signal))
        return 1;

    ScopedStandalone standalone;
    ZePluginAudioProcessor processor;
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (openSettings (settingsPath)->getValue ("filterState")))
        return 1;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.setPlayConfigDetails (1, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    // The program runs muted for a while before the signal arrives: silence first, with the
    // message loop turning so that loads handed to it finish.
    for (int i = 0; i < (int) (2.0 * sampleRate) / blockSize; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
        if (i % 16 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    const int total = signal.getNumSamples() + (int) (tailSeconds * sampleRate);
    juce::AudioBuffer<float> rendered (2, total);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        block.clear();
        if (start < signal.getNumSamples())
            block.copyFrom (0, 0, signal, 0, start, juce::jmin (n, signal.getNumSamples() - start));
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        processor.processBlock (view, midi);
        rendered.copyFrom (0, start, block, 0, 0, n);
        rendered.copyFrom (1, start, block, 1, 0, n);
    }

    return writeWave (juce::File (outPath), rendered) ? 0 : 1;
}

//==================================================================================================
double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

int compare (const juce::String& recordedPath, const juce::String& offlinePath)
{
    juce::AudioBuffer<float> recorded, offline;
    if (! readWaveAll (juce::File (recordedPath), recorded) || ! readWaveAll (juce::File (offlinePath), offline)
        || recorded.getNumChannels() < 2 || offline.getNumChannels() < 2)
    {
        std::cerr << "cannot read the recordings\n";
        return 1;
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < recorded.getNumSamples(); ++i)
            if (! std::isfinite (recorded.getSample (ch, i)))
            {
                std::cerr << "non-finite sample in the recording\n";
                return 1;
            }

    // The loop through the JACK graph delays the recording by whole periods.
    const int window = juce::jmin (recorded.getNumSamples(), offline.getNumSamples()) - 8 * blockSize;
    int bestLag = -1;
    double bestError = 1.0e9;
    const double reference = rms (offline.getReadPointer (0), window);

    for (int lag = 0; lag <= 8 * blockSize; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; i += 4)
        {
            const double d = recorded.getSample (0, i + lag) - offline.getSample (0, i);
            sum += d * d;
        }
        const double error = std::sqrt (sum / (window / 4));
        if (error < bestError)
        {
            bestError = error;
            bestLag = lag;
        }
    }

    double worst = 0.0;
    double peakDifference = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double d = recorded.getSample (ch, i + bestLag) - offline.getSample (ch, i);
            sum += d * d;
            peakDifference = juce::jmax (peakDifference, std::abs (d));
        }
        worst = juce::jmax (worst, std::sqrt (sum / window));
    }

    const double recordedLevel = rms (recorded.getReadPointer (0) + bestLag, window);
    const double relativeDb = 20.0 * std::log10 (juce::jmax (worst, 1.0e-12) / juce::jmax (reference, 1.0e-12));
    std::cout << "lag=" << bestLag << " recorded_rms=" << recordedLevel << " offline_rms=" << reference
              << " difference_rms_db=" << relativeDb << " peak_difference=" << peakDifference << "\n";

    if (reference < 1.0e-3 || recordedLevel < 1.0e-3)
    {
        std::cerr << "no signal came through\n";
        return 1;
    }
    // The same processor and state on the same blocks: only rounding may differ.
    if (relativeDb > -60.0)
    {
        std::cerr << "the recording differs from the offline render\n";
        return 1;
    }
    return 0;
}

int printState (const juce::String& settingsPath, const juce::String& parameterId)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (openSettings (settingsPath)->getValue ("filterState")) || state.getSize() == 0)
    {
        std::cerr << "no processor state stored\n";
        return 1;
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return 1;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == parameterId)
        {
            // Switches only: a parameter never moved may carry no value yet, which is its default 0.
            std::cout << juce::roundToInt (child->getDoubleAttribute ("value", 0.0)) << "\n";
            return 0;
        }

    std::cerr << "no parameter " << parameterId << "\n";
    return 1;
}
//==================================================================================================
// A state that tells whether it is whole: its number in the first four bytes, then bytes that
// follow from the number; from the size of a processor state (about 2 kB) to ten times that.
juce::MemoryBlock numberedState (juce::uint32 number)
{
    juce::MemoryBlock block (2048 + (number % 10) * 2048);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (number >> (8 * i));
    for (size_t i = 4; i < block.getSize(); ++i)
        bytes[i] = (juce::uint8) (number * 31u + (juce::uint32) i);
    return block;
}

juce::PropertiesFile::Options programSettingsOptions()
{
    return juce::CustomStandaloneFilterApp::makeSettingsOptions ("VARDO");
}

int writeStates()
{
    // The program's own settings writer; check-states reads the file with JUCE's reader.
    ZeSettingsFile settings (programSettingsOptions());
    settings.open();
    for (juce::uint32 number = 1;; ++number)
    {
        settings.setValue ("filterState", numberedState (number).toBase64Encoding());
        // What the settings' delayed save calls when its time has come.
        if (! settings.saveIfNeeded())
        {
            std::cerr << "cannot write " << settings.getFile().getFullPathName() << "\n";
            return 1;
        }
        if (number == 1)
            std::cout << "writing" << std::endl;
    }
}

int checkStates()
{
    const auto file = programSettingsOptions().getDefaultFile();
    if (! file.existsAsFile())
    {
        std::cerr << "no settings file\n";
        return 1;
    }

    juce::PropertiesFile settings (programSettingsOptions());
    if (! settings.isValidFile())
    {
        std::cerr << "the settings file does not read as a properties file\n";
        return 1;
    }

    const auto state = ZeFilterStateText::decode (settings.getValue ("filterState"));
    if (! state.has_value() || state->getSize() < 4)
    {
        std::cerr << "the settings file holds no whole state\n";
        return 1;
    }

    const auto number = juce::ByteOrder::littleEndianInt (state->getData());
    if (*state != numberedState (number))
    {
        std::cerr << "the state in the settings file is not one that was written\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto command = args[0];

    if (command == "make-settings" && args.size() == 3)
        return makeSettings (args[1], args[2]);
    if (command == "play-record" && args.size() == 4)
        return playRecord (args[1], args[2], args[3]);
    if (command == "render" && args.size() == 4)
        return renderOffline (args[1], args[2], args[3]);
    if (command == "compare" && args.size() == 3)
        return compare (args[1], args[2]);
    if (command == "state" && args.size() == 3)
        return printState (args[1], args[2]);
    if (command == "write-states" && args.size() == 1)
        return writeStates();
    if (command == "check-states" && args.size() == 1)
        return checkStates();

    std::cerr << "usage: see the top of VardoE2eAudio.cpp\n";
    return 2;
}
