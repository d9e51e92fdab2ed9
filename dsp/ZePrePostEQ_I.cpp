/*
 * Runs the low-cut high-pass and the high-cut low-pass sections. Listeners store new cutoff
 * frequencies and raise a design request for each section. Each process call consumes its own
 * section's request and redesigns that section before filtering. prepare takes the frequencies
 * from the parameter tree and designs both sections for the new sample rate.
 */
#include "dsp/ZePrePostEQ_I.h"

#include "dsp/ZeFilterDesign.h"

void ZePrePostEQ_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    // The on switches are bound but have no listener; isLowCutOn and isHighCutOn read them
    // directly.
    bind ({ fetchRaw (apvts, "isLowCutOn"), fetchRaw (apvts, "isHighCutOn"),
            fetchRaw (apvts, "lowCutFreq"), fetchRaw (apvts, "highCutFreq") });

    for (auto* id : { "lowCutFreq", "highCutFreq" })
        apvts.addParameterListener (id, this);
}

void ZePrePostEQ_I::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lowCut.setSampleRate (newSampleRate);
    highCut.setSampleRate (newSampleRate);

    // Without bound values the defaults of 60 Hz and 16 kHz are designed.
    if (raw.lowCutFreq != nullptr)
        lowCutFrequency.store (readRaw (raw.lowCutFreq), std::memory_order_relaxed);
    if (raw.highCutFreq != nullptr)
        highCutFrequency.store (readRaw (raw.highCutFreq), std::memory_order_relaxed);

    // Designing here covers any request made so far; a later one is picked up by the next block.
    lowCutDesign.consume();
    highCutDesign.consume();
    designLowCut();
    designHighCut();
}

void ZePrePostEQ_I::reset() noexcept
{
    lowCut.clear();
    highCut.clear();
}

void ZePrePostEQ_I::processLowCut (float* samples, int count) noexcept
{
    if (lowCutDesign.consume())
        designLowCut();
    lowCut.process (samples, count);
}

void ZePrePostEQ_I::processHighCut (float* samples, int count) noexcept
{
    if (highCutDesign.consume())
        designHighCut();
    highCut.process (samples, count);
}

void ZePrePostEQ_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "lowCutFreq")
    {
        // The frequency is stored before the request so the designing block reads it.
        lowCutFrequency.store (newValue, std::memory_order_relaxed);
        lowCutDesign.request();
    }
    else if (parameterID == "highCutFreq")
    {
        highCutFrequency.store (newValue, std::memory_order_relaxed);
        highCutDesign.request();
    }
}

void ZePrePostEQ_I::designLowCut() noexcept
{
    // The frequency goes through clampDesignFrequency with the current sample rate before the
    // section is designed.
    lowCut.setHighPass (clampDesignFrequency (lowCutFrequency.load (std::memory_order_relaxed), sampleRate), q);
}

void ZePrePostEQ_I::designHighCut() noexcept
{
    highCut.setLowPass (clampDesignFrequency (highCutFrequency.load (std::memory_order_relaxed), sampleRate), q, 2);
}
