// The player's files wherever they live: every path that reads, writes, restores, cleans or deletes
// them, over one table of the shapes a symbolic link takes (a linked folder, a linked file, a chain
// of links, a link that leads nowhere now, a loop). What the player sees listed is a file of the
// player's; a save the player asks for lands where the link leads and keeps it; what the product
// writes of its own accord never goes through a link; a delete removes the name, never what a link
// leads to; nothing of the player's is overwritten or lost.

#include "EditorTestSupport.h"

#include "editor/CabComponent.h"
#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZePresetBlock.h"
#include "processor/ZeUserManual.h"
#include "standalone/ZeSettingsFile.h"

#include <VardoManual.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include <sys/resource.h>

namespace
{
namespace fs = std::filesystem;

enum class Kind
{
    linkedFolder, // the folder that holds the name is a link to a synced folder
    linkedFile,   // the name is a link to a file in the synced folder
    chain,        // the name leads through a second link to the file
    dangling,     // the name leads to a file that is not there now
    loop          // the name leads to a link that leads back to it
};

struct Shape
{
    const char* name;
    Kind kind;
};

void PrintTo (const Shape& shape, std::ostream* os) { *os << shape.name; }

bool leadsToAFile (Kind kind) { return kind == Kind::linkedFolder || kind == Kind::linkedFile || kind == Kind::chain; }

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
juce::File root() { return home().getChildFile ("Documents/VARDO"); }
juce::File synced() { return home().getChildFile ("Synced"); }

fs::path pathOf (const juce::File& file) { return fs::u8path (file.getFullPathName().toStdString()); }

juce::String linkText (const juce::File& file)
{
    std::error_code error;
    const auto text = fs::read_symlink (pathOf (file), error);
    return error ? juce::String() : juce::String (text.u8string());
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock blockOf (const char* data, std::uint64_t size) { return { data, (size_t) size }; }

// The player's file at `name` (below the user folder), in the shape. `end` is where the bytes lie,
// or for a link that leads nowhere, where a save through it would land; none for a loop. `link`
// is the link of the shape (the folder's for a linked folder), with its text as made.
struct Placed
{
    juce::File name, end, link;
    juce::String text;

    // The link still stands, leading where it led.
    bool linkStays() const { return linkText (link) == text; }
};

Placed place (Kind kind, const juce::String& relativeName, const juce::MemoryBlock& bytes)
{
    Placed p;
    p.name = root().getChildFile (relativeName);
    const auto fileName = p.name.getFileName();
    synced().createDirectory();

    const auto link = [&p] (const juce::File& at, const juce::String& text)
    {
        at.getParentDirectory().createDirectory();
        fs::create_symlink (fs::u8path (text.toStdString()), pathOf (at));
        p.link = at;
        p.text = text;
    };
    const auto write = [&bytes] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    };

    switch (kind)
    {
        case Kind::linkedFolder:
        {
            const auto folder = p.name.getParentDirectory();
            const auto target = synced().getChildFile (folder.getFileName());
            if (folder.isDirectory())
                folder.moveFileTo (target);
            target.createDirectory();
            link (folder, target.getFullPathName());
            p.end = target.getChildFile (fileName);
            write (p.end);
            break;
        }
        case Kind::linkedFile:
            p.end = synced().getChildFile (fileName);
            write (p.end);
            link (p.name, p.end.getFullPathName());
            break;
        case Kind::chain:
        {
            // Absolute to a link in the synced folder, relative from there on.
            p.end = synced().getChildFile ("deep").getChildFile (fileName);
            write (p.end);
            const auto hop = synced().getChildFile ("hop-" + fileName);
            fs::create_symlink (fs::u8path (("deep/" + fileName).toStdString()), pathOf (hop));
            link (p.name, hop.getFullPathName());
            break;
        }
        case Kind::dangling:
            p.end = synced().getChildFile (fileName);
            link (p.name, p.end.getFullPathName());
            break;
        case Kind::loop:
        {
            const auto back = synced().getChildFile ("back-" + fileName);
            fs::create_symlink (pathOf (p.name), pathOf (back));
            link (p.name, back.getFullPathName());
            break;
        }
    }
    return p;
}

juce::MemoryBlock presetBytes() { return blockOf (factoryPresetData[5], factoryPresetSizes[5]); }
juce::MemoryBlock responseBytes() { return blockOf (factoryIrData[2], factoryIrSizes[2]); }

std::vector<ZePlayerNotices::Notice> noticesOf (ZePluginAudioProcessor& processor)
{
    std::vector<ZePlayerNotices::Notice> notices;
    while (auto notice = processor.playerNotices.takeNext())
        notices.push_back (*notice);
    return notices;
}

juce::String headingsOf (const std::vector<ZePlayerNotices::Notice>& notices)
{
    juce::StringArray headings;
    for (const auto& notice : notices)
        headings.add (notice.heading);
    return headings.joinIntoString (" | ");
}

void restoreNaming (ZePluginAudioProcessor& processor, const char* attribute, const juce::File& file)
{
    ZePluginAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->setAttribute (attribute, file.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// An old leftover of an interrupted save in `folder`.
juce::File leftoverIn (const juce::File& folder)
{
    const auto file = folder.getChildFile (".vardo-1a2b.part");
    folder.createDirectory();
    file.replaceWithText ("cut");
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (ZeFileWrite::leftoverAgeSeconds + 60));
    return file;
}

// 1 March 2020: long before the factory cut-off.
const juce::Time longAgo (1583020800000);

// The editor of a processor, on no display; the top bar and the cabinet panel in it.
struct Editor
{
    explicit Editor (ZePluginAudioProcessor& processor) : editor (editortest::openEditor (processor)) {}

    TopBarComponent& bar() { return editor->getTopBar(); }
    CabComponent& cab() { return *dynamic_cast<CabComponent*> (editor->getEffectPanels()[2]); }

    editortest::ScopedDisplay noDisplay { std::nullopt };
    std::unique_ptr<ZePluginAudioProcessorEditor> editor;
};

struct Path
{
    const char* name;
    std::function<void (Kind)> run;
};

void PrintTo (const Path& path, std::ostream* os) { *os << path.name; }

const Path paths[] = {
    // Listed in the top bar, chosen there, named by a host state and by a stage slot: a preset
    // whenever it leads to one; nothing at all when it leads nowhere.
    { "presetIsListedChosenRestoredAndSlotted",
      [] (Kind kind)
      {
          const auto live = place (kind, "Presets/User/Live.xml", presetBytes());
          ZePluginAudioProcessor processor;
          Editor e (processor);
          auto& bar = e.bar();
          bar.rereadPresetFolders();
          EXPECT_EQ (bar.getUserPresets().contains (live.name), leadsToAFile (kind));

          if (leadsToAFile (kind))
          {
              bar.getPresetBox().setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
              EXPECT_EQ (processor.getActivePresetFile(), live.name);
              EXPECT_EQ (bar.getPresetBox().getText(), "Live");
          }
          else
          {
              EXPECT_FALSE (processor.setActivePresetFile (live.name, true, true));
          }

          ZePluginAudioProcessor restored;
          restoreNaming (restored, "activePreset", live.name);
          EXPECT_EQ (restored.getActivePresetFile(), leadsToAFile (kind) ? live.name : juce::File());

          ZePluginAudioProcessor slotted;
          slotted.setSlotPreset ("Live", 0);
          slotted.selectSlot (0);
          EXPECT_EQ (slotted.getActivePresetFile(), leadsToAFile (kind) ? live.name : juce::File());
          EXPECT_TRUE (live.linkStays());
      } },

    // Save (the player's): where the link leads, the link kept; a link that leads nowhere now
    // gets the file where it leads, as any program writing through it does.
    { "presetSaveLandsWhereTheLinkLeads",
      [] (Kind kind)
      {
          const auto live = place (kind, "Presets/User/Live.xml", presetBytes());
          ZePluginAudioProcessor processor;
          harness::setParameter (processor, "odDrive", 0.123f);

          const auto saved = processor.savePresetFile (live.name);

          if (kind == Kind::loop)
          {
              EXPECT_EQ (saved.getErrorMessage(), "THE LINK LEADS IN A CIRCLE");
          }
          else
          {
              ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
              EXPECT_NE (ZePresetBlock::read (live.end), nullptr);
              EXPECT_NE (bytesOf (live.end), presetBytes());
          }
          EXPECT_TRUE (live.linkStays());
      } },

    // Save as asks before it writes at a name a link of the player's holds, whatever it leads to;
    // an import never takes such a name.
    { "presetNameOfALinkIsTakenForSaveAsAndImport",
      [] (Kind kind)
      {
          const auto live = place (kind, "Presets/User/Live.xml", presetBytes());
          const auto endBefore = bytesOf (live.end);
          ZePluginAudioProcessor processor;
          Editor e (processor);
          auto& bar = e.bar();

          bar.showSaveAsDialog();
          bar.getSaveAsDialog().getNameEditor().setText ("Live", false);
          bar.savePresetAs();
          EXPECT_EQ (bar.getConfirmDialog().getMessage(), "REPLACE PRESET \"LIVE\" ?");
          bar.getConfirmDialog().getBackButton().triggerClick();
          ASSERT_TRUE (editortest::waitFor ([&] { return ! bar.getConfirmDialog().isVisible(); }));

          const auto elsewhere = home().getChildFile ("Elsewhere/Live.xml");
          elsewhere.getParentDirectory().createDirectory();
          elsewhere.replaceWithData (factoryPresetData[2], (size_t) factoryPresetSizes[2]);
          bar.loadPresetFile ({ elsewhere });

          EXPECT_EQ (processor.getActivePresetFile(), root().getChildFile ("Presets/User/Live_1.xml"));
          EXPECT_EQ (bytesOf (live.end), endBefore);
          EXPECT_TRUE (live.linkStays());
      } },

    // A stage-mode edit (the player's), likewise.
    { "stageModeEditLandsWhereTheLinkLeads",
      [] (Kind kind)
      {
          const auto stage = place (kind, "Presets/StageMode.json",
                                    blockOf (StageModeFile::getDefaultFileData(), (std::uint64_t) StageModeFile::getDefaultFileSize()));
          ZePluginAudioProcessor processor;
          noticesOf (processor);

          processor.setSceneName ("SYNCED SCENE");

          if (kind == Kind::loop)
              EXPECT_TRUE (headingsOf (noticesOf (processor)).contains ("STAGE MODE")) << "the refused save is told";
          else
              EXPECT_TRUE (stage.end.loadFileAsString().contains ("SYNCED SCENE"));
          EXPECT_TRUE (stage.linkStays());
      } },

    // A start restores a factory file the product wrote, never the player's own at a factory name
    // (a factory preset, Default.xml, a factory response, the manual's page), even one dated
    // before the cut-off; a linked folder is the product's folder wherever it lies.
    { "startRestoresFactoryFilesButNeverThroughALink",
      [] (Kind kind)
      {
          const juce::MemoryBlock mine ("the player's own", 16);
          const std::tuple<const char*, juce::MemoryBlock> names[] = {
              { "Presets/Default.xml", blockOf (factoryPresetData[0], factoryPresetSizes[0]) },
              { "Presets/Factory/Funky_Clean.xml", blockOf (factoryPresetData[1], factoryPresetSizes[1]) },
              { "IRs/TKS_BritClassic.wav", blockOf (factoryIrData[2], factoryIrSizes[2]) },
              { "Manual/VARDO_Manual.html", juce::MemoryBlock (ZeUserManual::getEmbeddedPage().toRawUTF8(),
                                                                ZeUserManual::getEmbeddedPage().getNumBytesAsUTF8()) },
          };
          std::vector<Placed> placed;
          for (const auto& [name, factory] : names)
          {
              placed.push_back (place (kind, name, mine));
              if (placed.back().end.existsAsFile())
                  placed.back().end.setLastModificationTime (longAgo);
          }

          ZePluginAudioProcessor processor;

          for (size_t i = 0; i < placed.size(); ++i)
          {
              const auto& p = placed[i];
              SCOPED_TRACE (p.name.getFullPathName());
              EXPECT_TRUE (p.linkStays());
              if (kind == Kind::linkedFolder)
                  EXPECT_EQ (bytesOf (p.end), std::get<1> (names[i])) << "the product's file in a linked folder is restored";
              else if (leadsToAFile (kind))
              {
                  EXPECT_EQ (bytesOf (p.end), mine);
                  EXPECT_EQ (p.end.getLastModificationTime(), longAgo);
              }
              else if (kind == Kind::dangling)
                  EXPECT_FALSE (p.end.exists()) << "written where the link leads";
          }
          EXPECT_EQ (headingsOf (noticesOf (processor)), "") << "a link of the player's is no failure";
          EXPECT_TRUE (root().getChildFile ("Presets/Factory/Jazz_Clean.xml").existsAsFile()) << "the rest is installed";
      } },

    // An older stage-mode file is completed for the session; the file is written completed only
    // where it is not reached through a link of the player's, and a missing one is not made
    // where a link leads.
    { "startCompletesAnOlderStageModeFileButNeverThroughALink",
      [] (Kind kind)
      {
          auto older = StageModeFile::makeDefault();
          StageModeFile::getObject (older, "MIDI")->removeProperty ("dyn_control");
          const auto text = StageModeFile::toText (older);
          const auto stage = place (kind, "Presets/StageMode.json", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

          ZePluginAudioProcessor processor;

          EXPECT_EQ (StageModeFile::getText (StageModeFile::getObject (processor.stageModeData, "MIDI"), "dyn_control"), "PC 19");
          if (kind == Kind::linkedFolder)
              EXPECT_EQ (StageModeFile::read (stage.end).migrationSteps, 0) << "written completed";
          else if (leadsToAFile (kind))
              EXPECT_EQ (stage.end.loadFileAsString(), text);
          else if (kind == Kind::dangling)
              EXPECT_FALSE (stage.end.exists());
          EXPECT_TRUE (stage.linkStays());
      } },

    // A stage-mode file that cannot be read is moved aside only where it is not reached through a
    // link of the player's; through one it stays, and no edit is written over it.
    { "startLeavesAnUnreadableStageModeFileBehindALink",
      [] (Kind kind)
      {
          const juce::MemoryBlock broken ("{ not json", 10);
          const auto stage = place (kind, "Presets/StageMode.json", broken);

          ZePluginAudioProcessor processor;
          const auto told = headingsOf (noticesOf (processor));
          processor.setSceneName ("EDITED");

          if (kind == Kind::linkedFolder)
          {
              EXPECT_TRUE (told.contains ("THE FILE IS KEPT AS")) << told;
              EXPECT_EQ (bytesOf (stage.end.getSiblingFile ("StageMode_unreadable.json")), broken);
          }
          else if (leadsToAFile (kind))
          {
              EXPECT_TRUE (told.contains ("DEFAULTS IN USE AND NOT SAVED")) << told;
              EXPECT_EQ (bytesOf (stage.end), broken);
          }
          EXPECT_TRUE (stage.linkStays());
      } },

    // A start clears what an interrupted save left wherever saves write: in the synced folder a
    // link leads into too (of a preset, of the standalone program's settings).
    { "leftoversGoWhereSavesThroughTheLinkLand",
      [] (Kind kind)
      {
          const auto live = place (kind, "Presets/User/Live.xml", presetBytes());
          const auto landing = kind == Kind::loop ? synced() : live.end.getParentDirectory();
          const auto presetLeftover = leftoverIn (landing);

          std::make_unique<ZePluginAudioProcessor>().reset();
          EXPECT_EQ (presetLeftover.exists(), kind == Kind::loop);

          juce::PropertiesFile::Options options;
          options.applicationName = "VARDO";
          options.filenameSuffix = ".settings";
          options.folderName = root().getSiblingFile ("Settings").getFullPathName();
          const auto settings = place (kind, "../Settings/VARDO.settings", juce::MemoryBlock());
          ASSERT_EQ (settings.name, options.getDefaultFile());
          const auto settingsLeftover = leftoverIn (kind == Kind::loop ? synced() : settings.end.getParentDirectory());
          ZeSettingsFile (options).open();
          EXPECT_EQ (settingsLeftover.exists(), kind == Kind::loop);
          EXPECT_TRUE (settings.linkStays());
      } },

    // Delete Preset: what the list shows goes; a link goes as a link, and the file it leads to
    // stays. A preset that leads nowhere is not listed, so nothing is asked.
    { "presetDeleteTakesTheNameNotWhatItLeadsTo",
      [] (Kind kind)
      {
          const auto live = place (kind, "Presets/User/Live.xml", presetBytes());
          ZePluginAudioProcessor processor;
          Editor e (processor);
          auto& bar = e.bar();
          bar.rereadPresetFolders();
          if (leadsToAFile (kind))
              bar.getPresetBox().setSelectedId (bar.getNumItems(), juce::sendNotificationSync);

          bar.askDeletePreset();
          ASSERT_EQ (bar.getConfirmDialog().isVisible(), leadsToAFile (kind));
          if (! leadsToAFile (kind))
          {
              EXPECT_TRUE (live.linkStays());
              return;
          }
          bar.getConfirmDialog().getDeleteButton().triggerClick();
          ASSERT_TRUE (editortest::waitFor ([&] { return ! bar.getConfirmDialog().isVisible(); }));

          EXPECT_FALSE (bar.getConfirmDialog().isShowingMessage()) << bar.getConfirmDialog().getMessage();
          EXPECT_TRUE (ZePlayerFile::isFree (live.name));
          EXPECT_EQ (live.end.existsAsFile(), kind != Kind::linkedFolder);
          EXPECT_EQ (processor.getActivePresetFile(), juce::File());
          EXPECT_FALSE (bar.getUserPresets().contains (live.name));
      } },

    // An impulse response: listed, chosen and named by a host state whenever it leads to one;
    // Delete IR takes the name, never what a link leads to.
    { "responseIsListedRestoredAndDeletedAsTheListShowsIt",
      [] (Kind kind)
      {
          const auto cab = place (kind, "IRs/Library/cab.wav", responseBytes());
          ZePluginAudioProcessor processor;
          Editor e (processor);
          auto& panel = e.cab();
          panel.rereadIrFolder();
          EXPECT_EQ (panel.getIrFiles().contains (cab.name.getFullPathName()), leadsToAFile (kind));

          restoreNaming (processor, "cab_IRid", cab.name);
          const auto current = processor.cabinet.getImpulseResponseFile();
          EXPECT_EQ (current, leadsToAFile (kind) ? cab.name.getFullPathName() : processor.cabinet.getDefaultImpulseResponseFile());
          if (! leadsToAFile (kind))
          {
              EXPECT_TRUE (cab.linkStays());
              return;
          }

          panel.deleteIrOrFolder (false);
          EXPECT_TRUE (ZePlayerFile::isFree (cab.name));
          EXPECT_EQ (cab.end.existsAsFile(), kind != Kind::linkedFolder);
          EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), processor.cabinet.getDefaultImpulseResponseFile());
          EXPECT_FALSE (panel.getIrFiles().contains (cab.name.getFullPathName()));
      } },

    // Delete Folder of a response: the folder the list shows goes; a linked folder goes as a
    // link, and the synced folder it leads to stays whole.
    { "responseFolderDeleteTakesTheFolderNotWhatItLeadsTo",
      [] (Kind kind)
      {
          const auto cab = place (kind, "IRs/Library/cab.wav", responseBytes());
          ZePluginAudioProcessor processor;
          Editor e (processor);
          processor.cabinet.setImpulseResponseFile (cab.name.getFullPathName());
          if (! leadsToAFile (kind))
          {
              EXPECT_NE (processor.cabinet.getImpulseResponseFile(), cab.name.getFullPathName());
              return;
          }

          e.cab().deleteIrOrFolder (true);
          EXPECT_TRUE (ZePlayerFile::isFree (cab.name.getParentDirectory()));
          EXPECT_TRUE (cab.end.existsAsFile());
          EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), processor.cabinet.getDefaultImpulseResponseFile());
      } },
};

