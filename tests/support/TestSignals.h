#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace testsignals
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude = 1.0f);
std::vector<float> impulse (int length, float amplitude = 1.0f);

// White noise in [-amplitude, amplitude): the same seed always gives the same samples.
std::vector<float> noise (int length, float amplitude, unsigned int seed = 1u);

// Guitar-like playing that never rests: a string plucked every 40 ms (open strings and a few
// fretted notes, decaying harmonics, two strings now and then), scaled so its peak is `peak`.
// The same length and rate always give the same samples.
std::vector<float> pluckedStrings (double sampleRate, int length, float peak = 1.0f);

// Magnitude of the steady-state response at one frequency: correlation with a sine and a cosine
// over whole periods of the tail of `signal`.
double magnitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, int skip);

double rms (const float* samples, int count);
float peak (const float* samples, int count);

// A test expectation: `actual` follows `expected` sample by sample, the largest difference below
// `relative` times the peak of `expected` (a silent reference fails). Says where it is largest.
void expectNearReference (const std::vector<float>& actual, const std::vector<double>& expected, double relative);
} // namespace testsignals
