#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "dsp/ZeRawParameter.h"
#include "dsp/ZeTripleBuffer.h"

// Cabinet stage: convolves the mono signal with a loudspeaker impulse response and then raises
// the level by a fixed gain (2.8, or 2.0 from 96 kHz up). JUCE's partitioned convolution engine
// does the work; its own background loader resamples, normalises and partitions each response.
//
// Threads. setImpulseResponseFile and setDefaultImpulseResponseFile run on the message thread or
// on the host's state thread, never on the audio thread: they read and decode the WAV file right
// there and publish the decoded samples through a lock-free triple buffer. The audio thread takes
// the newest one at the start of its next cabinet stage (only while the stage is on) or in the
// next prepare, and hands it to the engine by moving the buffer: nothing is read, allocated or
// locked on the audio thread. The engine accepts new responses from one thread only, which is why
// the message thread never calls it directly. The two paths are juce::Strings owned by the
// setters' side and guarded by a mutex that the audio thread never takes.
//
// A requested file that is missing, a folder, not a readable audio file, or empty gives the
// default file; when that is unusable too, the factory response compiled into the product stands
// in, so the stage never passes the dry signal at its +8.9 dB gain. The factory response is also
// what the stage starts with until it is given a file.
class ZeCabConvolution
{
public:
    struct RawValues
    {
        std::atomic<float>* isCabOn = nullptr;
    };

    // Head block of the non-uniform partitioning.
    static constexpr int headSize = 512;

    ZeCabConvolution();
    ~ZeCabConvolution();

    void bind (const RawValues& raw) noexcept { rawIsCabOn = raw.isCabOn; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts) { bind ({ fetchRaw (apvts, "isCabOn") }); }

    // Not concurrently with process (the host never overlaps prepare and audio callbacks).
    void prepare (double sampleRate, juce::uint32 maximumBlockSize);
    // Clears the convolution history; audio thread or prepare.
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsCabOn); }
    // Channel 0 carries the signal; every channel of the block is multiplied by the stage gain.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Message thread or the host's state thread.
    void setImpulseResponseFile (const juce::String& path);
    void setDefaultImpulseResponseFile (const juce::String& path);
    juce::String getImpulseResponseFile() const;
    juce::String getDefaultImpulseResponseFile() const;

    // A decoded response waits for the audio thread. True from construction until the first
    // prepare or cabinet stage, while the factory response waits.
    bool isLoadPending() const noexcept { return pending.hasFresh(); }
    float getOutputGain() const noexcept { return outputGain; }
    // Length of the response the engine runs now, in samples at the prepared rate; audio thread.
    int currentImpulseResponseLength() const noexcept { return engine->getCurrentIRSize(); }

    // Set by the cabinet panel; the preset loader calls it after giving the stage a new file.
    std::function<void()> onFileChanged;

private:
    struct ImpulseResponse
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
    };

    // Hands the newest published response to the engine; audio thread or prepare.
    void loadImpulseResponse() noexcept;

    static bool readFile (const juce::String& path, ImpulseResponse& target);
    static bool readStream (std::unique_ptr<juce::InputStream> stream, ImpulseResponse& target);
    static void readFactoryResponse (ImpulseResponse& target);

    std::unique_ptr<juce::dsp::Convolution> engine;
    ZeTripleBuffer<ImpulseResponse> pending;
    float outputGain = 2.8f;
    std::atomic<float>* rawIsCabOn = nullptr;

    // Taken by the setters and getters only, never by the audio thread. Also serialises the
    // setters, which are the triple buffer's one writer.
    mutable std::mutex fileLock;
    juce::String defaultImpulseResponseFile;
    juce::String impulseResponseFile;

    JUCE_DECLARE_NON_COPYABLE (ZeCabConvolution)
};
