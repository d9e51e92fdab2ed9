#include "editor/CabComponent.h"
#include "editor/ConfirmComponent.h"
#include "editor/ZeCapitals.h"

#include "EditorTestSupport.h"
#include "dsp/ZeImpulseResponse.h"
#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"
#include "support/AllocationCounter.h"
#include "support/OddImpulseResponses.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{
namespace fs = std::filesystem;

fs::path pathOf (const juce::File& file) { return fs::path (file.getFullPathName().toStdString()); }

// A real impulse response, so the cabinet accepts it.
juce::File writeIr (const juce::File& file, int which = 0)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (factoryIrData[(size_t) which], (size_t) factoryIrSizes[(size_t) which]);
    return file;
}

// Starts an import as the menu's dialog does, and lets the message thread run until the panel has
// taken its outcome. (The bound only keeps a test that hangs from hanging for ever.)
void importAndWait (CabComponent& cab, const juce::File& chosen)
{
    cab.importIrFiles (chosen);
    EXPECT_TRUE (editortest::waitFor ([&] { return ! cab.isImporting(); }, 10 * 60 * 1000));
}

// What the process has read so far, by every thread, from files and anything else it reads.
juce::int64 bytesReadByTheProcess()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    juce::int64 value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// The IRs folder of the test's own HOME, rebuilt for every test with the default response in it,
// and a folder outside it for files the panel must never touch.
class CabPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        irs = processor.irFolder;
        irs.deleteRecursively();
        ASSERT_TRUE (irs.createDirectory());
        outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside");
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory());

        defaultIr = writeIr (irs.getChildFile ("TKS_AmericanClassic.wav"));
        processor.cabinet.setDefaultImpulseResponseFile (defaultIr.getFullPathName());
        processor.cabinet.setImpulseResponseFile (defaultIr.getFullPathName());
        processor.presetModified.store (false);
    }

    void TearDown() override
    {
        irs.deleteRecursively();
        outside.deleteRecursively();
    }

    juce::String current() const { return processor.cabinet.getImpulseResponseFile(); }

    void makeCurrent (const juce::File& file)
    {
        processor.cabinet.setImpulseResponseFile (file.getFullPathName());
        ASSERT_EQ (current(), file.getFullPathName());
    }

    // Every path below the IRs folder, links listed but not followed.
    std::vector<std::string> treeOf (const juce::File& folder) const
    {
        std::vector<std::string> paths;
        for (auto it = fs::recursive_directory_iterator (pathOf (folder)); it != fs::recursive_directory_iterator(); ++it)
            paths.push_back (it->path().lexically_relative (pathOf (folder)).string());
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    ZePluginAudioProcessor processor;
    juce::File irs, outside, defaultIr;
};

TEST_F (CabPanel, ListsRootFilesFirstThenSubFolders)
{
    defaultIr.deleteFile();
    const auto a = writeIr (irs.getChildFile ("a.wav"));
    const auto b = writeIr (irs.getChildFile ("B.wav"), 1);
    const auto c = writeIr (irs.getChildFile ("Room/c.wav"), 2);
    irs.getChildFile ("notes.txt").replaceWithText ("not an impulse response");
    irs.getChildFile ("Empty").createDirectory();
    makeCurrent (a);

    CabComponent cab (processor);
    auto& box = cab.getIrBox();

    // Upper case sorts first; the sub-folder comes as a sub-menu after the root files.
    EXPECT_EQ (cab.getIrFiles(), juce::StringArray (b.getFullPathName(), a.getFullPathName(), c.getFullPathName()));
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "B");
    EXPECT_EQ (box.getItemText (1), "a");
    EXPECT_EQ (box.getItemText (2), "c");
    EXPECT_EQ (box.getSelectedId(), 2);

    std::vector<juce::String> rootEntries;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        rootEntries.push_back (it.getItem().text + (it.getItem().subMenu != nullptr ? "/" : ""));
    EXPECT_EQ (rootEntries, (std::vector<juce::String> { "B", "a", "Room/" }));

    // Next from a goes to c, from c it wraps to B; Previous from B wraps to c.
    cab.selectNext();
    harness::runMessageLoop();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (current(), c.getFullPathName());
    EXPECT_TRUE (processor.presetModified.load());

    cab.getNextButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (current(), b.getFullPathName());

    cab.getPreviousButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (current(), c.getFullPathName());
}

TEST_F (CabPanel, PreviousWithNothingSelectedGoesToTheLastItem)
{
    const auto other = writeIr (irs.getChildFile ("Z.wav"), 1);
    makeCurrent (writeIr (outside.getChildFile ("elsewhere.wav")));

    CabComponent cab (processor);
    ASSERT_EQ (cab.getIrBox().getSelectedId(), 0);
    cab.selectPrevious();
    harness::runMessageLoop();
    EXPECT_EQ (cab.getIrBox().getSelectedId(), 2);
    EXPECT_EQ (current(), other.getFullPathName());
}

// Files copied into the IRs folder while the program runs: Next reaches them, and the list shows
// them as it opens, which changes neither the cabinet's file nor the preset.
TEST_F (CabPanel, FilesCopiedInWhileRunningAreListedWhenTheListOpensAndByNext)
{
    CabComponent cab (processor);
    auto& box = cab.getIrBox();
    ASSERT_EQ (box.getNumItems(), 1);

    const auto copied = writeIr (irs.getChildFile ("Zebra.wav"), 1);
    cab.getNextButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return current() == copied.getFullPathName(); }));
    EXPECT_EQ (box.getText(), "Zebra");

    processor.presetModified.store (false);
    writeIr (irs.getChildFile ("Room/Later.wav"), 2);
    // What the list runs as it opens, before it shows (a pop-up window needs a window manager).
    box.onOpening();
    harness::runMessageLoop (50);
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getText(), "Zebra");
    EXPECT_EQ (current(), copied.getFullPathName());
    EXPECT_FALSE (processor.presetModified.load());
}

TEST_F (CabPanel, ChoosingAnItemHandsItToTheCabinet)
{
    const auto other = writeIr (irs.getChildFile ("Other.wav"), 3);
    CabComponent cab (processor);

    cab.getIrBox().setSelectedId (cab.getIrFiles().indexOf (other.getFullPathName()) + 1, juce::sendNotificationSync);
    EXPECT_EQ (current(), other.getFullPathName());
    EXPECT_TRUE (processor.presetModified.load());
}

// A listed file that does not decode (a text file named like a WAV file, one damaged since): the
// cabinet keeps the response that plays, the list shows that one, the player is told which file,
// and stepping goes on past it.
TEST_F (CabPanel, ChoosingAnUnreadableFileKeepsTheResponseThatPlaysAndSaysSo)
{
    const auto a = writeIr (irs.getChildFile ("A.wav"), 1);
    const auto broken = irs.getChildFile (juce::CharPointer_UTF8 ("Brûlé.wav"));
    broken.replaceWithText ("not audio, whatever the name says");
    const auto c = writeIr (irs.getChildFile ("C.wav"), 2);
    makeCurrent (a);

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    auto& box = cab.getIrBox();
    const int brokenId = cab.getIrFiles().indexOf (broken.getFullPathName()) + 1;
    ASSERT_EQ (brokenId, 2);

    box.setSelectedId (brokenId, juce::sendNotificationSync);
    EXPECT_EQ (current(), a.getFullPathName());
    EXPECT_EQ (box.getText(), "A");
    EXPECT_FALSE (processor.presetModified.load());
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, juce::String (juce::CharPointer_UTF8 ("IR \"BRÛLÉ\" CANNOT BE READ: THE CABINET KEEPS ITS RESPONSE")));
    EXPECT_EQ (told[0].second, broken.getFullPathName());

    cab.selectNext();
    harness::runMessageLoop();
    EXPECT_EQ (current(), c.getFullPathName());
    EXPECT_EQ (box.getText(), "C");

    cab.selectPrevious();
    harness::runMessageLoop();
    EXPECT_EQ (current(), c.getFullPathName());
    EXPECT_EQ (told.size(), 2u);
    cab.selectPrevious();
    harness::runMessageLoop();
    EXPECT_EQ (current(), a.getFullPathName());
    EXPECT_EQ (box.getText(), "A");
}

