/*
 * Implements the amplifier stage. Parameter changes arrive through parameterChanged, which only
 * stores values and raises request flags. process takes those requests at the start of each active
 * block, then runs the selected channel's bass shelf, middle peak, neural model and treble shelf
 * with volume in place. setRates derives the rate-dependent angles and the shelf poles. setBass,
 * setTreble and setMiddle place the zeros and the peak from a dB value, so each of them needs
 * setRates to have run first.
 */
#include "dsp/ZeAmp.h"

#include "dsp/ZeDecibels.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925;
// Corner frequencies of the bass shelf, the middle peak's centre and the treble shelf.
constexpr double bassHz = 150.0, middleHz = 500.0, trebleHz = 1000.0;
// At 48 kHz settleVolumes makes this a ramp of floor(48000 × 0.25) = 12000 samples.
constexpr double volumeRampSeconds = 0.25;

// The listened parameters, with what a change of each asks for.
enum class Control { channel, gain, volume, treble, middle, bass };
struct Listened
{
    const char* id;
    Control control;
    int channel;
};
// One table drives both listener registration and dispatch in parameterChanged; the channel switch
// carries channel 0, and its case never uses the index.
constexpr Listened listened[] = {
    { "ch1orCh2", Control::channel, 0 },
    { "gain_1", Control::gain, 1 },   { "volume_1", Control::volume, 1 }, { "treble_1", Control::treble, 1 },
    { "middle_1", Control::middle, 1 }, { "bass_1", Control::bass, 1 },
    { "gain_2", Control::gain, 2 },   { "volume_2", Control::volume, 2 }, { "treble_2", Control::treble, 2 },
    { "middle_2", Control::middle, 2 }, { "bass_2", Control::bass, 2 },
};

float volumeGain (float dB, int channel) noexcept
{
    // The offset is added in dB before conversion, so a 0 dB knob on channel 2 asks for +3.2 dB.
    return decibelsToGain (dB + (channel == 1 ? ZeAmp::volumeOffset1 : ZeAmp::volumeOffset2));
}
} // namespace

ZeAmp::ZeAmp (std::string_view channel1ModelText, std::string_view channel2ModelText)
{
    channel1Model.loadModel (channel1ModelText);
    channel2Model.loadModel (channel2ModelText);

    // The rate-dependent angles start at 48 kHz; the sections stay undesigned (silent) until the
    // first prepare.
    bassOmega = static_cast<float> (twoPi * bassHz / sampleRate);
    middleRadiansPerHz = static_cast<float> (twoPi / sampleRate);
    middleOmega = static_cast<float> (middleHz) * middleRadiansPerHz;
    middleMinus2Cos = -2.0f * std::cos (middleOmega);
    trebleOmega = static_cast<float> (twoPi * trebleHz / sampleRate);
}

void ZeAmp::bind (const RawValues& values) noexcept
{
    const auto set = [] (std::atomic<float>*& field, std::atomic<float>* value) {
        if (field != value)
            field = value;
    };
    set (raw.isAmpOn, values.isAmpOn);
    set (raw.ch1orCh2, values.ch1orCh2);
    set (raw.gain1, values.gain1);
    set (raw.volume1, values.volume1);
    set (raw.treble1, values.treble1);
    set (raw.middle1, values.middle1);
    set (raw.bass1, values.bass1);
    set (raw.gain2, values.gain2);
    set (raw.volume2, values.volume2);
    set (raw.treble2, values.treble2);
    set (raw.middle2, values.middle2);
    set (raw.bass2, values.bass2);
}

void ZeAmp::bindParameters (juce::AudioProcessorValueTreeState& apvts)
{
    RawValues values;
    values.isAmpOn = fetchRaw (apvts, "isAmpOn");
    values.ch1orCh2 = fetchRaw (apvts, "ch1orCh2");
    values.gain1 = fetchRaw (apvts, "gain_1");
    values.volume1 = fetchRaw (apvts, "volume_1");
    values.treble1 = fetchRaw (apvts, "treble_1");
    values.middle1 = fetchRaw (apvts, "middle_1");
    values.bass1 = fetchRaw (apvts, "bass_1");
    values.gain2 = fetchRaw (apvts, "gain_2");
    values.volume2 = fetchRaw (apvts, "volume_2");
    values.treble2 = fetchRaw (apvts, "treble_2");
    values.middle2 = fetchRaw (apvts, "middle_2");
    values.bass2 = fetchRaw (apvts, "bass_2");
    bind (values);

    // "isAmpOn" is read every block and not listened to.
    for (const auto& entry : listened)
        apvts.addParameterListener (entry.id, this);
}

