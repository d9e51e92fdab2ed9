// The top bar: preset list ids, stepping, the modified marker, save, save as, delete, import,
// the first opening, the callback hand-over, the dynamic-control colour and the layout.

#include "EditorTestSupport.h"

#include "editor/CabComponent.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZeUserManual.h"
#include "standalone/FakeAudioDeviceType.h"
#include "support/DisplayFocus.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

using editortest::openEditor;
using editortest::sameRectangle;
using editortest::ScopedDisplay;

namespace
{
// Each test starts with the factory presets installed, an empty user folder and an empty temporary
// folder outside the preset folders; the editor opens only in openTopBar, so a test can set up
// files and processor state before it exists.
class TopBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editortest::installFactoryPresets (processor);
        userFolder = processor.presetFolder.getChildFile ("User");
        // Deleting and recreating the user folder drops any preset an earlier test left, so item
        // counts start from Default plus the eight factory presets.
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        // createTempFile only picks a name not yet taken; createDirectory makes it a folder for
        // files chosen from outside the preset folders.
        outside = juce::File::createTempFile ("import");
        outside.createDirectory();
    }

    void TearDown() override
    {
        // The editor goes first, before the user folder it lists is emptied and made again.
        editor.reset();
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        outside.deleteRecursively();
    }

    // A user preset with the default preset's content.
    juce::File addUserPreset (const juce::String& fileName)
    {
        // The copy has the default preset's content, so it loads like any valid preset.
        const auto file = userFolder.getChildFile (fileName);
        processor.getDefaultPresetFile().copyFileTo (file);
        return file;
    }

    TopBarComponent& openTopBar()
    {
        // The returned top bar belongs to the editor member and is valid until that editor is
        // reset.
        editor = openEditor (processor);
        return editor->getTopBar();
    }

    // Whether the processor writes preset files in this build; the checks that read back what a
    // save wrote need it.
    bool presetFilesAreWritten()
    {
        // The probe lies outside the preset folders, so it never shows in the list; both the
        // call's result and the file on disk must confirm the write.
        const auto probe = outside.getChildFile ("probe.xml");
        return processor.savePresetFile (probe) && probe.existsAsFile();
    }

    // Declared first, so it is made before the processor and editor and undone only after them.
    ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    std::unique_ptr<ZePluginAudioProcessorEditor> editor;
    juce::File userFolder, outside;
};

// The whole file, so a test can tell byte for byte whether a save wrote it.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Children of this process that have ended and were never waited for.
int defunctChildren()
{
    int count = 0;
    // Compared with each entry's parent process id field.
    const auto self = juce::String ((int) getpid());
    // Entries of /proc that are not processes have no stat file; reading it gives empty text, no
    // fields, and no count.
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // "pid (name) state ppid ...": the name may hold blanks and brackets of its own.
        const auto fields = juce::StringArray::fromTokens (
            entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        // After the name, the first field is the process state, Z for a child that ended and was
        // not waited for, and the second the parent's id.
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
            ++count;
    }
    return count;
}

// The desktop's opener as a test wants it, first on PATH while this lives: a shell script with the
// given body, or with an empty body no "xdg-open" at all (PATH then holds only an empty folder).
class ScopedOpener
{
public:
    // PATH becomes the fresh folder alone, so nothing outside it, other openers installed on the
    // machine included, can be found while this lives.
    explicit ScopedOpener (const juce::String& body)
    {
        const char* path = std::getenv ("PATH");
        // PATH is copied out before it is changed, since the text getenv points to need not
        // survive setenv.
        previous = path != nullptr ? path : "";
        folder.createDirectory();
        if (body.isNotEmpty())
        {
            const auto script = folder.getChildFile ("xdg-open");
            // No Unicode header bytes, so "#!" stays the first two bytes, and plain newlines, so
            // the interpreter line ends where the shell expects it.
            script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
            // Without the execute bit the script could not be started by name from PATH.
            script.setExecutePermission (true);
        }
        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedOpener()
    {
        ::setenv ("PATH", previous.c_str(), 1);
        folder.deleteRecursively();
    }

private:
    std::string previous;
    // A name not yet taken in the temporary folder, chosen when the object is made, so each opener
    // has a folder of its own.
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("opener", {}, false) };
};

// The eight factory presets in the order of their file paths, the order in which they follow
// Default in the list.
const char* const factoryNamesInPathOrder[] = { "Dynamic_Overdrive", "Funky_Clean",  "Hard_Rock_Lead",
                                                "Hard_Rock_Rhythm",  "Heavy_Crunch", "Jazz_Clean",
                                                "Modern_Metal",      "Rhytm_and_Lead" };
} // namespace

// Two user presets written B then A, beside a text file and a subfolder: the list holds Default,
// eight factory and two user presets, 11 items, the user presets sorted by name and the other
// entries left out.
TEST_F (TopBar, ListsDefaultThenFactoryThenUserPresetsWithConsecutiveIds)
{
    addUserPreset ("B Tone.xml");
    addUserPreset ("A Tone.xml");
    userFolder.getChildFile ("notes.txt").create();
    userFolder.getChildFile ("Sub").createDirectory();
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();

    ASSERT_EQ (box.getNumItems(), 11);
    EXPECT_EQ (bar.getNumItems(), 11);
    // Ids run 1 for Default, 2 to 9 for the factory presets and on from 10 for the user presets,
    // always one more than the item's index.
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (0), "Default");
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (box.getItemId (1 + i), 2 + i);
        EXPECT_EQ (box.getItemText (1 + i), factoryNamesInPathOrder[i]);
    }
    EXPECT_EQ (box.getItemId (9), 10);
    EXPECT_EQ (box.getItemText (9), "A Tone");
    EXPECT_EQ (box.getItemText (10), "B Tone");

    // The item id for an active preset file: Funky_Clean is the second factory preset, so 3; a
    // file outside the preset folders, or none at all, gives 0.
    const struct
    {
        juce::File file;
        int id;
    } cases[] = {
        { processor.getDefaultPresetFile(), 1 },
        { processor.presetFolder.getChildFile ("Factory/Funky_Clean.xml"), 3 },
        { userFolder.getChildFile ("B Tone.xml"), 11 },
        { outside.getChildFile ("Elsewhere.xml"), 0 },
        { juce::File(), 0 },
    };
    for (const auto& c : cases)
    {
        processor.setActivePresetFile (c.file, false, false);
        EXPECT_EQ (bar.getActivePresetItemId(), c.id) << c.file.getFullPathName();
    }
}

// A processor never opened nor restored loads Default when its editor first opens, clears the
// current slot (3 here) to -1, and notes that a state is now loaded.
TEST_F (TopBar, FirstOpeningOfAFreshProcessorLoadsTheDefaultPreset)
{
    processor.currentSlot = 3;
    auto& bar = openTopBar();
    EXPECT_EQ (processor.getActivePresetFile(), processor.getDefaultPresetFile());
    EXPECT_EQ (processor.currentSlot.load(), -1);
    EXPECT_EQ (bar.getPresetBox().getSelectedId(), 1);
    EXPECT_EQ (bar.getPresetBox().getText(), "Default");
    EXPECT_TRUE (processor.hasLoadedState.load());
}