TEST_F (CabPanel, APresetLoadMovesTheSelectionSilently)
{
    const auto other = writeIr (irs.getChildFile ("Other.wav"), 3);
    CabComponent cab (processor);
    ASSERT_EQ (cab.getIrBox().getText(), "TKS_AmericanClassic");

    processor.cabinet.setImpulseResponseFile (other.getFullPathName());
    ASSERT_TRUE (processor.cabinet.onFileChanged != nullptr);
    processor.cabinet.onFileChanged();
    harness::runMessageLoop();

    EXPECT_EQ (cab.getIrBox().getText(), "Other");
    EXPECT_FALSE (processor.presetModified.load());
}

TEST_F (CabPanel, TheCallbackOutlivesNoPanel)
{
    auto cab = std::make_unique<CabComponent> (processor);
    cab.reset();
    processor.cabinet.onFileChanged();
    SUCCEED();
}

// A preset load as the player sees it in the editor: an impulse response in a linked library
// plays and shows; one that cannot be found leaves the default playing, shown, and the preset
// marked.
TEST_F (CabPanel, APresetsImpulseResponseShowsAndAMissingOneIsVisible)
{
    const auto library = outside.getChildFile ("Library");
    writeIr (library.getChildFile ("big.wav"), 2);
    fs::create_directory_symlink (pathOf (library), pathOf (irs.getChildFile ("Library")));

    const auto writePreset = [&] (const juce::String& name, const juce::String& impulseResponse)
    {
        auto xml = processor.apvts.copyState().createXml();
        xml->setAttribute ("cab_IRid", impulseResponse);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        const auto file = processor.presetFolder.getChildFile ("User/" + name + ".xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    };
    const auto linked = writePreset ("Linked", "Library/big.wav");
    const auto missing = writePreset ("Missing", "Gone.wav");

    editortest::ScopedDisplay noDisplay { std::nullopt };
    auto editor = editortest::openEditor (processor);
    auto* cab = dynamic_cast<CabComponent*> (editor->getEffectPanels()[2]);
    ASSERT_NE (cab, nullptr);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));

    processor.setActivePresetFile (linked, true, true);
    harness::runMessageLoop();
    EXPECT_EQ (current(), irs.getChildFile ("Library/big.wav").getFullPathName());
    EXPECT_EQ (cab->getIrBox().getText(), "big");
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_FALSE (editor->getTopBar().getPresetBox().getText().startsWith ("*"));

    processor.setActivePresetFile (missing, true, true);
    harness::runMessageLoop();
    EXPECT_EQ (current(), defaultIr.getFullPathName());
    EXPECT_EQ (cab->getIrBox().getText(), "TKS_AmericanClassic");
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_TRUE (editor->getTopBar().getPresetBox().getText().startsWith ("*"));

    // Still so once the load has settled, and after the editor is opened again.
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));
    editor.reset();
    editor = editortest::openEditor (processor);
    EXPECT_EQ (editor->getTopBar().getPresetBox().getText(), "*Missing");
    cab = dynamic_cast<CabComponent*> (editor->getEffectPanels()[2]);
    EXPECT_EQ (cab->getIrBox().getText(), "TKS_AmericanClassic");
}

TEST_F (CabPanel, ImportingATakenNameAppendsCounters)
{
    writeIr (irs.getChildFile ("x.wav"));
    writeIr (irs.getChildFile ("x_1.wav"));
    const auto source = writeIr (outside.getChildFile ("x.wav"), 4);

    CabComponent cab (processor);
    importAndWait (cab, source);

    const auto copy = irs.getChildFile ("x_1_2.wav");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (copy.hasIdenticalContentTo (source));
    EXPECT_TRUE (cab.getIrFiles().contains (copy.getFullPathName()));

    // The import is listed but neither selected nor loaded; the rebuilt list hands the current
    // file over once more, which marks the preset modified like any change of the list.
    harness::runMessageLoop();
    EXPECT_EQ (current(), defaultIr.getFullPathName());
    EXPECT_EQ (cab.getIrBox().getText(), "TKS_AmericanClassic");
    EXPECT_TRUE (processor.presetModified.load());

    // A fresh name is taken as it is.
    importAndWait (cab, writeIr (outside.getChildFile ("Fresh.wav")));
    EXPECT_TRUE (irs.getChildFile ("Fresh.wav").existsAsFile());

    // A name held by an entry of the other kind is taken too: nothing is written into it or over it.
    irs.getChildFile ("y.wav").createDirectory();
    irs.getChildFile ("Room").replaceWithText ("notes");
    importAndWait (cab, writeIr (outside.getChildFile ("y.wav")));
    importAndWait (cab, writeIr (outside.getChildFile ("Room/r.wav")).getParentDirectory());
    EXPECT_TRUE (irs.getChildFile ("y_1.wav").existsAsFile());
    EXPECT_TRUE (irs.getChildFile ("Room_1/r.wav").existsAsFile());
    EXPECT_TRUE (irs.getChildFile ("y.wav").isDirectory());
    EXPECT_EQ (irs.getChildFile ("Room").loadFileAsString(), "notes");
}

// Only what the list will show and the cabinet can read is imported: a chosen file that is not a
// readable WAV file (an AIFF is never listed) is refused by name; of a folder, the WAV files that
// cannot be read stay behind, named in one message, and other files stay behind unnamed.
TEST_F (CabPanel, ImportCopiesOnlyFilesThatDecodeAsAudioAndNamesTheWavFilesThatDoNot)
{
    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    const auto before = treeOf (irs);

    juce::MemoryBlock realIr (factoryIrData[0], (size_t) factoryIrSizes[0]);
    const struct
    {
        const char* name;
        const void* data;
        size_t size;
    } refusedFiles[] = {
        { "text.wav", "plain text", 10 },
        { "empty.wav", "", 0 },
        { "cut.wav", realIr.getData(), 40 },
        { "good.aiff", realIr.getData(), realIr.getSize() },
    };
    for (const auto& r : refusedFiles)
    {
        const auto file = outside.getChildFile (r.name);
        // An empty file is only made by create: writing no bytes deletes it.
        if (r.size > 0)
            file.replaceWithData (r.data, r.size);
        else
            file.create();
        ASSERT_TRUE (file.existsAsFile());
        told.clear();
        importAndWait (cab, file);
        EXPECT_EQ (treeOf (irs), before) << r.name;
        ASSERT_EQ (told.size(), 1u) << r.name;
        EXPECT_EQ (told[0].first, "NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE");
        EXPECT_EQ (told[0].second, file.getFullPathName());
    }

    const auto folder = outside.getChildFile (juce::CharPointer_UTF8 ("Cabs à"));
    const auto copied = irs.getChildFile (folder.getFileName());
    writeIr (folder.getChildFile ("good.wav"));
    writeIr (folder.getChildFile ("deep/also.wav"), 1);
    folder.getChildFile ("readme.txt").replaceWithText ("notes");
    folder.getChildFile ("deep/manual.pdf").replaceWithText ("%PDF-1.4");
    writeIr (folder.getChildFile ("loud.WAV"));
    folder.getChildFile ("deep/broken.wav").replaceWithText ("not audio");
    told.clear();
    importAndWait (cab, folder);

    EXPECT_TRUE (copied.getChildFile ("good.wav").existsAsFile());
    EXPECT_TRUE (copied.getChildFile ("deep/also.wav").existsAsFile());
    EXPECT_TRUE (copied.getChildFile ("loud.WAV").existsAsFile());
    EXPECT_FALSE (copied.getChildFile ("readme.txt").exists());
    EXPECT_FALSE (copied.getChildFile ("deep/manual.pdf").exists());
    EXPECT_FALSE (copied.getChildFile ("deep/broken.wav").exists());
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, juce::String (juce::CharPointer_UTF8 ("NOT IMPORTED: 1 FILE OF \"CABS À\" CANNOT BE READ AS WAV FILES")));
    EXPECT_EQ (told[0].second, "deep/broken.wav");

    // A folder whose files all decode says nothing.
    folder.getChildFile ("deep/broken.wav").deleteFile();
    told.clear();
    importAndWait (cab, folder.getChildFile ("deep"));
    EXPECT_TRUE (irs.getChildFile ("deep/also.wav").existsAsFile());
    EXPECT_TRUE (told.empty());
}