void ZeAmp::parameterChanged (const juce::String& parameterID, float newValue)
{
    // May run on the audio thread under automation: no allocation, only stores and requests.
    for (const auto& entry : listened)
    {
        // A linear scan over 11 entries; the first match handles the change and returns.
        if (parameterID != entry.id)
            continue;

        const int index = entry.channel - 1;
        switch (entry.control)
        {
            case Control::channel:
                // Any nonzero value selects channel 2.
                useChannel2.store (newValue != 0.0f, std::memory_order_relaxed);
                break;
            case Control::gain:
                (entry.channel == 1 ? channel1Model : channel2Model).setGainTarget (newValue);
                break;
            case Control::volume:
                // The conversion to linear gain happens here, so the audio thread only loads the
                // result.
                requestedVolume[(size_t) index].store (volumeGain (newValue, entry.channel), std::memory_order_relaxed);
                volumeRequest[(size_t) index].request();
                break;
            case Control::treble:
                requestedTone[(size_t) index].treble.store (newValue, std::memory_order_relaxed);
                toneRequest[(size_t) index].request();
                break;
            case Control::middle:
                requestedTone[(size_t) index].middle.store (newValue, std::memory_order_relaxed);
                toneRequest[(size_t) index].request();
                break;
            case Control::bass:
                requestedTone[(size_t) index].bass.store (newValue, std::memory_order_relaxed);
                toneRequest[(size_t) index].request();
                break;
        }
        return;
    }
}

void ZeAmp::setRates (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    bassOmega = static_cast<float> (twoPi * bassHz / newSampleRate);
    for (auto* section : { &bass1, &bass2 })
    {
        // The shelf's pole depends only on the rate. For example, at 48 kHz bassOmega ≈ 0.01963,
        // so a1 ≈ (0.01963 − 2) / 2.01963 ≈ −0.9806.
        section->a1 = (bassOmega - 2.0f) / (bassOmega + 2.0f);
        section->norm = 1.0f / (bassOmega + 2.0f);
    }

    middleRadiansPerHz = static_cast<float> (twoPi / newSampleRate);
    middleOmega = static_cast<float> (middleHz) * middleRadiansPerHz;
    middleMinus2Cos = -2.0f * std::cos (middleOmega);

    trebleOmega = static_cast<float> (twoPi * trebleHz / newSampleRate);
    for (auto* section : { &treble1, &treble2 })
    {
        section->a1 = (trebleOmega - 2.0f) / (trebleOmega + 2.0f);
        section->norm = 1.0f / (trebleOmega + 2.0f);
    }
}

void ZeAmp::prepare (double newSampleRate)
{
    // The rates must come first, because the tone designs read the angles and the norm.
    setRates (newSampleRate);
    channel1Model.prepare (newSampleRate);
    channel2Model.prepare (newSampleRate);
    // Settling first puts each volume at its old target with the new ramp length. applyParameters
    // then sets the new target, so the volume ramps to it over 0.25 s.
    settleVolumes();
    applyParameters();
}

void ZeAmp::applyParameters()
{
    useChannel2.store (isSwitchOn (raw.ch1orCh2), std::memory_order_relaxed);
    channel1Model.setGainTarget (readRaw (raw.gain1));
    channel2Model.setGainTarget (readRaw (raw.gain2));
    volume1.setTargetValue (volumeGain (readRaw (raw.volume1), 1));
    volume2.setTargetValue (volumeGain (readRaw (raw.volume2), 2));

    setTreble (readRaw (raw.treble1), 1);
    setMiddle (readRaw (raw.middle1), 1);
    setBass (readRaw (raw.bass1), 1);
    setTreble (readRaw (raw.treble2), 2);
    setMiddle (readRaw (raw.middle2), 2);
    setBass (readRaw (raw.bass2), 2);
}

void ZeAmp::setBass (float dB, int channel) noexcept
{
    // Low shelf: at DC (b0 + b1) / (1 + a1) reduces to a, and at Nyquist (b0 − b1) / (1 − a1)
    // reduces to 1. Only channel 1 gets the bass offset.
    const float a = decibelsToGain (channel == 1 ? dB + bassOffset1 : dB);
    auto& section = channel == 1 ? bass1 : bass2;
    (channel == 1 ? bass1Gain : bass2Gain) = a;
    section.b0 = (a * bassOmega + 2.0f) * section.norm;
    section.b1 = (a * bassOmega - 2.0f) * section.norm;
}

void ZeAmp::setTreble (float dB, int channel) noexcept
{
    const float a = decibelsToGain (channel == 1 ? dB + trebleOffset1 : dB);
    auto& section = channel == 1 ? treble1 : treble2;
    (channel == 1 ? treble1Gain : treble2Gain) = a;
    // Mirror of the bass shelf: gain 1 at DC and a at Nyquist.
    section.b0 = (trebleOmega + 2.0f * a) * section.norm;
    section.b1 = (trebleOmega - 2.0f * a) * section.norm;
}

