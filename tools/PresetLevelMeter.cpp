#include "PresetLevelMeter.h"

#include "processor/ZePluginAudioProcessor.h"

#include <algorithm>
#include <cmath>

double PresetLevelMeter::measure (const juce::File& presetFile, const std::vector<float>& signal, double sampleRate)
{
    ZePluginAudioProcessor processor;
    // Loaded before the first prepare, as the render tool does: the prepare builds the cabinet's
    // response, and no block plays a crossfade from the default one.
    processor.setActivePresetFile (presetFile, true, true);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Whole blocks of silence, so the signal starts at a block boundary.
    const int leadIn = (int) std::ceil (leadInSeconds * sampleRate / blockSize) * blockSize;
    const int length = (int) signal.size();
    const int timerPeriod = juce::roundToInt (ZeDynamicControl_I::timerIntervalMs * 0.001 * sampleRate);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;
    int sinceTimer = 0;

    for (int start = -leadIn; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        block.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* out = block.getWritePointer (channel);
            for (int i = 0; i < n; ++i)
                out[i] = start + i >= 0 ? signal[(size_t) (start + i)] : 0.0f;
        }

        processor.processBlock (block, midi);

        if (start >= 0)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto* out = block.getReadPointer (channel);
                for (int i = 0; i < n; ++i)
                    sumOfSquares += (double) out[i] * (double) out[i];
            }

        sinceTimer += n;
        if (sinceTimer >= timerPeriod)
        {
            sinceTimer -= timerPeriod;
            processor.dynamicControl.timerCallback();
        }
    }

    const double meanSquare = length > 0 ? sumOfSquares / (2.0 * length) : 0.0;
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : -200.0;
}

namespace
{
// One plucked string: a burst of filtered noise circulating in a loop of one period whose
// two-point average darkens and damps it; after `seconds` the note is choked within about 20 ms.
void pluck (std::vector<float>& out, int start, double frequency, double seconds, float amplitude, double sustain,
            double sampleRate, juce::Random& random)
{
    const int period = std::max (2, juce::roundToInt (sampleRate / frequency));
    const int held = (int) (seconds * sampleRate);
    const int length = std::min ((int) out.size() - start, held + (int) (0.1 * sampleRate));
    if (length <= 0)
        return;

    std::vector<float> loop ((size_t) period);
    float previous = 0.0f;
    for (auto& x : loop)
    {
        previous += 0.5f * (random.nextFloat() * 2.0f - 1.0f - previous);
        x = previous;
    }

    const float loss = (float) sustain;
    const float choke = (float) std::exp (-1.0 / (0.02 * sampleRate));
    float gain = amplitude;
    for (int i = 0, k = 0; i < length; ++i)
    {
        const int next = (k + 1) % period;
        const float y = loop[(size_t) k];
        loop[(size_t) k] = loss * 0.5f * (y + loop[(size_t) next]);
        k = next;
        if (i >= held)
            gain *= choke;
        out[(size_t) (start + i)] += gain * y;
    }
}

double noteFrequency (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }
} // namespace

std::vector<float> PresetLevelMeter::referencePlaying (double sampleRate)
{
    // Peak level of each phrase in dB re full scale, soft to hard, like a recorded DI's phrases.
    const float phrasePeaks[] = { -24.0f, -6.0f, -18.0f, -9.0f, -12.0f, -15.0f };
    const double phraseSeconds = 1.5;
    const int phraseLength = (int) (phraseSeconds * sampleRate);
    const int numPhrases = (int) std::size (phrasePeaks);

    std::vector<float> out ((size_t) (numPhrases * phraseLength), 0.0f);
    juce::Random random (20240616);

    for (int p = 0; p < numPhrases; ++p)
    {
        std::vector<float> phrase ((size_t) phraseLength, 0.0f);
        const auto at = [&] (double seconds) { return (int) (seconds * sampleRate); };

        switch (p % 3)
        {
            case 0: // open chords, strummed down and up
            {
                const int shapes[][6] = { { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 }, { 43, 47, 50, 55, 59, 67 } };
                for (int strum = 0; strum < 4; ++strum)
                {
                    const auto& shape = shapes[(size_t) ((p / 3 + strum / 2) % 3)];
                    const bool up = strum % 2 == 1;
                    for (int s = 0; s < 6; ++s)
                        pluck (phrase, at (strum * 0.375 + 0.012 * s), noteFrequency (shape[up ? 5 - s : s]), 0.36,
                               up ? 0.7f : 1.0f, 0.996, sampleRate, random);
                }
                break;
            }
            case 1: // a single-note line, some notes ringing
            {
                const int line[] = { 64, 67, 69, 71, 74, 76, 74, 71, 69, 67 };
                for (int n = 0; n < 10; ++n)
                    pluck (phrase, at (n * 0.15), noteFrequency (line[n] - (p / 3) * 5), n % 4 == 3 ? 0.4 : 0.14,
                           0.6f + 0.4f * random.nextFloat(), 0.998, sampleRate, random);
                break;
            }
            default: // palm-muted power chords in sixteenths
            {
                for (int n = 0; n < 12; ++n)
                    for (const int note : { 40, 47 })
                        pluck (phrase, at (n * 0.125), noteFrequency (note + (n >= 8 ? 3 : 0)), 0.08,
                               0.7f + 0.3f * random.nextFloat(), 0.97, sampleRate, random);
                break;
            }
        }

        float highest = 0.0f;
        for (const float x : phrase)
            highest = std::max (highest, std::abs (x));
        const float gain = highest > 0.0f ? juce::Decibels::decibelsToGain (phrasePeaks[p]) / highest : 0.0f;
        for (int i = 0; i < phraseLength; ++i)
            out[(size_t) (p * phraseLength + i)] = gain * phrase[(size_t) i];
    }
    return out;
}
