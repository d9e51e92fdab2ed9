// StageMode.json: the default file the product carries, saving, migration of older files and
// what happens to files that cannot be used.

#include "StageTestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace stagefiles;

namespace
{
const char* const migrationLine = "--- UPDATE STAGE MODE JSON FILE DONE ---\n";

// Counts the places where part starts, resuming one character after each match, so overlapping
// matches count too. For example, "aaa" holds "aa" twice. Each migration step prints migrationLine
// once, so the count tells how many steps ran.
int countOf (const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto pos = text.find (part); pos != std::string::npos; pos = text.find (part, pos + 1))
        ++n;
    return n;
}

juce::String defaultText()
{
    // Builds the text from the embedded bytes with their explicit size, so no terminating zero is
    // needed.
    return juce::String::fromUTF8 (StageModeFile::getDefaultFileData(), StageModeFile::getDefaultFileSize());
}

// The processor as it comes up on the current file, with the console output of its construction.
struct Constructed
{
    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::string console;
};

Constructed construct()
{
    // Only the constructor's output is captured. Whatever the processor prints later, or on
    // destruction, is not part of console.
    testing::internal::CaptureStdout();
    Constructed c;
    c.processor = std::make_unique<ZePluginAudioProcessor>();
    c.console = testing::internal::GetCapturedStdout();
    return c;
}

void removeMembers (juce::var& data, std::initializer_list<const char*> keys)
{
    // Every key is removed from both the MIDI and the OSC map. This mirrors a file written before
    // those actions existed.
    for (auto* object : { "MIDI", "OSC" })
        for (auto* key : keys)
            member (data, object).removeProperty (key);
}
} // namespace

TEST (StageModeFile, EmbeddedDefaultHasEveryActionAndSceneWithCrLfOnly)
{
    const auto text = defaultText();
    // Pins the exact size. Any change to the embedded default has to update this count as well.
    EXPECT_EQ (StageModeFile::getDefaultFileSize(), 27627);

    const auto* bytes = StageModeFile::getDefaultFileData();
    int crlf = 0;
    for (int i = 0; i < StageModeFile::getDefaultFileSize(); ++i)
    {
        // Every byte must be below 0x80, so the embedded file is plain ASCII.
        ASSERT_LT ((unsigned char) bytes[i], 0x80) << "ASCII only, at " << i;
        if (bytes[i] == '\n')
        {
            // A LF at the very first byte would have no byte before it to check, so that position
            // is refused first.
            ASSERT_GT (i, 0);
            ASSERT_EQ (bytes[i - 1], '\r') << "bare LF at " << i;
            ++crlf;
        }
        if (bytes[i] == '\r')
            ASSERT_EQ (bytes[i + 1], '\n') << "bare CR at " << i;
    }
    // Traced from the layout: the opening brace is 1 line. MIDI and OSC are 22 lines each: an
    // opening line, 20 members and a closing line. The scenes object opens and closes in 2 lines.
    // Each of the 64 scenes takes 15 lines: its opening line, 13 members and its closing line.
    // That gives 1 + 44 + 2 + 960 = 1007 line ends; the last brace has none.
    EXPECT_EQ (crlf, 1 + 22 + 22 + 2 + 64 * 15) << "one line per member and brace";
    EXPECT_TRUE (text.startsWith ("{\r\n  \"MIDI\": {\r\n    \"next_scene\": \"PC 1\",\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n    }\r\n  }\r\n}")) << "no line end after the final brace";

    // The text is parsed back so its contents can be checked, not just its bytes.
    const auto data = StageModeFile::parse (text);
    ASSERT_TRUE (StageModeFile::hasValidShape (data));
    // Exactly three top-level members are expected: MIDI, OSC and scenes.
    EXPECT_EQ (data.getDynamicObject()->getProperties().size(), 3);

    auto& midi = member (data, "MIDI");
    auto& osc = member (data, "OSC");
    auto& scenes = member (data, "scenes");
    ASSERT_EQ (midi.getProperties().size(), 20);
    ASSERT_EQ (osc.getProperties().size(), 20);
    ASSERT_EQ (scenes.getProperties().size(), 64);

    // Both maps list the actions in StageAction::keys order. The MIDI defaults count up from "PC
    // 1" for the first 19 actions. So i = 0 gives "PC 1" and i = 18 gives "PC 19", while the last
    // action, i = 19, gets "CC ON 64". Every OSC default is "/" followed by the action's key.
    for (int i = 0; i < StageAction::count; ++i)
    {
        EXPECT_EQ (midi.getProperties().getName (i).toString(), StageAction::keys[i]);
        EXPECT_EQ (osc.getProperties().getName (i).toString(), StageAction::keys[i]);
        EXPECT_EQ (osc.getProperty (StageAction::keys[i]).toString(), "/" + juce::String (StageAction::keys[i]));
        EXPECT_EQ (midi.getProperty (StageAction::keys[i]).toString(),
                   i < 19 ? "PC " + juce::String (i + 1) : juce::String ("CC ON 64"));
    }

    // Only the first scene has presets; every other scene's slots carry an empty preset.
    const char* firstScene[] = { "Funky_Clean", "Dynamic_Overdrive", "Jazz_Clean", "Hard_Rock_Rhythm",
                                 "Hard_Rock_Lead", "Modern_Metal" };
    for (int s = 0; s < 64; ++s)
    {
        auto* scene = StageModeFile::getScene (data, s);
        ASSERT_NE (scene, nullptr);
        EXPECT_EQ (scenes.getProperties().getName (s).toString(), "scene_" + juce::String (s + 1));
        // 13 members: the name plus a name and a preset for each of the six slots. The name sits
        // at position 0, and slot m's name and preset sit at 1 + 2m and 2 + 2m. For example, m = 2
        // gives positions 5 and 6.
        ASSERT_EQ (scene->getProperties().size(), 13);
        EXPECT_EQ (scene->getProperties().getName (0).toString(), "name");
        EXPECT_EQ (scene->getProperty ("name").toString(), "SCENE " + juce::String (s + 1));
        for (int m = 0; m < 6; ++m)
        {
            EXPECT_EQ (scene->getProperties().getName (1 + 2 * m).toString(), StageModeFile::slotNameKey (m));
            EXPECT_EQ (scene->getProperties().getName (2 + 2 * m).toString(), StageModeFile::slotPresetKey (m));
            EXPECT_EQ (scene->getProperty (StageModeFile::slotNameKey (m)).toString(), "SLOT " + juce::String (m + 1));
            EXPECT_EQ (scene->getProperty (StageModeFile::slotPresetKey (m)).toString(),
                       s == 0 ? juce::String (firstScene[m]) : juce::String());
        }
    }
}

