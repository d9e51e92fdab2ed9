/*
 * Makes the mono test material for renders: a seeded, plucked-string signal normalised to a fixed
 * peak, or the left channel of a WAV file read into a buffer along with its sample rate.
 */
#include "render/RenderSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace render
{
juce::AudioBuffer<float> makeGuitarSignal (double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    auto* out = buffer.getWritePointer (0);

    // E2 A2 D3 G3 B3 E4 and a few fretted notes, plucked every 250 ms, two at a time now and then.
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 392.0, 440.0, 523.25, 659.26 };
    // A fixed seed makes the note choices, velocities and decays, and so the whole signal, the
    // same on every run.
    juce::Random random (4711);
    const int step = (int) (0.25 * sampleRate);

    for (int start = 0, k = 0; start < length; start += step, ++k)
    {
        // Every fourth pluck (k = 3, 7, 11, ...) stacks three voices on the same start; the rest
        // have one.
        const int voices = (k % 4 == 3) ? 3 : 1;
        for (int v = 0; v < voices; ++v)
        {
            const double f = notes[(size_t) random.nextInt (10)];
            const float velocity = 0.15f + 0.2f * random.nextFloat();
            const double decay = 1.5 + random.nextDouble();
            // Each note lasts at most two seconds and is cut at the buffer's end; at 48000 Hz the
            // step is 12000 samples and a note up to 96000, so about eight plucks overlap.
            const int duration = juce::jmin (length - start, (int) (2.0 * sampleRate));
            for (int i = 0; i < duration; ++i)
            {
                const double t = i / sampleRate;
                double s = 0.0;
                // Harmonic h is scaled by 1/h² and decays h times faster than the fundamental.
                for (int h = 1; h <= 8; ++h)
                    s += std::sin (2.0 * juce::MathConstants<double>::pi * f * h * t) / (h * h) * std::exp (-t * decay * h);
                out[start + i] += (float) (velocity * s);
            }
        }
    }

    const float peak = buffer.getMagnitude (0, 0, length);
    // Scales the peak to 0.5; an all-zero or empty buffer is left as it is.
    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);
    return buffer;
}

bool readWave (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    out.setSize (1, (int) reader->lengthInSamples);
    // Only the left channel is read, so the right channel of a stereo file is dropped.
    reader->read (&out, 0, (int) reader->lengthInSamples, 0, true, false);
    sampleRate = reader->sampleRate;
    return true;
}
} // namespace render