//==================================================================================================
// The odd files of the shared table as the player meets them in the panel: imported alone, listed
// (a name in capitals too), chosen in the list and stepped onto with Next. A file the cabinet
// cannot read is refused and told each way, and the response that plays stays.
TEST_F (CabPanel, OddFilesAreTakenOnlyWhenTheCabinetCanReadThem)
{
    using Told = std::vector<std::pair<juce::String, juce::String>>;
    Told told;
    const auto listen = [&] (CabComponent& cab)
    { cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); }; };

    for (const auto& odd : oddresponses::table())
    {
        SCOPED_TRACE (odd.name);
        for (const auto& child : irs.findChildFiles (juce::File::findFiles, false))
            if (child != defaultIr)
                child.deleteFile();
        makeCurrent (defaultIr);

        {
            SCOPED_TRACE ("imported");
            const auto chosen = odd.writeTo (outside);
            CabComponent cab (processor);
            listen (cab);
            told.clear();
            const auto before = treeOf (irs);
            importAndWait (cab, chosen);
            const auto copy = irs.getChildFile (odd.fileName);
            if (odd.readable)
            {
                EXPECT_TRUE (copy.hasIdenticalContentTo (chosen));
                EXPECT_TRUE (cab.getIrFiles().contains (copy.getFullPathName()));
                EXPECT_EQ (told, Told {});
            }
            else
            {
                EXPECT_EQ (treeOf (irs), before);
                EXPECT_EQ (told, (Told { { "NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE", chosen.getFullPathName() } }));
            }
            harness::runMessageLoop();
        }

        const auto file = odd.writeTo (irs);
        const auto name = file.getFileNameWithoutExtension();
        for (const bool step : { false, true })
        {
            SCOPED_TRACE (step ? "stepped onto" : "chosen in the list");
            makeCurrent (defaultIr);
            processor.presetModified.store (false);
            CabComponent cab (processor);
            listen (cab);
            told.clear();
            auto& box = cab.getIrBox();
            const int id = cab.getIrFiles().indexOf (file.getFullPathName()) + 1;
            ASSERT_GT (id, 0) << "not listed";
            ASSERT_EQ (box.getNumItems(), 2);
            EXPECT_EQ (box.getItemText (box.indexOfItemId (id)), name);

            // With the default selected, Next goes to the only other item.
            if (step)
            {
                cab.selectNext();
                harness::runMessageLoop();
            }
            else
            {
                box.setSelectedId (id, juce::sendNotificationSync);
            }

            if (odd.readable)
            {
                EXPECT_EQ (current(), file.getFullPathName());
                EXPECT_EQ (box.getText(), name);
                EXPECT_TRUE (processor.presetModified.load());
                EXPECT_EQ (told, Told {});
            }
            else
            {
                EXPECT_EQ (current(), defaultIr.getFullPathName());
                EXPECT_EQ (box.getText(), "TKS_AmericanClassic");
                EXPECT_FALSE (processor.presetModified.load());
                EXPECT_EQ (told, (Told { { "IR \"" + ZeCapitals::of (name) + "\" CANNOT BE READ: THE CABINET KEEPS ITS RESPONSE",
                                           file.getFullPathName() } }));
            }
        }
    }
}

// A file larger than any response can be (a sparse one: nothing of it is on the disk) is refused
// by its size, unread, whether it is imported or chosen in the list, and told as any file that
// cannot be read.
TEST_F (CabPanel, AFileLargerThanAnyResponseIsRefusedUnreadAndTold)
{
    const auto tooLarge = ZeImpulseResponse::largestFileBytes + 1;
    const auto chosen = oddresponses::writeSparseResponse (outside.getChildFile ("Large.wav"), tooLarge);
    ASSERT_NE (chosen, juce::File());

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    const auto before = treeOf (irs);
    {
        // The import reads on a thread of its own: what the whole process reads tells.
        const auto readBefore = bytesReadByTheProcess();
        importAndWait (cab, chosen);
        EXPECT_LT (bytesReadByTheProcess() - readBefore, 1 << 20);
    }
    {
        // What that thread runs, run here, where the allocations are counted.
        ZeIrImport::Progress progress;
        allocations::Scope scope;
        const auto outcome = ZeIrImport::copyInto (chosen, chosen, false, irs, 1, progress);
        if (allocations::isAvailable())
            EXPECT_LT (scope.largest(), (size_t) 1 << 20);
        EXPECT_EQ (outcome.unreadable, juce::StringArray ("Large.wav"));
    }
    EXPECT_EQ (treeOf (irs), before);

    const auto listed = oddresponses::writeSparseResponse (irs.getChildFile ("Large.wav"), tooLarge);
    cab.rereadIrFolder();
    {
        allocations::Scope scope;
        cab.getIrBox().setSelectedId (cab.getIrFiles().indexOf (listed.getFullPathName()) + 1, juce::sendNotificationSync);
        if (allocations::isAvailable())
            EXPECT_LT (scope.largest(), (size_t) 1 << 20);
    }
    EXPECT_EQ (current(), defaultIr.getFullPathName());

    using Told = std::vector<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (told, (Told { { "NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE", chosen.getFullPathName() },
                             { "IR \"LARGE\" CANNOT BE READ: THE CABINET KEEPS ITS RESPONSE", listed.getFullPathName() } }));
}

// A session folder as a recorder leaves it: one response beside takes of 1.5 GB and 1 GB and a file
// larger than any response (sparse ones: nothing of them is on the disk). The takes are refused
// from their headers and the large file by its size, none of them read: the import reads little
// more than the response, holds no more memory than that takes, copies the response and tells the
// others as files that cannot be read.
TEST_F (CabPanel, AFolderOfLongTakesIsJudgedByItsHeadersAndOnlyItsResponseIsRead)
{
    const auto session = outside.getChildFile ("Session");
    const auto response = writeIr (session.getChildFile ("Cab.wav"));
    ASSERT_NE (oddresponses::writeSparseTake (session.getChildFile ("Take 1.wav"), 1500000000), juce::File());
    ASSERT_NE (oddresponses::writeSparseTake (session.getChildFile ("Take 2.wav"), 1000000000), juce::File());
    ASSERT_NE (oddresponses::writeSparseResponse (session.getChildFile ("Large.wav"), ZeImpulseResponse::largestFileBytes + 1), juce::File());

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    const auto readBefore = bytesReadByTheProcess();
    importAndWait (cab, session);
    EXPECT_LT (bytesReadByTheProcess() - readBefore, 1 << 20);

    const auto copy = irs.getChildFile ("Session/Cab.wav");
    EXPECT_TRUE (copy.hasIdenticalContentTo (response));
    EXPECT_TRUE (cab.getIrFiles().contains (copy.getFullPathName()));
    EXPECT_EQ (treeOf (irs.getChildFile ("Session")), std::vector<std::string> { "Cab.wav" });
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, "NOT IMPORTED: 3 FILES OF \"SESSION\" CANNOT BE READ AS WAV FILES");
    auto named = juce::StringArray::fromTokens (told[0].second, ",", "");
    named.trim();
    named.sort (false);
    EXPECT_EQ (named, juce::StringArray ("Large.wav", "Take 1.wav", "Take 2.wav"));

    // What the import's thread runs, run here, where the allocations are counted.
    ZeIrImport::Progress progress;
    allocations::Scope scope;
    const auto outcome = ZeIrImport::copyInto (session, session, true, irs, CabComponent::deepestListedLevel, progress);
    if (allocations::isAvailable())
        EXPECT_LT (scope.largest(), (size_t) 1 << 20);
    EXPECT_EQ (outcome.target, irs.getChildFile ("Session_1"));
    EXPECT_EQ (outcome.written, juce::StringArray (irs.getChildFile ("Session_1/Cab.wav").getFullPathName()));
    EXPECT_EQ (progress.filesFound.load(), 4);
    EXPECT_EQ (progress.filesDone.load(), 4);
}