TEST (StageModeFile, SavingTheDefaultsReproducesTheEmbeddedFileByteForByte)
{
    // Serialising freshly built defaults must give exactly the embedded text, CRLFs and all.
    EXPECT_EQ (StageModeFile::toText (StageModeFile::makeDefault()), defaultText());

    // A complete default file is written, so construction has nothing to migrate or repair. The
    // file is then deleted, so that the explicit save below has to create it from scratch.
    clearUserFolder();
    writeText (stageModeFile(), defaultText());
    auto c = construct();
    stageModeFile().deleteFile();
    ASSERT_TRUE (c.processor->saveStageModeFile());
    EXPECT_EQ (bytesOf (stageModeFile()), defaultBytes());
    EXPECT_EQ (c.console, "");
}

// Every caller edits its own copy: a session that renames a scene or changes a map entry of the
// defaults it fell back on leaves the next fallback as the product carries it.
TEST (StageModeFile, EachCopyOfTheDefaultsIsItsOwn)
{
    // Scene index 0, one MIDI entry and the last scene are changed in this copy only.
    auto first = StageModeFile::makeDefault();
    StageModeFile::getScene (first, 0)->setProperty ("name", "Edited");
    member (first, "MIDI").setProperty ("tuner", "PC 99");
    member (first, "scenes").removeProperty (StageModeFile::sceneKey (63));

    const auto second = StageModeFile::makeDefault();
    EXPECT_EQ (StageModeFile::toText (second), defaultText());
    // Distinct scene pointers show the two copies share no scene objects.
    EXPECT_NE (StageModeFile::getScene (first, 0), StageModeFile::getScene (second, 0));
}

TEST (StageModeFile, MissingFileIsCreatedFromTheDefaults)
{
    // Both the file and its whole folder are removed. Construction has to recreate the folder as
    // well as write the defaults.
    clearUserFolder();
    presetFolder().deleteRecursively();

    auto c = construct();
    EXPECT_EQ (bytesOf (stageModeFile()), defaultBytes());
    // All 20 OSC addresses are built from the newly written defaults.
    EXPECT_EQ (c.processor->oscAddresses.size(), 20);
    EXPECT_EQ (c.processor->midiMap.getMappingText (0, true), "PC 1");
    EXPECT_EQ (c.console, "");
}

