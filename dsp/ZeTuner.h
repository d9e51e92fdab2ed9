#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

#include "dsp/ZeAlignedFloats.h"
#include "dsp/ZeRawParameter.h"
#include "dsp/ZeRequestFlag.h"
#include "dsp/ZeTunerCascade.h"

class ZeRealFft;

// Pitch detector of the tuner page. While the page is shown it low-passes and decimates a copy of
// channel 0, collects non-overlapping windows and runs a normalised square-difference estimate on
// every window that reaches -60 dBFS; with muting on it also silences the block.
//
// Only every decimation-th filtered sample is kept: the collection holds the decimated window
// itself, not the full-rate stretch it is taken from. The anti-alias cascade (ZeTunerCascade)
// gives the output of a chain of juce::dsp::IIR::Filter to the last bit. The autocorrelation's
// transforms run on FFTW (ZeRealFft), which allocates nothing while it runs; it agrees with
// JUCE's portable FFT to float rounding.
//
// Threads: process() runs on the audio thread. The listener may run on any thread: it only stores
// flags and requests the clear that showing the page asks for, which the audio thread carries out
// at its next block. The estimate is an atomic the editor polls.
class ZeTuner : public juce::AudioProcessorValueTreeState::Listener
{
public:
    struct Parameters
    {
        std::atomic<float>* isTunerMuted = nullptr;
        std::atomic<float>* tunerPitch = nullptr;
        std::atomic<float>* fxVisible = nullptr;
    };

    // The estimate when a window is too quiet or holds no usable period.
    static constexpr double noPitch = 1.0;
    static constexpr double lowestFrequency = 26.0;
    static constexpr double highestFrequency = 1400.0;

    ZeTuner();
    ~ZeTuner() override;

    void bind (const Parameters& raw) noexcept { parameters = raw; }
    void bindParameters (juce::AudioProcessorValueTreeState& apvts);

    // Allocates and designs; never while process() may run. Takes muting and the page from the
    // bound raw values.
    void prepare (double sampleRate, juce::uint32 maximumBlockSize);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Last estimate in Hz (noPitch when none); 0 until the first window.
    double detectedFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }

    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }
    bool isMuted() const noexcept { return muted.load (std::memory_order_relaxed); }
    int getDecimation() const noexcept { return decimation; }
    int getWindowSize() const noexcept { return windowSize; }
    int getMaxLag() const noexcept { return maxLag; }
    int getFftOrder() const noexcept { return fftOrder; }
    double getDecimatedRate() const noexcept { return sampleRate; }
    int getNumFilterSections() const noexcept { return cascade.numSections(); }

    // The decimation for a rate: 12 from 96 kHz, 6 from 44.1 kHz, and below that the largest
    // factor that keeps the decimated rate at 7350 Hz or more (the 44.1 kHz figure), so every
    // rate the detector is given lies where its lags and threshold were tuned.
    static int decimationFor (double sampleRate) noexcept;
    // The anti-alias cut-off: 3000 Hz, lowered below 7.5 kHz so the design stays under Nyquist.
    static float cutOffFor (double sampleRate) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    void analyse (const float* samples, int count) noexcept;
    void completeWindow() noexcept;
    void detectPitch() noexcept;
    void clearState() noexcept;

    Parameters parameters;

    double sampleRate = 48000.0;
    std::atomic<bool> muted { true };
    std::atomic<bool> active { false };
    std::atomic<double> frequency { 0.0 };
    ZeRequestFlag clearRequest;

    // The filtered stretch, as long as the announced block size; longer blocks are analysed in
    // stretches of that length.
    juce::AudioBuffer<float> inputBuffer;
    double filterSampleRate = 48000.0;
    ZeTunerCascade cascade;
    int decimation = 6;
    int windowSize = 1024;
    // The decimated samples of the window being collected, and the last complete window.
    juce::AudioBuffer<float> collectBuffer;
    juce::AudioBuffer<float> windowBuffer;
    // Input samples collected into the current window, 0 ... decimation x windowSize - 1.
    int writePosition = 0;
    int maxLag = 0;
    float threshold = 0.8f;
    int fftOrder = 11;
    int fftSize = 2048;
    // The zero-padded window, FFTW's working buffer and the spectrum (on 64-byte boundaries, as
    // the plans expect); the autocorrelation comes back in the window's buffer.
    ZeAlignedFloats fftTime, fftWork, fftSpectrum;
    const ZeRealFft* fft = nullptr;
    std::vector<float> nsdf;

    JUCE_DECLARE_NON_COPYABLE (ZeTuner)
};
