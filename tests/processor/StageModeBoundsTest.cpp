// What the product writes into StageMode.json it reads back at the next start: names are cut to
// the longest kept where they are set, characters are written as UTF-8, a file completed from an
// older one is within the bounds of the reader, and a change that would take the file past them
// is refused and told, the file staying as it was.

#include "StageTestFiles.h"
#include "processor/ZeFileWrite.h"
#include "support/OddBlocks.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace stagefiles;

namespace
{
int countKeys (const juce::var& value)
{
    int keys = 0;
    if (auto* object = value.getDynamicObject())
        for (const auto& member : object->getProperties())
            keys += 1 + countKeys (member.value);
    else if (auto* array = value.getArray())
        for (const auto& element : *array)
            keys += countKeys (element);
    return keys;
}

juce::String sceneText (ZePluginAudioProcessor& p, int scene, const juce::String& key)
{
    return StageModeFile::getText (StageModeFile::getScene (p.stageModeData, scene), key);
}

juce::Array<juce::File> setAsideFiles()
{
    return presetFolder().findChildFiles (juce::File::findFiles, false, "StageMode_unreadable*");
}

} // namespace

// An older file of 3,900 keys, completed at the start with the keys the product adds, is written
// within the bounds it is read within: a rename is kept, and the next start finds the player's
// scenes, MIDI and kept keys.
TEST (StageModeBounds, AnOlderFileOfThousandsOfKeptKeysIsCompletedRenamedAndReadAgain)
{
    clearUserFolder();
    const int keptKeys = 3900 - 3 - 32 - 3;
    const auto older = oddblocks::olderStageModeFile (keptKeys);
    ASSERT_EQ (countKeys (juce::JSON::parse (older)), 3900);
    writeText (stageModeFile(), older);

    {
        ZePluginAudioProcessor p;
        EXPECT_TRUE (harness::takeNotices (p).empty());
        EXPECT_GT (countKeys (p.stageModeData), 4096) << "more than earlier versions read";
        EXPECT_LE (countKeys (p.stageModeData), StageModeFile::maximumKeys);
        EXPECT_TRUE (p.setSceneName ("OPENER LIVE"));
    }

    ZePluginAudioProcessor p;
    EXPECT_TRUE (harness::takeNotices (p).empty());
    EXPECT_TRUE (setAsideFiles().isEmpty());
    EXPECT_EQ (sceneText (p, 0, "name"), "OPENER LIVE");
    EXPECT_EQ (sceneText (p, 63, "name"), "SCENE 64");
    EXPECT_EQ (p.midiMap.getMappingText (2, true), "PC 42");
    EXPECT_EQ (p.midiMap.getMappingText (18, true), "PC 19");
    EXPECT_EQ (countKeys (p.stageModeData["setlist"]), keptKeys);
}

// Names as long as a pasted clipboard or a name typed over and over: each is cut to the longest a
// name is kept, the file stays far within its bounds, and the next start has every name.
TEST (StageModeBounds, LongNamesAreCutWhereTheyAreSetAndReadAgain)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool everyName;   // every scene and slot name of every scene, or the first scene's name
    };
    const Case cases[] = {
        { "360,000 CJK characters as a scene name", juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), 360000), false },
        { "750 letters with an O-slash for every name", juce::String::repeatedString ("A", 749) + juce::String::fromUTF8 ("\xc3\x98"), true },
        { "a character beyond U+FFFF at the cut", juce::String::repeatedString ("B", 127) + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8\xf0\x9f\x8e\xb8"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearUserFolder();
        const auto kept = c.text.substring (0, StageModeFile::maximumNameLength);
        {
            ZePluginAudioProcessor p;
            {
                // Every edit but the last fails to write at once, as on a full disk: that spares
                // the test hundreds of durable writes. The last edit writes them all.
                const ZeFileWrite::ScopedFault diskFull (0, ENOSPC);
                for (int scene = 0; scene < (c.everyName ? StageModeFile::sceneCount : 1); ++scene)
                {
                    EXPECT_TRUE (p.setSceneName (c.text));
                    for (int slot = 0; slot < (c.everyName ? StageModeFile::slotCount : 0); ++slot)
                        EXPECT_TRUE (p.setSlotName (c.text, slot));
                    p.nextScene();
                }
            }
            p.previousScene();
            EXPECT_TRUE (p.setSceneName (c.text));
            EXPECT_EQ (sceneText (p, 0, "name"), kept);
            ASSERT_EQ (harness::takeNotices (p).size(), 1u) << "the full disk";
        }

        EXPECT_LT (stageModeFile().getSize(), (juce::int64) StageModeFile::maximumFileSize / 4);

        ZePluginAudioProcessor p;
        EXPECT_TRUE (harness::takeNotices (p).empty());
        EXPECT_TRUE (setAsideFiles().isEmpty());
        EXPECT_EQ (sceneText (p, 0, "name"), kept);
        EXPECT_EQ (sceneText (p, 63, "name"), c.everyName ? kept : "SCENE 64");
        EXPECT_EQ (sceneText (p, 63, "slot_6_name"), c.everyName ? kept : "SLOT 6");
    }
}

