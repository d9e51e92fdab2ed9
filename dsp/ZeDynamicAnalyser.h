#pragma once

#include <atomic>
#include <vector>

#include "dsp/ZeRequestFlag.h"

// Judges, sample by sample, whether the input sounds like lead playing (relatively more energy
// above a crossover near 600 Hz) or rhythm playing, and keeps the square root of the share of
// lead decisions over a sliding window.
//
// Each ring holds the squares of the longest window at the prepared rate and always records the
// newest square at its write index; a window is the stretch of that history reaching back its
// length from there, and its running sum drops the square that leaves it. A new window length
// keeps the rings, sums and indices: the sum only gains the squares of the history it now takes
// in, or loses those it leaves out, so moving Smooth neither restarts the analysis nor leaves
// squares behind that no window holds any more.
//
// Threads: prepare() allocates and runs while no block is processed. process() runs on the audio
// thread. Other threads change the balance, the window lengths or ask for a reset only through
// the request...() calls, which the audio thread carries out at the start of its next block; the
// share is an atomic the message thread reads.
class ZeDynamicAnalyser
{
public:
    ZeDynamicAnalyser();

    // Sets the rate and sizes the rings for the longest windows at that rate; then clears.
    void prepare (double sampleRate);

    // Immediate forms, for prepare and the audio thread.
    void setBalance (float balance) noexcept;
    void setWindows (float smoothing) noexcept;
    void reset() noexcept;

    // From any thread.
    void requestBalance (float balance) noexcept;
    void requestWindows (float smoothing) noexcept;
    void requestReset() noexcept;
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled, std::memory_order_release); }

    // Channel 0 of a block before the input gain, with that gain; the samples are not changed.
    void process (const float* samples, float inputGain, int count) noexcept;

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    // The share's square root, 0 to 1; reads 0 while a reset is still to be carried out.
    float getAnalysis() const noexcept;

    // Window lengths in samples for a "dynSmooth" value at a rate: 0.35 s to 0.55 s for the bands,
    // 0.3 s to 1.8 s for the decisions.
    static int bandWindowFor (float smoothing, float sampleRate) noexcept;
    static int decisionWindowFor (float smoothing, float sampleRate) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getBandWindow() const noexcept { return bandWindow; }
    int getDecisionWindow() const noexcept { return decisionWindow; }
    int getBandCapacity() const noexcept { return static_cast<int> (lowSquares.size()); }
    int getDecisionCapacity() const noexcept { return static_cast<int> (leadSquares.size()); }
    float getHighWeight() const noexcept { return highWeight; }
    float getLowWeight() const noexcept { return lowWeight; }
    float getLead() const noexcept { return lead; }

    struct Coefficients
    {
        float invA0 = 0.0f, minusA1 = 0.0f, minusA2 = 0.0f;
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    const Coefficients& getLowPass() const noexcept { return lowPass; }
    const Coefficients& getHighPass() const noexcept { return highPass; }

private:
    // The histories of the four sections (two low-pass, two high-pass, each pair in cascade, in
    // direct form I). Both bands see the same input, and a second section's input is its first
    // section's output, so the five distinct pairs of values hold every section's x1, x2, y1, y2.
    struct Histories
    {
        float input1 = 0.0f, input2 = 0.0f;
        float low1 = 0.0f, low2 = 0.0f;       // first low-pass section's output
        float lowOut1 = 0.0f, lowOut2 = 0.0f; // second low-pass section's output
        float high1 = 0.0f, high2 = 0.0f;
        float highOut1 = 0.0f, highOut2 = 0.0f;
    };

    void carryOutRequests() noexcept;

    // A running sum over the `length` newest squares of `ring` (the newest written just before
    // writeIndex), changed to span the `newLength` newest.
    static float resizeSum (float sum, const std::vector<float>& ring, int writeIndex, int length, int newLength) noexcept;
    // The ring index of the square written `length` writes before the one due at writeIndex.
    static int indexBehind (int writeIndex, int length, int capacity) noexcept;

    std::atomic<bool> enabled { false };
    float sampleRate = 48000.0f;
    float radiansPerHz = 6.2831853071795864769f / 48000.0f;
    Coefficients lowPass, highPass;
    Histories histories;
    std::vector<float> lowSquares, highSquares;
    std::vector<float> leadSquares;
    float lowSum = 0.0f, highSum = 0.0f, leadSum = 0.0f;
    // Write indices into the rings, and the indices of the squares each window drops next.
    int bandIndex = 0, decisionIndex = 0;
    int bandTail = 0, decisionTail = 0;
    int bandWindow = 21599;
    float inverseBandWindow = 1.0f / 21599.0f;
    int decisionWindow = 48000;
    float inverseDecisionWindow = 1.0f / 48000.0f;
    float lowWeight = 2.0f;
    float highWeight = 3.0f;
    float lead = 0.0f;
    std::atomic<float> analysis { 0.0f };

    std::atomic<float> pendingBalance { 0.0f };
    std::atomic<float> pendingSmoothing { 0.0f };
    ZeRequestFlag balanceRequest, windowsRequest, resetRequest;
};
