// Two instances editing one StageMode.json (two plug-ins of a session, or the plug-in and the
// standalone program, here two processors of one process and a second process): every edit is
// made on the file as the other left it, so neither undoes the other, a third reader finds both,
// and each instance takes up the other's edits when the player next looks. Also through links to
// a synced folder, where the link stays and a damaged file is set aside where it lives.

#include "StageTestFiles.h"
#include "processor/ZeFileWrite.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace stagefiles;

namespace fs = std::filesystem;

namespace
{
juce::String sceneText (const juce::var& data, int scene, const juce::String& key)
{
    return StageModeFile::getText (StageModeFile::getScene (data, scene), key);
}

juce::String midiText (const juce::var& data, const char* key)
{
    return StageModeFile::getText (StageModeFile::getObject (data, "MIDI"), key);
}

juce::var fileSetUp (const juce::File& file = stageModeFile())
{
    const auto reading = StageModeFile::read (file);
    EXPECT_TRUE (reading.usable && ! reading.isCompleted()) << file.getFullPathName();
    return reading.data;
}

// The tables a processor acts on are those of its set-up.
void expectTablesFollow (const ZePluginAudioProcessor& p)
{
    for (int i = 0; i < StageAction::count; ++i)
        EXPECT_EQ (p.midiMap.getMappingText (i, true), midiText (p.stageModeData, StageAction::keys[i])) << StageAction::keys[i];
}

juce::MidiMessage programChange (int number) { return juce::MidiMessage::programChange (1, number); }

//==================================================================================================
// Each way the player changes the set-up, made by the first instance on its second scene.
struct SharedEdit
{
    const char* name;
    std::function<void (ZePluginAudioProcessor&)> make;
    std::function<bool (const juce::var&)> isIn;
};

void PrintTo (const SharedEdit& edit, std::ostream* os) { *os << edit.name; }

class StageModeSharedEdit : public testing::TestWithParam<SharedEdit>
{
};
} // namespace

TEST_P (StageModeSharedEdit, NeitherInstanceUndoesTheOther)
{
    const auto& edit = GetParam();
    clearUserFolder();
    writeStageMode ([] (juce::var&) {});

    // Both read the file now; each then works on the scene it shows.
    ZePluginAudioProcessor first, second;
    first.nextScene();
    second.nextScene();
    second.nextScene();

    edit.make (first);
    ASSERT_TRUE (second.setSceneName ("THIRD"));

    const auto file = fileSetUp();
    EXPECT_TRUE (edit.isIn (file)) << "the first edit survives the second";
    EXPECT_EQ (sceneText (file, 2, "name"), "THIRD");
    EXPECT_TRUE (edit.isIn (second.stageModeData)) << "made on the first instance's file";
    expectTablesFollow (second);

    // The first instance shows the second's edit once it looks again, and reads nothing when
    // nothing changed.
    EXPECT_EQ (sceneText (first.stageModeData, 2, "name"), "SCENE 3");
    EXPECT_TRUE (first.followStageModeFile());
    EXPECT_EQ (sceneText (first.stageModeData, 2, "name"), "THIRD");
    EXPECT_TRUE (edit.isIn (first.stageModeData));
    EXPECT_FALSE (first.followStageModeFile());
    expectTablesFollow (first);

    // A third instance starts on both.
    ZePluginAudioProcessor third;
    EXPECT_TRUE (edit.isIn (third.stageModeData));
    EXPECT_EQ (sceneText (third.stageModeData, 2, "name"), "THIRD");
    EXPECT_TRUE (harness::takeNotices (first).empty() && harness::takeNotices (second).empty());
}

INSTANTIATE_TEST_SUITE_P (
    Edits, StageModeSharedEdit,
    testing::Values (
        SharedEdit { "sceneName", [] (ZePluginAudioProcessor& p) { p.setSceneName ("SECOND"); },
                     [] (const juce::var& d) { return sceneText (d, 1, "name") == "SECOND"; } },
        SharedEdit { "slotName", [] (ZePluginAudioProcessor& p) { p.setSlotName ("LEAD", 3); },
                     [] (const juce::var& d) { return sceneText (d, 1, "slot_4_name") == "LEAD"; } },
        SharedEdit { "slotPreset", [] (ZePluginAudioProcessor& p) { p.setSlotPreset ("Jazz_Clean", 5); },
                     [] (const juce::var& d) { return sceneText (d, 1, "slot_6_preset") == "Jazz_Clean"; } },
        // "PC 11" moves on to one above the highest program in use.
        SharedEdit { "midiLearn", [] (ZePluginAudioProcessor& p) { p.assignLearnedMidi (programChange (11), 14); },
                     [] (const juce::var& d) { return midiText (d, "delay") == "PC 11" && midiText (d, "tuner") == "PC 20"; } }),
    [] (const testing::TestParamInfo<SharedEdit>& info) { return std::string (info.param.name); });