// The import runs beside the window: the call returns before anything is told, a ring round the
// cabinet glyph shows the import while it runs, the list answers meanwhile, and a second import
// asked for then copies nothing. Once the import is over the ring goes and the outcome is told.
TEST_F (CabPanel, AnImportRunsBesideTheWindowAndShowsItsProgress)
{
    const auto pack = outside.getChildFile ("Pack");
    writeIr (pack.getChildFile ("a.wav"));
    pack.getChildFile ("broken.wav").replaceWithText ("not audio");
    const auto other = writeIr (irs.getChildFile ("Other.wav"), 3);

    CabComponent cab (processor);
    cab.setBounds (paneltest::sideColumnBounds);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    // The top of the ring.
    const juce::Point<int> ring (cab.getGlyphArea().getCentreX(), cab.getGlyphArea().getY() + 2);
    const auto idle = paneltest::paintOnce (cab).getPixelAt (ring.x, ring.y);

    cab.importIrFiles (pack);
    EXPECT_TRUE (cab.isImporting());
    EXPECT_TRUE (told.empty());
    EXPECT_NE (paneltest::paintOnce (cab).getPixelAt (ring.x, ring.y), idle);

    cab.importIrFiles (writeIr (outside.getChildFile ("Second.wav")));
    cab.getIrBox().setSelectedId (cab.getIrFiles().indexOf (other.getFullPathName()) + 1, juce::sendNotificationSync);
    EXPECT_EQ (current(), other.getFullPathName());

    ASSERT_TRUE (editortest::waitFor ([&] { return ! cab.isImporting(); }, 10 * 60 * 1000));
    EXPECT_EQ (paneltest::paintOnce (cab).getPixelAt (ring.x, ring.y), idle);
    EXPECT_TRUE (irs.getChildFile ("Pack/a.wav").existsAsFile());
    EXPECT_FALSE (irs.getChildFile ("Second.wav").exists());
    using Told = std::vector<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (told, (Told { { "NOT IMPORTED: 1 FILE OF \"PACK\" CANNOT BE READ AS WAV FILES", "broken.wav" } }));
}

// An import stops when its panel closes, as it does with the editor's window: the panel waits for
// the file in hand, nothing is told afterwards, and what was copied is whole, with no part of a
// file and no empty folder. Stopped after some files, an import has copied those and no more.
TEST_F (CabPanel, AnImportStopsWhenItsPanelCloses)
{
    const auto pack = outside.getChildFile ("Pack");
    const int files = 60;
    for (int i = 0; i < files; ++i)
        writeIr (pack.getChildFile ("Cab " + juce::String (i % 3) + "/r" + juce::String (i) + ".wav"), i % 5);
    const auto copied = irs.getChildFile ("Pack");
    const auto responsesIn = [] (const juce::File& folder) { return folder.findChildFiles (juce::File::findFiles, true, "*.wav").size(); };

    {
        bool told = false;
        auto cab = std::make_unique<CabComponent> (processor);
        cab->tellPlayer = [&] (const juce::String&, const juce::String&) { told = true; };
        cab->importIrFiles (pack);
        ASSERT_TRUE (cab->isImporting());

        // Closed once a file is there, without the message thread running meanwhile: the outcome
        // could not have been told yet.
        for (int wait = 0; wait < 60000 && responsesIn (copied) == 0; wait += 5)
            juce::Thread::sleep (5);
        cab.reset();
        harness::runMessageLoop (50);
        EXPECT_FALSE (told);
    }

    int found = 0;
    for (auto it = fs::recursive_directory_iterator (pathOf (copied)); it != fs::recursive_directory_iterator(); ++it)
    {
        const auto file = juce::File (juce::String::fromUTF8 (it->path().c_str()));
        if (it->is_directory())
        {
            EXPECT_FALSE (fs::is_empty (it->path())) << file.getFullPathName();
            continue;
        }
        ++found;
        EXPECT_TRUE (file.hasIdenticalContentTo (pack.getChildFile (file.getRelativePathFrom (copied)))) << file.getFullPathName();
    }
    EXPECT_GE (found, 1);

    // Stopped through its progress as the third file is done: three are copied.
    copied.deleteRecursively();
    ZeIrImport::Progress progress;
    progress.onStep = [&]
    {
        if (progress.filesDone.load() == 3)
            progress.stop.store (true);
    };
    const auto outcome = ZeIrImport::copyInto (pack, pack, true, irs, CabComponent::deepestListedLevel, progress);
    EXPECT_EQ (progress.filesFound.load(), files);
    EXPECT_EQ (outcome.written.size(), 3);
    EXPECT_EQ (responsesIn (copied), 3);
}

// All of them in one folder, with a text and a PDF: the files the cabinet reads are copied, the
// WAV files it cannot are named in one message, and the others are left out without a word.
TEST_F (CabPanel, AFolderImportNamesTheWavFilesItLeavesBehindAndNothingElse)
{
    const auto pack = outside.getChildFile ("Pack");
    juce::StringArray refused;
    for (const auto& odd : oddresponses::table())
    {
        odd.writeTo (pack);
        if (! odd.readable)
            refused.add (odd.fileName);
    }
    pack.getChildFile ("README").replaceWithText ("About these cabinets");
    pack.getChildFile ("Manual.pdf").replaceWithText ("%PDF-1.4");

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    importAndWait (cab, pack);

    const auto copied = irs.getChildFile ("Pack");
    for (const auto& odd : oddresponses::table())
        EXPECT_EQ (copied.getChildFile (odd.fileName).existsAsFile(), odd.readable) << odd.name;
    EXPECT_TRUE (cab.getIrFiles().contains (copied.getChildFile ("Cab 4x12.WAV").getFullPathName()));
    EXPECT_FALSE (copied.getChildFile ("README").exists());
    EXPECT_FALSE (copied.getChildFile ("Manual.pdf").exists());

    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, "NOT IMPORTED: " + juce::String (refused.size()) + " FILES OF \"PACK\" CANNOT BE READ AS WAV FILES");
    auto named = juce::StringArray::fromTokens (told[0].second, ",", "");
    named.trim();
    named.sort (false);
    refused.sort (false);
    EXPECT_EQ (named, refused);
}

// A pack of cabinets, microphones and positions in folders of folders: every response it holds is
// copied, listed in sub-menus within sub-menus, chosen, stepped through with Next, and found again
// by a preset that names it by its path below the IRs folder (with either separator).
TEST_F (CabPanel, ResponsesOfNestedPacksAreListedAtEveryLevel)
{
    const auto pack = outside.getChildFile ("Pack");
    const char* const paths[] = { "top.wav", "4x12/SM57/a.wav", "4x12/SM57/b.wav", "1x12/R121/c.wav" };
    for (int i = 0; i < 4; ++i)
        writeIr (pack.getChildFile (paths[i]), i + 1);

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    importAndWait (cab, pack);
    EXPECT_TRUE (told.empty());

    const auto copied = irs.getChildFile ("Pack");
    auto& box = cab.getIrBox();
    for (const auto* path : paths)
    {
        SCOPED_TRACE (path);
        const auto file = copied.getChildFile (path);
        ASSERT_TRUE (file.hasIdenticalContentTo (pack.getChildFile (path)));
        const int id = cab.getIrFiles().indexOf (file.getFullPathName()) + 1;
        ASSERT_GT (id, 0) << "not listed";
        box.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (current(), file.getFullPathName());
        EXPECT_EQ (box.getText(), file.getFileNameWithoutExtension());
    }

    // Pack > 4x12 > SM57 > a, b: the menus follow the folders.
    const juce::PopupMenu* menu = box.getRootMenu();
    for (const auto* folder : { "Pack", "4x12", "SM57" })
    {
        const juce::PopupMenu* next = nullptr;
        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            if (it.getItem().text == folder)
                next = it.getItem().subMenu.get();
        ASSERT_NE (next, nullptr) << folder;
        menu = next;
    }
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ("a", "b"));

    // Next goes through every item once, from the default round to it again.
    makeCurrent (defaultIr);
    cab.rereadIrFolder();
    std::set<juce::String> visited;
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        cab.selectNext();
        harness::runMessageLoop();
        visited.insert (current());
    }
    EXPECT_EQ (visited.size(), 5u);
    EXPECT_EQ (current(), defaultIr.getFullPathName());

    for (const auto* stored : { "Pack/4x12/SM57/b.wav", "Pack\\1x12\\R121\\c.wav" })
    {
        SCOPED_TRACE (stored);
        auto xml = processor.apvts.copyState().createXml();
        xml->setAttribute ("cab_IRid", stored);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        const auto preset = processor.presetFolder.getChildFile ("User/Nested.xml");
        ASSERT_TRUE (preset.replaceWithData (block.getData(), block.getSize()));
        ASSERT_TRUE (processor.setActivePresetFile (preset, true, true));
        processor.cabinet.onFileChanged();
        EXPECT_EQ (current(), irs.getChildFile (juce::String (stored).replaceCharacter ('\\', '/')).getFullPathName());
        EXPECT_EQ (cab.getIrFiles()[box.getSelectedId() - 1], current());
    }
}

