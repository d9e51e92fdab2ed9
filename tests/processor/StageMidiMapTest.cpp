// The MIDI map of the stage actions: reading the file's texts, classifying messages, the
// first-match rule, learning with its clash rule and the texts it writes back.

#include "processor/StageMidiMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace
{
// Copies each value into a zeroed three-byte buffer and builds the message from the first n bytes,
// so a row can give any status byte directly; for example, 0xcf is a program change on channel 16.
juce::MidiMessage bytes (std::initializer_list<int> data)
{
    juce::uint8 raw[3] {};
    int n = 0;
    for (int b : data)
        raw[n++] = (juce::uint8) b;
    return juce::MidiMessage (raw, n);
}

// One row for parseText: the text, whether it should name a kind, and the kind and number expected
// when it does.
struct TextCase
{
    const char* text;
    bool namesKind;
    int kind;
    int number;
};

class StageMidiText : public testing::TestWithParam<TextCase>
{
};
} // namespace

TEST_P (StageMidiText, IsReadByItsSubstringsAndFinalDigits)
{
    const auto& c = GetParam();
    // Both start at 99, which no row expects, so an accepted text that left either one unwritten
    // would fail the comparisons below.
    int kind = 99, number = 99;
    // ASSERT ends the row when acceptance differs, so a wrong kind or number is only reported for
    // texts that were accepted as expected.
    ASSERT_EQ (StageMidiMap::parseText (juce::String::fromUTF8 (c.text), kind, number), c.namesKind) << c.text;
    if (c.namesKind)
    {
        EXPECT_EQ (kind, c.kind) << c.text;
        EXPECT_EQ (number, c.number) << c.text;
    }
}

// The rows show the reading rules. Kinds come from case-sensitive substrings, checked in the order
// PC, CTRL, then OFF/ON, and a bare CC means note on. The number is read from the digits that end
// the text, with a minus directly before them counting. "PC 1 2" gives 2. "PC 3-" and "PC 12abc"
// give 0 because the text does not end in digits. Very large values come out clamped to plus or
// minus 1000000000.
INSTANTIATE_TEST_SUITE_P (
    Texts, StageMidiText,
    testing::Values (
        TextCase { "PC 5", true, StageMidiKind::programChange, 5 },
        TextCase { "CC CTRL 7", true, StageMidiKind::controller, 7 },
        TextCase { "CC ON 64", true, StageMidiKind::noteOn, 64 },
        TextCase { "CC OFF 64", true, StageMidiKind::noteOff, 64 },
        TextCase { "CC 12", true, StageMidiKind::noteOn, 12 },          // no detail: a note on
        TextCase { "CC ON", true, StageMidiKind::noteOn, 0 },           // no digits: number 0
        TextCase { "xyz CC CTRL 9", true, StageMidiKind::controller, 9 },
        TextCase { "CC OFF CTRL 5", true, StageMidiKind::controller, 5 },   // CTRL is tested before OFF
        TextCase { "CC PC 5", true, StageMidiKind::programChange, 5 },      // PC wins over everything
        TextCase { "PC -3", true, StageMidiKind::programChange, -3 },
        TextCase { "PC 3-", true, StageMidiKind::programChange, 0 },
        TextCase { "PC 12abc", true, StageMidiKind::programChange, 0 },
        TextCase { "PC 1 2", true, StageMidiKind::programChange, 2 },
        TextCase { "PC 007", true, StageMidiKind::programChange, 7 },
        TextCase { "PC 99999999999999999999999", true, StageMidiKind::programChange, 1000000000 },
        TextCase { "PC -99999999999999999999999", true, StageMidiKind::programChange, -1000000000 },
        TextCase { u8"PC \u0664\u0662", true, StageMidiKind::programChange, 0 },   // only ASCII digits count
        TextCase { "PC", false, 0, 0 },
        TextCase { "", false, 0, 0 },
        TextCase { "pc 5", false, 0, 0 },
        TextCase { "cc ctrl 7", false, 0, 0 },
        TextCase { "CTRL 7", false, 0, 0 },
        TextCase { "CC", false, 0, 0 }));