void ZeAmp::setMiddle (float dB, int channel) noexcept
{
    // The peak's amplitude has no -100 dB floor; its width follows the knob without the offset.
    const float a = std::pow (10.0f, (channel == 1 ? dB + middleOffset1 : dB) * 0.025f);
    // Q is 1.2 at 0 dB and 1.6 at ±9 dB, so stronger settings narrow the peak.
    const float q = (std::abs (dB) + 9.0f) / 18.0f * 0.8f + 0.8f;
    const float alpha = std::sin (middleOmega) / q;

    auto& section = channel == 1 ? middle1 : middle2;
    (channel == 1 ? middle1Gain : middle2Gain) = a;
    // Dividing every coefficient by 1 + alpha/a normalises the leading denominator term to 1.
    section.norm = 1.0f / (1.0f + alpha / a);
    section.b0 = (1.0f + alpha * a) * section.norm;
    section.b1 = middleMinus2Cos * section.norm;
    // The feedback and feedforward first-order terms of a peak are both −2cos(omega) normalised,
    // so they are equal.
    section.a1 = section.b1;
    section.b2 = (1.0f - alpha * a) * section.norm;
    section.a2 = (1.0f - alpha / a) * section.norm;
}

void ZeAmp::settleVolumes() noexcept
{
    // For example, at 44100 Hz the ramp is 11025 samples.
    const int rampLength = static_cast<int> (std::floor (sampleRate * volumeRampSeconds));
    volume1.reset (rampLength);
    volume2.reset (rampLength);
}

void ZeAmp::reset (bool clearNetwork) noexcept
{
    bassHistory = {};
    middleHistory = {};
    trebleHistory = {};
    channel1Model.reset (clearNetwork);
    channel2Model.reset (clearNetwork);
    // A pending volume request is taken before settling, so after a reset the volume jumps
    // straight to the requested value without a ramp.
    takeVolumeRequests();
    settleVolumes();
}

void ZeAmp::takeVolumeRequests() noexcept
{
    // A new target ramps linearly from the value reached; an unchanged one leaves the ramp alone.
    if (volumeRequest[0].consume())
        volume1.setTargetValue (requestedVolume[0].load (std::memory_order_relaxed));
    if (volumeRequest[1].consume())
        volume2.setTargetValue (requestedVolume[1].load (std::memory_order_relaxed));
}

void ZeAmp::takeRequests() noexcept
{
    // Both channels' tone requests are taken, not only the selected one, so a channel switch finds
    // its sections already designed.
    for (int channel = 1; channel <= 2; ++channel)
    {
        if (! toneRequest[(size_t) channel - 1].consume())
            continue;

        const auto& tone = requestedTone[(size_t) channel - 1];
        setTreble (tone.treble.load (std::memory_order_relaxed), channel);
        setMiddle (tone.middle.load (std::memory_order_relaxed), channel);
        setBass (tone.bass.load (std::memory_order_relaxed), channel);
    }
    takeVolumeRequests();
}

void ZeAmp::process (float* samples, int count) noexcept
{
    // An off stage or an empty block leaves the samples untouched, and pending requests wait for
    // the next active block.
    if (! isOn() || count <= 0)
        return;

    takeRequests();

    // The channel is read once per block, so a switch takes effect at a block boundary.
    const bool second = useChannel2.load (std::memory_order_relaxed);
    // The coefficients in locals: the samples could lie where the members do, as far as the
    // compiler knows, so it would otherwise reload them each sample.
    const auto bass = second ? bass2 : bass1;
    const auto middle = second ? middle2 : middle1;
    const auto treble = second ? treble2 : treble1;
    auto& model = second ? channel2Model : channel1Model;
    auto& volume = second ? volume2 : volume1;

    // The histories are worked on as locals and written back after each filter loop.
    auto b = bassHistory;
    auto m = middleHistory;
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float low = bass.b0 * x + bass.b1 * b.x1 - bass.a1 * b.y1;
        b.x1 = x;
        b.y1 = low;

        // The second-order peak filters the bass shelf's output, and the result then feeds the
        // model in place.
        const float mid = middle.b0 * low + middle.b1 * m.x1 + middle.b2 * m.x2 - middle.a1 * m.y1 - middle.a2 * m.y2;
        m.x2 = m.x1;
        m.x1 = low;
        m.y2 = m.y1;
        m.y1 = mid;
        samples[i] = mid;
    }
    bassHistory = b;
    middleHistory = m;

    model.process (samples, count);

    auto t = trebleHistory;
    int i = 0;
    // While the volume ramps, each sample takes its next value; after it, the target.
    for (; i < count && volume.isSmoothing(); ++i)
    {
        const float x = samples[i];
        const float high = treble.b0 * x + treble.b1 * t.x1 - treble.a1 * t.y1;
        t.x1 = x;
        t.y1 = high;
        samples[i] = high * volume.getNextValue();
    }
    // Once the ramp is done, the constant target replaces a per-sample getNextValue call.
    const float gain = volume.getTargetValue();
    for (; i < count; ++i)
    {
        const float x = samples[i];
        const float high = treble.b0 * x + treble.b1 * t.x1 - treble.a1 * t.y1;
        t.x1 = x;
        t.y1 = high;
        samples[i] = high * gain;
    }
    trebleHistory = t;
}
