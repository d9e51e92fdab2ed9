#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

namespace
{
// The parameters that the switching actions 11 to 18 turn over.
const char* switchedParameterOf (int index) noexcept
{
    switch (index)
    {
        case 11: return "isCompOn";
        case 12: return "isOverdriveOn";
        case 13: return "ch1orCh2";
        case 14: return "isDelayOn";
        case 15: return "isReverbOn";
        case 16: return "isChorusOn";
        case 17: return "isPhaserOn";
        case 18: return "isDynControlOn";
        default: return nullptr;
    }
}

// "delayBpm" spans 40 to 180 beats per minute.
constexpr double minimumTapBpm = 40.0;
constexpr double maximumTapBpm = 180.0;
// Two taps whose tempos lie closer than this are averaged.
constexpr double averagingWindowBpm = 10.0;
} // namespace

void ZePluginAudioProcessor::performStageAction (int index)
{
    if (index < 0 || index >= StageAction::count)
        return;

    // Actions load presets and call the editor and the stage-mode listeners, all of which
    // belong to the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        messageThread.call ([this, index] { performStageAction (index); });
        return;
    }

    switch (index)
    {
        case 0: nextScene(); break;
        case 1: previousScene(); break;
        case 2: case 3: case 4: case 5: case 6: case 7: selectSlot (index - 2); break;

        case 8:
        case 9:
        {
            const int slot = currentSlot.load();
            if (slot < 0)
                break;
            const int count = StageModeFile::slotCount;
            selectSlot (index == 8 ? (slot + 1) % count : (slot + count - 1) % count);
            break;
        }

        case 10: switchTunerPage(); break;

        case 19: tapTempo(); break;

        default:
            switchParameter (switchedParameterOf (index));
            if (index == 18)
                repaintEditor();
            break;
    }
}

void ZePluginAudioProcessor::setParameterValueWithGesture (const juce::String& parameterId, float normalisedValue)
{
    if (auto* parameter = apvts.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalisedValue);
        parameter->endChangeGesture();
    }
}

void ZePluginAudioProcessor::switchParameter (const juce::String& parameterId)
{
    // The same raw value the parameter's module reads.
    const auto* raw = apvts.getRawParameterValue (parameterId);
    if (raw == nullptr)
        return;

    setParameterValueWithGesture (parameterId, raw->load() == 0.0f ? 1.0f : 0.0f);
}

void ZePluginAudioProcessor::switchTunerPage()
{
    // Leaving the tuner always returns to the first effect page, not to the page shown before.
    if (visibleFxTab.load() != 0)
    {
        visibleFxTab.store (0);
        setParameterValueWithGesture ("fxVisible", 0.0f);
    }
    else
    {
        visibleFxTab.store (1);
        setParameterValueWithGesture ("fxVisible", 1.0f / 3.0f);
    }

    repaintEditor();
}

void ZePluginAudioProcessor::tapTempo()
{
    const double now = tapTempoClock != nullptr ? tapTempoClock() : juce::Time::getMillisecondCounterHiRes();

    // Tempo of the previous interval and of the one just ended. An interval of zero gives an
    // infinite tempo, which the upper limit below turns into the fastest tempo.
    const double bpm1 = 60000.0 / (delay.lastTapTime - delay.previousTapTime);
    const double bpm2 = 60000.0 / (now - delay.lastTapTime);
    const double bpm = std::abs (bpm1 - bpm2) < averagingWindowBpm ? (bpm1 + bpm2) * 0.5 : bpm2;

    delay.previousTapTime = delay.lastTapTime;
    delay.lastTapTime = now;

    // The first tap after a pause (an interval longer than 1.5 s) only starts the count.
    if (! (bpm >= minimumTapBpm))
        return;

    const auto limited = static_cast<float> (juce::jmin (bpm, maximumTapBpm));
    setParameterValueWithGesture ("delayBpm", (limited - 40.0f) / 140.0f);
}