const Shape shapes[] = {
    { "linkedFolder", Kind::linkedFolder },
    { "linkedFile", Kind::linkedFile },
    { "chain", Kind::chain },
    { "dangling", Kind::dangling },
    { "loop", Kind::loop },
};

class PlayerFileLinks : public testing::TestWithParam<std::tuple<Path, Shape>>
{
};
} // namespace

TEST_P (PlayerFileLinks, HoldAsThePlayerExpects)
{
    std::get<0> (GetParam()).run (std::get<1> (GetParam()).kind);
}

INSTANTIATE_TEST_SUITE_P (Paths, PlayerFileLinks, testing::Combine (testing::ValuesIn (paths), testing::ValuesIn (shapes)),
                          [] (const testing::TestParamInfo<std::tuple<Path, Shape>>& info)
                          { return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name; });

//==================================================================================================
namespace
{
// Set in the child process of the test below: the link to save through until the system ends it.
constexpr const char* saveUntilKilled = "VARDO_SAVE_UNTIL_KILLED";

// In the child: saves through the link with a file-size limit whose signal ends the process part
// way through the write. Returns only when the save was not stopped.
void saveThroughTheLinkUntilKilled (const juce::File& link)
{
    struct rlimit noCore {};
    ::setrlimit (RLIMIT_CORE, &noCore);
    ::signal (SIGXFSZ, SIG_DFL);
    struct rlimit size {};
    ::getrlimit (RLIMIT_FSIZE, &size);
    size.rlim_cur = 4096;
    ::setrlimit (RLIMIT_FSIZE, &size);

    const juce::MemoryBlock content (64 * 1024, true);
    ZeFileWrite::replace (link, content.getData(), content.getSize());
}
} // namespace

