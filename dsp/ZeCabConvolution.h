#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeConvolutionEngine.h"
#include "dsp/ZeImpulseResponse.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeTripleBuffer.h"

// Cabinet stage: convolves the mono signal with a loudspeaker impulse response and then raises
// the level by a fixed gain (2.8 at 48 kHz, scaled by the root of 48 kHz / rate, so the stage
// plays at one level at every rate). Each response is read and checked by ZeImpulseResponse,
// resampled to the stage's rate and scaled to an energy of 1/64 (0.125 in amplitude), then run by
// a zero-latency partitioned convolution (ZeConvolutionEngine).
//
// Threads. setImpulseResponseFile and setDefaultImpulseResponseFile run on the message thread or
// on the host's state thread, never on the audio thread: they read and decode the WAV file right
// there, build the engine for the prepared rate and block size, and publish both through a
// lock-free triple buffer. The audio thread takes the newest at the start of its next cabinet
// stage (only while the stage is on) or in the next prepare, and swaps it in: nothing is read,
// allocated, freed or locked on the audio thread; the engine it swapped out returns to the writer
// side, which frees it. A new response fades in over 50 ms while the one before it fades out
// (both run meanwhile); a response arriving during a fade waits for its end. The paths, the rate
// and the block size are guarded by a mutex that the audio thread never takes; prepare takes it,
// so a response is always built for the rate and block size the stage runs at.
//
// A requested file that is missing, a folder, not a regular file, or that ZeImpulseResponse finds
// unreadable (not WAV, an absurd rate or length, a sample that is not finite or far beyond full
// scale, no energy; once prepared, nothing left at the stage's rate) gives the default file; when
// that is unusable too, the factory response compiled into the product stands in, so the stage
// never passes the dry signal at its +8.9 dB gain. The factory response is also what the stage
// starts with until it is given a file, and what it runs when a new rate leaves nothing of the
// response it had.
class ZeCabConvolution
{
public:
    struct RawValues
    {
        std::atomic<float>* isCabOn = nullptr;
    };

    ZeCabConvolution();
    ~ZeCabConvolution();

    void bind (const RawValues& raw) noexcept { rawIsCabOn = raw.isCabOn; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts) { bind ({ fetchRaw (apvts, "isCabOn") }); }

    // Not concurrently with process (the host never overlaps prepare and audio callbacks).
    void prepare (double sampleRate, juce::uint32 maximumBlockSize);
    // Clears the convolution history and ends a fade; audio thread or prepare.
    void reset() noexcept;
    bool isOn() const noexcept { return isSwitchOn (rawIsCabOn); }
    // Channel 0 carries the signal; every channel of the block is multiplied by the stage gain.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Message thread or the host's state thread.
    void setImpulseResponseFile (const juce::String& path);
    // The player's own choice of a file: one that cannot be decoded is refused (false) and the
    // stage keeps the response it runs, instead of falling back to the default as a preset or a
    // restored state does.
    bool setImpulseResponseFileIfReadable (const juce::String& path);
    // Whether the stage could use the file: it is a regular file that ZeImpulseResponse reads
    // (its sound is read for the question).
    static bool isReadableImpulseResponse (const juce::String& path);
    void setDefaultImpulseResponseFile (const juce::String& path);
    juce::String getImpulseResponseFile() const;
    juce::String getDefaultImpulseResponseFile() const;

    // A decoded response waits for the audio thread. True from construction until the first
    // prepare or cabinet stage, while the factory response waits.
    bool isLoadPending() const noexcept { return pending.hasFresh(); }
    float getOutputGain() const noexcept { return outputGain; }
    // The stage gain at a rate.
    static float gainAt (double sampleRate) noexcept;
    // Length of the response running now, in samples at the prepared rate; audio thread.
    int currentImpulseResponseLength() const noexcept;

    // Set by the cabinet panel; the preset loader calls it after giving the stage a new file.
    std::function<void()> onFileChanged;

private:
    // A decoded file and, once the stage is prepared, the engine that runs it.
    struct Response
    {
        ZeImpulseResponse impulse;
        std::unique_ptr<ZeConvolutionEngine> engine;
        double engineRate = 0.0; // the rate the engine was built for

        void swap (Response& other) noexcept;
    };

    // Swaps in the newest published response, if any; audio thread or prepare.
    void takeNewResponse() noexcept;
    void runEngines (float* samples, int count) noexcept;

    // Publishes `path`, or with `fallBack` the default (or the factory response) when it cannot be
    // read; without `fallBack` an unreadable file changes nothing. False when `path` was unreadable.
    bool changeFile (const juce::String& path, bool fallBack);

    // Resamples, normalises and partitions; none when nothing of the response is left at the
    // rate. Not on the audio thread.
    static std::unique_ptr<ZeConvolutionEngine> buildEngine (const ZeImpulseResponse& impulse, double rate, int blockSize);
    // Reads the file into `target` and, once the stage is prepared, builds its engine; false when
    // the file is unreadable or nothing of it is left at the prepared rate.
    bool loadInto (const juce::String& path, Response& target) const;
    // The factory response, with its engine once the stage is prepared.
    void loadFactoryResponse (Response& target) const;
    static void readFactoryResponse (ZeImpulseResponse& target);

    ZeTripleBuffer<Response> pending;
    // Audio thread (and prepare): the response running, and the one fading out.
    Response current, previous;
    int fadeLength = 0;
    int fadeDone = 0;
    bool fading = false;
    ZeAlignedFloats fadeInput, fadeOutput;

    float outputGain = 2.8f;
    std::atomic<float>* rawIsCabOn = nullptr;

    // Taken by the setters, the getters and prepare, never by the audio thread. Also serialises
    // the setters, which are the triple buffer's one writer.
    mutable std::mutex fileLock;
    juce::String defaultImpulseResponseFile;
    juce::String impulseResponseFile;
    double preparedRate = 0.0; // 0 until the first prepare: responses are built there
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (ZeCabConvolution)
};
