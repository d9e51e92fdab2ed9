// The stage-mode panel against a real processor and user folder: which combo item a slot preset
// maps to and back, slot toggles, names, scene stepping, and following scene changes that come
// from MIDI, OSC and host programs.

#include "PanelTestSupport.h"
#include "editor/StageModeComponent.h"
#include "editor/ZeFittedText.h"
#include "processor/StageTestFiles.h"
#include "processor/ZeConstants.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace stagefiles;

namespace
{
// Scene 1 points its slots at presets of this test's own; their names sort before the factory
// presets' names (which may be installed beside them), ignoring letter case. Scene 2 has a name,
// slot names and one preset of its own.
class StagePanel : public testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolder();
        writeStageMode ([] (juce::var& d)
        {
            const char* presets[] = { "AA_Clean", "U_Only", "Default", "Gone", "", "ab_Crunch" };
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, 0)->setProperty (StageModeFile::slotPresetKey (m), presets[m]);

            auto* bridge = StageModeFile::getScene (d, 1);
            bridge->setProperty ("name", "BRIDGE");
            bridge->setProperty ("slot_1_name", "LEAD");
            bridge->setProperty ("slot_1_preset", "AC_Lead");
            for (int m = 1; m < 6; ++m)
                bridge->setProperty (StageModeFile::slotPresetKey (m), "");
        });

        makePreset ("Default.xml");
        makePreset ("Factory/AA_Clean.xml");
        makePreset ("Factory/AC_Lead.xml");
        makePreset ("Factory/ab_Crunch.xml");
        makePreset ("Factory/Notes.txt");
        makePreset ("Factory/Sub/Deep.xml");
        makePreset ("User/AA_Clean.xml");
        makePreset ("User/U_Only.xml");

        processor = std::make_unique<ZePluginAudioProcessor>();
        panel = std::make_unique<StageModeComponent> (*processor);
        panel->setBounds (paneltest::overlayBoundsInEditor (910, 700));
        open();
    }

    void TearDown() override
    {
        panel.reset();
        processor.reset();
    }

    // What the editor does when the top bar opens the panel.
    void open()
    {
        panel->refreshPresetLists();
        panel->stageModeChanged();
        panel->setVisible (true);
    }

    void clickAndWait (juce::Button& button)
    {
        button.triggerClick();
        harness::runMessageLoop (30);
    }

    std::vector<bool> litToggles() const
    {
        std::vector<bool> lit;
        for (auto& t : panel->slotButtons)
            lit.push_back (t.getToggleState());
        return lit;
    }

    static std::vector<bool> onlyLit (int slot)
    {
        std::vector<bool> lit (6, false);
        if (slot >= 0)
            lit[(size_t) slot] = true;
        return lit;
    }

    juce::String storedInMemory (int scene, const juce::String& key) const
    {
        return StageModeFile::getText (StageModeFile::getScene (processor->stageModeData, scene), key);
    }

    juce::String storedInFile (int scene, const juce::String& key) const
    {
        const auto data = StageModeFile::parse (stageModeFile().loadFileAsString());
        return StageModeFile::getText (StageModeFile::getScene (data, scene), key);
    }

    int factoryCount() const { return panel->factoryPresetFiles.size(); }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::unique_ptr<StageModeComponent> panel;
};
} // namespace