// A default map has kind none everywhere, renders each entry as empty text and triggers nothing.
TEST (StageMidiMap, EntriesWithoutKindMatchNothingAndRenderEmpty)
{
    StageMidiMap map;
    for (int i = 0; i < StageMidiMap::size; ++i)
    {
        EXPECT_EQ (map.kinds[(size_t) i], StageMidiKind::none);
        EXPECT_EQ (map.getMappingText (i, true), "");
    }
    // Program 0 on channel 1 finds no action, so entries of kind none are passed over whatever
    // number they hold.
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (1, 0)), -1);

    map.setFromText (3, "PC 4");
    map.setFromText (3, "nothing");     // names no kind: the entry stays
    EXPECT_EQ (map.getMappingText (3, true), "PC 4");
    // Indices outside the table, below 0 or at 20 and above, render empty instead of failing.
    EXPECT_EQ (map.getMappingText (-1, true), "");
    EXPECT_EQ (map.getMappingText (20, true), "");
}

// With detail, CC texts keep CTRL, ON or OFF. Without it, every CC kind renders as "CC n". Read
// back, such a text is a note on, so only note-on entries survive that round trip unchanged.
TEST (StageMidiMap, TextsWithAndWithoutDetail)
{
    StageMidiMap map;
    const char* texts[] = { "PC 5", "CC CTRL 7", "CC ON 64", "CC OFF 60" };
    const char* plain[] = { "PC 5", "CC 7", "CC 64", "CC 60" };
    for (int i = 0; i < 4; ++i)
    {
        map.setFromText (i, texts[i]);
        EXPECT_EQ (map.getMappingText (i, true), texts[i]);
        EXPECT_EQ (map.getMappingText (i, false), plain[i]);
    }
}

// One message with the kind getMessageKind should give it and the number getMessageNumber should
// then give it.
struct MessageCase
{
    const char* name;
    juce::MidiMessage message;
    int kind;
    int number;
};

// The channel nibble is ignored. A note on with velocity 0 counts as a note off, and everything
// other than program change, controller and note on/off is kind none with number -1.
TEST (StageMidiMap, ClassifiesMessagesOnAnyChannel)
{
    const MessageCase cases[] = {
        { "program change ch 1", bytes ({ 0xc0, 5 }), StageMidiKind::programChange, 5 },
        { "program change ch 16", bytes ({ 0xcf, 5 }), StageMidiKind::programChange, 5 },
        { "controller value 0", bytes ({ 0xb0, 7, 0 }), StageMidiKind::controller, 7 },
        { "controller value 127 ch 10", bytes ({ 0xb9, 7, 127 }), StageMidiKind::controller, 7 },
        { "note on", bytes ({ 0x90, 60, 100 }), StageMidiKind::noteOn, 60 },
        { "note on velocity 0", bytes ({ 0x93, 60, 0 }), StageMidiKind::noteOff, 60 },
        { "note off", bytes ({ 0x80, 60, 64 }), StageMidiKind::noteOff, 60 },
        { "pitch bend", bytes ({ 0xe0, 0, 64 }), StageMidiKind::none, -1 },
        { "poly aftertouch", bytes ({ 0xa0, 60, 10 }), StageMidiKind::none, -1 },
        { "channel pressure", bytes ({ 0xd0, 10 }), StageMidiKind::none, -1 },
        { "clock", bytes ({ 0xf8 }), StageMidiKind::none, -1 },
        { "start", bytes ({ 0xfa }), StageMidiKind::none, -1 },
        { "song position", bytes ({ 0xf2, 1, 2 }), StageMidiKind::none, -1 },
        { "system exclusive", juce::MidiMessage::createSysExMessage ("\x01\x02", 2), StageMidiKind::none, -1 },
    };

    for (const auto& c : cases)
    {
        const int kind = StageMidiMap::getMessageKind (c.message);
        EXPECT_EQ (kind, c.kind) << c.name;
        // The number is asked for with the kind just found, as findAction and learn would pair the
        // two calls.
        EXPECT_EQ (StageMidiMap::getMessageNumber (c.message, kind), c.number) << c.name;
    }
}

// findAction returns the lowest index whose kind and number both match, and -1 when none does.
TEST (StageMidiMap, FirstMatchingActionWins)
{
    StageMidiMap map;
    map.setFromText (4, "PC 5");
    map.setFromText (2, "PC 5");
    map.setFromText (7, "CC ON 60");
    map.setFromText (9, "CC CTRL 60");

    // Actions 4 and 2 both hold PC 5. Index 2 wins although it was set second, because the scan
    // goes by index, not by the order entries were set.
    EXPECT_EQ (map.findAction (bytes ({ 0xc0, 5 })), 2);
    EXPECT_EQ (map.findAction (bytes ({ 0xcf, 5 })), 2);
    EXPECT_EQ (map.findAction (bytes ({ 0x90, 60, 1 })), 7);
    EXPECT_EQ (map.findAction (bytes ({ 0x80, 60, 1 })), -1) << "a note off never triggers a note-on mapping";
    // Velocity 0 makes this a note off, so the note-on entry of action 7 does not match.
    EXPECT_EQ (map.findAction (bytes ({ 0x90, 60, 0 })), -1);
    // Controller 60 reaches action 9; action 7 shares the number 60 but not the kind.
    EXPECT_EQ (map.findAction (bytes ({ 0xb0, 60, 0 })), 9);
    EXPECT_EQ (map.findAction (bytes ({ 0xc0, 6 })), -1);
}

