// MIDI as the processor meets it: the MIDI texts of StageMode.json that the map is built from,
// and blocks of MIDI messages handed from processBlock to the message thread, where they perform
// stage actions or, while an action is learning, teach it its message.
//
// An input is, up to its first zero byte, the MIDI texts of the 20 stage actions, one line each in
// action order (an action without a line has no text in the file); then one byte naming the
// action that is learning (20 and above: none); then the blocks' messages. A byte from 0x80 on is
// a status byte and takes as many following bytes (seven bits each) as its message has; a
// system-exclusive message (or its continuation, 0xf7) runs to its end byte or eight bytes. A
// byte below 0x80 starts the next block. Every block goes through processBlock (with no samples: the audio is not what is tested
// here) before the message thread handles what the hand-off kept.
//
// Checked on every input: the hand-off keeps every message of every block that a stage action can
// be mapped to (by the kinds of the mapping rules), in order and unchanged, and nothing else, up to
// its capacity, beyond which the player hears of what was dropped; the handling empties it;
// learning ends with the first kept message and gives the map exactly what the learning rule says,
// written into the stage-mode data as the text that reads back as the same message, and without
// such a message it goes on waiting; every entry of the map reads back from its own text; the
// parameters, the scene and the slot stay in their ranges.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using fuzzsupport::require;

struct Entry
{
    int kind;
    int number;
    bool operator== (const Entry& other) const { return kind == other.kind && number == other.number; }
};

using Map = std::array<Entry, StageAction::count>;

Map entriesOf (const StageMidiMap& map)
{
    Map entries {};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = { map.kinds[i], map.numbers[i] };
    return entries;
}

// The kind and number of a message by the table of the mapping rules, written apart from the
// product's own classification.
Entry entryOf (const juce::uint8* bytes, int size)
{
    if (size < 2)
        return { StageMidiKind::none, 0 };

    const int status = bytes[0] & 0xf0;
    const int number = bytes[1];
    if (status == 0xc0)
        return { StageMidiKind::programChange, number };
    if (size < 3)
        return { StageMidiKind::none, 0 };
    if (status == 0xb0)
        return { StageMidiKind::controller, number };
    if (status == 0x90)
        return { bytes[2] != 0 ? StageMidiKind::noteOn : StageMidiKind::noteOff, number };
    if (status == 0x80)
        return { StageMidiKind::noteOff, number };
    return { StageMidiKind::none, 0 };
}

// The learning rule: the first action that had the message gives it to the learning action and
// moves to one above the highest number of that kind (the learning action's old number counted)
// while that is a MIDI number; past 127, to the lowest number of the kind that no other action
// holds once the learning action has the message.
Map learned (Map map, Entry message, int index)
{
    if (message.kind == StageMidiKind::none)
        return map;

    int loser = -1;
    int highest = INT_MIN;
    for (int i = 0; i < StageAction::count; ++i)
    {
        if (loser < 0 && map[(size_t) i] == message)
            loser = i;
        if (map[(size_t) i].kind == message.kind)
            highest = std::max (highest, map[(size_t) i].number);
    }

    if (loser == index)
        return map;

    map[(size_t) index] = message;
    if (loser < 0)
        return map;

    if (highest < 127)
    {
        map[(size_t) loser] = { message.kind, highest + 1 };
        return map;
    }

    for (int number = 0; number <= 127; ++number)
    {
        const Entry candidate { message.kind, number };
        bool held = false;
        for (int i = 0; i < StageAction::count; ++i)
            held = held || (i != loser && map[(size_t) i] == candidate);
        if (! held)
        {
            map[(size_t) loser] = candidate;
            break;
        }
    }
    return map;
}

struct Message
{
    juce::uint8 bytes[8];
    int size;
};

// The blocks of an input, from `data` on.
std::vector<std::vector<Message>> blocksOf (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::vector<Message>> blocks (1);
    for (std::size_t i = 0; i < size;)
    {
        const auto status = data[i++];
        if (status < 0x80)
        {
            blocks.emplace_back();
            continue;
        }

        Message m {};
        m.bytes[m.size++] = status;
        if (status == 0xf0 || status == 0xf7)
        {
            while (i < size && m.size < 8)
            {
                const auto b = data[i++];
                m.bytes[m.size++] = b == 0xf7 ? b : (juce::uint8) (b & 0x7f);
                if (b == 0xf7)
                    break;
            }
        }
        else
        {
            const int length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
            while (i < size && m.size < length)
                m.bytes[m.size++] = (juce::uint8) (data[i++] & 0x7f);
            if (m.size < length)
                break; // cut off by the end of the input
        }
        blocks.back().push_back (m);
    }
    return blocks;
}