TEST_F (TopBar, ARestoredStateWhosePresetIsGoneKeepsItsParametersAndShowsNoPreset)
{
    harness::setParameter (processor, "gain_1", 0.9f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Restoring the processor's own state marks it as loaded, so opening the editor below does not
    // load Default over the parameters.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (processor.hasLoadedState.load());

    // A file that is gone is no preset file: none is active.
    const auto gone = userFolder.getChildFile ("Gone.xml");
    processor.setActivePresetFile (gone, false, true);

    auto& bar = openTopBar();
    EXPECT_EQ (processor.getActivePresetFile(), juce::File());
    EXPECT_EQ (bar.getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (bar.getPresetBox().getText(), "");
    // gain_1 still holds the restored 0.9.
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("gain_1")->load(), 0.9f, 1e-6f);
}

TEST_F (TopBar, StepsThroughAllItemsAndWrapsAtBothEnds)
{
    // With one user preset the list holds 10 items, and Last is the last of them.
    const auto last = addUserPreset ("Last.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    const int count = bar.getNumItems();
    ASSERT_EQ (count, 10);

    // A synchronous notification loads the chosen preset before the call returns, so the next line
    // can check it at once.
    box.setSelectedId (count, juce::sendNotificationSync);
    EXPECT_EQ (processor.getActivePresetFile(), last);

    // stepPreset loads in its own time, so each step is checked with waitFor. From item 10 a step
    // of 1 wraps to item 1, Default; -1 from item 1 wraps back to 10, and -1 again gives 9, the
    // last factory preset.
    bar.stepPreset (1);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == processor.getDefaultPresetFile(); }));
    EXPECT_EQ (box.getSelectedId(), 1);

    bar.stepPreset (-1);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == last; }));
    EXPECT_EQ (box.getSelectedId(), count);

    bar.stepPreset (-1);
    const auto rhythmAndLead = processor.presetFolder.getChildFile ("Factory/Rhytm_and_Lead.xml");
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == rhythmAndLead; }));
    EXPECT_EQ (box.getSelectedId(), count - 1);
    EXPECT_EQ (processor.currentSlot.load(), -1);
}

TEST_F (TopBar, TheMarkerIsAddedOnceAndSteppingGoesOnFromTheMarkedItem)
{
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    box.setSelectedId (3, juce::sendNotificationSync); // Funky_Clean
    // The parameter change waits until the chosen preset is ready, so it counts as a change to
    // Funky_Clean.
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));

    harness::setParameter (processor, "gain_1", 0.77f);
    ASSERT_TRUE (editortest::waitFor ([&] { return box.getText() == "*Funky_Clean"; }));
    // The starred text is not an item, so the box selects id 0, while the bar keeps 3 as the item
    // the marked text stands for.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (bar.getLastSelectedItemId(), 3);

    harness::setParameter (processor, "gain_1", 0.66f);
    // A second change gets time to reach the box, yet the star is still there only once.
    harness::runMessageLoop (50);
    EXPECT_EQ (box.getText(), "*Funky_Clean");

    // Delete does nothing while the marker shows.
    bar.askDeletePreset();
    EXPECT_FALSE (bar.getConfirmDialog().isVisible());

    bar.stepPreset (1);
    // Stepping goes on from the remembered item 3 to 4, not from id 0.
    ASSERT_TRUE (editortest::waitFor ([&] { return box.getSelectedId() == 4; }));
    EXPECT_EQ (box.getText(), "Hard_Rock_Lead");
}

// A listed preset that cannot be read (not a preset, or deleted while the list was open): choosing or
// stepping to it says which file (by its name in capitals) and that it cannot be read, and the
// preset that plays, its changes and its marker stay. The next step goes on from the refused item,
// past the deleted file, which the step's fresh reading of the folder no longer lists.
TEST_F (TopBar, AnUnreadablePresetIsToldAndChangesNothing)
{
    // Four user presets in name order: A First, B (well-formed XML with an empty root, so no
    // preset), C Gone (deleted once the list is built) and D Last.
    const auto first = addUserPreset ("A First.xml");
    const auto broken = userFolder.getChildFile (juce::CharPointer_UTF8 ("B Crème brûlée.xml"));
    broken.replaceWithText ("<?xml version=\"1.0\"?><VARDO_STATE/>");
    const auto gone = addUserPreset ("C Gone.xml");
    const auto last = addUserPreset ("D Last.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    auto& dialog = bar.getConfirmDialog();
    // Deleted after the editor opened, so the list still shows it.
    gone.deleteFile();
    // Default, eight factory and four user presets make 13 items, so A First is item 10, B 11, C
    // 12 and D 13.
    const int firstId = bar.getNumItems() - 3;

    box.setSelectedId (firstId, juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), first);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));
    harness::setParameter (processor, "gain_1", 0.77f);
    // The marker is set so the checks can show that a refusal keeps it.
    ASSERT_TRUE (editortest::waitFor ([&] { return box.getText() == "*A First"; }));

    // After each refused choice the bar shows a message naming the file in capitals, with its full
    // path as detail, while the active file, its star, its ready and modified states and gain_1
    // stay as before; readMessage must then succeed on the shown message.
    const auto expectNothingChanged = [&] (const juce::File& refused, const juce::String& name)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (dialog.isShowingMessage());
        EXPECT_EQ (dialog.getMessage(), "PRESET \"" + name + "\" CANNOT BE READ");
        EXPECT_EQ (dialog.getDetail(), refused.getFullPathName());
        EXPECT_EQ (processor.getActivePresetFile(), first);
        EXPECT_EQ (box.getText(), "*A First");
        EXPECT_TRUE (processor.isPresetModified());
        EXPECT_TRUE (processor.isPresetReady());
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("gain_1")->load(), 0.77f);
        EXPECT_TRUE (editortest::readMessage (dialog));
    };

    // The deleted file is refused by name too, though no longer on disk.
    box.setSelectedId (firstId + 2, juce::sendNotificationSync);
    expectNothingChanged (gone, "C GONE");

    box.setSelectedId (firstId + 1, juce::sendNotificationSync);
    // The name in the message is upper-cased beyond ASCII as well.
    expectNothingChanged (broken, juce::String (juce::CharPointer_UTF8 ("B CRÈME BRÛLÉE")));

    bar.stepPreset (1);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == last; }));
    EXPECT_EQ (box.getText(), "D Last");
    EXPECT_FALSE (dialog.isVisible());
    // The step read the folder afresh, so the deleted file is no longer among the bar's user
    // presets.
    EXPECT_FALSE (bar.getUserPresets().contains (gone));
}

// Presets copied into the user folder while the program runs: Next reaches them, the list shows
// them as it opens, and an import of a file of the same name never writes over one.
TEST_F (TopBar, PresetsCopiedInWhileRunningAreListedWhenTheListOpensAndByNext)
{
    // One user preset, selected as the last item.
    const auto first = addUserPreset ("A First.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    box.setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), first);

    // Copied in after the list was built; Next still reaches it, as the step reads the folder
    // again.
    const auto copied = addUserPreset ("B Copied.xml");
    bar.findButton ("Next")->triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == copied; }));
    EXPECT_EQ (box.getText(), "B Copied");

    addUserPreset ("C Later.xml");
    // What the list runs as it opens, before it shows (a pop-up window needs a window manager).
    box.onOpening();
    harness::runMessageLoop (30);
    // The new preset is the last item, sorting after B Copied; opening the list changed neither
    // the shown text nor the active preset.
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), "C Later");
    EXPECT_EQ (box.getText(), "B Copied");
    EXPECT_EQ (processor.getActivePresetFile(), copied);

    // A Live.xml in the user folder that is not even a preset still holds the name: the imported
    // Live.xml goes to Live_1.xml, and the hand-written file keeps its text.
    const auto byHand = userFolder.getChildFile ("Live.xml");
    byHand.replaceWithText ("copied in by hand");
    const auto chosen = outside.getChildFile ("Live.xml");
    processor.getDefaultPresetFile().copyFileTo (chosen);
    bar.loadPresetFile ({ chosen });
    EXPECT_EQ (byHand.loadFileAsString(), "copied in by hand");
    EXPECT_TRUE (userFolder.getChildFile ("Live_1.xml").existsAsFile());
}

