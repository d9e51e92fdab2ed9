#include "processor/ZePluginAudioProcessor.h"

#include "dsp/ZeDecibels.h"

#include <cmath>

namespace
{
// The longest stretch any stage sees at once: the gate's gain buffer and the convolution engine
// are sized for the announced block size, never for more than this.
constexpr int maximumSubBlock = 8192;

// Far beyond anything the chain makes from a real signal (+60 dB over full scale): a value
// above it comes from a stage that has run away, and would go on ringing in the feedback paths.
constexpr float absurdLevel = 1000.0f;

// False for a NaN, an infinity and a finite value beyond absurdLevel.
bool isSound (float x) noexcept
{
    return std::abs (x) <= absurdLevel;
}
} // namespace

void ZePluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int hostBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // The first call always sets up: the remembered 48000 Hz and 1 sample are only a start.
    const bool changed = ! hasBeenPrepared
                         || static_cast<juce::int64> (sampleRate) != static_cast<juce::int64> (lastSampleRate)
                         || hostBlockSize != lastBlockSize;

    if (changed)
    {
        while (isLoadingState.load())
        {
            const auto start = juce::Time::getMillisecondCounter();
            while (juce::Time::getMillisecondCounter() == start)
                juce::Thread::sleep (1);
        }

        lastSampleRate = sampleRate;
        lastBlockSize = hostBlockSize;
        prepareModules (sampleRate, hostBlockSize);
        hasBeenPrepared = true;
    }

    if (dspResetRequest.consume())
        resetDspState();
    resetForPlayback();

    programQueue.prepared();
}

void ZePluginAudioProcessor::prepareModules (double sampleRate, int hostBlockSize)
{
    const auto stageBlockSize = juce::jmin (hostBlockSize, maximumSubBlock);

    tuner.prepare (sampleRate, static_cast<juce::uint32> (stageBlockSize));
    dynamicControl.prepare (sampleRate);
    inputGainLinear.store (decibelsToGain (readRaw (rawInputGaindB)));
    outputGainLinear.store (decibelsToGain (readRaw (rawOutputGaindB)));
    prePostEq.prepare (sampleRate);
    noiseGate.prepare (sampleRate, stageBlockSize);
    compressor.prepare (sampleRate);
    overdrive.prepare (sampleRate);
    chorus.prepare (sampleRate);
    phaser.prepare (sampleRate);
    amp.prepare (sampleRate);
    cabinet.prepare (sampleRate, static_cast<juce::uint32> (stageBlockSize));
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);

    outputLimiter.setup (sampleRate, 300.0f, std::pow (10.0f, -0.025f));
}

void ZePluginAudioProcessor::resetForPlayback() noexcept
{
    dynamicControl.analyser.reset();
    noiseGate.reset();
    compressor.reset();
    overdrive.reset();
    amp.reset (false);
    cabinet.reset();
    prePostEq.reset();
    resetEffectTails();
    outputLimiter.clearEnvelopes();
}

void ZePluginAudioProcessor::resetDspState() noexcept
{
    noiseGate.reset();
    compressor.reset();
    overdrive.reset();
    amp.reset (true);
    cabinet.reset();
    prePostEq.reset();
    resetEffectTails();
    outputLimiter.clearEnvelopes();
    dynamicControl.analyser.reset();
}

void ZePluginAudioProcessor::resetEffectTails() noexcept
{
    chorus.reset();
    phaser.reset();
    delay.reset();
    reverb.reset();
}

void ZePluginAudioProcessor::takeBlockEvents (const juce::MidiBuffer& midi) noexcept
{
    if (pendingMidi.offer (midi))
        messageThread.notifyLater (midiNotification);
    if (programQueue.blockProcessed())
        messageThread.notifyLater (programNotification);
}

void ZePluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host bypasses an instance from its first block on as often as from the middle of a song:
    // a footswitch or a program chosen meanwhile must act as it would while the chain runs.
    takeBlockEvents (midi);
    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

void ZePluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    takeBlockEvents (midi);

    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    if (dspResetRequest.consume())
        resetDspState();

    if (! isStandalone())
        readHostPosition();

    // No stage ever sees more samples than it was prepared for.
    const int subBlock = juce::jmin (lastBlockSize, maximumSubBlock);
    float* const channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    for (int start = 0; start < numSamples; start += subBlock)
    {
        float* const part[2] = { channels[0] + start, channels[1] + start };
        juce::AudioBuffer<float> view (part, 2, juce::jmin (subBlock, numSamples - start));
        processChain (view);
    }

    // Any NaN, infinity or runaway value left in the output would stay in the feedback paths for
    // good. Checked before the standalone's limiter, which would bring a runaway value down to
    // full scale and hide it.
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (! isSound (channels[ch][i]))
            {
                resetDspState();
                buffer.clear();
                return;
            }
        }
    }

    if (isStandalone())
    {
        outputLimiter.process (channels[0], numSamples, 0);
        outputLimiter.process (channels[1], numSamples, 1);
    }
}

