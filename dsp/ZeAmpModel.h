#pragma once

#include <atomic>
#include <string_view>

#include "dsp/ZeBiquad.h"
#include "dsp/ZeDenseLayer.h"
#include "dsp/ZeLstmLayer.h"
#include "dsp/ZePeakLimiter.h"
#include "dsp/ZeRequestFlag.h"

// The preamp of one amplifier channel: a small recurrent network (LSTM 2 -> 20, dense 20 -> 1)
// that takes the guitar sample and a conditioning value (the channel's gain knob) and computes a
// value added to the sample. Around it: an input peak limiter at 1.0, a 250 ms linear ramp of the
// conditioning value, a 30 Hz high-pass on the output and a fade-in the first time it plays.
//
// Threads: process runs on the audio thread. setGainTarget may be called from any thread: it only
// stores the value and raises a request, and the audio thread starts the ramp at its next block.
// loadModel, prepare and reset run while no audio is processed, or on the audio thread itself.
class ZeAmpModel
{
public:
    ZeAmpModel();

    // Parses a model text and fills the weights; see ZeModelWeights for the errors it throws.
    void loadModel (std::string_view text);

    void prepare (double newSampleRate);
    void reset (bool clearNetwork) noexcept;
    void setGainTarget (float value) noexcept;
    void process (float* samples, int count) noexcept;
    void applyFadeIn (float* samples, int count) noexcept;

    float output = 0.0f;
    ZeDenseLayer dense;
    ZeLstmLayer lstm;
    float samplesPerMs = 48000.0f * 0.001f;
    int rampRemaining = 12000;
    float gainTarget = 0.0f;
    float gainCurrent = 0.0f;
    bool fadeActive = true;
    float fadeGain = 0.0f;
    float fadeElapsed = 0.0f;
    float fadeIncrement = 0.0f;
    ZeBiquad highPass;
    ZePeakLimiter inputLimiter;
    double sampleRate = 48000.0;

private:
    void takeRequestedGainTarget() noexcept;
    float nextConditioning() noexcept;

    std::atomic<float> requestedGainTarget { 0.0f };
    ZeRequestFlag gainRequest;
};