// The second instance learns the message the first learned for another action: the clash is
// settled on the first instance's map, so no two actions share the message.
TEST (StageModeSharing, LearningSettlesAClashWithWhatAnotherInstanceLearned)
{
    clearUserFolder();
    writeStageMode ([] (juce::var&) {});
    ZePluginAudioProcessor first, second;

    first.assignLearnedMidi (programChange (42), 10);
    second.assignLearnedMidi (programChange (42), 14);

    const auto file = fileSetUp();
    EXPECT_EQ (midiText (file, "delay"), "PC 42");
    EXPECT_EQ (midiText (file, "tuner"), "PC 43");
    EXPECT_EQ (second.midiMap.findAction (programChange (42)), 14);
    EXPECT_EQ (second.midiMap.findAction (programChange (43)), 10);
}

//==================================================================================================
// Where the player next looks, the first instance shows what the second saved: the scene's name,
// the slot's preset and the learned message.
namespace
{
struct Look
{
    const char* name;
    std::function<void (ZePluginAudioProcessor&)> look;
};

void PrintTo (const Look& look, std::ostream* os) { *os << look.name; }

class StageModeLook : public testing::TestWithParam<Look>
{
};
} // namespace

TEST_P (StageModeLook, ShowsWhatAnotherInstanceSaved)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d) { StageModeFile::getScene (d, 0)->setProperty ("slot_1_preset", ""); });
    const auto lead = makePreset ("User/Shared_Lead.xml");

    ZePluginAudioProcessor first, second;
    first.prepareToPlay (48000.0, 64);
    second.setSceneName ("OPENER");
    second.setSlotPreset ("Shared_Lead", 0);
    second.assignLearnedMidi (programChange (42), 14);

    GetParam().look (first);
    EXPECT_EQ (sceneText (first.stageModeData, 0, "name"), "OPENER");
    EXPECT_EQ (sceneText (first.stageModeData, 0, "slot_1_preset"), "Shared_Lead");
    EXPECT_EQ (first.midiMap.findAction (programChange (42)), 14);
    EXPECT_EQ (first.oscAddresses.size(), StageAction::count);
    EXPECT_FALSE (first.followStageModeFile()) << "taken up already";
}

INSTANTIATE_TEST_SUITE_P (
    Looks, StageModeLook,
    testing::Values (
        Look { "sceneChanged", [] (ZePluginAudioProcessor& p) { p.nextScene(); p.previousScene(); } },
        Look { "slotSelected",
               [] (ZePluginAudioProcessor& p)
               {
                   p.selectSlot (0);
                   EXPECT_EQ (p.getActivePresetFile().getFileName(), "Shared_Lead.xml") << "the slot's preset as saved";
               } },
        // The message the other instance learned acts here.
        Look { "midiMessage",
               [] (ZePluginAudioProcessor& p)
               {
                   juce::AudioBuffer<float> buffer (2, 64);
                   buffer.clear();
                   juce::MidiBuffer midi;
                   midi.addEvent (programChange (42), 0);
                   harness::processBlock (p, buffer, midi);
                   harness::runMessageLoop (30);
                   EXPECT_EQ (p.apvts.getRawParameterValue ("isDelayOn")->load(), 1.0f);
               } }),
    [] (const testing::TestParamInfo<Look>& info) { return std::string (info.param.name); });

// An edit that could not be saved is made again with the next one, on the file as the other
// instance left it meanwhile: nothing of either is lost.
TEST (StageModeSharing, AnEditNotSavedIsSavedWithTheNextOnTopOfTheOthers)
{
    clearUserFolder();
    writeStageMode ([] (juce::var&) {});
    ZePluginAudioProcessor first, second;
    second.nextScene();

    {
        const ZeFileWrite::ScopedFault diskFull (0, ENOSPC);
        EXPECT_TRUE (first.setSceneName ("KEPT"));
    }
    EXPECT_EQ (harness::takeNotices (first).size(), 1u);
    ASSERT_TRUE (second.setSceneName ("OTHER"));

    // A look shows the other's edit and keeps the unsaved one.
    EXPECT_TRUE (first.followStageModeFile());
    EXPECT_EQ (sceneText (first.stageModeData, 0, "name"), "KEPT");
    EXPECT_EQ (sceneText (first.stageModeData, 1, "name"), "OTHER");

    ASSERT_TRUE (first.setSlotName ("NEXT", 0));
    const auto file = fileSetUp();
    EXPECT_EQ (sceneText (file, 0, "name"), "KEPT");
    EXPECT_EQ (sceneText (file, 0, "slot_1_name"), "NEXT");
    EXPECT_EQ (sceneText (file, 1, "name"), "OTHER");
}