TEST (StageModeFile, NonAsciiNamesRoundTripThroughTheFile)
{
    clearUserFolder();
    writeText (stageModeFile(), defaultText());

    // The scene name mixes accented letters, a dash and a character outside the 16-bit range. The
    // slot name adds a quote, a backslash and a tab, which JSON has to escape.
    const auto sceneName = juce::String::fromUTF8 (u8"B\u00fchne \u2013 \u00d6lfass \U0001F3B8");
    const auto slotName = juce::String::fromUTF8 (u8"\u03a3\u03cd\u03bd\u03b8\u03b5\u03c3\u03b7 \"quoted\" back\\slash\ttab");
    const auto presetName = juce::String::fromUTF8 (u8"\u65e5\u672c\u8a9e_Lead");
    {
        auto c = construct();
        // The edits land on the second scene, scene_2, which is where the checks below look.
        // Setting the slot name with index 5 writes slot_6_name, and setting the preset with index
        // 2 writes slot_3_preset. The block ends the processor before the file is inspected.
        c.processor->nextScene();
        c.processor->setSceneName (sceneName);
        c.processor->setSlotName (slotName, 5);
        c.processor->setSlotPreset (presetName, 2);
    }

    // Every character beyond ASCII as UTF-8, as many bytes as it takes and no more; the file is
    // valid JSON (a strict reader takes it) and the framework's reader, as earlier versions use
    // it, reads the same names.
    const auto bytes = bytesOf (stageModeFile());
    const auto text = bytes.toString();
    EXPECT_TRUE (text.contains ("\"name\": \"" + sceneName + "\""));
    EXPECT_TRUE (text.contains ("\"slot_3_preset\": \"" + presetName + "\""));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 (u8"\u03a3\u03cd\u03bd\u03b8\u03b5\u03c3\u03b7 \\\"quoted\\\" back\\\\slash\\ttab")));
    EXPECT_FALSE (text.contains ("\\u"));
    EXPECT_FALSE (text.contains ("\n\n"));
    // nlohmann::json::parse throws on any input that is not strict JSON, so not throwing proves
    // validity.
    EXPECT_NO_THROW ((void) nlohmann::json::parse (static_cast<const char*> (bytes.getData()),
                                                   static_cast<const char*> (bytes.getData()) + bytes.getSize()));
    // juce::JSON::parse stands in for a reader that takes the file as it is, without the
    // processor's own reading.
    const auto earlierReading = juce::JSON::parse (text);
    EXPECT_EQ (earlierReading["scenes"]["scene_2"]["name"].toString(), sceneName);
    EXPECT_EQ (earlierReading["scenes"]["scene_2"]["slot_6_name"].toString(), slotName);

    // A fresh processor reads the names back from the file written by the first.
    auto c = construct();
    auto* scene = StageModeFile::getScene (c.processor->stageModeData, 1);
    ASSERT_NE (scene, nullptr);
    EXPECT_EQ (scene->getProperty ("name").toString(), sceneName);
    EXPECT_EQ (scene->getProperty ("slot_6_name").toString(), slotName);
    EXPECT_EQ (scene->getProperty ("slot_3_preset").toString(), presetName);

    // Saving what was read gives the same bytes again.
    ASSERT_TRUE (c.processor->saveStageModeFile());
    // The saved file is byte-identical to the one just read, so reading and writing lose nothing.
    EXPECT_EQ (bytesOf (stageModeFile()), bytes);
}

TEST (StageModeFile, EditsGoIntoTheFileAtOnce)
{
    clearUserFolder();
    writeText (stageModeFile(), defaultText());
    auto c = construct();
    auto& p = *c.processor;

    // setSceneName renames the current scene, index 0. Stepping forward and back returns to that
    // scene and shows the name was stored, not merely displayed.
    p.setSceneName ("Opener");
    p.nextScene();
    p.previousScene();
    EXPECT_EQ (StageModeFile::getScene (p.stageModeData, 0)->getProperty ("name").toString(), "Opener");

    // The file on disk already holds the name, although nothing was saved explicitly.
    const auto onDisk = StageModeFile::parse (stageModeFile().loadFileAsString());
    EXPECT_EQ (StageModeFile::getScene (onDisk, 0)->getProperty ("name").toString(), "Opener");

    // Slots outside the six leave the file alone.
    const auto before = bytesOf (stageModeFile());
    // Index 6 and index -1 both fall outside slots 0 to 5. Neither call may rewrite the file, not
    // even with the same content.
    p.setSlotName ("x", 6);
    p.setSlotPreset ("x", -1);
    EXPECT_EQ (bytesOf (stageModeFile()), before);
}

//==================================================================================================
struct MigrationCase
{
    // Suffix of the generated test name.
    const char* name;
    // Applied to the data before it is written as the player's file.
    std::function<void (juce::var&)> edit;
    // How many times migrationLine must be printed, which is one per migration step that ran.
    int lines;
};

class StageModeMigration : public testing::TestWithParam<MigrationCase>
{
};

