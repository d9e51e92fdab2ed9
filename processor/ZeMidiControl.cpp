#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

#include <optional>
#include <utility>

void ZePluginAudioProcessor::handleAsyncUpdate()
{
    // Messages act on the map as the file has it now: what another instance learned counts here too.
    if (pendingMidi.getNumPending() > 0)
        followStageModeFile();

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

    std::optional<std::pair<decltype (midiMap.numbers), decltype (midiMap.kinds)>> before;
    const auto saved = changeStageMode ([&]
    {
        // Learned on the map as the file has it now, so that a clash with a message another
        // instance learned meanwhile is settled too.
        before.emplace (midiMap.numbers, midiMap.kinds);
        const int displaced = midiMap.learn (message, index);

        // An entry without a kind has no text of its own; the file keeps whatever it held.
        StageModeFile::Edits edits;
        const auto addTextOf = [&] (int changed)
        {
            const auto text = midiMap.getMappingText (changed, true);
            if (text.isNotEmpty())
                edits.push_back ({ StageModeFile::Edit::midiMap, StageAction::keys[changed], text });
        };
        addTextOf (index);
        if (displaced != index)
            addTextOf (displaced);
        return edits;
    });

    // Refused as too large: the map stays as the file holds it.
    if (saved == StageModeSave::tooLarge && before.has_value())
    {
        midiMap.numbers = before->first;
        midiMap.kinds = before->second;
    }

    repaintEditor();
}
