#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

void ZePluginAudioProcessor::handleAsyncUpdate()
{
    // Only messages an action can be mapped to get here: learning waits through a running clock.
    pendingMidi.handle ([this] (const juce::MidiMessage& message)
    {
        // Learning is single-shot: the first message after the click ends it, and later messages
        // of the same block are handled as usual.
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

    if (const auto lost = pendingMidi.takeDropCount(); lost > 0)
        tellPlayer ("MIDI MESSAGES WERE MISSED",
                    juce::String (lost) + (lost == 1 ? " MIDI message" : " MIDI messages")
                        + " came while the host held VARDO up for too long, and did nothing. Check the scene, "
                          "the slot and the switched effects before you play on.");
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
