#pragma once

#include "dsp/ZeBiquad.h"
#include "dsp/ZeDelayLine.h"
#include "dsp/ZeLfo.h"

#include <array>

// Stereo tempo delay: the time is a multiple of one beat, glides linearly over 50 ms whenever it
// changes, and the echoes either stay on their side or bounce between left and right (ping-pong).
// The digital voicing feeds the echoes back unfiltered; the analog voicing band-limits the loop
// (80 Hz high-pass, 3 kHz low-pass) and adds a slowly modulated second read at one fifth of the
// level. The dry signal always passes at unity.
//
// Audio-thread object: prepare, reset, the setters and process belong to one thread at a time
// (ZeDelay_I carries changes from other threads over at the start of a block). Both lines are
// allocated once, by the constructor; nothing allocates afterwards.
class ZeDelay
{
public:
    // 4 beats at 40 BPM (6 s) fit up to about 219 kHz; longer delays are clamped to the line.
    static constexpr int lineSize = 1316572;
    static constexpr int divisionCount = 15;
    static constexpr std::array<float, divisionCount> beatMultipliers {
        1.0f / 6.0f, 3.0f / 16.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f, 2.0f / 3.0f, 3.0f / 4.0f,
        1.0f,        4.0f / 3.0f,  3.0f / 2.0f, 2.0f,        8.0f / 3.0f, 3.0f,        4.0f
    };
    // The tempo range of the layout's "delayBpm".
    static constexpr float minimumBpm = 40.0f;
    static constexpr float maximumBpm = 180.0f;

    // (16^x - 1) / 15: 0 gives nothing, 0.5 gives 0.2, 1 gives unity.
    static float levelFromParameter (float x) noexcept;
    // At most 0.7, so the digital loop always decays.
    static float feedbackFromParameter (float x) noexcept;
    // Truncates a "delayTimeDivision" value to an index of the table, clamped to it.
    static int divisionIndexFromParameter (float x) noexcept;

    ZeDelay();

    void prepare (double newSampleRate);
    // Clears the lines, loop filters and modulation; the time jumps to its target.
    void reset() noexcept;

    // Each sets a new target time that the delay glides to over 50 ms.
    void setBpm (float bpm) noexcept;
    void setTimeDivision (int divisionIndex) noexcept;

    // Both channels in place; while spilling over the input feeds no line.
    void process (float* left, float* right, int count, bool spillingOver) noexcept;

    float sampleRate = 48000.0f;
    float radiansPerHz = 6.2831853071795864769f / 48000.0f;
    float level = 0.2f;
    float feedback = 0.25f;
    float bpm = 80.0f;
    float beatMultiplier = 8.0f;
    bool pingPong = true;
    bool analog = false;
    float leftTap = 0.0f, rightTap = 0.0f;
    float currentTime = 0.0f;
    float samplesPerMs = 48.0f;
    int glideStepsLeft = 2400;
    float targetTime = 0.0f;
    float glideValue = 0.0f;
    ZeDelayLine leftLine { lineSize };
    ZeDelayLine rightLine { lineSize };
    ZeLfo lfo;
    ZeBiquad highPassLeft, highPassRight;
    ZeBiquad lowPassLeft, lowPassRight;

    // How much of each line a read can reach at this rate; only that part needs clearing.
    int reachableSamples = lineSize;

private:
    void retarget() noexcept;
    float nextTime() noexcept;
    void processDigital (float* left, float* right, int count, float inputGain) noexcept;
    void processAnalog (float* left, float* right, int count, float inputGain) noexcept;
    static void clearLine (ZeDelayLine& line, int samples) noexcept;
};