// Folders go as deep as the list shows and no deeper: a file in the deepest folder listed is copied
// and listed, one a level below it is named and left behind, and one put there by hand is not
// listed. A folder link back up the tree is not listed again and again.
TEST_F (CabPanel, FoldersAreListedAndImportedDownToTheDeepestLevelTheListShows)
{
    const auto pack = outside.getChildFile ("Pack");
    juce::String deepest;
    for (int level = 2; level <= CabComponent::deepestListedLevel; ++level)
        deepest << "L" << level << "/";
    const auto kept = writeIr (pack.getChildFile (deepest + "kept.wav"));
    writeIr (pack.getChildFile (deepest + "below/lost.wav"), 1);

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    importAndWait (cab, pack);

    const auto copy = irs.getChildFile ("Pack/" + deepest + "kept.wav");
    EXPECT_TRUE (copy.hasIdenticalContentTo (kept));
    EXPECT_TRUE (cab.getIrFiles().contains (copy.getFullPathName()));
    EXPECT_FALSE (irs.getChildFile ("Pack/" + deepest + "below").exists());
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, "NOT IMPORTED: 1 FILE OF \"PACK\" IN FOLDERS DEEPER THAN THE LIST SHOWS ("
                                  + juce::String (CabComponent::deepestListedLevel) + " LEVELS)");
    EXPECT_EQ (told[0].second, deepest + "below/lost.wav");

    const auto byHand = writeIr (irs.getChildFile ("Pack/" + deepest + "below/by-hand.wav"), 2);
    fs::create_directory_symlink (pathOf (irs), pathOf (irs.getChildFile ("Pack/up")));
    fs::create_directory_symlink (pathOf (irs.getChildFile ("Pack")), pathOf (irs.getChildFile ("Pack/L2/back")));
    cab.rereadIrFolder();
    EXPECT_FALSE (cab.getIrFiles().contains (byHand.getFullPathName()));
    const std::set<juce::String> unique (cab.getIrFiles().begin(), cab.getIrFiles().end());
    EXPECT_EQ (unique.size(), (size_t) cab.getIrFiles().size());
    EXPECT_EQ (cab.getIrFiles().size(), 2);
}

// The list reads no more than so many entries of the IRs folder, however many it holds: what an
// import copies beyond them is told as not listed.
TEST_F (CabPanel, AnImportTheListDoesNotReachIsToldAsNotListed)
{
    const auto notes = pathOf (irs);
    for (int i = 0; i < CabComponent::mostEntriesWalked; ++i)
        std::ofstream (notes / ("note-" + std::to_string (i) + ".txt"));
    const auto pack = outside.getChildFile ("Pack");
    writeIr (pack.getChildFile ("Cab/a.wav"), 1);

    CabComponent cab (processor);
    std::vector<std::pair<juce::String, juce::String>> told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
    importAndWait (cab, pack);

    EXPECT_TRUE (irs.getChildFile ("Pack/Cab/a.wav").existsAsFile());
    EXPECT_LE (cab.getIrFiles().size(), 1);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, "NOT LISTED: 1 FILE OF \"PACK\": THE IRS FOLDER HOLDS MORE THAN THE LIST SHOWS");
    EXPECT_EQ (told[0].second, "Pack/Cab/a.wav");
    fs::remove_all (notes);
}

// A full disk (or a file-size limit) part way through imports of a pack of four responses and of a
// single file: every file that could not be written is told with the reason, and what is left in
// the IRs folder and listed is the responses whole, never an empty or cut file, nor a leftover
// part of one, nor a folder left empty.
TEST_F (CabPanel, AnImportOnAFullDiskTellsEveryFailureAndLeavesNoPartOfAFile)
{
    // The factory responses are 28,832 to 28,902 bytes long: the limit lets two of the pack's
    // through, the fault none.
    const juce::int64 limit = 28850;
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<void>()> fault;
        const char* reason;
        juce::StringArray failed;
    } cases[] = {
        { "disk full", [] { return std::make_shared<ZeFileWrite::ScopedFault> (0, ENOSPC); }, "THE DISK IS FULL",
          { "1x12/R121/c.wav", "4x12/SM57/a.wav", "4x12/SM57/b.wav", "top.wav" } },
        { "file-size limit", [limit] { return std::make_shared<testsupport::ScopedFileSizeLimit> ((rlim_t) limit); },
          "THE FILE IS TOO LARGE FOR THE SYSTEM", { "4x12/SM57/b.wav", "top.wav" } },
    };

    const auto pack = outside.getChildFile ("Pack");
    // Tweed (28,902), Vocs (28,832), Modern (28,872), Brit (28,844), and Tweed again alone.
    writeIr (pack.getChildFile ("top.wav"), 3);
    writeIr (pack.getChildFile ("4x12/SM57/a.wav"), 4);
    writeIr (pack.getChildFile ("4x12/SM57/b.wav"), 1);
    writeIr (pack.getChildFile ("1x12/R121/c.wav"), 2);
    const auto single = writeIr (outside.getChildFile ("Single.wav"), 3);

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        irs.getChildFile ("Pack").deleteRecursively();
        irs.getChildFile ("Single.wav").deleteFile();
        CabComponent cab (processor);
        std::vector<std::pair<juce::String, juce::String>> told;
        cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };

        {
            const auto fault = k.fault();
            importAndWait (cab, pack);
            importAndWait (cab, single);
        }

        ASSERT_EQ (told.size(), 2u);
        EXPECT_EQ (told[0].first, juce::String ("NOT IMPORTED FROM \"PACK\": ") + k.reason);
        auto named = juce::StringArray::fromTokens (told[0].second, ",", "");
        named.trim();
        named.sort (false);
        EXPECT_EQ (named, k.failed);
        EXPECT_EQ (told[1].first, juce::String ("NOT IMPORTED: ") + k.reason);
        EXPECT_EQ (told[1].second, irs.getChildFile ("Single.wav").getFullPathName());

        // Every file left is a whole response the list shows; nothing else is left.
        int files = 0;
        for (auto it = fs::recursive_directory_iterator (pathOf (irs)); it != fs::recursive_directory_iterator(); ++it)
        {
            const auto file = juce::File (juce::String::fromUTF8 (it->path().c_str()));
            if (it->is_directory())
            {
                EXPECT_FALSE (fs::is_empty (it->path())) << file.getFullPathName();
                continue;
            }
            ++files;
            EXPECT_TRUE (cab.getIrFiles().contains (file.getFullPathName())) << file.getFullPathName();
            if (file != defaultIr)
                EXPECT_TRUE (file.hasIdenticalContentTo (pack.getChildFile (file.getRelativePathFrom (irs.getChildFile ("Pack")))))
                    << file.getFullPathName();
        }
        EXPECT_EQ (files, 1 + 4 - k.failed.size());
    }
}

TEST_F (CabPanel, ImportingAFolderCopiesItWithoutFollowingFolderLinks)
{
    irs.getChildFile ("Room").createDirectory();
    const auto source = outside.getChildFile ("Room");
    writeIr (source.getChildFile ("c.wav"));
    writeIr (source.getChildFile ("deep/d.wav"), 1);
    const auto elsewhere = writeIr (outside.getChildFile ("elsewhere/e.wav"), 2);
    fs::create_directory_symlink (pathOf (outside), pathOf (source.getChildFile ("loop")));
    fs::create_symlink (pathOf (elsewhere), pathOf (source.getChildFile ("linked.wav")));

    CabComponent cab (processor);
    importAndWait (cab, source);

    const auto copy = irs.getChildFile ("Room_1");
    ASSERT_TRUE (copy.isDirectory());
    EXPECT_TRUE (copy.getChildFile ("c.wav").existsAsFile());
    EXPECT_TRUE (copy.getChildFile ("deep/d.wav").existsAsFile());
    EXPECT_FALSE (copy.getChildFile ("loop").exists());
    EXPECT_FALSE (fs::is_symlink (fs::symlink_status (pathOf (copy.getChildFile ("linked.wav")))));
    EXPECT_TRUE (copy.getChildFile ("linked.wav").hasIdenticalContentTo (elsewhere));
    EXPECT_TRUE (cab.getIrFiles().contains (copy.getChildFile ("c.wav").getFullPathName()));
}