// A save killed part way through a link (the process ended by the system as a save writes) leaves
// its new file in the synced folder where the link leads; the next start clears it there, once no
// save can still be using it, and the player's file is whole.
TEST (PlayerFileLinks, AKilledSaveLeavesNothingBehindWhereTheLinkLeadsAfterTheNextStart)
{
    if (const char* link = std::getenv (saveUntilKilled))
    {
        saveThroughTheLinkUntilKilled (juce::File (link));
        FAIL() << "the save was not stopped";
        return;
    }

    const auto stage = place (Kind::linkedFile, "Presets/StageMode.json",
                              blockOf (StageModeFile::getDefaultFileData(), (std::uint64_t) StageModeFile::getDefaultFileSize()));
    const auto before = bytesOf (stage.end);

    // This test program again, as the child that saves: this test alone, in whatever shard this
    // process runs.
    std::vector<std::pair<std::string, std::string>> shards;
    for (const auto* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX" })
        if (const char* value = std::getenv (name))
        {
            shards.emplace_back (name, value);
            ::unsetenv (name);
        }
    ::setenv (saveUntilKilled, stage.name.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                          "--gtest_filter=PlayerFileLinks.AKilledSaveLeavesNothingBehindWhereTheLinkLeadsAfterTheNextStart" },
                                      0);
    ::unsetenv (saveUntilKilled);
    for (const auto& [name, value] : shards)
        ::setenv (name.c_str(), value.c_str(), 1);
    ASSERT_TRUE (started);
    ASSERT_TRUE (child.waitForProcessToFinish (-1));

    juce::Array<juce::File> leftovers;
    for (const auto& f : synced().findChildFiles (juce::File::findFiles, false, ".vardo-*.part", juce::File::FollowSymlinks::no))
        leftovers.add (f);
    ASSERT_EQ (leftovers.size(), 1) << "the save was not stopped part way";
    EXPECT_GT (leftovers[0].getSize(), 0);
    EXPECT_EQ (bytesOf (stage.end), before);

    // A start within the hour leaves it (it may be another instance's save in progress)...
    std::make_unique<ZePluginAudioProcessor>().reset();
    EXPECT_TRUE (leftovers[0].existsAsFile());

    // ...and the first start after it clears it.
    leftovers[0].setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (ZeFileWrite::leftoverAgeSeconds + 1));
    std::make_unique<ZePluginAudioProcessor>().reset();
    EXPECT_FALSE (leftovers[0].exists());
    EXPECT_EQ (bytesOf (stage.end), before);
    EXPECT_TRUE (stage.linkStays());
}