// The stage actions change these; each input starts from their defaults.
const char* const actedOn[] = { "isCompOn", "isOverdriveOn", "ch1orCh2", "isDelayOn", "isReverbOn",
                                "isChorusOn", "isPhaserOn", "isDynControlOn", "fxVisible", "delayBpm" };

void resetActedOn (ZePluginAudioProcessor& p)
{
    for (const auto* id : actedOn)
        if (auto* parameter = p.apvts.getParameter (id))
            if (parameter->getValue() != parameter->getDefaultValue())
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
    p.visibleFxTab.store (1);
}

void requireInRange (ZePluginAudioProcessor& p)
{
    for (const auto& [parameter, raw] : fuzzsupport::parameters())
    {
        const float value = raw->load();
        const auto& range = parameter->getNormalisableRange();
        require (std::isfinite (value) && value >= range.start && value <= range.end, "a parameter outside its range");
    }
    require (p.currentScene.load() >= 0 && p.currentScene.load() < StageModeFile::sceneCount, "a scene outside the 64");
    require (p.currentSlot.load() >= -1 && p.currentSlot.load() < StageModeFile::slotCount, "a slot outside the six");
}

// Every entry with a kind reads back from the text it would be written as; numbers beyond what a
// file's text holds (a billion) stay beyond any MIDI message.
void requireTextsReadBack (const StageMidiMap& map)
{
    for (int i = 0; i < StageAction::count; ++i)
    {
        if (map.kinds[(size_t) i] == StageMidiKind::none)
        {
            require (map.getMappingText (i, true).isEmpty(), "an entry without a kind has a text");
            continue;
        }

        int kind = StageMidiKind::none, number = 0;
        require (StageMidiMap::parseText (map.getMappingText (i, true), kind, number), "a written MIDI text names no kind");
        require (kind == map.kinds[(size_t) i], "a written MIDI text reads back as another kind");
        const int written = map.numbers[(size_t) i];
        require (number == written || (std::abs ((long long) written) > 1000000000 && std::abs ((long long) number) > 127),
                 "a written MIDI text reads back as another number");
    }
}

// Names made once: making one from text searches the framework's pool of names.
const juce::Identifier& nameOf (int action)
{
    static const auto names = []
    {
        std::array<juce::Identifier, StageAction::count> made;
        for (int i = 0; i < StageAction::count; ++i)
            made[(size_t) i] = StageAction::keys[i];
        return made;
    }();
    return names[(size_t) action];
}

