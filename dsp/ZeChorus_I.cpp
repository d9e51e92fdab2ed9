/*
 * Keeps the chorus core in step with its parameters across threads. Level, rate and depth are
 * mirrored into atomics at bind, at prepare and by the listener, and each change raises the
 * settings request. The audio thread services pending requests at the start of each block, before
 * the core processes it.
 */
#include "dsp/ZeChorus_I.h"

namespace
{
// A null pointer leaves the mirrored value as it was.
void copyRaw (const std::atomic<float>* from, std::atomic<float>& to) noexcept
{
    if (from != nullptr)
        to.store (from->load (std::memory_order_relaxed), std::memory_order_relaxed);
}
} // namespace

void ZeChorus_I::bind (const RawValues& values) noexcept
{
    // Binding again after a state or preset load hands over the same pointers while audio may
    // run: they are only written when they differ, which happens before the first block.
    if (raw.isOn != values.isOn || raw.position != values.position || raw.level != values.level
        || raw.rate != values.rate || raw.depth != values.depth)
        raw = values;

    // The core is not touched here, since audio may run; the request lets the next block apply
    // these copies.
    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);
    settingsRequest.request();
}

void ZeChorus_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isOn = fetchRaw (apvts, "isChorusOn");
    values.position = fetchRaw (apvts, "isChorusMonoStereo");
    values.depth = fetchRaw (apvts, "chorusDepth");
    values.rate = fetchRaw (apvts, "chorusRate");
    values.level = fetchRaw (apvts, "chorusLevel");
    bind (values);

    // The position is read by the chain at every block and needs no listener.
    for (auto* id : { "isChorusOn", "chorusLevel", "chorusRate", "chorusDepth" })
        apvts.addParameterListener (id, this);
}

void ZeChorus_I::prepare (double sampleRate) noexcept
{
    // Consumed before copying, so a change arriving after the copy raises the request again and is
    // not lost.
    settingsRequest.consume();
    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);

    chorus.prepare (sampleRate);
    // After chorus.prepare, which sets the sample-rate dependent fields these settings are
    // converted with.
    applySettings();
}

void ZeChorus_I::reset() noexcept
{
    chorus.reset();
}

void ZeChorus_I::processMono (float* samples, int count) noexcept
{
    applyRequests();
    chorus.processMono (samples, count);
}

void ZeChorus_I::processStereo (float* left, float* right, int count) noexcept
{
    applyRequests();
    chorus.processStereo (left, right, count);
}

void ZeChorus_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Only values from 1 up to below 2 count as on; the reset waits for the audio thread's next
    // block.
    if (parameterID == "isChorusOn")
    {
        // Switching on starts from silence; switching off keeps the state.
        if (newValue >= 1.0f && newValue < 2.0f)
            resetRequest.request();
        return;
    }

    // Unknown IDs give no target and change nothing.
    std::atomic<float>* target = parameterID == "chorusLevel"   ? &level
                                 : parameterID == "chorusRate"  ? &rate
                                 : parameterID == "chorusDepth" ? &depth
                                                                : nullptr;
    if (target == nullptr)
        return;

    target->store (newValue, std::memory_order_relaxed);
    settingsRequest.request();
}

void ZeChorus_I::applyRequests() noexcept
{
    // Reset comes before settings, so a block after switching on starts from a cleared core with
    // the newest settings.
    if (resetRequest.isPending() && resetRequest.consume())
        chorus.reset();
    if (settingsRequest.isPending() && settingsRequest.consume())
        applySettings();
}

void ZeChorus_I::applySettings() noexcept
{
    chorus.setLevel (level.load (std::memory_order_relaxed));
    chorus.setRate (rate.load (std::memory_order_relaxed));
    chorus.setDepth (depth.load (std::memory_order_relaxed));
}