TEST_P (StageModeMigration, CompletesTheFileOnceAndPrintsOneLinePerStep)
{
    const auto& param = GetParam();
    clearUserFolder();
    writeStageMode (param.edit);
    const auto original = bytesOf (stageModeFile());

    auto c = construct();
    EXPECT_EQ (countOf (c.console, migrationLine), param.lines);
    // The console must be exactly that many copies of the line, so any other output fails this
    // check.
    EXPECT_EQ (c.console.size(), (size_t) param.lines * std::strlen (migrationLine)) << "nothing else is printed";

    // In memory and on disk the file now holds all 20 actions.
    const auto onDisk = StageModeFile::parse (stageModeFile().loadFileAsString());
    // The same checks run on the processor's data and on a fresh parse of the file on disk.
    for (const juce::var* data : std::initializer_list<const juce::var*> { &c.processor->stageModeData, &onDisk })
    {
        // These four actions sit at indices 16 to 19 of StageAction::keys. So their defaults are
        // "PC 17", "PC 18" and "PC 19", then "CC ON 64" for the last.
        EXPECT_EQ (member (*data, "MIDI").getProperty ("chorus").toString(), "PC 17");
        EXPECT_EQ (member (*data, "MIDI").getProperty ("phaser").toString(), "PC 18");
        EXPECT_EQ (member (*data, "MIDI").getProperty ("dyn_control").toString(), "PC 19");
        EXPECT_EQ (member (*data, "MIDI").getProperty ("tap_tempo").toString(), "CC ON 64");
        for (auto* key : { "chorus", "phaser", "dyn_control", "tap_tempo" })
            EXPECT_EQ (member (*data, "OSC").getProperty (key).toString(), "/" + juce::String (key));
    }

    // With no step run, the file must stay byte for byte as written. Otherwise the disk must hold
    // exactly the serialised in-memory data.
    if (param.lines == 0)
        EXPECT_EQ (bytesOf (stageModeFile()), original) << "a complete file is not written at load";
    else
        EXPECT_EQ (stageModeFile().loadFileAsString(), StageModeFile::toText (c.processor->stageModeData));

    // The remote-control tables are rebuilt after migration. Each OSC address is the key's value
    // prefixed with "/VARDO", and each command text appends " 1".
    EXPECT_EQ (c.processor->oscAddresses.size(), 20);
    EXPECT_EQ (c.processor->oscCommandTexts.size(), 20);
    EXPECT_EQ (c.processor->oscAddresses[16], "/VARDO/chorus");
    EXPECT_EQ (c.processor->oscCommandTexts[19], "/VARDO/tap_tempo 1");
    EXPECT_EQ (c.processor->midiMap.getMappingText (16, true), "PC 17");
    EXPECT_EQ (c.processor->midiMap.getMappingText (19, true), "CC ON 64");
}

// Removing chorus and phaser takes step 1 and removing dyn_control and tap_tempo takes step 2,
// which is why "bothMissing" expects 2 lines.
INSTANTIATE_TEST_SUITE_P (
    Files, StageModeMigration,
    testing::Values (
        MigrationCase { "chorusMissing", [] (juce::var& d) { removeMembers (d, { "chorus", "phaser" }); }, 1 },
        MigrationCase { "dynControlMissing", [] (juce::var& d) { removeMembers (d, { "dyn_control", "tap_tempo" }); }, 1 },
        MigrationCase { "bothMissing",
                        [] (juce::var& d) { removeMembers (d, { "chorus", "phaser", "dyn_control", "tap_tempo" }); }, 2 },
        // Step 1 overwrites the members it sets, also where only the OSC side had them.
        MigrationCase { "chorusOnlyInOsc",
                        [] (juce::var& d)
                        {
                            // With the MIDI side lacking chorus, step 1 runs. The player's
                            // "/my_chorus" is then replaced by "/chorus", as the OSC check in the
                            // test expects.
                            member (d, "MIDI").removeProperty ("chorus");
                            member (d, "OSC").setProperty ("chorus", "/my_chorus");
                        },
                        1 },
        MigrationCase { "complete", [] (juce::var&) {}, 0 }),
    [] (const testing::TestParamInfo<MigrationCase>& info) { return std::string (info.param.name); });

TEST (StageModeFile, MigratedFileOfOlderVersionEqualsTheDefault)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d) { removeMembers (d, { "chorus", "phaser", "dyn_control", "tap_tempo" }); });
    auto c = construct();
    // After both migration steps the file has to match the default bytes exactly.
    EXPECT_EQ (bytesOf (stageModeFile()), defaultBytes()) << "appended members land where the defaults have them";
}

TEST (StageModeFile, CompleteFileInAnotherLayoutIsNotRewritten)
{
    clearUserFolder();
    // A file with every member present but LF line ends only. The difference in layout alone must
    // not trigger a save.
    auto text = StageModeFile::toText (StageModeFile::makeDefault()).replace ("\r\n", "\n");
    writeText (stageModeFile(), text);
    auto c = construct();
    EXPECT_EQ (stageModeFile().loadFileAsString(), text);
    EXPECT_EQ (c.console, "");
}

// Migration runs in memory even when the result cannot be stored. Each of the two steps prints
// once, and construction finishes.
TEST (StageModeFile, ReadOnlyFileThatNeedsMigrationDoesNotLoop)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d) { removeMembers (d, { "chorus", "phaser", "dyn_control", "tap_tempo" }); });
    const auto original = bytesOf (stageModeFile());
    ASSERT_TRUE (stageModeFile().setReadOnly (true));

    auto c = construct();
    EXPECT_EQ (countOf (c.console, migrationLine), 2);
    EXPECT_EQ (bytesOf (stageModeFile()), original) << "a read-only file is never replaced";
    // Index 18 is dyn_control, so "PC 19" shows the session uses the migrated maps.
    EXPECT_EQ (c.processor->midiMap.getMappingText (18, true), "PC 19") << "the session runs on the completed data";
    EXPECT_EQ (c.processor->oscAddresses[18], "/VARDO/dyn_control");

    // Later edits do not touch it either.
    c.processor->setSceneName ("changed");
    EXPECT_EQ (bytesOf (stageModeFile()), original);
    // Write access is given back so that no read-only file outlives the test; EXPECT failures
    // above do not stop this line.
    stageModeFile().setReadOnly (false);
}