TEST_F (StagePanel, ListsPresetsSortedIgnoringCaseAndOnlyXmlFilesDirectlyInTheFolders)
{
    juce::StringArray factoryNames, userNames;
    for (auto& f : panel->factoryPresetFiles)
        factoryNames.add (f.getFileNameWithoutExtension());
    for (auto& f : panel->userPresetFiles)
        userNames.add (f.getFileNameWithoutExtension());

    ASSERT_GE (factoryNames.size(), 3);
    EXPECT_EQ (factoryNames[0], "AA_Clean");
    EXPECT_EQ (factoryNames[1], "ab_Crunch");
    EXPECT_EQ (factoryNames[2], "AC_Lead");
    EXPECT_FALSE (factoryNames.contains ("Notes"));
    EXPECT_FALSE (factoryNames.contains ("Deep"));
    EXPECT_EQ (userNames, juce::StringArray ({ "AA_Clean", "U_Only" }));

    // Item 1 at the top, then the two sub-menus in this order.
    auto& combo = panel->slotCombos[0];
    auto* root = combo.getRootMenu();
    juce::StringArray topLevel;
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
        topLevel.add (it.getItem().text);
    EXPECT_EQ (topLevel, juce::StringArray ({ "Default", "Factory", "User" }));
    EXPECT_EQ (combo.getNumItems(), 1 + factoryCount() + 2);
}

TEST_F (StagePanel, SlotPresetNamesMapToItemIdsAndBack)
{
    const int f = factoryCount();
    struct Case
    {
        const char* name;
        int expectedId;
    };
    const Case cases[] = {
        { "Default", 1 },
        { "AA_Clean", 2 },          // in both folders: the factory file
        { "ab_Crunch", 3 },
        { "AC_Lead", 4 },
        { "U_Only", 2 + f + 1 },
        { "aa_clean", 0 },          // names compare exactly
        { "Gone", 0 },
        { "Notes", 0 },             // not an .xml file
        { "Deep", 0 },              // in a sub-folder
        { "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (panel->getPresetItemId (c.name), c.expectedId);
        if (c.expectedId > 0)
            EXPECT_EQ (panel->getPresetName (c.expectedId), c.name);
    }

    EXPECT_EQ (panel->getPresetName (2 + f), "AA_Clean");       // the user copy stores the same name
    EXPECT_EQ (panel->getPresetName (0), "");
    EXPECT_EQ (panel->getPresetName (2 + f + 2), "");
}

TEST_F (StagePanel, OpeningSelectsEachSlotsPresetAndNothingForMissingFiles)
{
    const int f = factoryCount();
    const int expectedIds[] = { 2, 2 + f + 1, 1, 0, 0, 3 };
    const char* expectedTexts[] = { "AA_Clean", "U_Only", "Default", "", "", "ab_Crunch" };

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (panel->slotCombos[(size_t) i].getSelectedId(), expectedIds[i]);
        EXPECT_EQ (panel->slotCombos[(size_t) i].getText(), expectedTexts[i]);
        EXPECT_EQ (panel->slotCombos[(size_t) i].getTextWhenNothingSelected(), "Select a preset...");
    }
    EXPECT_EQ (panel->sceneLabel.getText(), "SCENE 1");
    EXPECT_EQ (panel->slotLabels[3].getText(), "SLOT 4");
}

TEST_F (StagePanel, ChoosingAPresetStoresItsNameWithoutLoadingIt)
{
    const auto before = processor->getActivePresetFile();
    const int f = factoryCount();

    struct Case
    {
        int slot;
        int itemId;
        const char* storedName;
    };
    const Case cases[] = {
        { 4, 4, "AC_Lead" },        // an empty slot
        { 4, 1, "Default" },
        { 4, 2 + f, "AA_Clean" },   // the user file of a name the factory has too
        { 0, 2 + f + 1, "U_Only" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedName);
        panel->slotCombos[(size_t) c.slot].setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (storedInMemory (0, StageModeFile::slotPresetKey (c.slot)), c.storedName);
        EXPECT_EQ (storedInFile (0, StageModeFile::slotPresetKey (c.slot)), c.storedName);
        EXPECT_EQ (processor->getActivePresetFile(), before);
        EXPECT_EQ (processor->currentSlot.load(), -1);
    }

    // In the lit slot too the sound changes only when the slot is selected again.
    clickAndWait (panel->slotButtons[2]);
    EXPECT_EQ (processor->getActivePresetFile(), presetFolder().getChildFile ("Default.xml"));
    panel->slotCombos[2].setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (storedInMemory (0, "slot_3_preset"), "ab_Crunch");
    EXPECT_EQ (processor->getActivePresetFile(), presetFolder().getChildFile ("Default.xml"));
    EXPECT_EQ (litToggles(), onlyLit (2));
}