void ZePluginAudioProcessor::processChain (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (1);
    const float inputGain = inputGainLinear.load (std::memory_order_relaxed);
    const bool gateOn = noiseGate.isOn();

    tuner.process (buffer);

    if (dynamicControl.isOn())
        dynamicControl.analyser.process (left, inputGain, n);

    if (prePostEq.isLowCutOn())
        prePostEq.processLowCut (left, n);

    if (gateOn)
        noiseGate.computeGain (left, n);

    applyGain (buffer, inputGain);
    updateMeterLevel (left, n, 0);
    meterLevels[1].store (meterLevels[0].load (std::memory_order_relaxed), std::memory_order_relaxed);

    if (compressor.isOn())
        compressor.process (left, n);

    if (phaser.isOn() && phaser.position() == 0)
        phaser.processMono (left, n);

    if (chorus.isOn() && chorus.position() == 0)
        chorus.processMono (left, n);

    if (overdrive.isOn())
        overdrive.process (left, n);

    amp.process (left, n);

    if (cabinet.isOn())
        cabinet.process (buffer);

    if (prePostEq.isHighCutOn())
        prePostEq.processHighCut (left, n);

    if (gateOn)
        noiseGate.applyGain (left, n);

    if (phaser.isOn() && phaser.position() == 1)
        phaser.processMono (left, n);

    if (chorus.isOn() && chorus.position() == 1)
        chorus.processMono (left, n);

    std::copy (left, left + n, right);

    if (phaser.isOn() && phaser.position() == 2)
        phaser.processStereo (left, right, n);

    if (chorus.isOn() && chorus.position() == 2)
        chorus.processStereo (left, right, n);

    if (delay.isOn() || delay.isSpillingOver())
        delay.process (left, right, n);

    if (reverb.isOn() || reverb.isSpillingOver())
        reverb.process (left, right, n);

    applyGain (buffer, outputGainLinear.load (std::memory_order_relaxed));
    updateMeterLevel (left, n, 2);
    updateMeterLevel (right, n, 3);
}

void ZePluginAudioProcessor::applyGain (juce::AudioBuffer<float>& buffer, float gain) noexcept
{
    if (std::abs (gain - 1.0f) <= std::numeric_limits<float>::epsilon())
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
}

void ZePluginAudioProcessor::readHostPosition() noexcept
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;

    const auto position = host->getPosition();
    if (! position.hasValue())
        return;

    lastPositionInfo = *position;

    const bool playing = position->getIsPlaying();
    if (playing && ! wasPlaying)
        resetEffectTails();
    wasPlaying = playing;

    if (const auto bpm = position->getBpm())
    {
        if (*bpm > 0.0 && *bpm < 100000.0)
        {
            hostBpm.store (static_cast<int> (*bpm), std::memory_order_relaxed);
            hasHostTempo.store (true, std::memory_order_relaxed);
        }
    }

    // Checked every block, so a tempo change, Sync switched on or a preset that brought its own
    // tempo are all followed at the next block.
    if (tempoNeedsFollowing())
        messageThread.notify (tempoNotification);
}

bool ZePluginAudioProcessor::isFollowingHostTempo() const noexcept
{
    return ! isStandalone() && hasHostTempo.load (std::memory_order_relaxed) && isSwitchOn (rawDelaySyncOn);
}

float ZePluginAudioProcessor::followedTempo() const noexcept
{
    // The range of "delayBpm".
    return (float) juce::jlimit (40, 180, hostBpm.load (std::memory_order_relaxed));
}

bool ZePluginAudioProcessor::tempoNeedsFollowing() const noexcept
{
    return isFollowingHostTempo() && readRaw (rawDelayBpm) != followedTempo();
}

void ZePluginAudioProcessor::followHostTempo()
{
    if (tempoNeedsFollowing())
        if (auto* parameter = apvts.getParameter ("delayBpm"))
            setParameterValueWithGesture ("delayBpm", parameter->convertTo0to1 (followedTempo()));
}

void ZePluginAudioProcessor::setAudioDeviceOffline (bool offline) noexcept
{
    // No block runs while no device plays, so nothing writes the levels meanwhile.
    if (offline)
        for (auto& level : meterLevels)
            level.store (0.0f, std::memory_order_relaxed);
    audioDeviceOffline.store (offline, std::memory_order_relaxed);
}

void ZePluginAudioProcessor::updateMeterLevel (const float* samples, int count, int meterIndex) noexcept
{
    auto& meter = meterLevels[(size_t) meterIndex];
    float level = meter.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i)
    {
        const float s = samples[i];
        if (s > level)
            level = s;
        else if (level > 0.001f)
            level *= 0.99992f;
        else
            level = 0.0f;
    }

    meter.store (level, std::memory_order_relaxed);
}