//==================================================================================================
struct UnusableCase
{
    const char* name;
    // Produces the exact bytes placed in the file; an empty block stands for a zero-length file.
    std::function<juce::MemoryBlock()> bytes;
};

// The UTF-8 bytes of the text, without a terminating zero.
juce::MemoryBlock textBytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

juce::MemoryBlock editedDefault (const std::function<void (juce::var&)>& edit)
{
    auto data = StageModeFile::makeDefault();
    edit (data);
    return textBytes (StageModeFile::toText (data));
}

class StageModeUnusableFile : public testing::TestWithParam<UnusableCase>
{
};

TEST_P (StageModeUnusableFile, IsMovedAsideAndTheSessionRunsOnTheDefaults)
{
    clearUserFolder();
    const auto original = GetParam().bytes();
    // An empty block writes nothing, so create() is used to make sure a zero-length file exists.
    if (original.isEmpty())
        ASSERT_TRUE (stageModeFile().create());
    else
        stageModeFile().replaceWithData (original.getData(), original.getSize());
    ASSERT_TRUE (stageModeFile().existsAsFile());

    auto c = construct();
    auto& p = *c.processor;
    // Recovery prints nothing; the player is told through playerNotices instead.
    EXPECT_EQ (c.console, "");

    const auto backup = presetFolder().getChildFile ("StageMode_unreadable.json");
    ASSERT_TRUE (backup.existsAsFile());
    // The backup holds the original bytes unchanged, and a fresh default file takes its place.
    EXPECT_TRUE (sameBytes (bytesOf (backup), original)) << "the player's file is kept as it was";
    EXPECT_EQ (bytesOf (stageModeFile()), defaultBytes());

    // The player hears where, as of the settings file.
    const auto notice = p.playerNotices.takeNext();
    ASSERT_TRUE (notice.has_value());
    EXPECT_EQ (notice->heading, "STAGE MODE UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:");
    EXPECT_EQ (notice->detail, backup.getFullPathName());
    EXPECT_TRUE (p.playerNotices.isEmpty());

    ASSERT_TRUE (StageModeFile::hasValidShape (p.stageModeData));
    EXPECT_EQ (p.oscAddresses[0], "/VARDO/next_scene");
    EXPECT_EQ (p.midiMap.getMappingText (19, true), "CC ON 64");

    // The session works on the defaults and saves them into the new file, never into the backup.
    p.setSceneName ("after recovery");
    EXPECT_TRUE (sameBytes (bytesOf (backup), original));
    EXPECT_TRUE (stageModeFile().loadFileAsString().contains ("after recovery"));
}

INSTANTIATE_TEST_SUITE_P (
    Files, StageModeUnusableFile,
    testing::Values (
        UnusableCase { "notJson", [] { return textBytes ("{ \"MIDI\": { \"next_scene\": \"PC 1\", "); } },
        UnusableCase { "empty", [] { return juce::MemoryBlock(); } },
        UnusableCase { "binaryJunk",
                       []
                       {
                           // A fixed seed of 7 gives the same 4096 junk bytes on every run.
                           juce::MemoryBlock b (4096);
                           juce::Random r (7);
                           for (size_t i = 0; i < b.getSize(); ++i)
                               b[i] = (char) r.nextInt (256);
                           return b;
                       } },
        UnusableCase { "nulInString", [] { return textBytes ("{\"MIDI\": {\"a\": \"\\u0000\"}}"); } },
        UnusableCase { "topLevelArray", [] { return textBytes ("[1, 2, 3]"); } },
        // Found by fuzzing: the framework's parser takes one call per level and ran out of stack.
        UnusableCase { "nestedTooDeep", [] {
            // 100000 nested arrays, far beyond the 64 levels the parser accepts (see the depth
            // test below).
            return textBytes ("{\"MIDI\": " + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + "}"); } },
        UnusableCase { "topLevelText", [] { return textBytes ("\"MIDI\""); } }),
    [] (const testing::TestParamInfo<UnusableCase>& info) { return std::string (info.param.name); });

//==================================================================================================
// A file with a part missing or damaged: that part comes from the defaults, everything else of
// the player's stays, and the completed file is written back.
struct DamagedCase
{
    const char* name;
    std::function<void (juce::var&)> damage;        // applied to the player's file
    std::function<void (juce::var&)> whatComesBack; // applied to the player's file: the result
};

// Lets googletest print a case by its name instead of as raw bytes.
void PrintTo (const DamagedCase& c, std::ostream* out) { *out << c.name; }

// An empty var comes back if the key is missing from the defaults.
juce::var defaultPart (const char* key) { return StageModeFile::makeDefault().getProperty (key, {}); }
// Takes the 1-based number used in the key: defaultScene (17) reads "scene_17". getScene, by
// contrast, takes a 0-based index, so getScene (d, 0) is scene_1.
juce::var defaultScene (int index) { return defaultPart ("scenes").getProperty ("scene_" + juce::String (index), {}); }