TEST_F (CabPanel, AFolderWithoutANameBeforeItsDotKeepsItsWholeName)
{
    const auto source = outside.getChildFile (".cabs");
    writeIr (source.getChildFile ("h.wav"));

    CabComponent cab (processor);
    importAndWait (cab, source);

    EXPECT_TRUE (irs.getChildFile (".cabs/h.wav").existsAsFile());
    EXPECT_FALSE (irs.getChildFile ("h.wav").exists());
}

TEST_F (CabPanel, ImportRefusesWhatLiesInsideOrHoldsTheIrsFolder)
{
    writeIr (irs.getChildFile ("Room/c.wav"));
    const auto linkIntoIrs = outside.getChildFile ("to-irs");
    fs::create_directory_symlink (pathOf (irs), pathOf (linkIntoIrs));
    const auto linkToRoot = outside.getChildFile ("to-root");
    fs::create_directory_symlink (pathOf (irs.getParentDirectory()), pathOf (linkToRoot));
    const auto linkToFile = outside.getChildFile ("to-default.wav");
    fs::create_symlink (pathOf (defaultIr), pathOf (linkToFile));

    CabComponent cab (processor);
    const auto before = treeOf (irs);

    for (const auto& refused : { defaultIr, irs.getChildFile ("Room/c.wav"), irs.getChildFile ("Room"), irs,
                                 irs.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                 linkIntoIrs, linkIntoIrs.getChildFile ("Room"), linkToRoot, linkToFile,
                                 outside.getChildFile ("missing.wav"), juce::File() })
    {
        importAndWait (cab, refused);
        EXPECT_EQ (treeOf (irs), before) << refused.getFullPathName();
    }
}

TEST_F (CabPanel, DeleteIrRemovesTheCurrentFileAndFallsBackToTheDefault)
{
    const auto doomed = writeIr (irs.getChildFile ("Room/doomed.wav"), 1);
    makeCurrent (doomed);
    CabComponent cab (processor);
    ASSERT_EQ (cab.getIrBox().getText(), "doomed");

    cab.deleteIrOrFolder (false);

    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (irs.getChildFile ("Room").isDirectory());
    EXPECT_EQ (current(), defaultIr.getFullPathName());
    EXPECT_EQ (cab.getIrBox().getText(), "TKS_AmericanClassic");
    EXPECT_FALSE (cab.getIrFiles().contains (doomed.getFullPathName()));
    EXPECT_TRUE (processor.presetModified.load());
}

TEST_F (CabPanel, DeleteIrLeavesTheDefaultAlone)
{
    CabComponent cab (processor);
    juce::StringArray told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.add (heading); };
    cab.deleteIrOrFolder (false);
    EXPECT_TRUE (defaultIr.existsAsFile());
    EXPECT_FALSE (processor.presetModified.load());

    // Nor under another spelling of its path, through a link to the IRs folder.
    const auto alias = irs.getChildFile ("alias");
    fs::create_directory_symlink (pathOf (irs), pathOf (alias));
    makeCurrent (alias.getChildFile (defaultIr.getFileName()));
    cab.deleteIrOrFolder (false);
    EXPECT_TRUE (defaultIr.existsAsFile());
    EXPECT_FALSE (processor.presetModified.load());

    const juce::String why ("IR \"TKS_AMERICANCLASSIC\" NOT DELETED: IT IS THE DEFAULT RESPONSE");
    EXPECT_EQ (told, juce::StringArray (why, why));
}

struct RefusedFile
{
    const char* name;
    std::function<juce::File (const juce::File& irs, const juce::File& outside)> make;
    const char* told;
};

class CabDeleteRefused : public CabPanel,
                         public ::testing::WithParamInterface<RefusedFile> {};

// Delete IR removes only a WAV file named below the IRs folder; otherwise nothing goes, and the
// player hears why.
TEST_P (CabDeleteRefused, LeavesEveryFileInPlaceAndSaysWhy)
{
    const auto file = GetParam().make (irs, outside);
    makeCurrent (file);
    CabComponent cab (processor);
    juce::StringArray told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.add (heading); };
    const auto irsBefore = treeOf (irs);
    const auto outsideBefore = treeOf (outside);

    cab.deleteIrOrFolder (false);

    EXPECT_EQ (treeOf (irs), irsBefore);
    EXPECT_EQ (treeOf (outside), outsideBefore);
    EXPECT_EQ (current(), file.getFullPathName());
    EXPECT_FALSE (processor.presetModified.load());
    EXPECT_EQ (told, juce::StringArray (GetParam().told));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, CabDeleteRefused,
    ::testing::Values (
        RefusedFile { "OutsideTheIrsFolder",
                      [] (const juce::File&, const juce::File& out) { return writeIr (out.getChildFile ("mine.wav")); },
                      "NOTHING DELETED: IR \"MINE\" LIES OUTSIDE THE IRS FOLDER" },
        RefusedFile { "NotAWavFile",
                      [] (const juce::File& in, const juce::File&) { return writeIr (in.getChildFile ("response.dat"), 1); },
                      "IR \"RESPONSE\" NOT DELETED: IT IS NO WAV FILE" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (CabPanel, DeleteFolderRemovesTheHoldingFolderButNoLinkTarget)
{
    const auto room = irs.getChildFile ("Room");
    const auto c = writeIr (room.getChildFile ("c.wav"));
    writeIr (room.getChildFile ("deep/d.wav"), 1);
    const auto kept = writeIr (outside.getChildFile ("kept/k.wav"), 2);
    fs::create_directory_symlink (pathOf (kept.getParentDirectory()), pathOf (room.getChildFile ("link")));
    makeCurrent (c);

    CabComponent cab (processor);
    cab.deleteIrOrFolder (true);

    EXPECT_FALSE (room.exists());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (defaultIr.existsAsFile());
    EXPECT_EQ (current(), defaultIr.getFullPathName());
    EXPECT_EQ (cab.getIrBox().getText(), "TKS_AmericanClassic");
    EXPECT_TRUE (processor.presetModified.load());
}

// What the list shows is what goes: a link goes as a link and what it leads to stays; a file or a
// folder reached through the player's linked folder goes from there.
TEST_F (CabPanel, DeleteTakesTheNameTheListShowsAndNothingALinkLeadsTo)
{
    const struct
    {
        const char* name;
        bool folder;
        juce::String current;                      // below the IRs folder as named
        std::vector<juce::String> gone, kept;      // below HOME
    } cases[] = {
        { "a link to a file outside", false, "link.wav", { "Documents/VARDO/IRs/link.wav" }, { "outside/mine.wav" } },
        { "a link to a file inside", false, "hop.wav", { "Documents/VARDO/IRs/hop.wav" }, { "Documents/VARDO/IRs/Other.wav" } },
        { "a file in a linked folder", false, "Ext/sub/e.wav", { "outside/cabs/sub/e.wav" },
          { "Documents/VARDO/IRs/Ext", "outside/cabs/sub/f.wav" } },
        { "a folder in a linked folder", true, "Ext/sub/e.wav", { "outside/cabs/sub" }, { "Documents/VARDO/IRs/Ext", "outside/cabs" } },
        { "the same with a dot-dot", true, "Ext/sub/../sub/e.wav", { "outside/cabs/sub" }, { "Documents/VARDO/IRs/Ext" } },
        { "a linked folder", true, "RoomLink/r.wav", { "Documents/VARDO/IRs/RoomLink" }, { "Documents/VARDO/IRs/Room/r.wav" } },
        { "a link to the IRs folder", true, "alias/Other.wav", { "Documents/VARDO/IRs/alias" },
          { "Documents/VARDO/IRs/Other.wav", "Documents/VARDO/IRs/TKS_AmericanClassic.wav" } },
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (auto* folder : { &irs, &outside })
        {
            folder->deleteRecursively (false);
            folder->createDirectory();
        }
        writeIr (defaultIr);
        writeIr (irs.getChildFile ("Other.wav"), 1);
        writeIr (irs.getChildFile ("Room/r.wav"), 2);
        writeIr (outside.getChildFile ("mine.wav"), 3);
        writeIr (outside.getChildFile ("cabs/sub/e.wav"), 4);
        writeIr (outside.getChildFile ("cabs/sub/f.wav"), 4);
        fs::create_symlink (pathOf (outside.getChildFile ("mine.wav")), pathOf (irs.getChildFile ("link.wav")));
        fs::create_symlink ("Other.wav", pathOf (irs.getChildFile ("hop.wav")));
        fs::create_directory_symlink (pathOf (outside.getChildFile ("cabs")), pathOf (irs.getChildFile ("Ext")));
        fs::create_directory_symlink (pathOf (irs), pathOf (irs.getChildFile ("alias")));
        fs::create_directory_symlink ("Room", pathOf (irs.getChildFile ("RoomLink")));

        CabComponent cab (processor);
        juce::StringArray told;
        cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.add (heading); };
        makeCurrent (irs.getChildFile (c.current));
        processor.presetModified.store (false);

        cab.deleteIrOrFolder (c.folder);

        for (const auto& path : c.gone)
            EXPECT_TRUE (ZePlayerFile::isFree (home.getChildFile (path))) << path;
        for (const auto& path : c.kept)
            EXPECT_TRUE (home.getChildFile (path).exists()) << path;
        EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
        EXPECT_EQ (current(), defaultIr.getFullPathName());
        EXPECT_TRUE (processor.presetModified.load());
        EXPECT_FALSE (cab.getIrFiles().contains (irs.getChildFile (c.current).getFullPathName()));
    }
}

TEST_F (CabPanel, DeleteFolderRefusesTheIrsFolderAndFoldersOutsideItAndSaysWhy)
{
    const auto other = writeIr (irs.getChildFile ("Other.wav"), 1);
    fs::create_directory_symlink (pathOf (irs.getParentDirectory()), pathOf (irs.getChildFile ("Up")));

    CabComponent cab (processor);
    juce::StringArray told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.add (heading); };
    const struct
    {
        juce::File current;
        const char* told;
    } cases[] = {
        { other, "NO FOLDER TO DELETE: IR \"OTHER\" LIES DIRECTLY IN THE IRS FOLDER" },
        { defaultIr, "NO FOLDER TO DELETE: IR \"TKS_AMERICANCLASSIC\" LIES DIRECTLY IN THE IRS FOLDER" },
        // Reached through a link to the VARDO folder, the folder that holds it is the IRs folder.
        { irs.getChildFile ("Up/IRs/Other.wav"), "FOLDER \"UP/IRS\" NOT DELETED: IT HOLDS THE IRS FOLDER" },
        { writeIr (outside.getChildFile ("mine/m.wav")), "NOTHING DELETED: IR \"M\" LIES OUTSIDE THE IRS FOLDER" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.told);
        makeCurrent (c.current);
        const auto irsBefore = treeOf (irs);
        const auto outsideBefore = treeOf (outside);
        told.clear();

        cab.deleteIrOrFolder (true);

        EXPECT_EQ (treeOf (irs), irsBefore);
        EXPECT_EQ (treeOf (outside), outsideBefore);
        EXPECT_EQ (current(), c.current.getFullPathName());
        EXPECT_FALSE (processor.presetModified.load());
        EXPECT_EQ (told, juce::StringArray (c.told));
    }
}

