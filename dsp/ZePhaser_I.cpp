/*
 * Connects the phaser core to its parameters. bind and prepare copy level, rate and depth from the
 * parameter tree into atomics, and listeners update them. Each process call first applies any
 * pending reset or settings request, then filters one or two channels in place.
 */
#include "dsp/ZePhaser_I.h"

namespace
{
void copyRaw (const std::atomic<float>* from, std::atomic<float>& to) noexcept
{
    // An unbound parameter leaves the stored value as it is.
    if (from != nullptr)
        to.store (from->load (std::memory_order_relaxed), std::memory_order_relaxed);
}
} // namespace

void ZePhaser_I::bind (const RawValues& values) noexcept
{
    // Binding again after a state or preset load hands over the same pointers while audio may
    // run: they are only written when they differ, which happens before the first block.
    if (raw.isOn != values.isOn || raw.position != values.position || raw.level != values.level
        || raw.rate != values.rate || raw.depth != values.depth)
        raw = values;

    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);
    // The copies reach the phaser only when the audio thread next consumes this request.
    settingsRequest.request();
}

void ZePhaser_I::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isOn = fetchRaw (apvts, "isPhaserOn");
    values.position = fetchRaw (apvts, "isPhaserMonoStereo");
    values.depth = fetchRaw (apvts, "phaserDepth");
    values.rate = fetchRaw (apvts, "phaserRate");
    values.level = fetchRaw (apvts, "phaserLevel");
    bind (values);

    // The position is read by the chain at every block and needs no listener.
    for (auto* id : { "isPhaserOn", "phaserLevel", "phaserRate", "phaserDepth" })
        apvts.addParameterListener (id, this);
}

void ZePhaser_I::prepare (double sampleRate) noexcept
{
    // The request is consumed before the copies, so one raised earlier is covered by the
    // applySettings below, and one raised after this line still reaches the next block.
    settingsRequest.consume();
    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);

    // The phaser gets its sample rate before applySettings sets the LFO's frequency.
    phaser.prepare (sampleRate);
    applySettings();
}

void ZePhaser_I::reset() noexcept
{
    phaser.reset();
}

void ZePhaser_I::processMono (float* samples, int count) noexcept
{
    applyRequests();
    phaser.processMono (samples, count);
}

void ZePhaser_I::processStereo (float* left, float* right, int count) noexcept
{
    applyRequests();
    phaser.processStereo (left, right, count);
}

void ZePhaser_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "isPhaserOn")
    {
        // Switching on starts from silence; switching off keeps the state.
        if (newValue >= 1.0f && newValue < 2.0f)
            resetRequest.request();
        return;
    }

    std::atomic<float>* target = parameterID == "phaserLevel"   ? &level
                                 : parameterID == "phaserRate"  ? &rate
                                 : parameterID == "phaserDepth" ? &depth
                                                                : nullptr;
    if (target == nullptr)
        return;

    target->store (newValue, std::memory_order_relaxed);
    settingsRequest.request();
}

void ZePhaser_I::applyRequests() noexcept
{
    // isPending is a plain load that skips the exchange when nothing is asked. A reset is applied
    // before the settings.
    if (resetRequest.isPending() && resetRequest.consume())
        phaser.reset();
    if (settingsRequest.isPending() && settingsRequest.consume())
        applySettings();
}

void ZePhaser_I::applySettings() noexcept
{
    phaser.setLevel (level.load (std::memory_order_relaxed));
    phaser.setRate (rate.load (std::memory_order_relaxed));
    phaser.setDepth (depth.load (std::memory_order_relaxed));
}