// A player's file: a few edits in every part, and a member of their own.
juce::var playersFile()
{
    // Every scene is renamed "Song 1" to "Song 64". A repaired scene that shows its default name,
    // such as "SCENE 10", has therefore been taken from the defaults.
    auto d = StageModeFile::makeDefault();
    member (d, "MIDI").setProperty ("delay", "CC CTRL 7");
    member (d, "OSC").setProperty ("chorus", "/stage/chorus");
    for (int s = 0; s < 64; ++s)
        StageModeFile::getScene (d, s)->setProperty ("name", "Song " + juce::String (s + 1));
    // Index 4 is scene_5.
    StageModeFile::getScene (d, 4)->setProperty ("slot_3_name", "Solo");
    StageModeFile::getScene (d, 4)->setProperty ("slot_3_preset", "Hard_Rock_Lead");
    StageModeFile::getScene (d, 0)->setProperty ("slot_2_name", "Clean");
    // A top-level member the file format does not define; it must survive every repair that keeps
    // the top level.
    d.getDynamicObject()->setProperty ("note", "set list of May");
    return d;
}

class StageModeDamagedFile : public testing::TestWithParam<DamagedCase>
{
};

TEST_P (StageModeDamagedFile, LosesOnlyTheDamagedPart)
{
    clearUserFolder();
    auto damaged = playersFile();
    GetParam().damage (damaged);
    writeText (stageModeFile(), StageModeFile::toText (damaged));

    // The expected result is the undamaged player's file with whatComesBack applied to it.
    auto expected = playersFile();
    GetParam().whatComesBack (expected);
    const auto expectedText = StageModeFile::toText (expected);

    auto c = construct();
    auto& p = *c.processor;
    EXPECT_EQ (c.console, "") << "repairs print nothing";
    // Damage below the top level is repaired in place, so no backup is made.
    EXPECT_TRUE (presetFolder().findChildFiles (juce::File::findFiles, false, "StageMode_unreadable*").isEmpty())
        << "nothing is moved aside";

    ASSERT_TRUE (StageModeFile::hasValidShape (p.stageModeData));
    EXPECT_EQ (StageModeFile::toText (p.stageModeData), expectedText);
    EXPECT_EQ (stageModeFile().loadFileAsString(), expectedText) << "the completed file is written back";

    // The session runs on it: the remote-control tables come from what survived.
    EXPECT_EQ (p.oscAddresses.size(), 20);
    for (int i = 0; i < 20; ++i)
    {
        const auto key = juce::String (StageAction::keys[i]);
        // For example, chorus is expected as "/VARDO/stage/chorus". When the OSC map has been
        // replaced by the defaults, it is "/VARDO/chorus" instead.
        EXPECT_EQ (p.oscAddresses[i], "/VARDO" + member (expected, "OSC").getProperty (key).toString()) << key;
    }
    // Index 14 is delay. The player's "CC CTRL 7" survives unless the MIDI map was replaced, and
    // then the default "PC 15" applies.
    EXPECT_EQ (p.midiMap.getMappingText (14, true),
               member (expected, "MIDI").getProperty ("delay").toString().startsWith ("CC CTRL") ? "CC CTRL 7" : "PC 15");
}

