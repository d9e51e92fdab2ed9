#include "dsp/ZeDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float glideMilliseconds = 50.0f;
constexpr float highPassHz = 80.0f;
constexpr float lowPassHz = 3000.0f;
constexpr float modulationHz = 0.5f;
constexpr float modulationDepthSeconds = 0.0015f;
constexpr float modulatedReadGain = 0.2f;
constexpr float maximumFeedback = 0.7f;

// One sample through a section; the delay's loop runs sample by sample.
inline float filterSample (ZeBiquad& filter, float x) noexcept
{
    filter.process (&x, 1);
    return x;
}
} // namespace

float ZeDelay::levelFromParameter (float x) noexcept
{
    return std::pow (16.0f, x) * 0.06666667f - 0.06666667f;
}

float ZeDelay::feedbackFromParameter (float x) noexcept
{
    return maximumFeedback * x;
}

int ZeDelay::divisionIndexFromParameter (float x) noexcept
{
    if (! (x > 0.0f)) // also a NaN
        return 0;
    if (x >= (float) (divisionCount - 1))
        return divisionCount - 1;
    return static_cast<int> (x);
}

ZeDelay::ZeDelay() = default;

void ZeDelay::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    radiansPerHz = static_cast<float> (2.0 * 3.14159265358979323846 / newSampleRate);

    leftLine.sampleRate = sampleRate;
    rightLine.sampleRate = sampleRate;

    samplesPerMs = static_cast<float> (newSampleRate * 0.001);
    glideStepsLeft = static_cast<int> (samplesPerMs * glideMilliseconds);

    for (auto* filter : { &lowPassLeft, &lowPassRight })
    {
        filter->setSampleRate (newSampleRate);
        filter->setLowPass (lowPassHz, butterworthQ, 2);
    }
    for (auto* filter : { &highPassLeft, &highPassRight })
    {
        filter->setSampleRate (newSampleRate);
        filter->setHighPass (highPassHz, butterworthQ);
    }

    lfo.sampleRate = sampleRate;
    lfo.setFrequency (modulationHz);
    lfo.depth = sampleRate * modulationDepthSeconds;

    // The longest time (4 beats at the slowest tempo) plus the modulation and the interpolation's
    // second sample: reads never reach further back into a freshly cleared line.
    const double longest = newSampleRate * 60.0 / minimumBpm * beatMultipliers.back()
                           + newSampleRate * modulationDepthSeconds + 3.0;
    reachableSamples = longest < (double) lineSize ? static_cast<int> (longest) : lineSize;
}

void ZeDelay::clearLine (ZeDelayLine& line, int samples) noexcept
{
    // Positions restart at 0 and move down; until a slot is written again, a read from a fresh
    // line lands in its first `reachableSamples` slots.
    std::fill (line.buffer.begin(), line.buffer.begin() + samples, 0.0f);
    line.writePosition = 0;
    line.readPosition = 0;
}

void ZeDelay::reset() noexcept
{
    clearLine (leftLine, reachableSamples);
    clearLine (rightLine, reachableSamples);
    leftTap = rightTap = 0.0f;
    glideValue = targetTime;
    for (auto* filter : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight })
        filter->clear();
    lfo.phase = 0.0f;
}

void ZeDelay::setBpm (float newBpm) noexcept
{
    // Kept inside the layout's range (a NaN falls to the slowest tempo), so the time never
    // leaves the part of the lines that a reset clears.
    bpm = newBpm > maximumBpm ? maximumBpm : (newBpm >= minimumBpm ? newBpm : minimumBpm);
    retarget();
}

void ZeDelay::setTimeDivision (int divisionIndex) noexcept
{
    beatMultiplier = beatMultipliers[(size_t) std::clamp (divisionIndex, 0, divisionCount - 1)];
    retarget();
}

void ZeDelay::retarget() noexcept
{
    targetTime = sampleRate * 60.0f / bpm * beatMultiplier;
    glideStepsLeft = static_cast<int> (samplesPerMs * glideMilliseconds);
}

inline float ZeDelay::nextTime() noexcept
{
    if (glideStepsLeft != 0)
    {
        glideValue += (targetTime - glideValue) / static_cast<float> (glideStepsLeft);
        --glideStepsLeft;
    }
    currentTime = glideStepsLeft != 0 ? glideValue : targetTime;
    return currentTime;
}

void ZeDelay::process (float* left, float* right, int count, bool spillingOver) noexcept
{
    const float inputGain = spillingOver ? 0.0f : level;
    if (analog)
        processAnalog (left, right, count, inputGain);
    else
        processDigital (left, right, count, inputGain);
}

void ZeDelay::processDigital (float* left, float* right, int count, float g) noexcept
{
    const float fb = feedback;

    for (int i = 0; i < count; ++i)
    {
        const float t = nextTime();
        const float xL = left[i];
        const float xR = right[i];

        // Read before the write, so a read at t returns what was written t samples earlier.
        leftTap = leftLine.read (t);
        leftLine.stepRead();
        rightTap = rightLine.read (t);
        rightLine.stepRead();

        if (pingPong)
        {
            leftLine.write (rightTap * fb + xL * g);
            rightLine.write (leftTap);
        }
        else
        {
            leftLine.write (leftTap * fb + xL * g);
            rightLine.write (rightTap * fb + xR * g);
        }

        left[i] = xL + leftTap;
        right[i] = xR + rightTap;
    }
}

void ZeDelay::processAnalog (float* left, float* right, int count, float g) noexcept
{
    const float fb = feedback;

    for (int i = 0; i < count; ++i)
    {
        const float t = nextTime();
        const float s = lfo.next();
        const float xL = left[i];
        const float xR = right[i];

        // The second read comes after the position stepped, so it is one sample shorter than t.
        const float modulatedLeft = leftLine.read (t + s);
        leftLine.stepRead();
        leftTap = modulatedReadGain * modulatedLeft + leftLine.read (t);

        const float modulatedRight = rightLine.read (t + s);
        rightLine.stepRead();
        rightTap = modulatedReadGain * modulatedRight + rightLine.read (t);

        const float loopLeft = xL * g + fb * (pingPong ? rightTap : leftTap);
        const float loopRight = pingPong ? leftTap : rightTap * fb + xR * g;

        leftLine.write (filterSample (lowPassLeft, filterSample (highPassLeft, loopLeft)));
        rightLine.write (filterSample (lowPassRight, filterSample (highPassRight, loopRight)));

        left[i] = xL + leftTap;
        right[i] = xR + rightTap;
    }
}
