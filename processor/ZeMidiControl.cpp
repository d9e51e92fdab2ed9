#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

void ZePluginAudioProcessor::handleAsyncUpdate()
{
    // Events that blocks deliver while these are walked are dropped by the hand-off.
    pendingMidi.handle ([this] (const juce::MidiMessage& message)
    {
        // Learning is single-shot: the first event after the click ends it, whatever its kind,
        // and later events of the same block are handled as usual.
        const int learning = midiLearnActionIndex.exchange (-1);
        if (learning >= 0)
        {
            assignLearnedMidi (message, learning);
            return;
        }

        const int action = midiMap.findAction (message);
        if (action >= 0)
            performStageAction (action);
    });
}

void ZePluginAudioProcessor::assignLearnedMidi (const juce::MidiMessage& message, int index)
{
    if (index < 0 || index >= StageAction::count)
        return;

    const int displaced = midiMap.learn (message, index);

    if (auto* midi = StageModeFile::getObject (stageModeData, "MIDI"))
    {
        // An entry without a kind has no text of its own; the file keeps whatever it held.
        for (const int changed : { index, displaced })
        {
            const auto text = midiMap.getMappingText (changed, true);
            if (text.isNotEmpty())
                midi->setProperty (StageAction::keys[changed], text);
        }
    }

    saveStageModeFile();
    repaintEditor();
}