TEST_F (StagePanel, ReopeningKeepsEverySlotPresetAndPicksUpNewFiles)
{
    harness::runMessageLoop (30);
    const auto bytesBefore = bytesOf (stageModeFile());

    // Saved while the panel is open: not listed until the panel (or a slot's list) is opened again.
    makePreset ("Factory/AB_New.xml");
    EXPECT_EQ (panel->getPresetItemId ("AB_New"), 0);

    open();
    harness::runMessageLoop (50);   // the combo boxes' notifications of the clear

    EXPECT_EQ (panel->getPresetItemId ("AB_New"), 4);
    EXPECT_EQ (panel->getPresetItemId ("AC_Lead"), 5);
    EXPECT_EQ (panel->slotCombos[5].getText(), "ab_Crunch");
    EXPECT_EQ (panel->slotCombos[0].getText(), "AA_Clean");
    EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), bytesBefore));

    // A slot's file deleted meanwhile: the slot shows nothing selected and keeps its name.
    ASSERT_TRUE (presetFolder().getChildFile ("User/U_Only.xml").deleteFile());
    open();
    harness::runMessageLoop (50);
    EXPECT_EQ (panel->slotCombos[1].getSelectedId(), 0);
    EXPECT_EQ (storedInFile (0, "slot_2_preset"), "U_Only");
}

// A preset copied into a folder while the panel is open is in a slot's list as soon as the list
// opens; every slot keeps its preset and nothing is written.
TEST_F (StagePanel, ASlotsListShowsPresetsCopiedInAsItOpens)
{
    harness::runMessageLoop (30);
    const auto bytesBefore = bytesOf (stageModeFile());
    makePreset ("User/AB_Copied.xml");

    auto& combo = panel->slotCombos[2];
    // What the list runs as it opens, before it shows (a pop-up window needs a window manager).
    combo.onOpening();
    harness::runMessageLoop (50);

    const int id = panel->getPresetItemId ("AB_Copied");
    ASSERT_GT (id, 0);
    EXPECT_EQ (combo.getItemText (combo.indexOfItemId (id)), "AB_Copied");
    EXPECT_EQ (panel->slotCombos[0].getText(), "AA_Clean");
    EXPECT_EQ (panel->slotCombos[1].getText(), "U_Only");
    EXPECT_EQ (panel->slotCombos[5].getText(), "ab_Crunch");
    EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), bytesBefore));
}

TEST_F (StagePanel, SlotTogglesSelectOneSlotOrNone)
{
    const auto defaultFile = presetFolder().getChildFile ("Default.xml");
    const auto cleanFile = presetFolder().getChildFile ("Factory/AA_Clean.xml");

    struct Step
    {
        int toggle;
        int expectedSlot;
        juce::File expectedActive;
    };
    const Step steps[] = {
        { 0, 0, cleanFile },
        { 2, 2, defaultFile },
        { 2, -1, defaultFile },     // the lit slot: off, nothing loaded
        { 3, 3, defaultFile },      // its file is gone: lit, nothing loaded
        { 1, 1, presetFolder().getChildFile ("User/U_Only.xml") },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.toggle);
        clickAndWait (panel->slotButtons[(size_t) s.toggle]);
        EXPECT_EQ (processor->currentSlot.load(), s.expectedSlot);
        EXPECT_EQ (litToggles(), onlyLit (s.expectedSlot));
        EXPECT_EQ (processor->getActivePresetFile(), s.expectedActive);
    }
}