// A stage slot naming a preset that cannot be read, from a host thread with the editor open: the
// slot is selected, nothing is loaded, and the top bar says so and keeps the marker.
TEST_F (TopBar, ASlotNamingAnUnreadablePresetIsToldInTheTopBar)
{
    // A user preset file whose text is not a preset.
    const auto broken = userFolder.getChildFile ("Broken.xml");
    broken.replaceWithText ("not a preset");
    auto& bar = openTopBar();
    auto& dialog = bar.getConfirmDialog();
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));
    // The star on Default must survive the refused slot load.
    harness::setParameter (processor, "gain_1", 0.77f);
    ASSERT_TRUE (editortest::waitFor ([&] { return bar.getPresetBox().getText() == "*Default"; }));
    // Slot 0 is given the broken preset by name.
    processor.setSlotPreset ("Broken", 0);

    // The stage-mode overlay is open, as on stage; the message shows over it.
    editor->setVisible (true);
    bar.onShowStageMode();
    // The middle of the top bar in editor coordinates; the check below makes sure the stage-mode
    // overlay covers it there, so the dialog's coming to the front can be tested at that point.
    const auto inTopBar = editor->getLocalPoint (&bar, bar.getLocalBounds().getCentre());
    ASSERT_TRUE (editor->getStageMode().isParentOf (editor->getComponentAt (inTopBar)));

    // The host's program change runs on a thread of its own and is joined; the message shows
    // later, from the message thread, hence the wait.
    std::thread host ([&] { processor.setCurrentProgram (3); });
    host.join();
    ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isVisible(); }));
    // Whether c, or a component inside it, is what the editor finds at the top bar's middle.
    const auto shownAt = [&] (juce::Component& c)
    {
        auto* hit = editor->getComponentAt (inTopBar);
        return hit == &c || c.isParentOf (hit);
    };
    // Just come up, it lets a click on its way reach the overlay; then it comes to the front.
    EXPECT_FALSE (dialog.isTakingClicks());
    EXPECT_TRUE (shownAt (editor->getStageMode()));
    ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isTakingClicks(); }));
    EXPECT_TRUE (shownAt (dialog));

    EXPECT_EQ (dialog.getMessage(), "PRESET \"BROKEN\" CANNOT BE READ");
    EXPECT_EQ (dialog.getDetail(), broken.getFullPathName());
    EXPECT_EQ (processor.currentSlot.load(), 0);
    EXPECT_EQ (processor.getActivePresetFile(), processor.getDefaultPresetFile());
    EXPECT_EQ (bar.getPresetBox().getText(), "*Default");
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("gain_1")->load(), 0.77f);

    // OK: the overlay is in front again.
    dialog.getOkButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return ! dialog.isVisible(); }));
    EXPECT_TRUE (shownAt (editor->getStageMode()));
}

TEST_F (TopBar, AChangeOnAnotherThreadReachesTheMarkerOnlyOnTheMessageThread)
{
    auto& bar = openTopBar();
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));
    ASSERT_EQ (bar.getPresetBox().getSelectedId(), 1);

    // The change is made off the message thread; right after the join the box still shows the
    // plain name, since only the message thread updates it.
    std::thread audioThread ([&] { processor.markPresetModified(); });
    audioThread.join();
    EXPECT_EQ (bar.getPresetBox().getText(), "Default");

    // The star arrives later, during the wait.
    ASSERT_TRUE (editortest::waitFor ([&] { return bar.getPresetBox().getText() == "*Default"; }));
}

TEST_F (TopBar, ClosingTheEditorClearsThePresetCallback)
{
    openTopBar();
    // Opening the editor installs the processor's preset callback.
    ASSERT_NE (processor.onPresetStateChanged, nullptr);

    // Leaves a notification pending when the editor is destroyed.
    processor.markPresetModified();
    editor.reset();
    // Destroying the editor takes the callback off the processor.
    EXPECT_EQ (processor.onPresetStateChanged, nullptr);
    harness::runMessageLoop (50); // the posted notification finds no top bar and does nothing
}

TEST_F (TopBar, ARestoredModifiedFlagShowsTheMarkerAtOnce)
{
    // A host restore left the default preset active and modified; opening loads nothing.
    processor.setActivePresetFile (processor.getDefaultPresetFile(), false, false);
    // With a state marked as loaded, opening the editor does not load Default over it.
    processor.hasLoadedState = true;
    // The restored modified flag alone, with no parameter change, brings the star.
    processor.presetModified = true;
    auto& bar = openTopBar();
    EXPECT_EQ (bar.getPresetBox().getText(), "*Default");
}

//==================================================================================================
TEST_F (TopBar, SaveWithoutAPresetFileAsksForAName)
{
    auto& bar = openTopBar();
    // With no active file Save has nowhere to write and asks for a name instead.
    processor.setActivePresetFile (juce::File(), false, true);
    bar.savePreset();
    EXPECT_TRUE (bar.getSaveAsDialog().isVisible());

    bar.getSaveAsDialog().setVisible (false);
    // A file that no longer exists counts as none too, and Save does not create it.
    processor.setActivePresetFile (userFolder.getChildFile ("Gone.xml"), false, true);
    bar.savePreset();
    EXPECT_TRUE (bar.getSaveAsDialog().isVisible());
    EXPECT_FALSE (userFolder.getChildFile ("Gone.xml").exists());
}

TEST_F (TopBar, SaveWritesTheActivePresetAndClearsTheMarker)
{
    const auto mine = addUserPreset ("Mine.xml");
    auto& bar = openTopBar();
    processor.setActivePresetFile (mine, false, true);
    // The box selects Mine's item without notification, so nothing is loaded again.
    bar.getPresetBox().setSelectedId (bar.getActivePresetItemId(), juce::dontSendNotification);
    // The star is added directly, with no parameter change.
    bar.showModifiedMarker();
    ASSERT_EQ (bar.getPresetBox().getText(), "*Mine");

    // Saving over the active file clears the star without a dialog and keeps the file active.
    bar.savePreset();
    EXPECT_FALSE (bar.getSaveAsDialog().isVisible());
    EXPECT_EQ (bar.getPresetBox().getText(), "Mine");
    EXPECT_EQ (processor.getActivePresetFile(), mine);
}

TEST_F (TopBar, SaveAsWritesIntoTheUserFolderAndSelectsTheNewPreset)
{
    auto& bar = openTopBar();
    // A slot set before Save As, to show that saving leaves it selected.
    processor.currentSlot = 2;
    auto& dialog = bar.getSaveAsDialog();
    bar.showSaveAsDialog();
    EXPECT_TRUE (dialog.isVisible());

    dialog.getNameEditor().setText ("Live", false);
    // Writes Live.xml into the user folder and makes it the active preset.
    dialog.save();

    const auto target = userFolder.getChildFile ("Live.xml");
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (processor.getActivePresetFile(), target);
    EXPECT_EQ (processor.currentSlot.load(), 2);

    // Only the checks that read the written file depend on this build writing presets.
    if (! presetFilesAreWritten())
        GTEST_SKIP() << "preset files are not written in this build";

    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (bar.getUserPresets().size(), 1);
    // The only user preset, so the last item.
    EXPECT_EQ (bar.getPresetBox().getSelectedId(), bar.getNumItems());
    EXPECT_EQ (bar.getPresetBox().getText(), "Live");
}

// Save As onto the name of an existing preset asks first; NO keeps the old file and brings the
// dialog back with the name; REPLACE writes.
TEST_F (TopBar, SaveAsOntoAnExistingPresetAsksFirst)
{
    if (! presetFilesAreWritten())
        GTEST_SKIP() << "preset files are not written in this build";

    // The question names the preset in capitals, the field keeps the name as typed.
    const juce::String name (juce::CharPointer_UTF8 ("Légende live"));
    const auto live = addUserPreset (name + ".xml");
    // The old bytes, to show that nothing is written before REPLACE.
    const auto oldBytes = fileBytes (live);
    auto& bar = openTopBar();
    auto& saveAs = bar.getSaveAsDialog();
    auto& confirm = bar.getConfirmDialog();
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));
    // An edit, so the preset written on REPLACE differs from the old file.
    harness::setParameter (processor, "gain_1", 0.91f);
    const auto activeBefore = processor.getActivePresetFile();

    bar.showSaveAsDialog();
    saveAs.getNameEditor().setText (name, false);
    saveAs.save();

    ASSERT_TRUE (confirm.isVisible());
    // A question with two answers, not a message with OK.
    EXPECT_FALSE (confirm.isShowingMessage());
    EXPECT_EQ (confirm.getMessage(), juce::String (juce::CharPointer_UTF8 ("REPLACE PRESET \"LÉGENDE LIVE\" ?")));
    EXPECT_EQ (confirm.getDeleteButton().getButtonText(), "REPLACE");
    EXPECT_EQ (confirm.getBackButton().getButtonText(), "NO");
    EXPECT_EQ (fileBytes (live), oldBytes);

    // NO closes the question and brings Save As back with the typed name, leaving the old file and
    // the active preset as they were.
    confirm.getBackButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return ! confirm.isVisible(); }));
    EXPECT_TRUE (saveAs.isVisible());
    EXPECT_EQ (saveAs.getNameEditor().getText(), name);
    EXPECT_EQ (fileBytes (live), oldBytes);
    EXPECT_EQ (processor.getActivePresetFile(), activeBefore);

    saveAs.save();
    ASSERT_TRUE (confirm.isVisible());
    // REPLACE writes the file, makes it active and unmarked, and closes both dialogs.
    confirm.getDeleteButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return ! confirm.isVisible(); }));
    EXPECT_FALSE (saveAs.isVisible());
    EXPECT_NE (fileBytes (live), oldBytes);
    EXPECT_EQ (processor.getActivePresetFile(), live);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (bar.getPresetBox().getText(), name);
}

