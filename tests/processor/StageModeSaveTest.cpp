// StageMode.json that cannot be written: every rename, slot choice and MIDI learn is kept in the
// session but not in the file, so the player is told, once, which file and why; the file keeps
// what it held. A save that works again ends the failure, and a new one is told again. A file that
// can neither be read nor moved aside is told once, at the start.

#include "StageTestFiles.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace stagefiles;

namespace
{
// Each way of editing the stage set-up that writes the file.
void editEverything (ZePluginAudioProcessor& p, const juce::String& name)
{
    p.setSceneName (name);
    p.setSlotName (name, 2);
    p.setSlotPreset ("Jazz_Clean", 4);
    p.assignLearnedMidi (juce::MidiMessage::programChange (1, 42), 10);
}

struct FailingSave
{
    const char* name;
    // True when the fault is there from the start (the file is then read with it in place).
    bool fromTheStart;
    // Puts the fault in place for as long as what it returns lives.
    std::function<std::shared_ptr<void>()> fault;
    // What the player is told, once: at the first failed save, or at the start for a fault that
    // is there from the start.
    const char* heading;
};

void PrintTo (const FailingSave& save, std::ostream* os) { *os << save.name; }

class StageModeSaveFailure : public testing::TestWithParam<FailingSave>
{
};
} // namespace

TEST_P (StageModeSaveFailure, KeepsTheFileAndTellsThePlayerOnce)
{
    const auto& param = GetParam();
    clearUserFolder();
    writeStageMode ([] (juce::var& data) { StageModeFile::getScene (data, 0)->setProperty ("name", "STORED"); });
    // Unreadable from the start: the file that cannot be moved aside is the player's own.
    if (param.fromTheStart)
        writeText (stageModeFile(), "{ \"MIDI\": ");
    const auto stored = bytesOf (stageModeFile());

    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::shared_ptr<void> fault;
    if (param.fromTheStart)
        fault = param.fault();
    processor = std::make_unique<ZePluginAudioProcessor>();
    auto& p = *processor;
    // A folder marked read-only from the start keeps the factory files out too, which the start
    // tells on its own.
    std::vector<ZePlayerNotices::Notice> told;
    for (const auto& notice : harness::takeNotices (p))
        if (! notice.heading.startsWith ("FACTORY CONTENT"))
            told.push_back (notice);
    ASSERT_EQ (told.size(), param.fromTheStart ? 1u : 0u) << "nothing is told before a save fails";

    if (! param.fromTheStart)
        fault = param.fault();
    editEverything (p, "FIRST");
    editEverything (p, "SECOND");
    fault.reset();
    presetFolder().setReadOnly (false, true);

    EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), stored)) << "the file keeps what it held";
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false, "*StageMode*").size(), 1)
        << "nothing part-written is left beside it";

    for (const auto& notice : harness::takeNotices (p))
        told.push_back (notice);
    ASSERT_EQ (told.size(), 1u) << "told once, not at every edit";
    EXPECT_EQ (told[0].heading, param.heading);
    EXPECT_EQ (told[0].detail, stageModeFile().getFullPathName());

    // The session keeps the edits meanwhile.
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (p.stageModeData, 0), "name"), "SECOND");
    EXPECT_EQ (p.midiMap.getMappingText (10, true), "PC 42");

    if (param.fromTheStart)
        return;

    // With the fault gone the next edit writes everything; a new fault is told again.
    p.setSlotName ("THIRD", 0);
    EXPECT_TRUE (stageModeFile().loadFileAsString().contains ("THIRD"));
    EXPECT_TRUE (stageModeFile().loadFileAsString().contains ("PC 42"));
    EXPECT_TRUE (harness::takeNotices (p).empty());

    fault = param.fault();
    p.setSlotName ("FOURTH", 0);
    fault.reset();
    presetFolder().setReadOnly (false, true);
    EXPECT_EQ (harness::takeNotices (p).size(), 1u);
    EXPECT_FALSE (stageModeFile().loadFileAsString().contains ("FOURTH"));
}

INSTANTIATE_TEST_SUITE_P (
    Faults, StageModeSaveFailure,
    testing::Values (
        FailingSave { "folderMarkedReadOnly", false,
                      []
                      {
                          presetFolder().setReadOnly (true);
                          return std::shared_ptr<void>();
                      },
                      "STAGE MODE CANNOT BE SAVED: THE FOLDER IS MARKED READ-ONLY" },
        FailingSave { "fileMarkedReadOnly", false,
                      []
                      {
                          stageModeFile().setReadOnly (true);
                          return std::shared_ptr<void>();
                      },
                      "STAGE MODE CANNOT BE SAVED: THE FILE IS MARKED READ-ONLY" },
        // As on a disk that fills up during the save: a third of the file goes out, then no more.
        FailingSave { "stoppedPartWay", false,
                      [] { return std::make_shared<testsupport::ScopedFileSizeLimit> (10000); },
                      "STAGE MODE CANNOT BE SAVED: THE FILE IS TOO LARGE FOR THE SYSTEM" },
        FailingSave { "unreadableAndNotMovable", true,
                      []
                      {
                          presetFolder().setReadOnly (true);
                          return std::shared_ptr<void>();
                      },
                      "STAGE MODE UNREADABLE, DEFAULTS IN USE AND NOT SAVED" }),
    [] (const testing::TestParamInfo<FailingSave>& info) { return std::string (info.param.name); });