TEST_F (StagePanel, TypedNamesAreShownAndStoredInCapitals)
{
    struct Case
    {
        juce::Label* label;
        const char* key;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        { &panel->sceneLabel, "name", "verse two", "VERSE TWO" },
        { &panel->slotLabels[0], "slot_1_name", "Clean Intro", "CLEAN INTRO" },
        { &panel->slotLabels[5], "slot_6_name", "../solo\\x", "../SOLO\\X" },   // only ever text
        { &panel->slotLabels[2], "slot_3_name", "crème brûlée", "CRÈME BRÛLÉE" },
        { &panel->slotLabels[3], "slot_4_name", "ПРИПЕВ straße", "ПРИПЕВ STRASSE" },
    };

    // Without a window the framework's focus check logs an assertion when an editor opens; the
    // edit itself works as on screen.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        c.label->showEditor();
        auto* editor = c.label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getJustificationType().getFlags(), juce::Justification::centred);
        editor->setText (juce::CharPointer_UTF8 (c.typed));
        c.label->hideEditor (false);

        EXPECT_EQ (c.label->getText(), c.expected);
        EXPECT_EQ (storedInMemory (0, c.key), c.expected);
        EXPECT_EQ (storedInFile (0, c.key), c.expected);
    }

    // Only the current scene changes.
    EXPECT_EQ (storedInFile (1, "name"), "BRIDGE");
}

// A name is typed or pasted up to the longest the stage-mode file keeps; a rename the processor
// refuses (the file would be past its bounds) leaves the name the scene has.
TEST_F (StagePanel, NamesAreTypedUpToTheLongestKeptAndARefusedOneShowsTheStoredName)
{
    auto& label = panel->sceneLabel;
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xb8"), 750));
    EXPECT_EQ (editor->getTotalNumChars(), StageModeFile::maximumNameLength);
    label.hideEditor (false);
    const auto kept = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\x98"), StageModeFile::maximumNameLength);
    EXPECT_EQ (label.getText(), kept);
    EXPECT_EQ (storedInFile (0, "name"), kept);

    // Content of the player's own fills the file up to a few bytes below its bound.
    ASSERT_TRUE (processor->setSceneName ("A"));
    auto filled = processor->stageModeData.clone();
    auto* top = filled.getDynamicObject();
    top->setProperty ("notes", "");
    const auto size = (int) StageModeFile::toText (filled).getNumBytesAsUTF8();
    top->setProperty ("notes", juce::String::repeatedString ("x", (int) StageModeFile::maximumFileSize - size - 2));
    writeText (stageModeFile(), StageModeFile::toText (filled));

    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("longer");
    label.hideEditor (false);
    EXPECT_EQ (label.getText(), "A");
    EXPECT_EQ (storedInMemory (0, "name"), "A");
    EXPECT_EQ (storedInFile (0, "name"), "A");
}

TEST_F (StagePanel, PreviousAndNextWrapAroundAndClearTheSlot)
{
    clickAndWait (panel->slotButtons[0]);
    ASSERT_EQ (litToggles(), onlyLit (0));

    struct Step
    {
        juce::Button* button;
        int expectedScene;
        const char* expectedName;
    };
    const Step steps[] = {
        { &panel->previousButton, 63, "SCENE 64" },
        { &panel->nextButton, 0, "SCENE 1" },
        { &panel->nextButton, 1, "BRIDGE" },
        { &panel->previousButton, 0, "SCENE 1" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.expectedScene);
        clickAndWait (*s.button);
        EXPECT_EQ (processor->currentScene.load(), s.expectedScene);
        EXPECT_EQ (panel->sceneLabel.getText(), s.expectedName);
        EXPECT_EQ (litToggles(), onlyLit (-1));
    }
}