// A save that fails, Save or Save as, says which file and why in the bar's dialog and changes
// nothing: the preset that plays stays the active one with its star, its file stays whole, and no
// file is added.
TEST_F (TopBar, AFailedSaveSaysWhyAndChangesNothing)
{
    if (! presetFilesAreWritten())
        GTEST_SKIP() << "preset files are not written in this build";

    // Each case sets up a fault on the user folder and returns an object whose release ends it.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<void> (const juce::File& user)> fault;
        // The expected end of the message; for the device error it is the system's own text for
        // EIO, upper-cased, so it follows the platform's wording.
        juce::String reason;
    } cases[] = {
        { "read-only user folder", [] (const juce::File& user)
          {
              user.setReadOnly (true);
              // A shared_ptr made from a null pointer and a deleter still calls the deleter when
              // released, so the folder becomes writable again when the case's scope ends.
              return std::shared_ptr<void> (nullptr, [user] (void*) { user.setReadOnly (false); });
          }, "THE FOLDER IS MARKED READ-ONLY" },
        { "disk full part way", [] (const juce::File&) { return std::make_shared<ZeFileWrite::ScopedFault> (1000, ENOSPC); },
          "THE DISK IS FULL" },
        { "device error", [] (const juce::File&) { return std::make_shared<ZeFileWrite::ScopedFault> (0, EIO); },
          juce::String (std::strerror (EIO)).toUpperCase() },
    };

    const auto mine = addUserPreset ("Mine.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    auto& dialog = bar.getConfirmDialog();
    auto& saveAs = bar.getSaveAsDialog();
    box.setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), mine);
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));

    // Each case sets a new value, 0.6, 0.7, then 0.8, so each is a real change and the star comes
    // back after the previous case's successful save.
    float gain = 0.5f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        harness::setParameter (processor, "gain_1", gain += 0.1f);
        ASSERT_TRUE (editortest::waitFor ([&] { return box.getText() == "*Mine"; }));
        const auto oldBytes = fileBytes (mine);
        // The user folder's entries before the failures, so anything added would show in the
        // count.
        const int files = userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");

        // The failed save is named in capitals with its target's path, and OK then clears the
        // message before the next save.
        const auto expectTold = [&] (const juce::String& name, const juce::File& file)
        {
            ASSERT_TRUE (dialog.isVisible());
            EXPECT_TRUE (dialog.isShowingMessage());
            EXPECT_EQ (dialog.getMessage(), "PRESET \"" + name + "\" NOT SAVED: " + c.reason);
            EXPECT_EQ (dialog.getDetail(), file.getFullPathName());
            EXPECT_EQ (processor.getActivePresetFile(), mine);
            EXPECT_TRUE (processor.isPresetModified());
            EXPECT_EQ (box.getText(), "*Mine");
            dialog.getOkButton().triggerClick();
            ASSERT_TRUE (editortest::waitFor ([&] { return ! dialog.isVisible(); }));
        };

        {
            // The fault lasts to the closing brace, so it covers both Save and Save As and is gone
            // before the final Save.
            const auto fault = c.fault (userFolder);

            bar.savePreset();
            expectTold ("MINE", mine);

            bar.showSaveAsDialog();
            saveAs.getNameEditor().setText ("Live", false);
            saveAs.save();
            // Save As fails on its own target, Live.xml, which the count below shows was not left
            // behind.
            expectTold ("LIVE", userFolder.getChildFile ("Live.xml"));
        }

        EXPECT_EQ (fileBytes (mine), oldBytes);
        EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), files) << "nothing added";
        EXPECT_EQ (bar.getUserPresets().size(), 1);

        // Once the disk takes it again, Save works as ever.
        bar.savePreset();
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_EQ (box.getText(), "Mine");
        // The successful save rewrites Mine with the new gain.
        EXPECT_NE (fileBytes (mine), oldBytes);
    }
}

TEST_F (TopBar, SaveAsKeepsPunctuationAndOtherScriptsInTheFileName)
{
    if (! presetFilesAreWritten())
        GTEST_SKIP() << "preset files are not written in this build";

    auto& bar = openTopBar();
    auto& dialog = bar.getSaveAsDialog();
    // Punctuation, spaces and characters outside ASCII, all kept in the file name as typed.
    const juce::String name (juce::CharPointer_UTF8 ("Blues #2, (live) & more; 'take' @home ^up \xc3\x85\xe9\x9f\xb3"));

    bar.showSaveAsDialog();
    dialog.getNameEditor().setText (name, false);
    dialog.save();

    EXPECT_FALSE (dialog.isVisible());
    // An empty refusal means the dialog accepted the name.
    EXPECT_TRUE (dialog.getRefusal().isEmpty());
    const auto target = userFolder.getChildFile (name + ".xml");
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (processor.getActivePresetFile(), target);
    EXPECT_EQ (bar.getPresetBox().getText(), name);
}

TEST_F (TopBar, ANameThatWouldLeaveTheUserFolderIsRefusedVisibly)
{
    auto& bar = openTopBar();
    auto& dialog = bar.getSaveAsDialog();
    const auto before = processor.getActivePresetFile();

    // Names that climb out of the folder, name only the folder or its parent, are blank, hold a
    // path separator of either kind, or start with a dot.
    for (const auto* name : { "../Escape", "..", ".", "   ", "a/b", "a\\b", ".hidden" })
    {
        bar.showSaveAsDialog();
        dialog.getNameEditor().setText (name, false);
        dialog.save();
        EXPECT_TRUE (dialog.isVisible()) << name;
        // The dialog stays open and shows why.
        EXPECT_TRUE (dialog.getRefusal().isNotEmpty()) << name;

        // The save callback itself refuses such names too, whoever calls it.
        bar.savePresetAs();
        EXPECT_EQ (processor.getActivePresetFile(), before) << name;
        // Hidden before the next name.
        dialog.setVisible (false);
    }

    EXPECT_FALSE (processor.presetFolder.getChildFile ("Escape.xml").exists());
    // Nothing was written into the preset folder nor into the user folder.
    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0);
}

TEST_F (TopBar, DeleteAsksFirstAndThenRemovesTheFile)
{
    const auto doomed = addUserPreset ("My Tone.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();

    // Default is selected without loading; it cannot be deleted, so no question appears.
    box.setSelectedId (1, juce::dontSendNotification);
    bar.askDeletePreset();
    EXPECT_FALSE (bar.getConfirmDialog().isVisible());

    box.setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), doomed);
    // The question shows after the click, so it is waited for.
    bar.findButton ("Delete")->triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return bar.getConfirmDialog().isVisible(); }));
    EXPECT_EQ (bar.getConfirmDialog().getMessage(), "DELETE PRESET \"MY TONE\" ?");

    // A slot set just before the answer, to show that deleting the active preset clears it.
    processor.currentSlot = 4;
    bar.getConfirmDialog().getDeleteButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return ! bar.getConfirmDialog().isVisible(); }));
    EXPECT_FALSE (doomed.exists());
    // Deleting the active preset leaves none active and no item selected, while the bar remembers
    // Default, id 1, as the item to step from; Default and the eight factory presets remain, 9
    // items.
    EXPECT_EQ (processor.getActivePresetFile(), juce::File());
    EXPECT_EQ (processor.currentSlot.load(), -1);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (bar.getLastSelectedItemId(), 1);
    EXPECT_EQ (bar.getNumItems(), 9);
}

