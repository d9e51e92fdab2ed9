/*
 * Measures how loud presets play by running one owned processor offline, and makes the synthetic
 * guitar signal used for those measurements. The constructor prepares the processor and plays
 * silence on both amplifier channels. measure loads a preset, plays a short silence, prepares
 * again, then passes the signal through play. play feeds fixed blocks, sums the output squares and
 * ticks the dynamic control by counting samples. sinceTimer and the block buffer persist across
 * calls.
 */
#include "PresetLevelMeter.h"

#include "processor/ZePluginAudioProcessor.h"

#include <algorithm>
#include <cmath>

PresetLevelMeter::PresetLevelMeter (double rate)
    : sampleRate (rate),
      timerPeriod (juce::roundToInt (ZeDynamicControl_I::timerIntervalMs * 0.001 * rate)),
      processor (std::make_unique<ZePluginAudioProcessor>())
{
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Each model fades in the first time it plays (only while the amplifier is on); 0.75 s covers
    // the silence and the rise.
    const auto set = [this] (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("isAmpOn", 1.0f);
    for (const float channel : { 0.0f, 1.0f })
    {
        set ("ch1orCh2", channel);
        // Silence with nothing summed; at 48 kHz that is 36000 samples, 281 full blocks and one of
        // 32.
        play (nullptr, (int) (0.75 * sampleRate), nullptr);
    }
}

PresetLevelMeter::~PresetLevelMeter() = default;

double PresetLevelMeter::measure (const juce::File& presetFile, const std::vector<float>& signal)
{
    processor->setActivePresetFile (presetFile, true, true);
    // The cabinet takes the new response and starts its crossfade, which the prepare ends; the
    // model's state settles into the new gain's silence.
    play (nullptr, (int) (0.1 * sampleRate), nullptr);
    // Preparing after the silence, with the counter zeroed, starts every measured pass from the
    // same state and timer phase, whichever preset was measured before.
    processor->prepareToPlay (sampleRate, blockSize);
    sinceTimer = 0;

    double sumOfSquares = 0.0;
    play (signal.data(), (int) signal.size(), &sumOfSquares);

    // Both channels' squares are summed, hence the 2: a signal held at ±1 on both outputs gives
    // mean 1 and 0 dB. Silence or an empty signal reports -200 instead of the minus infinity log10
    // would give.
    const double meanSquare = signal.empty() ? 0.0 : sumOfSquares / (2.0 * (double) signal.size());
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : -200.0;
}

void PresetLevelMeter::play (const float* signal, int length, double* sumOfSquares)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 300 samples play as 128, 128 and 44.
        const int n = std::min (blockSize, length - start);
        block.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
        {
            if (signal != nullptr)
                block.copyFrom (channel, 0, signal + start, n);
            else
                block.clear (channel, 0, n);
        }

        processor->processBlock (block, midi);

        if (sumOfSquares != nullptr)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto* out = block.getReadPointer (channel);
                for (int i = 0; i < n; ++i)
                    *sumOfSquares += (double) out[i] * (double) out[i];
            }

        sinceTimer += n;
        if (sinceTimer >= timerPeriod)
        {
            // Subtracting keeps the remainder, so ticks come every timerPeriod samples on average
            // instead of drifting by up to a block.
            sinceTimer -= timerPeriod;
            processor->dynamicControl.timerCallback();
        }
    }
}