TEST_F (StagePanel, FollowsSceneAndSlotChangesFromMidiOscAndHostPrograms)
{
    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    const auto sendMidi = [&] (const juce::MidiMessage& m)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        harness::processBlock (*processor, buffer, midi);
    };

    // MIDI: program change 1 is the next scene, 3 the first slot.
    sendMidi (juce::MidiMessage::programChange (1, 1));
    ASSERT_TRUE (paneltest::runUntil ([&] { return processor->currentScene.load() == 1; }));
    EXPECT_EQ (panel->sceneLabel.getText(), "BRIDGE");
    EXPECT_EQ (panel->slotLabels[0].getText(), "LEAD");
    EXPECT_EQ (panel->slotLabels[1].getText(), "SLOT 2");
    EXPECT_EQ (panel->slotCombos[0].getText(), "AC_Lead");
    EXPECT_EQ (panel->slotCombos[5].getSelectedId(), 0);

    sendMidi (juce::MidiMessage::programChange (1, 3));
    ASSERT_TRUE (paneltest::runUntil ([&] { return processor->currentSlot.load() == 0; }));
    EXPECT_EQ (litToggles(), onlyLit (0));

    // A host program change on a thread of the host's: program 2 is the previous scene.
    std::thread host ([&] { processor->setCurrentProgram (2); });
    host.join();
    ASSERT_TRUE (paneltest::runUntil ([&] { return processor->currentScene.load() == 0; }));
    EXPECT_EQ (panel->sceneLabel.getText(), "SCENE 1");
    EXPECT_EQ (panel->slotCombos[0].getText(), "AA_Clean");
    EXPECT_EQ (litToggles(), onlyLit (-1));

    // OSC, as the receiver delivers it on the message loop. (The datagrams themselves are the OSC
    // tests' business; on a shared machine another process may hold the port.)
    processor->oscMessageReceived (juce::OSCMessage ("/VARDO/slot_6"));
    EXPECT_EQ (processor->currentSlot.load(), 5);
    EXPECT_EQ (litToggles(), onlyLit (5));
}

TEST_F (StagePanel, ASceneChangeDropsANameBeingTyped)
{
    panel->slotLabels[2].showEditor();
    ASSERT_NE (panel->slotLabels[2].getCurrentTextEditor(), nullptr);
    panel->slotLabels[2].getCurrentTextEditor()->setText ("half typed");

    processor->nextScene();

    EXPECT_EQ (panel->slotLabels[2].getCurrentTextEditor(), nullptr);
    EXPECT_EQ (panel->slotLabels[2].getText(), "SLOT 3");
    EXPECT_EQ (storedInFile (0, "slot_3_name"), "SLOT 3");
    EXPECT_EQ (storedInFile (1, "slot_3_name"), "SLOT 3");
}

// A second instance (another plug-in, the standalone program) saves into the same file: the open
// panel shows it at its next look, opening the panel shows it, and a name being typed meanwhile
// is neither dropped nor made to undo the other's edit.
TEST_F (StagePanel, ShowsWhatAnotherInstanceSavedWhenNextLookedAt)
{
    ZePluginAudioProcessor other;
    ASSERT_TRUE (other.setSceneName ("FROM THE OTHER"));
    ASSERT_TRUE (other.setSlotPreset ("U_Only", 0));
    EXPECT_EQ (panel->sceneLabel.getText(), "SCENE 1") << "nothing is read before the panel looks";

    // What the open panel's timer does.
    panel->followOtherInstances();
    EXPECT_EQ (panel->sceneLabel.getText(), "FROM THE OTHER");
    EXPECT_EQ (panel->slotCombos[0].getText(), "U_Only");

    panel->setVisible (false);
    ASSERT_TRUE (other.setSlotName ("OTHER SLOT", 1));
    panel->setVisible (true);
    EXPECT_EQ (panel->slotLabels[1].getText(), "OTHER SLOT");

    // Typing: the look waits; the typed name is stored on top of the other's later edit.
    auto& label = panel->slotLabels[2];
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("typed");
    ASSERT_TRUE (other.setSlotName ("LATER", 3));
    panel->followOtherInstances();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr) << "the name being typed stays";
    label.hideEditor (false);
    EXPECT_EQ (storedInFile (0, "slot_3_name"), "TYPED");
    EXPECT_EQ (storedInFile (0, "slot_4_name"), "LATER");
    EXPECT_EQ (panel->slotLabels[3].getText(), "LATER");

    // A message learned in the other instance shows in the settings table as it opens.
    other.assignLearnedMidi (juce::MidiMessage::programChange (1, 42), 10);
    panel->settingsPanel.showSettings();
    EXPECT_EQ (panel->settingsPanel.getCellText (10, 3), "PC 42");
}