// A set-up of the player's own content near the size bound: a change that would take the file
// past it is refused (the scene keeps what it had, the file its bytes) and told each time; a
// change that fits is made.
TEST (StageModeBounds, AChangePastTheSizeBoundIsRefusedAndTold)
{
    clearUserFolder();
    auto data = StageModeFile::makeDefault();
    const auto room = 40;
    const auto fill = juce::String::repeatedString ("x", (int) StageModeFile::maximumFileSize);
    data.getDynamicObject()->setProperty ("notes", "");
    const auto withoutNotes = (int) StageModeFile::toText (data).getNumBytesAsUTF8();
    data.getDynamicObject()->setProperty ("notes", fill.substring (0, (int) StageModeFile::maximumFileSize - withoutNotes - room));
    writeText (stageModeFile(), StageModeFile::toText (data));
    const auto stored = bytesOf (stageModeFile());

    ZePluginAudioProcessor p;
    ASSERT_TRUE (harness::takeNotices (p).empty());
    ASSERT_TRUE (StageModeFile::getText (p.stageModeData.getDynamicObject(), "notes").isNotEmpty());

    const struct
    {
        const char* name;
        std::function<bool()> change;
    } refused[] = {
        { "scene name", [&] { return p.setSceneName (juce::String::repeatedString ("N", 100)); } },
        { "slot name", [&] { return p.setSlotName (juce::String::repeatedString ("S", 100), 3); } },
        { "slot preset", [&] { return p.setSlotPreset (juce::String::repeatedString ("P", 100), 5); } },
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.name);
        EXPECT_FALSE (r.change());
        EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), stored));
        const auto told = harness::takeNotices (p);
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].heading, "STAGE MODE NOT SAVED: THE FILE WOULD BE TOO LARGE TO READ BACK");
        EXPECT_EQ (told[0].detail, stageModeFile().getFullPathName());
    }
    EXPECT_EQ (sceneText (p, 0, "name"), "SCENE 1");
    EXPECT_EQ (sceneText (p, 0, "slot_4_name"), "SLOT 4");
    EXPECT_EQ (sceneText (p, 0, "slot_6_preset"), "Modern_Metal");

    EXPECT_TRUE (p.setSceneName ("OPEN"));
    EXPECT_TRUE (harness::takeNotices (p).empty());

    ZePluginAudioProcessor next;
    EXPECT_TRUE (harness::takeNotices (next).empty());
    EXPECT_EQ (sceneText (next, 0, "name"), "OPEN");
    EXPECT_EQ (stageModeFile().getSize(), (juce::int64) StageModeFile::maximumFileSize - room - 3);
}

// An older file whose completion would take more keys than the reader takes: it is not written,
// the player is told, the session runs on the completed set-up, and every start reads the file
// again as it was.
TEST (StageModeBounds, ACompletionPastTheKeyBoundLeavesTheFileAsItWas)
{
    clearUserFolder();
    writeText (stageModeFile(), oddblocks::olderStageModeFile (StageModeFile::maximumKeys - 200));
    const auto stored = bytesOf (stageModeFile());

    for (int start = 0; start < 2; ++start)
    {
        ZePluginAudioProcessor p;
        EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), stored));
        EXPECT_TRUE (setAsideFiles().isEmpty());
        const auto told = harness::takeNotices (p);
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].heading, "STAGE MODE NOT SAVED: THE FILE WOULD BE TOO LARGE TO READ BACK");
        EXPECT_EQ (sceneText (p, 0, "name"), "OPENER");
        EXPECT_EQ (p.midiMap.getMappingText (2, true), "PC 42");
        EXPECT_EQ (p.oscAddresses[18], "/VARDO/dyn_control");
    }
}