// A delete the system refuses, wholly or in part (here folders marked read-only, which stop root
// as well), is told with the reason; what is still there stays listed, and the current file stays
// chosen while it is there.
TEST_F (CabPanel, ADeleteThatFailsWhollyOrInPartIsToldAndWhatStaysIsListed)
{
    const struct
    {
        const char* name;
        bool folder;
        const char* locked;    // below the IRs folder, marked read-only
        const char* heading;
        const char* detail;    // the text told, "|", and the path below the IRs folder
        bool currentStays;
    } cases[] = {
        { "a response in a folder marked read-only", false, "Pack/Room", "IR \"C\" NOT DELETED: THE FOLDER IS MARKED READ-ONLY",
          "|Pack/Room/c.wav", true },
        { "a folder marked read-only", true, "Pack/Room", "FOLDER \"PACK/ROOM\" NOT DELETED: THE FOLDER IS MARKED READ-ONLY", "|Pack/Room",
          true },
        { "a folder with one marked read-only in it", true, "Pack/Room/locked",
          "FOLDER \"PACK/ROOM\" ONLY PARTLY DELETED: THE FOLDER IS MARKED READ-ONLY", "1 of 2 files are still in |Pack/Room", false },
        { "a folder in one marked read-only", true, "Pack",
          "FOLDER \"PACK/ROOM\" ONLY PARTLY DELETED: THE FOLDER IS MARKED READ-ONLY",
          "Its files are gone, the folder is still there: |Pack/Room", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        irs.setReadOnly (false, true);
        irs.getChildFile ("Pack").deleteRecursively();
        const auto chosen = writeIr (irs.getChildFile ("Pack/Room/c.wav"), 1);
        const auto inLocked = writeIr (irs.getChildFile ("Pack/Room/locked/x.wav"), 2);
        if (juce::String (c.locked) != "Pack/Room/locked")
            inLocked.getParentDirectory().deleteRecursively();
        irs.getChildFile (c.locked).setReadOnly (true);

        CabComponent cab (processor);
        std::vector<std::pair<juce::String, juce::String>> told;
        cab.tellPlayer = [&] (const juce::String& heading, const juce::String& detail) { told.emplace_back (heading, detail); };
        makeCurrent (chosen);
        processor.presetModified.store (false);

        cab.deleteIrOrFolder (c.folder);

        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].first, c.heading);
        const auto detail = juce::String (c.detail);
        EXPECT_EQ (told[0].second, detail.upToFirstOccurrenceOf ("|", false, false)
                                       + irs.getChildFile (detail.fromFirstOccurrenceOf ("|", false, false)).getFullPathName());

        EXPECT_EQ (chosen.existsAsFile(), c.currentStays);
        EXPECT_EQ (current(), c.currentStays ? chosen.getFullPathName() : defaultIr.getFullPathName());
        EXPECT_EQ (processor.presetModified.load(), ! c.currentStays);
        for (const auto& file : { chosen, inLocked })
            EXPECT_EQ (cab.getIrFiles().contains (file.getFullPathName()), file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (cab.getIrBox().getSelectedId(), cab.getCurrentIrItemId());
    }
    irs.setReadOnly (false, true);
}