// The stage-mode data of an input: its MIDI texts, no OSC texts, and 64 empty scenes, whose slots
// hold no preset: a slot action selects without loading one (preset loads have a target of their
// own). Nothing but learning changes the data, and learning only the MIDI texts: the scenes are
// made once.
juce::var stageDataWith (juce::DynamicObject* midi)
{
    static const juce::Identifier midiName ("MIDI"), oscName ("OSC"), scenesName ("scenes");
    static const juce::var osc (new juce::DynamicObject());
    static const juce::var scenes = []
    {
        auto* made = new juce::DynamicObject();
        for (int s = 0; s < StageModeFile::sceneCount; ++s)
            made->setProperty (StageModeFile::sceneKey (s), new juce::DynamicObject());
        return juce::var (made);
    }();

    auto* top = new juce::DynamicObject();
    top->setProperty (midiName, midi);
    top->setProperty (oscName, osc);
    top->setProperty (scenesName, scenes);
    return top;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    // Learning writes the stage-mode data as text and saves it; the save goes no further than the
    // text here (the stage-mode target writes and reads the file).
    fuzzsupport::processor().stageModeFile = juce::File();
    return 0;
}

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: 173 ms for an input of texts
// and blocks searching, 27 ms with every check.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 2.0, 10.0 }, { 1.0, 10.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::InputNamesScope names;
    auto& p = fuzzsupport::processor();
    fuzzsupport::startInput (p);
    resetActedOn (p);
    double clock = 0.0;
    p.tapTempoClock = [&clock] { return clock += 400.0; };

    // The texts, read into the map as a loaded file is.
    std::size_t at = 0;
    auto* midi = new juce::DynamicObject();
    for (int action = 0; at < size && data[at] != 0; ++action)
    {
        std::size_t end = at;
        while (end < size && data[end] != 0 && data[end] != '\n')
            ++end;
        const auto* line = reinterpret_cast<const char*> (data + at);
        if (action < StageAction::count && juce::CharPointer_UTF8::isValidString (line, (int) (end - at)))
            midi->setProperty (nameOf (action), juce::String::fromUTF8 (line, (int) (end - at)));
        at = end < size && data[end] == '\n' ? end + 1 : end;
    }
    p.stageModeData = stageDataWith (midi);

    for (int i = 0; i < StageAction::count; ++i)
    {
        p.midiMap.kinds[(size_t) i] = StageMidiKind::none;
        p.midiMap.numbers[(size_t) i] = 0;
    }
    p.buildRemoteControlTables();
    requireTextsReadBack (p.midiMap);

    ++at; // the zero byte
    const int learning = at < size && data[at] < StageAction::count ? data[at] : -1;
    ++at;
    p.midiLearnActionIndex.store (learning);

    // The blocks through processBlock, the message thread away meanwhile; the hand-off keeps
    // every message a stage action can be mapped to, of every block, while it has room.
    const auto blocks = blocksOf (data + std::min (at, size), size - std::min (at, size));
    juce::AudioBuffer<float> noSamples (2, 0);
    std::vector<const Message*> kept;
    std::size_t dropped = 0;
    for (const auto& block : blocks)
    {
        juce::MidiBuffer buffer;
        for (size_t i = 0; i < block.size(); ++i)
        {
            buffer.addEvent (block[i].bytes, block[i].size, (int) i);
            if (entryOf (block[i].bytes, block[i].size).kind == StageMidiKind::none)
                continue;
            if (kept.size() < (size_t) ZeMidiHandoff::capacity)
                kept.push_back (&block[i]);
            else
                ++dropped;
        }
        p.processBlock (noSamples, buffer);
    }

    const auto pending = p.pendingMidi.getPendingCopy();
    require (pending.getNumEvents() == (int) kept.size(), "the hand-off kept other messages than those stage mode can act on");
    int index = 0;
    for (const auto metadata : pending)
    {
        const auto& m = *kept[(size_t) index++];
        require (metadata.numBytes == m.size && std::memcmp (metadata.data, m.bytes, (size_t) m.size) == 0,
                 "the hand-off changed a message");
    }

    // The message thread handles them.
    const auto before = entriesOf (p.midiMap);
    p.messageThread.flush();
    require (p.pendingMidi.getNumPending() == 0, "handled messages are still pending");

    int dropNotices = 0;
    while (const auto notice = p.playerNotices.takeNext())
        dropNotices += notice->heading == "MIDI MESSAGES WERE MISSED" ? 1 : 0;
    require (dropNotices == (dropped > 0 ? 1 : 0), "messages the hand-off dropped were not told, or told when none were");

    if (learning >= 0 && ! kept.empty())
    {
        require (p.midiLearnActionIndex.load() == -1, "learning goes on after a message");
        const auto expected = learned (before, entryOf (kept[0]->bytes, kept[0]->size), learning);
        require (entriesOf (p.midiMap) == expected, "learning changed the map against its rule");

        // The learning action and the one that lost its message are written as the map holds them.
        auto* written = StageModeFile::getObject (p.stageModeData, "MIDI");
        for (int i = 0; i < StageAction::count; ++i)
        {
            const bool changed = i == learning || ! (expected[(size_t) i] == before[(size_t) i]);
            if (changed && expected[(size_t) i].kind != StageMidiKind::none)
                require (StageModeFile::getText (written, StageAction::keys[i]) == p.midiMap.getMappingText (i, true),
                         "a learned message is not written as its text");
        }
    }
    else
    {
        require (p.midiLearnActionIndex.load() == learning, "learning ended without a message it can learn");
        require (entriesOf (p.midiMap) == before, "messages changed the map without learning");
    }

    requireTextsReadBack (p.midiMap);
    requireInRange (p);

    // Nothing of this input stays in the processor: an input that ends with as many frees as
    // allocations spares libFuzzer its leak check, which runs the input again.
    p.stageModeData = juce::var();
    p.oscAddresses.clear();
    p.oscCommandTexts.clear();
    p.midiLearnActionIndex.store (-1);
    p.tapTempoClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    return 0;
}