// Each repair falls back to the defaults only for the part that was damaged. A whole missing or
// non-object map or scenes member is replaced entirely, which discards the player's scene names in
// "scenesMissing". Replacing the whole file with an empty object even drops the player's "note".
INSTANTIATE_TEST_SUITE_P (
    Files, StageModeDamagedFile,
    testing::Values (
        DamagedCase { "sceneMissing",
                      [] (juce::var& d) { member (d, "scenes").removeProperty ("scene_17"); },
                      [] (juce::var& d) { member (d, "scenes").setProperty ("scene_17", defaultScene (17)); } },
        DamagedCase { "sceneNotAnObject",
                      [] (juce::var& d) { member (d, "scenes").setProperty ("scene_64", juce::Array<juce::var> { 1, 2 }); },
                      [] (juce::var& d) { member (d, "scenes").setProperty ("scene_64", defaultScene (64)); } },
        DamagedCase { "sceneIsText",
                      [] (juce::var& d) { member (d, "scenes").setProperty ("scene_1", "SCENE 1"); },
                      [] (juce::var& d) { member (d, "scenes").setProperty ("scene_1", defaultScene (1)); } },
        DamagedCase { "slotFieldOfTheWrongType",
                      [] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_2_preset", juce::var (new juce::DynamicObject())); },
                      [] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_2_preset", "Dynamic_Overdrive"); } },
        DamagedCase { "slotFieldTrue",
                      [] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_2_name", true); },
                      [] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_2_name", "SLOT 2"); } },
        DamagedCase { "slotFieldNull",
                      [] (juce::var& d) { StageModeFile::getScene (d, 4)->setProperty ("slot_3_name", juce::var()); },
                      [] (juce::var& d) { StageModeFile::getScene (d, 4)->setProperty ("slot_3_name", "SLOT 3"); } },
        DamagedCase { "slotFieldMissing",
                      [] (juce::var& d) { StageModeFile::getScene (d, 4)->removeProperty ("slot_3_preset"); },
                      [] (juce::var& d) { StageModeFile::getScene (d, 4)->setProperty ("slot_3_preset", ""); } },
        DamagedCase { "sceneNameMissingAndAMemberOfTheirOwn",
                      [] (juce::var& d)
                      {
                          // Scene index 9 is scene_10. It loses its name and gains a member of its
                          // own.
                          StageModeFile::getScene (d, 9)->removeProperty ("name");
                          StageModeFile::getScene (d, 9)->setProperty ("colour", "red");
                      },
                      [] (juce::var& d)
                      {
                          // The name comes back as the default "SCENE 10" rather than the player's
                          // "Song 10", and "colour" is kept.
                          StageModeFile::getScene (d, 9)->setProperty ("name", "SCENE 10");
                          StageModeFile::getScene (d, 9)->setProperty ("colour", "red");
                      } },
        DamagedCase { "midiMapMissing",
                      [] (juce::var& d) { d.getDynamicObject()->removeProperty ("MIDI"); },
                      [] (juce::var& d) { d.getDynamicObject()->setProperty ("MIDI", defaultPart ("MIDI")); } },
        DamagedCase { "oscMapIsText",
                      [] (juce::var& d) { d.getDynamicObject()->setProperty ("OSC", "/VARDO"); },
                      [] (juce::var& d) { d.getDynamicObject()->setProperty ("OSC", defaultPart ("OSC")); } },
        DamagedCase { "scenesMissing",
                      [] (juce::var& d) { d.getDynamicObject()->removeProperty ("scenes"); },
                      [] (juce::var& d) { d.getDynamicObject()->setProperty ("scenes", defaultPart ("scenes")); } },
        DamagedCase { "everythingButTheTopLevelMissing",
                      [] (juce::var& d) { d = juce::var (new juce::DynamicObject()); },
                      [] (juce::var& d) { d = StageModeFile::makeDefault(); } }),
    [] (const testing::TestParamInfo<DamagedCase>& info) { return std::string (info.param.name); });

TEST (StageModeFile, NumbersInASceneReadAsTextAndAreNotRepaired)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d)
    {
        // Numbers are accepted where text is expected, so no repair counts and the file is not
        // rewritten.
        StageModeFile::getScene (d, 2)->setProperty ("name", 42);
        StageModeFile::getScene (d, 2)->setProperty ("slot_1_name", 1.5);
    });
    const auto before = bytesOf (stageModeFile());

    auto c = construct();
    EXPECT_EQ (bytesOf (stageModeFile()), before) << "nothing to complete, nothing written";
    // getText turns the stored numbers into text: 42 reads as "42" and 1.5 as "1.5".
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (c.processor->stageModeData, 2), "name"), "42");
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (c.processor->stageModeData, 2), "slot_1_name"), "1.5");
}

// The reader on its own, as anything that has no processor uses it.
TEST (StageModeFile, ReadingTellsWhatItCompleted)
{
    // read works on text alone and reports how many repairs and migration steps it made.
    const auto defaultText = StageModeFile::toText (StageModeFile::makeDefault());

    const auto complete = StageModeFile::read (defaultText);
    EXPECT_TRUE (complete.usable);
    EXPECT_FALSE (complete.isCompleted());
    EXPECT_EQ (StageModeFile::toText (complete.data), defaultText);

    // "{}" lacks MIDI, OSC and scenes, which makes 3 repairs. Whole maps come from the defaults,
    // so no migration step is counted.
    const auto empty = StageModeFile::read ("{}");
    EXPECT_TRUE (empty.usable);
    EXPECT_EQ (empty.repairs, 3);
    EXPECT_EQ (empty.migrationSteps, 0);
    EXPECT_EQ (StageModeFile::toText (empty.data), defaultText);

    // One missing scene name is 1 repair, and chorus and phaser missing is 1 step; both together
    // count as completed.
    auto older = StageModeFile::makeDefault();
    removeMembers (older, { "chorus", "phaser" });
    StageModeFile::getScene (older, 5)->removeProperty ("name");
    const auto olderReading = StageModeFile::read (StageModeFile::toText (older));
    EXPECT_EQ (olderReading.repairs, 1);
    EXPECT_EQ (olderReading.migrationSteps, 1);
    EXPECT_TRUE (olderReading.isCompleted());

    // Empty text, a top-level array, text, number or null, or a truncated object: none of these is
    // usable, and data stays void.
    for (const char* unusable : { "", "[]", "\"text\"", "12", "{\"MIDI\": ", "null" })
    {
        const auto reading = StageModeFile::read (unusable);
        EXPECT_FALSE (reading.usable) << unusable;
        EXPECT_FALSE (reading.isCompleted()) << unusable;
        EXPECT_TRUE (reading.data.isVoid()) << unusable;
    }
}

