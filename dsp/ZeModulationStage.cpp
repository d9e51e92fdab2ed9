/*
 * Wraps a chorus or phaser core so that parameter changes arriving on any thread reach it only on
 * the audio thread. Listener callbacks write level, rate and depth into atomics and raise
 * settingsRequest, while a switch-on raises resetRequest. Each processMono or processStereo call
 * first applies pending requests, then runs the core. bind or bindParameters comes first, then
 * prepare, which pushes the current settings directly.
 */
#include "dsp/ZeModulationStage.h"

#include "dsp/ZeChorus.h"
#include "dsp/ZePhaser.h"

namespace
{
// An unbound pointer leaves the stage's own copy unchanged.
void copyRaw (const std::atomic<float>* from, std::atomic<float>& to) noexcept
{
    if (from != nullptr)
        to.store (from->load (std::memory_order_relaxed), std::memory_order_relaxed);
}
} // namespace

template <typename Core>
void ZeModulationStage<Core>::bind (const RawValues& values) noexcept
{
    // Binding again after a state or preset load hands over the same pointers while audio may
    // run: they are only written when they differ, which happens before the first block.
    if (raw.isOn != values.isOn || raw.position != values.position || raw.level != values.level
        || raw.rate != values.rate || raw.depth != values.depth)
        raw = values;

    // Copying the current values and raising a request lets the next block apply them even when
    // prepare is not called again, as after a preset load.
    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);
    settingsRequest.request();
}

template <typename Core>
void ZeModulationStage<Core>::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isOn = fetchRaw (apvts, ids.isOn);
    values.position = fetchRaw (apvts, ids.position);
    values.depth = fetchRaw (apvts, ids.depth);
    values.rate = fetchRaw (apvts, ids.rate);
    values.level = fetchRaw (apvts, ids.level);
    bind (values);

    // The position is read by the chain at every block and needs no listener.
    for (auto* id : { ids.isOn, ids.level, ids.rate, ids.depth })
        apvts.addParameterListener (id, this);
}

template <typename Core>
void ZeModulationStage<Core>::prepare (double sampleRate) noexcept
{
    // The request is dropped here because applySettings below already pushes the same values, so
    // the first block does nothing extra.
    settingsRequest.consume();
    copyRaw (raw.level, level);
    copyRaw (raw.rate, rate);
    copyRaw (raw.depth, depth);

    core.prepare (sampleRate);
    applySettings();
}

template <typename Core>
void ZeModulationStage<Core>::reset() noexcept
{
    core.reset();
}

template <typename Core>
void ZeModulationStage<Core>::processMono (float* samples, int count) noexcept
{
    applyRequests();
    core.processMono (samples, count);
}

template <typename Core>
void ZeModulationStage<Core>::processStereo (float* left, float* right, int count) noexcept
{
    applyRequests();
    core.processStereo (left, right, count);
}

template <typename Core>
void ZeModulationStage<Core>::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ids.isOn)
    {
        // Switching on starts from silence; switching off keeps the state.
        if (newValue >= 1.0f && newValue < 2.0f)
            resetRequest.request();
        return;
    }

    // The position and any other ID fall through to nullptr and are ignored.
    std::atomic<float>* target = parameterID == ids.level   ? &level
                                 : parameterID == ids.rate  ? &rate
                                 : parameterID == ids.depth ? &depth
                                                            : nullptr;
    if (target == nullptr)
        return;

    target->store (newValue, std::memory_order_relaxed);
    settingsRequest.request();
}

template <typename Core>
void ZeModulationStage<Core>::applyRequests() noexcept
{
    // The reset is done before the settings are applied, and each request is acted on only when
    // consume reports it taken.
    if (resetRequest.isPending() && resetRequest.consume())
        core.reset();
    if (settingsRequest.isPending() && settingsRequest.consume())
        applySettings();
}

template <typename Core>
void ZeModulationStage<Core>::applySettings() noexcept
{
    core.setLevel (level.load (std::memory_order_relaxed));
    core.setRate (rate.load (std::memory_order_relaxed));
    core.setDepth (depth.load (std::memory_order_relaxed));
}

template class ZeModulationStage<ZeChorus>;
template class ZeModulationStage<ZePhaser>;