TEST_F (StagePanel, SettingsOpensOverTheWholePanelAndClosesBackToIt)
{
    EXPECT_FALSE (panel->settingsPanel.isVisible());
    EXPECT_EQ (panel->getIndexOfChildComponent (&panel->settingsPanel), panel->getNumChildComponents() - 1);

    clickAndWait (panel->settingsButton);
    EXPECT_TRUE (panel->settingsPanel.isVisible());
    EXPECT_EQ (panel->settingsPanel.getBounds(), panel->getLocalBounds());

    clickAndWait (panel->settingsPanel.closeButton);
    EXPECT_FALSE (panel->settingsPanel.isVisible());
    EXPECT_TRUE (panel->isVisible());

    clickAndWait (panel->closeButton);
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (StagePanel, PaintsLitAndUnlitSlots)
{
    clickAndWait (panel->slotButtons[1]);
    const auto image = paneltest::paintOwnLayer (*panel);

    const auto unlit = panelColour.overlaidWith (blueColour.withAlpha ((juce::uint8) 89));
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto slot = panel->slotAreas[(size_t) i];
        const auto name = panel->slotNameAreas[(size_t) i];
        const auto inSlot = image.getPixelAt ((int) slot.getCentreX(), (int) (slot.getBottom() - 4.0f));
        const auto inName = image.getPixelAt ((int) name.getCentreX(), (int) (name.getY() + 4.0f));
        EXPECT_TRUE (paneltest::closeTo (inSlot, i == 1 ? blueColour : unlit)) << inSlot.toDisplayString (true);
        EXPECT_TRUE (paneltest::closeTo (inName, backgroundColour)) << inName.toDisplayString (true);

        const auto text = panel->slotLabels[(size_t) i].findColour (juce::Label::textColourId);
        EXPECT_EQ (text, i == 1 ? textColour : textColour.withAlpha ((juce::uint8) 166));
        EXPECT_EQ (panel->slotCombos[(size_t) i].findColour (juce::ComboBox::textColourId), text);
    }

    const auto background = image.getPixelAt (panel->getWidth() / 2, panel->getHeight() - 2);
    EXPECT_TRUE (paneltest::closeTo (background, panelColour)) << background.toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);   // the rounded corner

    // The whole panel with its children paints too.
    const auto snapshot = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), panel->getWidth());
}

TEST_F (StagePanel, PressedAndHighlightColours)
{
    // Darkened by 0.05 for pressed icon buttons; brightened by 0.1 for pop-up highlights.
    for (auto* button : { &panel->closeButton, &panel->settingsButton, &panel->previousButton, &panel->nextButton })
    {
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdfdfdf));
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), textColour);
    }
    EXPECT_EQ (panel->settingsPanel.closeButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdfdfdf));

    auto& popup = panel->slotCombos[0].getLookAndFeel();
    EXPECT_EQ (&popup, &panel->lookAndFeel);
    EXPECT_EQ (popup.findColour (juce::PopupMenu::backgroundColourId), backgroundColour);
    EXPECT_EQ (popup.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff2c2c2c));
    EXPECT_EQ (popup.findColour (juce::PopupMenu::textColourId), textColour);
    EXPECT_EQ (popup.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffececec));
}