// The manage menu's delete items go through the confirm dialog: nothing is removed until DELETE,
// BACK keeps everything, and the question names what goes.
TEST_F (CabPanel, DeletingFromTheMenuAsksFirstAndNamesWhatGoes)
{
    const auto room = irs.getChildFile ("Room");
    const auto c = writeIr (room.getChildFile ("c.wav"));
    writeIr (room.getChildFile ("deep/d.wav"), 1);
    room.getChildFile ("notes.txt").replaceWithText ("kept with the folder");
    const auto single = writeIr (irs.getChildFile ("Cabs/Single/s.wav"), 2);
    const auto x = writeIr (irs.getChildFile ("Other/x.wav"), 3);
    // Accented names go into capitals whatever the locale the process runs in.
    const auto creme = writeIr (irs.getChildFile (juce::CharPointer_UTF8 ("My Cabs é/Crème.wav")), 4);
    const auto brulee = writeIr (irs.getChildFile (juce::CharPointer_UTF8 ("My Cabs é/Brûlée.wav")));
    // A link goes as a link: the question says so, and counts nothing it leads to.
    const auto linked = irs.getChildFile ("Linked.wav");
    fs::create_symlink (pathOf (brulee), pathOf (linked));

    CabComponent cab (processor);
    ConfirmComponent dialog;
    cab.askToConfirm = [&] (const juce::String& question, std::function<void()> action)
    { dialog.showQuestion (question, std::move (action)); };

    const struct
    {
        juce::File current;
        int menuResult;
        const char* question;
        juce::File doomed;
    } cases[] = {
        { linked, 2, "DELETE LINK \"LINKED\" ?", linked },
        { x, 2, "DELETE IR \"X\" ?", x },
        { c, 3, "DELETE FOLDER \"ROOM\" WITH 3 FILES ?", room },
        { single, 3, "DELETE FOLDER \"CABS/SINGLE\" WITH 1 FILE ?", single.getParentDirectory() },
        { creme, 2, "DELETE IR \"CRÈME\" ?", creme },
        { brulee, 3, "DELETE FOLDER \"MY CABS É\" WITH 1 FILE ?", brulee.getParentDirectory() },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.question);
        makeCurrent (k.current);
        processor.presetModified.store (false);

        cab.handleManageMenuResult (k.menuResult);
        ASSERT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getMessage(), k.question);
        EXPECT_TRUE (k.doomed.exists());

        dialog.getBackButton().triggerClick();
        harness::runMessageLoop (20);
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_TRUE (k.doomed.exists());
        EXPECT_EQ (current(), k.current.getFullPathName());
        EXPECT_FALSE (processor.presetModified.load());

        cab.handleManageMenuResult (k.menuResult);
        dialog.getDeleteButton().triggerClick();
        harness::runMessageLoop (20);
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_FALSE (k.doomed.exists());
        EXPECT_EQ (current(), defaultIr.getFullPathName());
        EXPECT_TRUE (processor.presetModified.load());
    }
    EXPECT_TRUE (defaultIr.existsAsFile());
}

TEST_F (CabPanel, NothingIsAskedWhenNothingMayGoAndAnOutdatedAnswerDeletesNothing)
{
    const auto a = writeIr (irs.getChildFile ("Room/a.wav"));
    const auto b = writeIr (irs.getChildFile ("Room/b.wav"), 1);
    CabComponent cab (processor);
    ConfirmComponent dialog;
    int questions = 0;
    cab.askToConfirm = [&] (const juce::String& question, std::function<void()> action)
    {
        ++questions;
        dialog.showQuestion (question, std::move (action));
    };

    // The default file, and the IRs folder itself: nothing to ask about, and the player hears why.
    juce::StringArray told;
    cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.add (heading); };
    cab.handleManageMenuResult (2);
    cab.handleManageMenuResult (3);
    EXPECT_EQ (questions, 0);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (told, juce::StringArray ("IR \"TKS_AMERICANCLASSIC\" NOT DELETED: IT IS THE DEFAULT RESPONSE",
                                        "NO FOLDER TO DELETE: IR \"TKS_AMERICANCLASSIC\" LIES DIRECTLY IN THE IRS FOLDER"));
    cab.tellPlayer = nullptr;

    // The current file changes while the question is open: the answer removes neither file.
    makeCurrent (a);
    cab.handleManageMenuResult (2);
    ASSERT_EQ (questions, 1);
    makeCurrent (b);
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_EQ (current(), b.getFullPathName());

    // Without anyone to ask, the menu deletes nothing.
    cab.askToConfirm = nullptr;
    cab.handleManageMenuResult (2);
    cab.handleManageMenuResult (3);
    EXPECT_TRUE (b.existsAsFile());
}

TEST_F (CabPanel, InTheEditorTheQuestionAppearsInTheTopBarsConfirmDialog)
{
    const auto doomed = writeIr (irs.getChildFile ("Room/doomed.wav"), 1);
    editortest::ScopedDisplay noDisplay (std::nullopt);
    auto editor = editortest::openEditor (processor);
    makeCurrent (doomed);
    auto* cab = dynamic_cast<CabComponent*> (editor->getEffectPanels()[2]);
    ASSERT_NE (cab, nullptr);
    auto& dialog = editor->getTopBar().getConfirmDialog();

    cab->handleManageMenuResult (2);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "DELETE IR \"DOOMED\" ?");
    EXPECT_TRUE (doomed.existsAsFile());

    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (doomed.exists());

    // A file that cannot be read is told in the same dialog, with OK alone.
    const auto broken = irs.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");
    cab->refreshIrList();
    const auto before = current();
    cab->getIrBox().setSelectedId (cab->getIrFiles().indexOf (broken.getFullPathName()) + 1, juce::sendNotificationSync);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.isShowingMessage());
    EXPECT_EQ (dialog.getDetail(), broken.getFullPathName());
    EXPECT_EQ (current(), before);
    dialog.getOkButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());

    // The preset question still deletes the preset: the dialog's own callback is untouched.
    int presetDeletions = 0;
    dialog.onConfirm = [&] { ++presetDeletions; };
    dialog.showDeletePreset ("Mine.xml");
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (presetDeletions, 1);
}

TEST_F (CabPanel, ColoursFollowThePowerParameter)
{
    for (bool on : { false, true })
    {
        harness::setParameter (processor, "isCabOn", on ? 1.0f : 0.0f);
        CabComponent cab (processor);
        cab.setBounds (paneltest::sideColumnBounds);
        const auto image = paneltest::paintOnce (cab);

        EXPECT_EQ (cab.getTitleLabel().findColour (juce::Label::textColourId), on ? textColour : greyColour);
        EXPECT_EQ (cab.getIrBox().findColour (juce::ComboBox::textColourId), on ? textColour : greyColour);
        EXPECT_EQ (cab.getPanelLookAndFeel().findColour (juce::PopupMenu::textColourId), on ? textColour : greyColour);
        EXPECT_EQ (cab.getPanelLookAndFeel().findColour (juce::PopupMenu::highlightedTextColourId),
                   on ? juce::Colour (0xffececec) : textColour);
        EXPECT_EQ (cab.getPanelLookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff2c2c2c));
        EXPECT_EQ (cab.getPopupLookAndFeel().findColour (juce::PopupMenu::textColourId), textColour);

        for (auto* button : { &cab.getManageButton(), &cab.getPreviousButton(), &cab.getNextButton() })
        {
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), on ? textColour : backgroundColour);
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId),
                       on ? juce::Colour (0xffdfdfdf) : juce::Colour (0xff151515));
            EXPECT_EQ (button->getComponentID(), "s_icn");
        }
        EXPECT_EQ (cab.getGlyphColour(), on ? juce::Colour (0xff72a276) : backgroundColour);

        // The cabinet glyph is drawn in the middle of its area.
        bool glyphColourFound = false;
        const auto area = cab.getGlyphArea();
        for (int y = area.getY(); y < area.getBottom() && ! glyphColourFound; ++y)
            for (int x = area.getX(); x < area.getRight() && ! glyphColourFound; ++x)
                glyphColourFound = image.getPixelAt (x, y) == cab.getGlyphColour();
        EXPECT_TRUE (glyphColourFound);
    }
}

TEST_F (CabPanel, LayoutAtTheDefaultSize)
{
    CabComponent cab (processor);
    cab.setBounds (paneltest::sideColumnBounds);

    EXPECT_EQ (cab.getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, 210, 38));
    EXPECT_EQ (cab.getPowerButton().getBounds(), juce::Rectangle<int> (172, 0, 38, 38));
    EXPECT_EQ (cab.getManageButton().getBounds(), juce::Rectangle<int> (0, 0, 38, 38));
    EXPECT_EQ (cab.getIrBox().getBounds(), juce::Rectangle<int> (5, 120, 199, 30));
    EXPECT_EQ (cab.getGlyphArea(), juce::Rectangle<int> (66, 42, 77, 77));
    EXPECT_EQ (cab.getPreviousButton().getBounds(), juce::Rectangle<int> (0, 42, 52, 77));
    EXPECT_EQ (cab.getNextButton().getBounds(), juce::Rectangle<int> (158, 42, 52, 77));
    EXPECT_EQ (cab.getIrBox().getComponentID(), "cabcb");
    EXPECT_EQ (cab.getManageButton().getTooltip(), "Manage IRs");

    juce::String offender;
    EXPECT_TRUE (paneltest::childrenInside (cab, offender)) << offender;
}
} // namespace