namespace
{
// Actions 0 to 18 get PC 1 to PC 19 and action 19 gets CC ON 64, so every one of the 20 entries
// has a kind.
StageMidiMap defaultMap()
{
    StageMidiMap map;
    for (int i = 0; i < 19; ++i)
        map.setFromText (i, "PC " + juce::String (i + 1));
    map.setFromText (19, "CC ON 64");
    return map;
}
} // namespace

// Action 10 (PC 11) learns PC 3, which action 2 held. The highest program number is 19, at action
// 18, so action 2 moves to PC 20. learn returns the index of the action it moved.
TEST (StageMidiMap, LearningAMessageAnotherActionHasMovesThatActionAboveTheHighest)
{
    auto map = defaultMap();
    EXPECT_EQ (map.learn (bytes ({ 0xc0, 3 }), 10), 2);
    EXPECT_EQ (map.getMappingText (10, true), "PC 3");
    EXPECT_EQ (map.getMappingText (2, true), "PC 20");
    EXPECT_EQ (map.findAction (bytes ({ 0xc0, 3 })), 10);

    // Only numbers of the same kind count: the note on of 64 is not a program number.
    EXPECT_EQ (map.learn (bytes ({ 0x90, 64, 90 }), 0), 19);
    // Action 19 held note on 64. The highest note-on number is 64, so it moves to 65.
    EXPECT_EQ (map.getMappingText (0, true), "CC ON 64");
    EXPECT_EQ (map.getMappingText (19, true), "CC ON 65");
}

// When the learning action already holds the message, no other action clashes and learn returns
// its own index.
TEST (StageMidiMap, LearningTheMessageAnActionHasChangesNothing)
{
    auto map = defaultMap();
    const auto before = map.numbers;
    EXPECT_EQ (map.learn (bytes ({ 0xc0, 11 }), 10), 10);
    EXPECT_EQ (map.numbers, before);
    EXPECT_EQ (map.getMappingText (10, true), "PC 11");
}

TEST (StageMidiMap, LearningWithoutClashAndWithMessagesOfNoKind)
{
    auto map = defaultMap();
    EXPECT_EQ (map.learn (bytes ({ 0xb0, 20, 0 }), 5), 5);
    EXPECT_EQ (map.getMappingText (5, true), "CC CTRL 20");

    // Pitch bend and clock are kind none, so learn leaves action 6 as PC 7 and returns 6.
    for (const auto& m : { bytes ({ 0xe0, 0, 64 }), bytes ({ 0xf8 }) })
    {
        EXPECT_EQ (map.learn (m, 6), 6);
        EXPECT_EQ (map.getMappingText (6, true), "PC 7");
    }

    EXPECT_EQ (map.learn (bytes ({ 0xc0, 1 }), 20), 20) << "an index outside the table changes nothing";
    EXPECT_EQ (map.getMappingText (0, true), "PC 1");
}

// INT_MAX is written into the fields directly, since parsing a text would clamp it to 1000000000.
TEST (StageMidiMap, ClashAtTheLargestNumberDoesNotOverflow)
{
    StageMidiMap map;
    map.kinds[0] = StageMidiKind::programChange;
    map.numbers[0] = INT_MAX;
    map.setFromText (1, "PC 3");
    // Action 2 takes PC 3 from action 1. One above INT_MAX is not a MIDI number, so action 1 falls
    // back to the lowest free program number, 0.
    EXPECT_EQ (map.learn (bytes ({ 0xc0, 3 }), 2), 1);
    EXPECT_EQ (map.numbers[1], 0) << "nothing above the highest is a MIDI number: the lowest free one";
    EXPECT_EQ (map.numbers[0], INT_MAX);
    EXPECT_EQ (map.findAction (bytes ({ 0xc0, 3 })), 2);
}

