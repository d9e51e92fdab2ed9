#include "dsp/ZeTuner.h"

#include "dsp/ZeRealFft.h"

#include <algorithm>
#include <cmath>

namespace
{
// The anti-alias cascade ahead of the decimation: Chebyshev type I around 3 kHz, whose transition
// band JUCE centres on the cut-off (see ZeTuner::cutOffFor below 7.5 kHz).
constexpr float cutOffHz = 3000.0f;
constexpr float passbandRippleDb = -0.05f;
constexpr float stopbandDb = -150.0f;

// The transition is 0.03 of the rate, but never wider than at 96 kHz (2880 Hz): at 192 kHz a
// 5760 Hz band centred on 3 kHz would end the passband at 120 Hz and hide every note above the
// low strings. Above 96 kHz the passband therefore keeps ending at 1560 Hz.
float transitionWidthFor (double sampleRate) noexcept
{
    return std::min (0.03f, static_cast<float> (2880.0 / sampleRate));
}

// Windows quieter than this are not analysed.
constexpr double silenceDb = -60.0;

// The page parameter is used by its integer part, like every index parameter.
bool showsTunerPage (float fxVisible) noexcept
{
    const std::atomic<float> value { fxVisible };
    return positionOf (&value) == 0;
}
} // namespace

ZeTuner::ZeTuner() = default;
ZeTuner::~ZeTuner() = default;

void ZeTuner::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    Parameters raw;
    raw.isTunerMuted = fetchRaw (apvts, "isTunerMuted");
    raw.tunerPitch = fetchRaw (apvts, "tunerPitch");
    raw.fxVisible = fetchRaw (apvts, "fxVisible");
    bind (raw);

    for (auto* id : { "isTunerMuted", "tunerPitch", "fxVisible" })
        apvts.addParameterListener (id, this);
}

int ZeTuner::decimationFor (double rate) noexcept
{
    if (rate >= 96000.0)
        return 12;
    if (rate >= 44100.0)
        return 6;

    // Below 44.1 kHz a factor of 6 would put the decimated rate under 7350 Hz, where the top
    // notes fall to four or five samples per period and the peak search takes the second period
    // (an octave low at 22.05 and 32 kHz).
    return std::max (1, static_cast<int> (rate / 7350.0));
}

float ZeTuner::cutOffFor (double rate) noexcept
{
    // JUCE's design needs the whole transition band below Nyquist; 0.4 of the rate keeps it there
    // with room, and only rates below 7.5 kHz are affected.
    return std::min (cutOffHz, static_cast<float> (0.4 * rate));
}

void ZeTuner::prepare (double newSampleRate, juce::uint32 maximumBlockSize)
{
    sampleRate = newSampleRate;
    filterSampleRate = newSampleRate;

    std::vector<ZeTunerCascade::Coefficients> sections;
    const auto designs = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev1Method (
        cutOffFor (filterSampleRate), filterSampleRate, transitionWidthFor (filterSampleRate), passbandRippleDb, stopbandDb);
    for (auto& coefficients : designs)
    {
        const float* raw = coefficients->getRawCoefficients();
        ZeTunerCascade::Coefficients section;
        if (coefficients->getFilterOrder() == 1)
        {
            section.b0 = raw[0];
            section.b1 = raw[1];
            section.a1 = raw[2];
        }
        else
        {
            jassert (coefficients->getFilterOrder() == 2);
            section.b0 = raw[0];
            section.b1 = raw[1];
            section.b2 = raw[2];
            section.a1 = raw[3];
            section.a2 = raw[4];
        }
        sections.push_back (section);
    }
    cascade.setSections (sections);

    inputBuffer.setSize (1, static_cast<int> (maximumBlockSize));
    inputBuffer.clear();

    // From 96 kHz on, twice the decimation keeps the decimated rate at 8 kHz and up, and twice the
    // window keeps its length in time.
    const bool highRate = newSampleRate >= 96000.0;
    decimation = decimationFor (newSampleRate);
    windowSize = highRate ? 2048 : 1024;
    fftOrder = highRate ? 12 : 11;
    fftSize = 1 << fftOrder;
    fft = &ZeRealFft::forSize (fftSize);
    fftTime.allocate (static_cast<size_t> (fftSize));
    fftWork.allocate (static_cast<size_t> (fft->workSize()));
    fftSpectrum.allocate (static_cast<size_t> (fftSize));

    sampleRate = newSampleRate / decimation;

    collectBuffer.setSize (1, windowSize);
    collectBuffer.clear();
    windowBuffer.setSize (1, windowSize);
    windowBuffer.clear();

    // The collection restarts with the new window: a fill level kept from a longer collection
    // would write past the end of this one.
    writePosition = 0;

    // Lags up to two periods of the lowest note; never beyond the window, whose squares the
    // normalisation walks backwards from its end (88.2 kHz would otherwise ask for 1133 lags of a
    // 1024-sample window).
    maxLag = 2 * static_cast<int> (std::ceil (sampleRate / lowestFrequency)) + 1;
    maxLag = std::min (maxLag, windowSize - 1);
    nsdf.assign (static_cast<size_t> (maxLag), 0.0f);

    muted.store (isSwitchOn (parameters.isTunerMuted), std::memory_order_relaxed);
    active.store (parameters.fxVisible != nullptr && positionOf (parameters.fxVisible) == 0, std::memory_order_release);
}

