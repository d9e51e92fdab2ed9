#pragma once

#include <vector>

// The tuner's anti-alias cascade: biquad and first-order sections in JUCE's transposed direct
// form II, each sample through every section in turn, every state value below 1e-8 in magnitude
// (and every NaN) snapped to 0 at the end of each stretch, as a chain of juce::dsp::IIR::Filter
// processing the same stretches gives.
//
// The sections run side by side in the lanes of SSE registers, skewed by one sample per section:
// at each step the first section takes a new sample while every later one takes what the section
// before it gave one step earlier. Each lane does the scalar filter's arithmetic in the scalar
// filter's order, so the output is the same to the last bit, but the steps wait only on one
// section's recursion instead of all of them. A stretch fills and drains the skew within itself,
// so the states at its end are those after its last sample, where the snapping applies.
//
// Audio thread: process() and clear() only; setSections() allocates.
class ZeTunerCascade
{
public:
    // Coefficients normalised by a0; b2 = a2 = 0 for a first-order section.
    struct Coefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    // Sections of one pass: the lanes of up to four registers.
    static constexpr int sectionsPerPass = 16;

    // Replaces the sections, in order, with cleared states.
    void setSections (const std::vector<Coefficients>& sections);
    int numSections() const noexcept { return sectionCount; }

    // Filters count samples from input into output (the same array is fine).
    void process (const float* input, float* output, int count) noexcept;
    void clear() noexcept;

private:
    // Up to sixteen consecutive sections, the last one in the last lane of the last register.
    // Lanes before the first section pass their input through unchanged (b0 = 1, all else 0).
    struct alignas (16) Pass
    {
        float b0[sectionsPerPass], b1[sectionsPerPass], b2[sectionsPerPass];
        float a1[sectionsPerPass], a2[sectionsPerPass];
        float lv1[sectionsPerPass], lv2[sectionsPerPass];
        int registers = 0;
    };

    template <int registers>
    static void run (Pass& pass, const float* input, float* output, int count) noexcept;

    std::vector<Pass> passes;
    int sectionCount = 0;
};
