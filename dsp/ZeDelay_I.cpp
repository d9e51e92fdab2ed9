/*
 * Connects the delay to its parameters. The listener converts each change into the core's units
 * and stores it in an atomic or raises a request. At the start of each block, the audio thread
 * copies those values into the core, applies a pending tempo change before a pending reset, and
 * then runs the core. prepare seeds the atomics from the raw values, so the first block starts
 * from the current parameters rather than the defaults.
 */
#include "dsp/ZeDelay_I.h"

ZeDelay_I::ZeDelay_I()
    : lastTapTime (juce::Time::getMillisecondCounterHiRes())
{
}

void ZeDelay_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isOn = fetchRaw (apvts, "isDelayOn");
    values.isSyncOn = fetchRaw (apvts, "isDelaySyncOn");
    values.isDigitalAnalog = fetchRaw (apvts, "isDelayDigitalAnalog");
    values.isMonoStereo = fetchRaw (apvts, "isDelayMonoStereo");
    values.isSpillOverOn = fetchRaw (apvts, "isDelaySpillOverOn");
    values.level = fetchRaw (apvts, "delayLevel");
    values.feedback = fetchRaw (apvts, "delayFeedback");
    values.timeDivision = fetchRaw (apvts, "delayTimeDivision");
    values.bpm = fetchRaw (apvts, "delayBpm");
    bind (values);

    for (auto* id : { "isDelayOn", "isDelayDigitalAnalog", "isDelayMonoStereo", "isDelaySpillOverOn",
                      "delayLevel", "delayFeedback", "delayTimeDivision", "delayBpm" })
        apvts.addParameterListener (id, this);
}

void ZeDelay_I::prepare (double sampleRate)
{
    core.prepare (sampleRate);

    analog.store (isSwitchOn (raw.isDigitalAnalog), std::memory_order_relaxed);
    pingPong.store (isSwitchOn (raw.isMonoStereo), std::memory_order_relaxed);
    level.store (ZeDelay::levelFromParameter (readRaw (raw.level)), std::memory_order_relaxed);
    feedback.store (ZeDelay::feedbackFromParameter (readRaw (raw.feedback)), std::memory_order_relaxed);
    bpm.store (readRaw (raw.bpm), std::memory_order_relaxed);
    divisionIndex.store (ZeDelay::divisionIndexFromParameter (readRaw (raw.timeDivision)), std::memory_order_relaxed);

    // Drops any tempo request raised before this point, since the tempo is set from the freshly
    // read values just below.
    tempoRequest.consume();
    applySettings();
    // Runs after core.prepare, so the target time is computed at the new sample rate.
    core.setBpm (bpm.load (std::memory_order_relaxed));
    core.setTimeDivision (divisionIndex.load (std::memory_order_relaxed));
}

void ZeDelay_I::reset() noexcept
{
    resetRequest.consume();
    core.reset();
}

void ZeDelay_I::applySettings() noexcept
{
    core.level = level.load (std::memory_order_relaxed);
    core.feedback = feedback.load (std::memory_order_relaxed);
    core.pingPong = pingPong.load (std::memory_order_relaxed);
    core.analog = analog.load (std::memory_order_relaxed);
}

void ZeDelay_I::process (float* left, float* right, int count) noexcept
{
    // Copied every block, so a change reaches the core at most one block late; the relaxed loads
    // let each value arrive independently.
    applySettings();

    // Handled before the reset, so a switch-on that comes with a tempo change jumps straight to
    // the new target, because reset sets the glide value to it.
    if (tempoRequest.consume())
    {
        core.setBpm (bpm.load (std::memory_order_relaxed));
        core.setTimeDivision (divisionIndex.load (std::memory_order_relaxed));
    }

    // The switch-on clear, asked for by the listener, happens here before the delay runs again.
    if (resetRequest.consume())
        core.reset();

    core.process (left, right, count, isSpillingOver());
}

void ZeDelay_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "isDelayOn")
    {
        // (int) value = 1 means on, written so that no value (a NaN included) is cast.
        if (newValue >= 1.0f && newValue < 2.0f)
        {
            resetRequest.request();
            switchedOn();
        }
        else
        {
            switchedOff (isSwitchOn (raw.isSpillOverOn));
        }
    }
    else if (parameterID == "delayLevel")
    {
        // Stored already converted: 0.5 becomes (16^0.5 - 1) / 15 = 0.2.
        level.store (ZeDelay::levelFromParameter (newValue), std::memory_order_relaxed);
    }
    else if (parameterID == "delayFeedback")
    {
        feedback.store (ZeDelay::feedbackFromParameter (newValue), std::memory_order_relaxed);
    }
    else if (parameterID == "delayTimeDivision")
    {
        // Truncated here, so 8.9 picks index 8, which is one beat.
        divisionIndex.store (ZeDelay::divisionIndexFromParameter (newValue), std::memory_order_relaxed);
        tempoRequest.request();
    }
    else if (parameterID == "delayBpm")
    {
        // Stored unclamped; setBpm on the audio thread clamps it to 40 to 180.
        bpm.store (newValue, std::memory_order_relaxed);
        tempoRequest.request();
    }
    else if (parameterID == "isDelayMonoStereo")
    {
        pingPong.store (newValue != 0.0f, std::memory_order_relaxed);
    }
    else if (parameterID == "isDelayDigitalAnalog")
    {
        analog.store (newValue != 0.0f, std::memory_order_relaxed);
    }
}