// Where the action that had the learned message goes: one above the highest number of its kind
// while that is a MIDI number, else the lowest number of its kind that no other action has.
TEST (StageMidiMap, TheDisplacedActionKeepsANumberAMessageCanReach)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, const char*>> texts;   // (action, file text); the others have none
        juce::MidiMessage message;
        int index;
        int displaced;
        const char* displacedText;
    };
    // Traces of the rule. At the top, 127 + 1 is past MIDI, and 0 is free because action 1 holds
    // 1. Where numbers are in use, 0 and 1 are taken, so 2 is given. When the learning action had
    // 0, that 0 frees up. When the highest is 128 in an older file, 129 is past MIDI, so 0 is
    // given. For controllers, 0 is taken, so 1 is given.
    const Case cases[] = {
        { "one below the top", { { 0, "PC 126" }, { 1, "PC 5" } }, bytes ({ 0xc0, 5 }), 2, 1, "PC 127" },
        { "at the top", { { 0, "PC 127" }, { 1, "PC 1" } }, bytes ({ 0xc0, 127 }), 2, 0, "PC 0" },
        { "numbers in use are passed", { { 0, "PC 0" }, { 1, "PC 1" }, { 2, "PC 3" }, { 3, "PC 127" } },
          bytes ({ 0xc0, 127 }), 4, 3, "PC 2" },
        { "the learning action's old number is free again", { { 0, "PC 0" }, { 1, "PC 127" } }, bytes ({ 0xc0, 127 }), 0, 1, "PC 0" },
        { "beyond MIDI in an older file", { { 0, "PC 128" }, { 1, "PC 4" } }, bytes ({ 0xc0, 4 }), 2, 1, "PC 0" },
        { "only its own kind counts", { { 0, "PC 0" }, { 1, "CC ON 127" }, { 2, "CC OFF 0" } },
          juce::MidiMessage::noteOn (1, 127, (juce::uint8) 100), 3, 1, "CC ON 0" },
        { "controllers too", { { 0, "CC CTRL 127" }, { 1, "CC CTRL 0" } }, bytes ({ 0xb0, 127, 0 }), 5, 0, "CC CTRL 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageMidiMap map;
        for (const auto& [action, text] : c.texts)
            map.setFromText (action, text);
        // A copy of the whole map before learning, so every action except the learner and the
        // displaced one can be checked as unchanged.
        const auto before = map;

        ASSERT_EQ (map.learn (c.message, c.index), c.displaced);
        EXPECT_EQ (map.findAction (c.message), c.index);
        EXPECT_EQ (map.getMappingText (c.displaced, true), c.displacedText);

        for (int i = 0; i < StageMidiMap::size; ++i)
            if (i != c.index && i != c.displaced)
                EXPECT_EQ (map.getMappingText (i, true), before.getMappingText (i, true)) << "action " << i;
    }
}

// Any sequence of learned messages, from the default map: no action is ever pushed out of MIDI's
// range and no two actions end up sharing a message.
TEST (StageMidiMap, LearningNeverLeavesMidisRangeOrSharesAMessage)
{
    auto map = defaultMap();
    // A fixed seed makes every run replay the same 3000 steps, so a failing step number can be
    // reproduced.
    juce::Random random (2811);
    for (int step = 0; step < 3000; ++step)
    {
        // Mostly the top numbers, where the old rule overflowed.
        const int number = random.nextInt (4) == 0 ? random.nextInt (128) : 120 + random.nextInt (8);
        // Velocity 1 to 127 keeps every note on from being classified as a note off.
        const auto message = random.nextBool() ? bytes ({ 0xc0, number }) : bytes ({ 0x90, number, 1 + random.nextInt (127) });
        const int index = random.nextInt (StageMidiMap::size);
        const int displaced = map.learn (message, index);
        ASSERT_EQ (map.findAction (message), index) << "step " << step;

        for (int i = 0; i < StageMidiMap::size; ++i)
        {
            // Every number must stay in 0..127 after each step. ASSERT stops at the first step
            // that breaks this so the map can be inspected there.
            ASSERT_GE (map.numbers[(size_t) i], 0) << "step " << step << ", action " << i;
            ASSERT_LE (map.numbers[(size_t) i], 127) << "step " << step << ", action " << i << " (moved: " << displaced << ")";
            // No two actions may share both kind and number, since findAction would then reach
            // only the lower one.
            for (int j = i + 1; j < StageMidiMap::size; ++j)
                ASSERT_FALSE (map.kinds[(size_t) i] == map.kinds[(size_t) j] && map.numbers[(size_t) i] == map.numbers[(size_t) j])
                    << "step " << step << ": actions " << i << " and " << j << " share " << map.getMappingText (i, true);
        }
    }
}