//==================================================================================================
// StageMode.json kept in a synced folder and reached through links: the two instances share it
// as they share a plain file, every link stays a link, and a file damaged meanwhile is set aside
// where it lives, the set-up being saved in its place.
namespace
{
struct LinkShape
{
    const char* name;
    // Makes the stage-mode file lead into `sync`; returns the file it leads to and the links made.
    std::function<juce::File (const juce::File& sync, juce::Array<juce::File>& links)> make;
};

void PrintTo (const LinkShape& shape, std::ostream* os) { *os << shape.name; }

void makeLink (const juce::File& link, const juce::String& text, juce::Array<juce::File>& links)
{
    fs::create_symlink (fs::u8path (text.toStdString()), fs::u8path (link.getFullPathName().toStdString()));
    links.add (link);
}

class StageModeThroughLinks : public testing::TestWithParam<LinkShape>
{
};
} // namespace

TEST_P (StageModeThroughLinks, IsSharedAndSetAsideWhereItLives)
{
    clearUserFolder();
    const auto sync = rootFolder().getSiblingFile ("Sync");
    sync.deleteRecursively();
    sync.createDirectory();

    juce::Array<juce::File> links;
    const auto file = GetParam().make (sync, links);
    const auto defaults = StageModeFile::toText (StageModeFile::makeDefault());
    ASSERT_TRUE (ZeFileWrite::replace (stageModeFile(), defaults.toRawUTF8(), defaults.getNumBytesAsUTF8()).wasOk());

    ZePluginAudioProcessor first, second;
    ASSERT_TRUE (first.setSceneName ("FIRST"));
    second.nextScene();
    ASSERT_TRUE (second.setSceneName ("SECOND"));

    for (const auto& link : links)
        EXPECT_TRUE (link.isSymbolicLink()) << link.getFullPathName();
    auto shared = fileSetUp (file);
    EXPECT_EQ (sceneText (shared, 0, "name"), "FIRST");
    EXPECT_EQ (sceneText (shared, 1, "name"), "SECOND");

    // Damaged by hand once the first instance has looked again: kept beside the file, and the
    // set-up the first instance shows (the other's edit with its own) saved in its place.
    first.nextScene();
    first.nextScene();
    ASSERT_TRUE (file.replaceWithText ("{ \"MIDI\": "));
    ASSERT_TRUE (first.setSceneName ("THIRD"));

    const auto backup = file.getSiblingFile ("StageMode_unreadable.json");
    EXPECT_EQ (backup.loadFileAsString(), "{ \"MIDI\": ");
    const auto told = harness::takeNotices (first);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].heading, "STAGE MODE UNREADABLE, SET ASIDE. THE FILE IS KEPT AS:");
    EXPECT_EQ (told[0].detail, backup.getFullPathName());

    for (const auto& link : links)
        EXPECT_TRUE (link.isSymbolicLink()) << link.getFullPathName();
    shared = fileSetUp (file);
    EXPECT_EQ (sceneText (shared, 0, "name"), "FIRST");
    EXPECT_EQ (sceneText (shared, 1, "name"), "SECOND");
    EXPECT_EQ (sceneText (shared, 2, "name"), "THIRD");
    EXPECT_TRUE (harness::takeNotices (second).empty());
}

INSTANTIATE_TEST_SUITE_P (
    Shapes, StageModeThroughLinks,
    testing::Values (
        LinkShape { "plainFile", [] (const juce::File&, juce::Array<juce::File>&) { return stageModeFile(); } },
        LinkShape { "linkedFile",
                    [] (const juce::File& sync, juce::Array<juce::File>& links)
                    {
                        makeLink (stageModeFile(), sync.getChildFile ("StageMode.json").getFullPathName(), links);
                        return sync.getChildFile ("StageMode.json");
                    } },
        LinkShape { "relativeChain",
                    [] (const juce::File& sync, juce::Array<juce::File>& links)
                    {
                        makeLink (stageModeFile(), "../../Sync/hop.json", links);
                        makeLink (sync.getChildFile ("hop.json"), "Stage/StageMode.json", links);
                        sync.getChildFile ("Stage").createDirectory();
                        return sync.getChildFile ("Stage/StageMode.json");
                    } },
        LinkShape { "throughALinkedFolder",
                    [] (const juce::File& sync, juce::Array<juce::File>& links)
                    {
                        sync.getChildFile ("Real").createDirectory();
                        makeLink (sync.getChildFile ("Folder"), "Real", links);
                        makeLink (stageModeFile(), sync.getChildFile ("Folder/StageMode.json").getFullPathName(), links);
                        return sync.getChildFile ("Real/StageMode.json");
                    } }),
    [] (const testing::TestParamInfo<LinkShape>& info) { return std::string (info.param.name); });