void ZeTuner::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "isTunerMuted")
    {
        muted.store (newValue != 0.0f, std::memory_order_relaxed);
    }
    else if (parameterID == "fxVisible")
    {
        const bool shown = showsTunerPage (newValue);

        // Showing the page clears the filters and buffers; the audio thread may be using them, so
        // it does the clearing itself. The request is made before the page counts as shown, so the
        // first analysed block already starts clean.
        if (shown)
            clearRequest.request();
        active.store (shown, std::memory_order_release);
    }
}

void ZeTuner::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! active.load (std::memory_order_acquire))
        return;

    if (clearRequest.consume())
        clearState();

    const int total = buffer.getNumSamples();
    const int capacity = inputBuffer.getNumSamples();
    if (buffer.getNumChannels() > 0 && total > 0 && capacity > 0)
    {
        const float* channel0 = buffer.getReadPointer (0);
        for (int start = 0; start < total; start += capacity)
            analyse (channel0 + start, std::min (capacity, total - start));
    }

    if (muted.load (std::memory_order_relaxed))
        buffer.clear();
}

void ZeTuner::analyse (const float* samples, int count) noexcept
{
    float* const filtered = inputBuffer.getWritePointer (0);
    cascade.process (samples, filtered, count);

    // A NaN or infinity in the input would stay in the filters' state for good and blind the
    // detector; the stretch's last output shows it, so one check per stretch finds it. The
    // stretch is dropped and the analysis starts over.
    if (! std::isfinite (filtered[count - 1]))
    {
        clearState();
        writePosition = 0;
        return;
    }

    float* const collect = collectBuffer.getWritePointer (0);
    const int collectLength = decimation * windowSize;

    // Windows are counted in input samples, so they complete at the same sample whatever the
    // block boundaries; of each window's input only every decimation-th sample is kept.
    for (int done = 0; done < count;)
    {
        const int take = std::min (count - done, collectLength - writePosition);
        const int remainder = writePosition % decimation;
        for (int j = remainder == 0 ? 0 : decimation - remainder; j < take; j += decimation)
            collect[(writePosition + j) / decimation] = filtered[done + j];

        writePosition += take;
        done += take;

        if (writePosition == collectLength)
        {
            writePosition = 0;
            completeWindow();
        }
    }
}

void ZeTuner::completeWindow() noexcept
{
    const float* collect = collectBuffer.getReadPointer (0);
    float* window = windowBuffer.getWritePointer (0);

    double sumOfSquares = 0.0;
    for (int k = 0; k < windowSize; ++k)
    {
        window[k] = collect[k];
        sumOfSquares += static_cast<double> (window[k]) * static_cast<double> (window[k]);
    }

    const double rms = std::sqrt (sumOfSquares / windowSize);
    if (rms > 0.0 && 20.0 * std::log10 (rms) >= silenceDb)
        detectPitch();
    else
        frequency.store (noPitch, std::memory_order_relaxed);
}

void ZeTuner::detectPitch() noexcept
{
    float* w = windowBuffer.getWritePointer (0);
    const int size = windowSize;
    const int half = fftSize / 2;

    // Linear autocorrelation through a zero-padded FFT: power spectrum, then back, scaled by
    // 1 / fftSize (a power of two, so the scaling itself rounds nothing).
    float* time = fftTime.data();
    std::copy (w, w + size, time);
    std::fill (time + size, time + fftSize, 0.0f);
    float* re = fftSpectrum.data();
    float* im = re + half;
    fft->forward (time, fftWork.data(), re);

    // The split spectrum keeps the real Nyquist bin in bin 0's imaginary place.
    const float scale = 1.0f / static_cast<float> (fftSize);
    const float nyquist = im[0] * im[0] * scale;
    re[0] = re[0] * re[0] * scale;
    im[0] = nyquist;
    for (int bin = 1; bin < half; ++bin)
    {
        re[bin] = (re[bin] * re[bin] + im[bin] * im[bin]) * scale;
        im[bin] = 0.0f;
    }

    fft->inverse (re, fftWork.data(), time);
    const float* r = time;

    for (int j = 0; j < size; ++j)
        w[j] *= w[j];
    const float* s = w;

    // The normaliser drops the square at index tau (not tau - 1) from the front: the estimate's
    // figures were tuned with it that way.
    nsdf[0] = 1.0f;
    float m = 2.0f * r[0];
    for (int tau = 1; tau < maxLag; ++tau)
    {
        m = m - s[tau] - s[size - tau];
        nsdf[(size_t) tau] = 2.0f * r[tau] / m;
    }

    float period = 0.0f;
    for (int tau = 1; tau <= maxLag - 2; ++tau)
    {
        const float a = nsdf[(size_t) tau - 1];
        const float b = nsdf[(size_t) tau];
        const float c = nsdf[(size_t) tau + 1];

        if (b > threshold && b > a && b > c)
        {
            period = static_cast<float> (tau) + 0.5f * (a - c) / (a - 2.0f * b + c);
            break;
        }
    }

    if (period != 0.0f)
    {
        const double f = sampleRate / static_cast<double> (period);
        if (f >= lowestFrequency && f <= highestFrequency)
        {
            frequency.store (f, std::memory_order_relaxed);
            return;
        }
    }

    frequency.store (noPitch, std::memory_order_relaxed);
}

void ZeTuner::clearState() noexcept
{
    cascade.clear();
    inputBuffer.clear();
    collectBuffer.clear();
    windowBuffer.clear();
}