// A preset the system does not let go (here its folder marked read-only, which stops root as well)
// is told with the reason and stays the active preset, listed and chosen.
TEST_F (TopBar, ADeleteThatFailsIsToldAndThePresetStays)
{
    const auto kept = addUserPreset ("My Tone.xml");
    auto& bar = openTopBar();
    auto& box = bar.getPresetBox();
    box.setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), kept);
    // From here the user folder cannot lose entries.
    userFolder.setReadOnly (true);

    bar.askDeletePreset();
    ASSERT_TRUE (bar.getConfirmDialog().isVisible());
    auto& dialog = bar.getConfirmDialog();
    dialog.getDeleteButton().triggerClick();
    // The read-only mark is lifted right after the wait and before any ASSERT can end the test, so
    // the folder is never left read-only.
    const bool told = editortest::waitFor ([&] { return dialog.isShowingMessage(); });
    userFolder.setReadOnly (false);
    ASSERT_TRUE (told);
    EXPECT_EQ (dialog.getMessage(), "PRESET \"MY TONE\" NOT DELETED: THE FOLDER IS MARKED READ-ONLY");
    EXPECT_EQ (dialog.getDetail(), kept.getFullPathName());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (processor.getActivePresetFile(), kept);
    // The preset stays selected as the last item, with no star.
    EXPECT_EQ (box.getSelectedId(), bar.getNumItems());
    EXPECT_EQ (box.getText(), "My Tone");
}

// The delete questions come from a click on a button that takes no keyboard focus: the top bar's
// Delete, the cabinet's menu. The click hands the keyboard to another control of the window, as
// the framework does, outside the dialog; Escape answers the question as BACK does all the same.
TEST_F (TopBar, EscapeAnswersTheDeleteQuestionsWhereverTheKeyboardIs)
{
    // Clicks and Escape go through a real window's peer, so the test needs a display.
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the keyboard needs a window on a display";

    const auto mine = addUserPreset ("Mine.xml");
    const auto response = processor.irFolder.getChildFile ("Room/c.wav");
    response.getParentDirectory().createDirectory();
    // The second factory impulse response, written into a Room folder under the impulse-response
    // folder, so the cabinet has a folder of one file to offer for deletion.
    response.replaceWithData (factoryIrData[1], (size_t) factoryIrSizes[1]);

    auto& bar = openTopBar();
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    // The window must be shown and hold input focus before keys and clicks sent to its peer behave
    // as a user's would.
    ASSERT_TRUE (editortest::waitFor ([&] { return displayfocus::isShown (peer->getNativeHandle()); }));
    displayfocus::moveTo (peer->getNativeHandle());
    ASSERT_TRUE (editortest::waitFor ([&] { return peer->isFocused(); })) << "the window got no input focus";

    bar.getPresetBox().setSelectedId (bar.getNumItems(), juce::sendNotificationSync);
    ASSERT_EQ (processor.getActivePresetFile(), mine);
    processor.cabinet.setImpulseResponseFile (response.getFullPathName());
    // The third effect panel is the cabinet; the cast fails the test if it is not.
    auto* cab = dynamic_cast<CabComponent*> (editor->getEffectPanels()[2]);
    ASSERT_NE (cab, nullptr);

    const auto click = [&] (juce::Component& c)
    {
        // The centre of the component in editor coordinates.
        const auto at = editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        // A press and then a release at that point, each as its own mouse event through the peer,
        // as a real click arrives.
        for (const int mods : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (mods),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    };

    const struct
    {
        const char* question;
        std::function<void()> ask;
    } cases[] = {
        { "DELETE PRESET \"MINE\" ?", [&] { click (*bar.findButton ("Delete")); } },
        { "DELETE FOLDER \"ROOM\" WITH 1 FILE ?",
          [&]
          {
              // The menu's choice, after the click that opened it.
              click (cab->getManageButton());
              // No menu stays open over the question once the choice is made.
              juce::PopupMenu::dismissAllActiveMenus();
              harness::runMessageLoop (30);
              cab->handleManageMenuResult (3);
          } },
    };

    auto& dialog = bar.getConfirmDialog();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.question);
        c.ask();
        // Waits for the question itself, not for a message.
        ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isVisible() && ! dialog.isShowingMessage(); }));
        EXPECT_EQ (dialog.getMessage(), c.question);

        // Escape goes to whatever holds the keyboard after the click, not to the dialog directly.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (editortest::waitFor ([&] { return ! dialog.isVisible(); })) << "Escape left the question open";
    }

    // Both questions were answered without deleting anything.
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (response.existsAsFile());
    editor->removeFromDesktop();
}

//==================================================================================================
// The "User Manual" button hands the browser the manual in the user folder as a local file URL.
TEST_F (TopBar, TheUserManualButtonOpensTheManualInTheUserFolder)
{
    auto& bar = openTopBar();
    juce::Array<juce::URL> opened;
    // The browser is replaced by a recorder, so clicks open nothing on the machine.
    bar.openInBrowser = [&] (const juce::URL& url, std::function<void()>) { opened.add (url); };

    bar.findButton ("User Manual")->triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return opened.size() == 1; }));
    const auto& url = opened.getReference (0);
    // A local file URL has an empty host, hence the three slashes.
    EXPECT_TRUE (url.toString (false).startsWith ("file:///")) << url.toString (false);
    ASSERT_TRUE (url.isLocalFile());
    const auto page = url.getLocalFile();
    EXPECT_TRUE (page.existsAsFile()) << page.getFullPathName();
    // The page lies under the processor's root folder and holds the embedded page's text.
    EXPECT_TRUE (page.isAChildOf (processor.rootFolder));
    EXPECT_EQ (page.getFileName(), ZeUserManual::pageName);
    EXPECT_EQ (page.loadFileAsString(), ZeUserManual::getEmbeddedPage());

    // Deleted since the start, it is written again before the browser gets it.
    page.getParentDirectory().deleteRecursively();
    bar.findButton ("User Manual")->triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return opened.size() == 2; }));
    // A second click writes the page again at the same place.
    EXPECT_EQ (opened.getReference (1).getLocalFile(), page);
    EXPECT_TRUE (page.existsAsFile());
}

// Without a user folder there is no manual to open: the button says so instead of doing nothing.
TEST (TopBarWithoutUserFolder, TheUserManualButtonSaysTheManualCouldNotBeWritten)
{
    // HOME is pointed at a folder that does not exist, so the processor finds no user folder; the
    // old value is kept to put back.
    const char* const previousHome = std::getenv ("HOME");
    const std::string restore = previousHome != nullptr ? previousHome : "";
    ::setenv ("HOME", "/nonexistent-vardo-home", 1);
    {
        // The block ends the display scope, the processor and the editor before HOME is set back.
        ScopedDisplay noDisplay { std::nullopt };
        ZePluginAudioProcessor processor;
        // No root folder is the case under test.
        ASSERT_EQ (processor.rootFolder, juce::File());
        auto editor = openEditor (processor);
        auto& bar = editor->getTopBar();
        int opened = 0;
        bar.openInBrowser = [&] (const juce::URL&, std::function<void()>) { ++opened; };

        // Without a root folder there is no user guide link.
        EXPECT_TRUE (bar.getUserGuideLink().isEmpty());
        bar.findButton ("User Manual")->triggerClick();
        harness::runMessageLoop (50);
        // The browser is never called.
        EXPECT_EQ (opened, 0);
        EXPECT_TRUE (bar.getConfirmDialog().isShowingMessage());
        EXPECT_EQ (bar.getConfirmDialog().getMessage(), "THE USER MANUAL COULD NOT BE WRITTEN TO THE USER FOLDER");
    }
    ::setenv ("HOME", restore.c_str(), 1);
}

