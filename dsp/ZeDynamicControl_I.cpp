/*
 * Keeps per-target switches and rhythm and lead values in atomics fed by parameter listeners, and
 * forwards balance, smoothing and reset changes to the analyser as requests. prepare re-reads the
 * same settings from the tree, sets up the analyser and starts a message-thread timer. Each tick,
 * while the master switch and at least one target are on, the timer blends every enabled target
 * between its rhythm and lead value by the analysis. It then writes the result to that target's
 * parameter as a host gesture.
 */
#include "dsp/ZeDynamicControl_I.h"

namespace
{
// Indexed like the per-target parameters' trailing numbers.
constexpr const char* targetIdTable[ZeDynamicControl_I::numTargets] = {
    "gain_1", "volume_1", "gain_2", "volume_2", "odDrive",
    "odLevel", "chorusLevel", "phaserLevel", "delayLevel", "reverbLevel"
};

// The two channel volumes range over -12 ... 12 dB; every other target over 0 ... 1.
bool isDecibelTarget (int index) noexcept
{
    return index == 1 || index == 3;
}

constexpr float volumeMinimum = -12.0f;
constexpr float volumeMaximum = 12.0f;

const juce::String isDynOnPrefix ("isDynOn_");
const juce::String rhythmPrefix ("dynRhytmVal_");
const juce::String leadPrefix ("dynLeadVal_");
} // namespace

const char* ZeDynamicControl_I::targetIdOf (int index) noexcept
{
    // An index outside the table gives an empty ID instead of reading past its end.
    return index >= 0 && index < numTargets ? targetIdTable[index] : "";
}

ZeDynamicControl_I::ZeDynamicControl_I()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
    for (int n = 0; n < numTargets; ++n)
        targetIds[(size_t) n] = targetIdTable[n];
}

ZeDynamicControl_I::~ZeDynamicControl_I()
{
    // Cleared before the timer stops, so a posted start that runs after destruction finds the flag
    // false and leaves this object alone.
    alive->store (false);
    stopTimer();
}

void ZeDynamicControl_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    Parameters raw;
    raw.isDynControlOn = fetchRaw (apvts, "isDynControlOn");
    raw.dynBal = fetchRaw (apvts, "dynBal");
    raw.dynSmooth = fetchRaw (apvts, "dynSmooth");
    bind (raw);

    // The master switch is read per block and per tick, never listened to.
    apvts.addParameterListener ("dynBal", this);
    apvts.addParameterListener ("dynSmooth", this);
    for (int n = 0; n < numTargets; ++n)
    {
        // The suffix is the target's index, so IDs such as isDynOn_0 to isDynOn_9 follow
        // targetIdTable's order.
        const juce::String suffix (n);
        apvts.addParameterListener (isDynOnPrefix + suffix, this);
        apvts.addParameterListener (rhythmPrefix + suffix, this);
        apvts.addParameterListener (leadPrefix + suffix, this);
    }
}

void ZeDynamicControl_I::setParameterTree (juce::AudioProcessorValueTreeState& apvts)
{
    tree = &apvts;
    for (int n = 0; n < numTargets; ++n)
        targetParameters[(size_t) n] = apvts.getParameter (targetIds[(size_t) n]);
}

void ZeDynamicControl_I::prepare (double sampleRate)
{
    // No block is processed during prepare, so the immediate setters are used here rather than
    // requests.
    analyser.prepare (sampleRate);
    analyser.setBalance (readRaw (parameters.dynBal));
    analyser.setWindows (readRaw (parameters.dynSmooth));

    if (tree != nullptr)
    {
        for (int n = 0; n < numTargets; ++n)
        {
            const juce::String suffix (n);
            // The per-target state is rebuilt from the tree's current values, and updateEnabled
            // then derives the analyser's switch from it.
            targetEnabled[(size_t) n].store (isSwitchOn (tree->getRawParameterValue (isDynOnPrefix + suffix)));
            rhythmValues[(size_t) n].store (readRaw (tree->getRawParameterValue (rhythmPrefix + suffix)));
            leadValues[(size_t) n].store (readRaw (tree->getRawParameterValue (leadPrefix + suffix)));
        }
        updateEnabled();
    }

    startTimerOnMessageThread();
}

void ZeDynamicControl_I::startTimerOnMessageThread()
{
    // Once started, the timer runs until destruction.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (! isTimerRunning())
            startTimer (timerIntervalMs);
        return;
    }

    // The lambda holds its own copy of the shared flag, so the flag stays valid even if this
    // object is destroyed before the call runs.
    juce::MessageManager::callAsync ([this, token = alive]
    {
        if (token->load() && ! isTimerRunning())
            startTimer (timerIntervalMs);
    });
}

void ZeDynamicControl_I::updateEnabled() noexcept
{
    bool any = false;
    for (const auto& enabled : targetEnabled)
        any = any || enabled.load (std::memory_order_relaxed);

    // Every switch-on, also of a further target, starts the analysis afresh. The reset is asked
    // for before the analyser counts as enabled, so the audio thread never analyses on old state.
    if (any)
        analyser.requestReset();
    analyser.setEnabled (any);
}

void ZeDynamicControl_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "dynBal")
    {
        analyser.requestBalance (newValue);
        return;
    }

    if (parameterID == "dynSmooth")
    {
        analyser.requestWindows (newValue);
        return;
    }

    // The target index comes from the ID's trailing number; an index outside 0 to 9 is ignored.
    const int n = parameterID.getTrailingIntValue();
    if (n < 0 || n >= numTargets)
        return;

    if (parameterID.contains (isDynOnPrefix))
    {
        // Whole part not zero; a NaN reads as off.
        targetEnabled[(size_t) n].store (newValue >= 1.0f || newValue <= -1.0f);
        updateEnabled();
    }
    else if (parameterID.contains (rhythmPrefix))
    {
        rhythmValues[(size_t) n].store (newValue);
    }
    else if (parameterID.contains (leadPrefix))
    {
        leadValues[(size_t) n].store (newValue);
    }
}

void ZeDynamicControl_I::timerCallback()
{
    // Both gates are needed: the analyser is enabled only while some target is on, and isOn reads
    // the master switch.
    if (! analyser.isEnabled() || ! isOn())
        return;

    const float a = juce::jlimit (0.0f, 1.0f, analyser.getAnalysis());

    for (int n = 0; n < numTargets; ++n)
    {
        auto* parameter = targetParameters[(size_t) n];
        if (! targetEnabled[(size_t) n].load (std::memory_order_relaxed) || parameter == nullptr)
            continue;

        // Each target's change is wrapped in its own gesture, so the host records it like a user
        // edit.
        parameter->beginChangeGesture();

        const float rhythm = rhythmValues[(size_t) n].load (std::memory_order_relaxed);
        const float lead = leadValues[(size_t) n].load (std::memory_order_relaxed);
        // Linear blend: with rhythm 0.2, lead 0.8 and a = 0.25, v = 0.2 + 0.6 × 0.25 = 0.35.
        float v = rhythm + (lead - rhythm) * a;
        // A decibel value is mapped linearly from -12 to 12 dB onto 0 to 1. For example, a blend
        // of 0 dB gives (0 + 12) / 24 = 0.5, while other targets are passed on as they are.
        if (isDecibelTarget (n))
            v = (v - volumeMinimum) / (volumeMaximum - volumeMinimum);

        parameter->setValueNotifyingHost (v);
        parameter->endChangeGesture();
    }
}