TEST (StageModeFile, ParsingStopsBeyondSixtyFourLevelsWhateverTheStringsHold)
{
    // Wraps one array in depth - 1 objects. For example, nested (3, "1") gives {"a":{"a":[1]}},
    // which is 3 levels.
    const auto nested = [] (int depth, const juce::String& inner)
    {
        return juce::String::repeatedString ("{\"a\":", depth - 1) + "[" + inner + "]" + juce::String::repeatedString ("}", depth - 1);
    };

    EXPECT_TRUE (StageModeFile::parse (nested (64, "1")).isObject());
    EXPECT_TRUE (StageModeFile::parse (nested (65, "1")).isVoid());
    // Brackets inside strings do not count; quotes inside the other kind or escaped do not end one.
    EXPECT_TRUE (StageModeFile::parse (nested (64, "\"[[{{\\\"'\", '[[\\'\"'")).isObject());
    // Wrapping the 64-level text in one more array makes 65 levels, which is refused.
    EXPECT_TRUE (StageModeFile::parse ("[" + nested (64, "1") + "]").isVoid());
}

TEST (StageModeFile, EachUnusableFileGetsItsOwnBackup)
{
    clearUserFolder();
    writeText (stageModeFile(), "first");
    // The processor is destroyed at once; construction alone moves the file aside.
    construct();
    writeText (stageModeFile(), "second");
    construct();

    EXPECT_EQ (presetFolder().getChildFile ("StageMode_unreadable.json").loadFileAsString(), "first");
    // A second unusable file does not overwrite the first backup; it gets "(2)" added to its name.
    EXPECT_EQ (presetFolder().getChildFile ("StageMode_unreadable(2).json").loadFileAsString(), "second");
}

TEST (StageModeFile, OddMemberValuesReadAsTextOrNothing)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d)
    {
        // A MIDI value that is an object gives the kind none and an empty mapping text.
        member (d, "MIDI").setProperty ("tuner", juce::var (new juce::DynamicObject()));  // no kind
        member (d, "MIDI").removeProperty ("delay");                                       // missing
        // The number 42 is read as the text "42", so the address becomes "/VARDO42", with no slash
        // added.
        member (d, "OSC").setProperty ("tuner", 42);                                       // a number
        member (d, "OSC").removeProperty ("delay");
    });

    auto c = construct();
    auto& p = *c.processor;
    // Index 10 is tuner and index 14 is delay. The missing delay leaves only the bare "/VARDO"
    // prefix, and " 1" for its command.
    EXPECT_EQ (p.oscAddresses[10], "/VARDO42");
    EXPECT_EQ (p.oscAddresses[14], "/VARDO");
    EXPECT_EQ (p.oscCommandTexts[14], "/VARDO 1");
    EXPECT_EQ (p.midiMap.kinds[10], StageMidiKind::none);
    EXPECT_EQ (p.midiMap.getMappingText (10, true), "");
    EXPECT_EQ (p.midiMap.getMappingText (14, false), "");
}

// Whatever a name holds, the file is valid JSON (a strict reader takes it, so any other program
// can read it too) and reads back as the same name. A lone surrogate (only ever read from a file
// as an escape) is written as the same escape, which a strict reader refuses to decode.
TEST (StageModeFile, EveryKindOfCharacterSavesAsValidJsonAndReadsBackAsItself)
{
    const struct
    {
        juce::String name;
        bool strict;
    } cases[] = {
        { juce::String::fromUTF8 ("bell \x07, escape \x1b, start \x01, delete \x7f"), true },
        { "quote \" backslash \\ slash / tab \t line\r\n", true },
        { juce::String::fromUTF8 ("line separator \xe2\x80\xa8, replacement \xef\xbf\xbd, beyond U+FFFF \xf0\x9f\x8e\xb8"), true },
        { "lone surrogate " + juce::String::charToString (0xd800) + " and " + juce::String::charToString (0xdc00), false },
    };

    // strict is false only for the lone-surrogate case, where nlohmann's parse is skipped.
    for (const auto& [name, strict] : cases)
    {
        // Names the failing case in the output.
        SCOPED_TRACE (name);
        auto data = StageModeFile::makeDefault();
        StageModeFile::getScene (data, 0)->setProperty ("name", name);
        const auto text = StageModeFile::toText (data);

        if (strict)
            EXPECT_NO_THROW ((void) nlohmann::json::parse (text.toStdString()));
        const auto reading = StageModeFile::read (text);
        ASSERT_TRUE (reading.usable);
        EXPECT_FALSE (reading.isCompleted());
        // The name reads back unchanged and the data serialises to the very same text, so nothing
        // is marked as repaired.
        EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (reading.data, 0), "name"), name);
        EXPECT_EQ (StageModeFile::toText (reading.data), text);
    }
}

// A number too large for a double ("1e999") cannot be saved as itself (JSON has no infinity): it
// is no name, and the scene gets its default name at once rather than at the next start.
TEST (StageModeFile, ANumberBeyondTheDoublesIsNoName)
{
    auto defaults = StageModeFile::toText (StageModeFile::makeDefault());
    // 1e999 overflows a double and counts as no name, giving 1 repair. 1e300 still fits.
    const auto reading = StageModeFile::read (defaults.replace ("\"SCENE 2\"", "1e999").replace ("\"SCENE 3\"", "1e300"));
    ASSERT_TRUE (reading.usable);
    EXPECT_EQ (reading.repairs, 1);
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (reading.data, 1), "name"), "SCENE 2");
    // 1e300 is kept as a number and read as text in the form "1.0e300".
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (reading.data, 2), "name"), "1.0e300");
}