// With nothing to open the manual (no opener, or one without a browser) the player is told where
// it is, at every click, and no click leaves a defunct process behind.
TEST_F (TopBar, WithoutAProgramToOpenTheManualTheButtonSaysWhereItIs)
{
    const struct
    {
        const char* name;
        const char* opener;
    } cases[] = {
        { "no opener on PATH", "" },
        { "an opener without a browser", "exit 3" },
    };

    auto& bar = openTopBar();
    auto& dialog = bar.getConfirmDialog();
    // Where the manual is written, named in every message.
    const auto page = ZeUserManual::pageIn (processor.rootFolder);
    // Defunct children already there before the clicks, so only new ones count.
    const int defunctBefore = defunctChildren();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case's opener lasts for its five clicks.
        ScopedOpener opener (c.opener);
        for (int click = 0; click < 5; ++click)
        {
            // A message left from the previous click is cleared first, so each click must bring
            // its own.
            if (dialog.isVisible())
                ASSERT_TRUE (editortest::readMessage (dialog));
            bar.findButton ("User Manual")->triggerClick();
            // The opener runs as a separate process, so the message may take long to come: up to
            // 60 seconds.
            ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isVisible(); }, 60000));
            EXPECT_TRUE (dialog.isShowingMessage());
            EXPECT_EQ (dialog.getMessage(), "NO PROGRAM COULD OPEN THE USER MANUAL. IT IS HERE:");
            EXPECT_EQ (dialog.getDetail(), page.getFullPathName());
        }
        // No started opener is left to be waited for.
        EXPECT_EQ (bar.getDesktopOpener().getNumWaiting(), 0);
    }

    // The clicks left no defunct child behind.
    EXPECT_LE (defunctChildren(), defunctBefore);
}

// An opener that works gets the manual's URL as one argument, and nothing is said.
TEST_F (TopBar, TheManualGoesToTheDesktopsOpenerAndOpeningItSaysNothing)
{
    const auto log = outside.getChildFile ("opened.txt");
    // The script appends its first argument to the log as one line; the quotes keep it one
    // argument even with blanks in it.
    ScopedOpener opener ("printf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'");
    auto& bar = openTopBar();
    const int defunctBefore = defunctChildren();

    for (int click = 1; click <= 3; ++click)
    {
        bar.findButton ("User Manual")->triggerClick();
        // Waits until the log has one line per click so far and no opener is outstanding.
        ASSERT_TRUE (editortest::waitFor ([&]
        {
            return juce::StringArray::fromLines (log.loadFileAsString().trim()).size() == click
                   && bar.getDesktopOpener().getNumWaiting() == 0;
        }, 60000));
    }

    const auto page = ZeUserManual::pageIn (processor.rootFolder);
    // Every line is the manual's file URL.
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString().trim()))
        EXPECT_EQ (line, ZeUserManual::fileUrlOf (page));
    EXPECT_FALSE (bar.getConfirmDialog().isVisible());
    EXPECT_LE (defunctChildren(), defunctBefore);
}

// The opener starts with the default signal set-up, whatever the host has: no signal that the host
// ignores is ignored in it, and none is blocked. (A shell ignores SIGINT and SIGQUIT in what it
// starts in the background, as POSIX has it; those two are the shell's, not the host's.)
TEST_F (TopBar, TheOpenerStartsWithDefaultSignalsAndNoneBlocked)
{
    // The opener writes the Sig lines of its own /proc status into this file.
    const auto report = outside.getChildFile ("signals.txt");
    // Shell built-ins only: PATH holds nothing but the opener.
    ScopedOpener opener ("while read -r line; do case \"$line\" in Sig*) echo \"$line\";; esac; done < /proc/$$/status > '"
                         + report.getFullPathName() + "'");
    auto& bar = openTopBar();

    // Signals the host ignores: each is set to ignored in this process before the click and
    // restored after it.
    const int ignoredByHost[] = { SIGPIPE, SIGHUP, SIGTERM, SIGUSR2, SIGCHLD };
    // Signals blocked only in the thread running this test, through pthread_sigmask.
    const int blockedByHost[] = { SIGUSR1, SIGALRM };
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The former actions, to put back once the opener has answered.
    std::vector<struct sigaction> previous (std::size (ignoredByHost));
    for (size_t i = 0; i < std::size (ignoredByHost); ++i)
        sigaction (ignoredByHost[i], &ignore, &previous[i]);
    sigset_t blocked, previousMask;
    sigemptyset (&blocked);
    for (const int signal : blockedByHost)
        sigaddset (&blocked, signal);
    // The old mask is kept to restore after the wait.
    pthread_sigmask (SIG_BLOCK, &blocked, &previousMask);

    bar.findButton ("User Manual")->triggerClick();
    // The click is delivered through the message loop, and the opener answers once it has written.
    const bool answered = editortest::waitFor ([&]
    {
        // The report is complete once it has the SigBlk line and the opener has been waited for.
        return report.loadFileAsString().contains ("SigBlk") && bar.getDesktopOpener().getNumWaiting() == 0;
    }, 60000);

    // The host's set-up is undone before any ASSERT can end the test, so later tests run with the
    // default signals.
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    for (size_t i = 0; i < std::size (ignoredByHost); ++i)
        sigaction (ignoredByHost[i], &previous[i], nullptr);

    ASSERT_TRUE (answered);
    // Each line is split at its first colon into the field's name and the hex mask after it.
    juce::StringPairArray masks;
    for (const auto& line : juce::StringArray::fromLines (report.loadFileAsString()))
        masks.set (line.upToFirstOccurrenceOf (":", false, false), line.fromFirstOccurrenceOf (":", false, false).trim());
    ASSERT_TRUE (masks.containsKey ("SigIgn") && masks.containsKey ("SigBlk")) << report.loadFileAsString();

    // In the mask, signal n is bit n - 1: SIGTERM, 15, is bit 14.
    const auto ignoredInOpener = (juce::uint64) masks["SigIgn"].getHexValue64();
    for (const int signal : ignoredByHost)
        EXPECT_EQ ((ignoredInOpener >> (signal - 1)) & 1u, 0u) << "signal " << signal << " is ignored in the opener";
    // No signal at all is blocked in the opener.
    EXPECT_EQ (masks["SigBlk"].getHexValue64(), 0) << "signals blocked in the opener: " << masks["SigBlk"];
    EXPECT_FALSE (bar.getConfirmDialog().isVisible());
}

// makeImportName is static, so the names are checked without files.
TEST (TopBarImportNames, ACounterIsAppendedToTheNameAsItStands)
{
    // A taken name gets "_1"; if that is taken too, "_2" is added after it rather than in its
    // place, and so on; a name differing only in case is not taken.
    const struct
    {
        const char* base;
        juce::StringArray taken;
        const char* expected;
    } cases[] = {
        { "Live", {}, "Live" },
        { "Live", { "Live" }, "Live_1" },
        { "Live", { "Live", "Live_1" }, "Live_1_2" },
        { "Live", { "Live", "Live_1", "Live_1_2" }, "Live_1_2_3" },
        { "Live", { "live" }, "Live" },
    };
    for (auto c : cases)
        EXPECT_EQ (TopBarComponent::makeImportName (c.base, c.taken), c.expected) << c.base;
}

TEST_F (TopBar, ImportingCopiesIntoTheUserFolderUnderAFreeName)
{
    // Live and Live_1 are taken, so the import of Live.xml becomes Live_1_2.
    addUserPreset ("Live.xml");
    addUserPreset ("Live_1.xml");
    auto& bar = openTopBar();

    const auto chosen = outside.getChildFile ("Live.xml");
    processor.getDefaultPresetFile().copyFileTo (chosen);
    bar.loadPresetFile ({ chosen });

    const auto imported = userFolder.getChildFile ("Live_1_2.xml");
    ASSERT_TRUE (imported.existsAsFile());
    EXPECT_TRUE (imported.hasIdenticalContentTo (chosen));
    // A single imported file becomes the active preset.
    EXPECT_EQ (processor.getActivePresetFile(), imported);
    EXPECT_EQ (bar.getUserPresets().size(), 3);
    EXPECT_EQ (bar.getPresetBox().getText(), "Live_1_2");
}