// A link that leads nowhere gets the file where it leads, from the start; a loop of links cannot
// be written through, which is told, and stays as it is.
TEST (StageModeSharing, ALinkThatLeadsNowhereOrInACircle)
{
    clearUserFolder();
    const auto sync = rootFolder().getSiblingFile ("Sync");
    sync.deleteRecursively();
    sync.createDirectory();
    juce::Array<juce::File> links;
    makeLink (stageModeFile(), "../../Sync/StageMode.json", links);
    {
        ZePluginAudioProcessor first, second;
        ASSERT_TRUE (first.setSceneName ("FIRST"));
        second.nextScene();
        ASSERT_TRUE (second.setSceneName ("SECOND"));
        EXPECT_TRUE (stageModeFile().isSymbolicLink());
        const auto shared = fileSetUp (sync.getChildFile ("StageMode.json"));
        EXPECT_EQ (sceneText (shared, 0, "name"), "FIRST");
        EXPECT_EQ (sceneText (shared, 1, "name"), "SECOND");
    }

    stageModeFile().deleteFile();
    makeLink (stageModeFile(), "StageMode.json", links);
    ZePluginAudioProcessor looped;
    harness::takeNotices (looped);
    EXPECT_TRUE (looped.setSceneName ("KEPT")) << "kept in the session";
    const auto told = harness::takeNotices (looped);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].heading, "STAGE MODE CANNOT BE SAVED: THE LINK LEADS IN A CIRCLE");
    EXPECT_TRUE (stageModeFile().isSymbolicLink());
}

//==================================================================================================
// A second process renames scenes while this one does: every rename of both is in the file. The
// test program runs itself as that process, in this test alone, sharing the user folder.
namespace
{
constexpr int renamesEach = 24;
constexpr const char* childVariable = "VARDO_STAGE_MODE_CHILD_HOME";

void renameScenes (ZePluginAudioProcessor& p, const juce::String& prefix)
{
    for (int i = 0; i < renamesEach; ++i)
    {
        ASSERT_TRUE (p.setSceneName (prefix + juce::String (i)));
        p.nextScene();
    }
}

// Waits for a file another process makes; the limit only keeps a broken build from hanging.
bool waitForFile (const juce::File& file)
{
    for (int i = 0; i < 6000 && ! file.exists(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return file.exists();
}
} // namespace

TEST (StageModeSharing, TwoProcessesRenamingAtOnceLoseNothing)
{
    // The second process: the same user folder, the scenes from 33 on.
    if (const char* home = std::getenv (childVariable))
    {
        ::setenv ("HOME", home, 1);
        ZePluginAudioProcessor p;
        for (int i = 0; i < 32; ++i)
            p.nextScene();
        juce::File (home).getChildFile ("ready").create();
        ASSERT_TRUE (waitForFile (juce::File (home).getChildFile ("go")));
        renameScenes (p, "CHILD ");
        return;
    }

    clearUserFolder();
    writeStageMode ([] (juce::var&) {});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ZePluginAudioProcessor p;

    // Run as itself, not as one shard of a sharded run.
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX",
                                                  juce::String (childVariable) + "=" + home.getFullPathName(),
                                                  juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_filter=" + juce::String (test->test_suite_name()) + "." + test->name() }));
    const bool ready = waitForFile (home.getChildFile ("ready"));
    home.getChildFile ("go").create();
    if (ready)
        renameScenes (p, "PARENT ");
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (ready) << output;
    ASSERT_EQ (child.getExitCode(), 0u) << output;

    const auto file = fileSetUp();
    for (int i = 0; i < renamesEach; ++i)
    {
        EXPECT_EQ (sceneText (file, i, "name"), "PARENT " + juce::String (i));
        EXPECT_EQ (sceneText (file, 32 + i, "name"), "CHILD " + juce::String (i));
    }
    p.followStageModeFile();
    for (const int scene : { 0, 32, renamesEach - 1, 32 + renamesEach - 1 })
        EXPECT_EQ (sceneText (p.stageModeData, scene, "name"), sceneText (file, scene, "name"));
}