TEST_F (StagePanel, LaysOutTheSlotGrid)
{
    const auto w = (float) panel->getWidth();
    const auto h = (float) panel->getHeight();

    // Three equal columns and two rows, clear of each other and inside the panel.
    for (int i = 0; i < 6; ++i)
    {
        const auto a = panel->slotAreas[(size_t) i];
        EXPECT_FLOAT_EQ (a.getWidth(), 0.3f * w);
        EXPECT_FLOAT_EQ (a.getHeight(), 0.27f * h);
        EXPECT_GE (a.getX(), 0.0f);
        EXPECT_LE (a.getRight(), w);
        EXPECT_LE (a.getBottom(), h);
        EXPECT_GT (a.getY(), (float) panel->previousButton.getY());
        for (int j = i + 1; j < 6; ++j)
            EXPECT_FALSE (a.intersects (panel->slotAreas[(size_t) j])) << i << " " << j;

        // The toggle sits at the left end of the name strip and the name beside it on the strip,
        // never under it; the combo box fills the slot below them.
        const auto toggle = panel->slotButtons[(size_t) i].getBounds();
        const auto combo = panel->slotCombos[(size_t) i].getBounds();
        const auto strip = panel->slotNameAreas[(size_t) i].toNearestInt();
        const auto name = panel->slotLabels[(size_t) i].getBounds();
        EXPECT_TRUE (strip.contains (toggle.reduced (1)));
        EXPECT_LE (toggle.getX(), strip.getX() + 1);
        EXPECT_TRUE (strip.contains (name));
        EXPECT_FALSE (name.intersects (toggle));
        EXPECT_GE (combo.getY(), toggle.getBottom() - 1);
        EXPECT_LE (combo.getBottom(), (int) a.getBottom());
    }
    EXPECT_FLOAT_EQ (panel->slotAreas[3].getX(), panel->slotAreas[0].getX());
    EXPECT_LT (panel->slotAreas[0].getBottom(), panel->slotAreas[3].getY());
}

// The scene line between Close and Settings belongs to the name: a long one is drawn whole, made
// smaller, where the scene buttons once left it cut short ("SWEET CHILD OF MI..."). The buttons
// stay where they are whatever the name, so Next is where it was for the next scene too.
TEST_F (StagePanel, ALongSceneNameUsesTheWholeLineBeforeItIsCut)
{
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    auto& label = panel->sceneLabel;
    const auto previous = panel->previousButton.getBounds(), next = panel->nextButton.getBounds();
    EXPECT_LT (previous.getX() - panel->closeButton.getRight(), panel->closeButton.getWidth());
    EXPECT_LT (panel->settingsButton.getX() - next.getRight(), panel->settingsButton.getWidth());

    const auto layOut = [&] (const juce::String& name)
    {
        const auto area = panel->lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
        return ZeFittedText::layOut (name, label.getFont(), area, label.getJustificationType());
    };

    for (const auto* name : { "SWEET CHILD OF MINE", "STAIRWAY TO HEAVEN (LIVE)", "SCENE 1" })
    {
        SCOPED_TRACE (name);
        label.setText (name, juce::dontSendNotification);
        panel->resized();
        EXPECT_EQ (layOut (name).text, name) << "cut";
        EXPECT_EQ (panel->previousButton.getBounds(), previous);
        EXPECT_EQ (panel->nextButton.getBounds(), next);
    }

    // Far longer, it is cut at last, at the smallest readable size, over the whole line.
    const juce::String longest ("SWEET CHILD OF MINE, LIVE AT THE RITZ, SECOND ENCORE");
    const auto cut = layOut (longest);
    EXPECT_TRUE (cut.text.endsWith (juce::String::charToString ((juce::juce_wchar) 0x2026)));
    EXPECT_GT (cut.line.getWidth(), 0.9f * (float) (next.getX() - previous.getRight() - 10));
}

TEST (StagePanelLifetime, UnregistersFromTheProcessor)
{
    clearUserFolder();
    ZePluginAudioProcessor processor;
    {
        StageModeComponent panel (processor);
    }
    // With the panel still registered this would call into freed memory.
    processor.nextScene();
    SUCCEED();
}