TEST_F (TopBar, OneImportOfFilesSharingANameKeepsEveryOne)
{
    addUserPreset ("Live.xml");
    auto& bar = openTopBar();
    const auto before = processor.getActivePresetFile();

    juce::Array<juce::File> chosen;
    for (size_t i = 0; i < 3; ++i)
    {
        // Three folders, a, b and c, each with its own Live.xml, so all three files share one
        // name.
        const auto file = outside.getChildFile (juce::String::charToString ((juce::juce_wchar) ('a' + i))).getChildFile ("Live.xml");
        file.create();
        // Each gets a different factory preset, so the copies can be told apart.
        file.replaceWithData (factoryPresetData[i], (size_t) factoryPresetSizes[i]);
        chosen.add (file);
    }
    bar.loadPresetFile (chosen);

    // Names are given in the order the files were chosen, each counting those before it: Live_1,
    // Live_1_2, Live_1_2_3.
    EXPECT_TRUE (userFolder.getChildFile ("Live_1.xml").hasIdenticalContentTo (chosen[0]));
    EXPECT_TRUE (userFolder.getChildFile ("Live_1_2.xml").hasIdenticalContentTo (chosen[1]));
    EXPECT_TRUE (userFolder.getChildFile ("Live_1_2_3.xml").hasIdenticalContentTo (chosen[2]));
    // Live and the three imports.
    EXPECT_EQ (bar.getUserPresets().size(), 4);
    // Several files: none of them becomes the active preset.
    EXPECT_EQ (processor.getActivePresetFile(), before);
}

// An import copies only files that hold a readable preset; the others are named, nothing of them
// is copied and the preset that plays stays.
TEST_F (TopBar, ImportRefusesFilesWithoutAReadablePresetAndNamesThem)
{
    auto& bar = openTopBar();
    auto& dialog = bar.getConfirmDialog();
    const auto before = processor.getActivePresetFile();

    const auto text = outside.getChildFile ("text.xml");
    // Well-formed XML with an empty root: no readable preset.
    text.replaceWithText ("<?xml version=\"1.0\"?><VARDO_STATE/>");
    bar.loadPresetFile ({ text });
    // Nothing was copied into the user folder.
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (processor.getActivePresetFile(), before);
    EXPECT_TRUE (dialog.isShowingMessage());
    EXPECT_EQ (dialog.getMessage(), "NOT IMPORTED: THIS FILE HOLDS NO READABLE PRESET");
    EXPECT_EQ (dialog.getDetail(), text.getFullPathName());

    const auto good = outside.getChildFile ("good.xml");
    good.replaceWithData (factoryPresetData[0], (size_t) factoryPresetSizes[0]);
    const auto empty = outside.getChildFile ("empty.xml");
    empty.create();
    // The earlier message is cleared before the next import.
    ASSERT_TRUE (editortest::readMessage (dialog));
    // One good file between two unreadable ones: the good one is copied under its own name, and
    // the message counts and names the two refused.
    bar.loadPresetFile ({ text, good, empty });

    EXPECT_TRUE (userFolder.getChildFile ("good.xml").hasIdenticalContentTo (good));
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (bar.getUserPresets().size(), 1);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "NOT IMPORTED: 2 FILES HOLD NO READABLE PRESET");
    // The refused files' names, without folders, in the order chosen, separated by commas.
    EXPECT_EQ (dialog.getDetail(), "text.xml, empty.xml");

    // Chosen inside the preset folders it is not imported but loaded, or refused like any choice.
    const auto inside = userFolder.getChildFile ("inside.xml");
    text.copyFileTo (inside);
    ASSERT_TRUE (editortest::readMessage (dialog));
    bar.loadPresetFile ({ inside });
    // Nothing was loaded.
    EXPECT_EQ (processor.getActivePresetFile(), before);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "PRESET \"INSIDE\" CANNOT BE READ");
    EXPECT_EQ (dialog.getDetail(), inside.getFullPathName());
}

// An import whose copy cannot be written says so as a failed save does, and loads nothing.
TEST_F (TopBar, AnImportThatCannotBeWrittenSaysWhy)
{
    auto& bar = openTopBar();
    auto& dialog = bar.getConfirmDialog();
    const auto before = processor.getActivePresetFile();

    const auto chosen = outside.getChildFile ("Live.xml");
    chosen.replaceWithData (factoryPresetData[0], (size_t) factoryPresetSizes[0]);
    {
        // The fault covers only the import and ends before the checks.
        const ZeFileWrite::ScopedFault fault (100, ENOSPC);
        bar.loadPresetFile ({ chosen });
    }

    // No partial copy was left.
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (processor.getActivePresetFile(), before);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "PRESET \"LIVE\" NOT SAVED: THE DISK IS FULL");
    // The message names the copy's target in the user folder, not the chosen file.
    EXPECT_EQ (dialog.getDetail(), userFolder.getChildFile ("Live.xml").getFullPathName());
}

TEST_F (TopBar, ChoosingAPresetInsideThePresetFoldersLoadsItWithoutCopying)
{
    const auto mine = addUserPreset ("Mine.xml");
    auto& bar = openTopBar();
    // A slot set to show that loading a preset clears it.
    processor.currentSlot = 5;

    // The empty File and the missing file are passed over; Mine, already in the user folder, loads
    // without a copy.
    bar.loadPresetFile ({ mine, juce::File(), outside.getChildFile ("missing.xml") });

    EXPECT_EQ (processor.getActivePresetFile(), mine);
    EXPECT_EQ (processor.currentSlot.load(), -1);
    EXPECT_EQ (bar.getUserPresets().size(), 1);
    EXPECT_EQ (bar.getPresetBox().getText(), "Mine");

    // A dialog may name it by where it really lies, the user folder being a link to a synced one:
    // it is the listed preset, not a file to copy in beside itself.
    const auto synced = outside.getChildFile ("synced");
    ASSERT_TRUE (userFolder.moveFileTo (synced));
    // Called on the target, this makes the link at the user folder's path, which is free after the
    // move.
    ASSERT_TRUE (synced.createSymbolicLink (userFolder, true));
    // Default is made active, so loading Mine afterwards can be seen.
    processor.setActivePresetFile (processor.getDefaultPresetFile(), true, true);

    bar.loadPresetFile ({ synced.getChildFile ("Mine.xml") });

    EXPECT_EQ (processor.getActivePresetFile(), mine);
    EXPECT_EQ (bar.getPresetBox().getText(), "Mine");
    // Still one file in synced: nothing was copied.
    EXPECT_EQ (synced.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

namespace
{
// The first component of a class on the desktop, or inside a component, depth first.
template <typename Type>
Type* findOnDesktop()
{
    // Only the desktop's top-level components are searched, not their children.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}

template <typename Type>
Type* findInside (juce::Component& parent, std::function<bool (Type&)> matches)
{
    // Depth first: a matching child is returned before its own children are searched.
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;
        if (auto* found = findInside<Type> (*child, matches))
            return found;
    }
    return nullptr;
}
} // namespace

// The Search dialog, where it is the framework's own (no zenity or kdialog): its file field takes
// typing, as the impulse-response import's does, and the typed name is the preset that loads.
TEST_F (TopBar, TheSearchDialogsFileFieldTakesTheTypedName)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the dialog needs a display";
    // With the system's dialog there is no framework dialog to search.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own dialog is used here";

    const auto mine = addUserPreset ("Mine.xml");
    auto& bar = openTopBar();
    // The dialog is found as a desktop window once it shows.
    bar.openSearchDialog();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (editortest::waitFor ([&] { return (box = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));

    // The file name field is the text editor whose parent is the file browser.
    auto* field = findInside<juce::TextEditor> (*box, [] (juce::TextEditor& e)
                                                { return dynamic_cast<juce::FileBrowserComponent*> (e.getParentComponent()) != nullptr; });
    ASSERT_NE (field, nullptr);
    EXPECT_FALSE (field->isReadOnly());
    EXPECT_TRUE (field->isCaretVisible());
    // The field must take focus and typing as a user's would.
    field->grabKeyboardFocus();
    field->setText ({});
    field->insertTextAtCaret ("Mine.xml");
    EXPECT_EQ (field->getText(), "Mine.xml");

    // The Open button, found by its text.
    auto* open = findInside<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Open"; });
    ASSERT_NE (open, nullptr);
    open->triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.getActivePresetFile() == mine; }));
    EXPECT_EQ (bar.getPresetBox().getText(), "Mine");
}