namespace
{
// One plucked string: a burst of filtered noise circulating in a loop of one period whose
// two-point average darkens and damps it; after `seconds` the note is choked within about 20 ms.
void pluck (std::vector<float>& out, int start, double frequency, double seconds, float amplitude, double sustain,
            double sampleRate, juce::Random& random)
{
    // Loop length sets the pitch: 48000 / 82.41 Hz rounds to 582 samples. The minimum of 2 keeps
    // the averaged neighbour a different sample.
    const int period = std::max (2, juce::roundToInt (sampleRate / frequency));
    const int held = (int) (seconds * sampleRate);
    // The note plays its held time plus a 0.1 s tail, cut short at the end of out.
    const int length = std::min ((int) out.size() - start, held + (int) (0.1 * sampleRate));
    if (length <= 0)
        return;

    std::vector<float> loop ((size_t) period);
    float previous = 0.0f;
    for (auto& x : loop)
    {
        // Each step moves halfway toward a new random value in -1..1, a one-pole lowpass that
        // softens the noise burst.
        previous += 0.5f * (random.nextFloat() * 2.0f - 1.0f - previous);
        x = previous;
    }

    const float loss = (float) sustain;
    // Per-sample factor for a 20 ms time constant: at 48 kHz it is exp(-1/960), so the level falls
    // by 1/e every 960 samples once the note is released.
    const float choke = (float) std::exp (-1.0 / (0.02 * sampleRate));
    float gain = amplitude;
    for (int i = 0, k = 0; i < length; ++i)
    {
        const int next = (k + 1) % period;
        const float y = loop[(size_t) k];
        // Writing back the scaled average of this sample and the next damps high partials fastest;
        // a sustain below 1 shortens every partial.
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
    enum class Phrase { chords, line, chugs };
    struct PhraseAt
    {
        Phrase kind;
        float peakDecibels; // soft picking to hard strumming, like a recorded DI's phrases
    };
    const PhraseAt phrases[] = { { Phrase::chords, -9.0f }, { Phrase::line, -21.0f }, { Phrase::chugs, -18.0f },
                                 { Phrase::chords, -27.0f } };
    const double phraseSeconds = 0.6;
    const int phraseLength = (int) (phraseSeconds * sampleRate);
    const auto at = [sampleRate] (double seconds) { return (int) (seconds * sampleRate); };

    std::vector<float> out;
    // A fixed seed makes the samples repeat for a given rate.
    juce::Random random (20240616);

    for (const auto& p : phrases)
    {
        std::vector<float> phrase ((size_t) phraseLength, 0.0f);
        switch (p.kind)
        {
            case Phrase::chords: // an open E and an open A chord, strummed down, then up
            {
                const int shapes[][6] = { { 40, 47, 52, 56, 59, 64 }, { 45, 52, 57, 61, 64, 69 } };
                for (int strum = 0; strum < 2; ++strum)
                    for (int s = 0; s < 6; ++s)
                        pluck (phrase, at (strum * 0.3 + 0.012 * s), noteFrequency (shapes[strum][strum == 1 ? 5 - s : s]),
                               0.28, strum == 1 ? 0.7f : 1.0f, 0.996, sampleRate, random);
                break;
            }
            case Phrase::line: // four notes up the neck, the last one ringing
            {
                const int line[] = { 64, 67, 69, 71 };
                for (int n = 0; n < 4; ++n)
                    pluck (phrase, at (n * 0.12), noteFrequency (line[n]), n == 3 ? 0.2 : 0.11,
                           0.6f + 0.4f * random.nextFloat(), 0.998, sampleRate, random);
                break;
            }
            case Phrase::chugs: // palm-muted power chords in eighths
            {
                for (int n = 0; n < 5; ++n)
                    for (const int note : { 40, 47 })
                        pluck (phrase, at (n * 0.11), noteFrequency (note), 0.07, 0.7f + 0.3f * random.nextFloat(), 0.97,
                               sampleRate, random);
                break;
            }
        }

        float highest = 0.0f;
        for (const float x : phrase)
            highest = std::max (highest, std::abs (x));
        // Each phrase is scaled so its peak sits at peakDecibels (-9 dB gives about 0.355); a
        // silent phrase stays silent. Four 0.6 s phrases make 115200 samples at 48 kHz.
        const float gain = highest > 0.0f ? juce::Decibels::decibelsToGain (p.peakDecibels) / highest : 0.0f;
        for (const float x : phrase)
            out.push_back (gain * x);
    }
    return out;
}
