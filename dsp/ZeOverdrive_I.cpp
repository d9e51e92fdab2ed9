/*
 * Runs the overdrive pedal through ZeOverdrive. Parameter listeners store drive, tone and level in
 * atomics and raise one request flag. At the start of each process call the audio thread pushes
 * all three into the core, then clips and applies tone and level. prepare seeds the atomics from
 * the parameter tree and applies them once, so the first block starts from current values.
 */
#include "dsp/ZeOverdrive_I.h"

ZeOverdrive_I::ZeOverdrive_I()
{
    // The idealities and the dry gain are fixed constants, set once here and never by a parameter.
    core.setIdealities (positiveIdeality, negativeIdeality);
    core.setDryGain (dryGain);
}

void ZeOverdrive_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    bind ({ fetchRaw (apvts, "isOverdriveOn"), fetchRaw (apvts, "odDrive"), fetchRaw (apvts, "odTone"),
            fetchRaw (apvts, "odLevel") });

    // The on switch gets no listener because isOn reads its raw value directly.
    for (auto* id : { "odDrive", "odTone", "odLevel" })
        apvts.addParameterListener (id, this);
}

void ZeOverdrive_I::prepare (double sampleRate)
{
    core.prepare (sampleRate);

    if (raw.odDrive != nullptr)
        drive.store (readRaw (raw.odDrive), std::memory_order_relaxed);
    if (raw.odTone != nullptr)
        tone.store (readRaw (raw.odTone), std::memory_order_relaxed);
    if (raw.odLevel != nullptr)
        level.store (readRaw (raw.odLevel), std::memory_order_relaxed);

    settingsChange.consume();
    applySettings();
}

void ZeOverdrive_I::process (float* samples, int count) noexcept
{
    // The settings are applied before the block is processed, so a request raised during one block
    // takes effect from the next block's first sample.
    if (settingsChange.consume())
        applySettings();

    core.process (samples, count);
    core.processToneAndLevel (samples, count);
}

void ZeOverdrive_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "odDrive")
        drive.store (newValue, std::memory_order_relaxed);
    else if (parameterID == "odTone")
        tone.store (newValue, std::memory_order_relaxed);
    else if (parameterID == "odLevel")
        level.store (newValue, std::memory_order_relaxed);
    else
        return;

    // The value is stored before the flag is raised, so the audio thread that consumes the flag
    // reads the new value.
    settingsChange.request();
}

void ZeOverdrive_I::applySettings() noexcept
{
    // Re-applying an unchanged setting recomputes the same values; the filter states stay.
    core.setDrive (drive.load (std::memory_order_relaxed));
    core.setTone (tone.load (std::memory_order_relaxed));
    core.setLevel (level.load (std::memory_order_relaxed));
}