//==================================================================================================
TEST_F (TopBar, TheDynamicControlButtonShowsWhetherTheControlIsActive)
{
    auto& bar = openTopBar();
    auto* button = bar.findButton ("Dynamic Control");
    ASSERT_NE (button, nullptr);

    // The colour is read after a paint of the bar, once for each state.
    const auto colourAfterPaint = [&]
    {
        editortest::paintOnly (bar);
        return button->findColour (juce::TextButton::textColourOffId).getARGB();
    };

    harness::setParameter (processor, "isDynControlOn", 1.0f);
    // Dynamic control on with no dynamic stage on: the plain text colour.
    EXPECT_EQ (colourAfterPaint(), textColour.getARGB());

    harness::setParameter (processor, "isDynOn_4", 1.0f);
    // A dynamic stage on as well: green.
    EXPECT_EQ (colourAfterPaint(), greenColour.getARGB());
    EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId).getARGB(), 0xff6c9a70u);

    harness::setParameter (processor, "isDynControlOn", 0.0f);
    // Control off while a stage is still on: the overdrive colour.
    EXPECT_EQ (colourAfterPaint(), overdriveColour.getARGB());
}

namespace
{
// One size and mode of the bar with the bounds each control should get; icons are squares of
// iconSize, the row's sharing iconY and the right group's rightY.
struct TopBarLayoutCase
{
    int width, height;
    bool standalone;
    juce::Rectangle<int> label, box;
    int saveAsX, saveX, previousX, nextX, deleteX, searchX, iconY, iconSize;
    // audioSettingsX is -1 in plugin cases, which have no Audio Settings button.
    int manualX, audioSettingsX, dynamicX, rightY;
    juce::Rectangle<int> stage;
};

// Worked out by hand: label 0.1904 w, box 0.16 w by 0.3061 h, gap 0.012 w, right group offset
// (h - 2 s) / 3.
const TopBarLayoutCase topBarCases[] = {
    { 910, 85, false, { 0, 0, 173, 85 }, { 382, 29, 145, 26 }, 279, 315, 351, 532, 568, 604, 29, 26, 873, -1, 836, 11,
      { 836, 46, 63, 28 } },
    { 910, 85, true, { 0, 0, 173, 85 }, { 382, 29, 145, 26 }, 279, 315, 351, 532, 568, 604, 29, 26, 873, 836, 799, 11,
      { 799, 46, 100, 28 } },
    { 806, 75, false, { 0, 0, 153, 75 }, { 339, 26, 128, 22 }, 251, 282, 313, 471, 502, 533, 26, 22, 774, -1, 742, 10,
      { 742, 40, 54, 25 } },
    { 1560, 147, true, { 0, 0, 297, 147 }, { 655, 51, 249, 44 }, 478, 540, 602, 913, 975, 1037, 51, 44, 1497, 1434,
      1371, 19, { 1371, 79, 170, 50 } },
};

// Parameterised over topBarCases.
class TopBarLayout : public ::testing::TestWithParam<TopBarLayoutCase>
{
};
} // namespace

TEST_P (TopBarLayout, ButtonsSitAroundTheBoxAndInTheRightGroup)
{
    const auto& c = GetParam();
    std::unique_ptr<harness::ScopedStandalone> standalone;
    // The standalone scope is made before the processor and bar, and only in standalone cases, so
    // the bar is built as in the standalone program.
    if (c.standalone)
        standalone = std::make_unique<harness::ScopedStandalone>();

    ZePluginAudioProcessor processor;
    TopBarComponent bar (processor);
    // At 910 by 85 the label is 0.1904 × 910 = 173 wide, the box 0.16 × 910 = 145 wide and 0.3061
    // × 85 = 26 high, and the right group sits (85 − 2 × 26) / 3 = 11 from the top.
    bar.setSize (c.width, c.height);

    EXPECT_TRUE (sameRectangle (bar.getProductLabel().getBounds(), c.label));
    // The product label's font is 60 percent of the bar's height: 51 at 85.
    EXPECT_NEAR (bar.getProductLabel().getFont().getHeight(), 0.6f * (float) c.height, 1e-3f);
    EXPECT_TRUE (sameRectangle (bar.getPresetBox().getBounds(), c.box));

    const auto icon = [&] (int x, int y) { return juce::Rectangle<int> (x, y, c.iconSize, c.iconSize); };
    EXPECT_TRUE (sameRectangle (bar.findButton ("Save as")->getBounds(), icon (c.saveAsX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Save")->getBounds(), icon (c.saveX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Previous")->getBounds(), icon (c.previousX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Next")->getBounds(), icon (c.nextX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Delete")->getBounds(), icon (c.deleteX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Search")->getBounds(), icon (c.searchX, c.iconY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("User Manual")->getBounds(), icon (c.manualX, c.rightY)));
    EXPECT_TRUE (sameRectangle (bar.findButton ("Dynamic Control")->getBounds(), icon (c.dynamicX, c.rightY)));
    // Audio Settings exists only in standalone.
    if (c.standalone)
        EXPECT_TRUE (sameRectangle (bar.findButton ("Audio Settings")->getBounds(), icon (c.audioSettingsX, c.rightY)));
    else
        EXPECT_EQ (bar.findButton ("Audio Settings"), nullptr);
    // Under the right group and ending with it; to the left as far as the caption needs to be
    // drawn at full size, and never before the group's first icon.
    auto* stage = bar.findButton ("STAGE MODE");
    EXPECT_EQ (stage->getY(), c.stage.getY());
    EXPECT_EQ (stage->getHeight(), c.stage.getHeight());
    EXPECT_EQ (stage->getRight(), c.stage.getRight());
    // The stage button may start further left than the case says, to fit its caption.
    EXPECT_LE (stage->getX(), c.stage.getX());
    const auto fullWidth = ZeLookAndFeel::getFullSizeCaptionWidth ("STAGE MODE", (float) c.stage.getHeight(), true);
    EXPECT_LE (fullWidth, (float) stage->getWidth());
    // When it has grown, it is wider than the caption at full size by less than one pixel.
    if (stage->getX() < c.stage.getX())
        EXPECT_LT ((float) stage->getWidth() - fullWidth, 1.0f);
    // It never reaches the Search icon.
    EXPECT_GT (stage->getX(), bar.findButton ("Search")->getRight());
    EXPECT_EQ (stage->getComponentID(), "stxt");
    EXPECT_EQ (bar.findButton ("Save")->getComponentID(), "icn");

    // Both dialogs cover the whole bar.
    EXPECT_TRUE (sameRectangle (bar.getConfirmDialog().getBounds(), { 0, 0, c.width, c.height }));
    EXPECT_TRUE (sameRectangle (bar.getSaveAsDialog().getBounds(), { 0, 0, c.width, c.height }));
}

// Test names give the size and mode, such as 910x85_plugin.
INSTANTIATE_TEST_SUITE_P (Sizes, TopBarLayout, ::testing::ValuesIn (topBarCases),
                          [] (const ::testing::TestParamInfo<TopBarLayoutCase>& info)
                          {
                              return std::to_string (info.param.width) + "x" + std::to_string (info.param.height)
                                     + (info.param.standalone ? "_standalone" : "_plugin");
                          });
