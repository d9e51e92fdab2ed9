#include "editor/TopBarComponent.h"

#include "editor/ZeCapitals.h"
#include "editor/ZeColourVariants.h"
#include "editor/ZeFileDisplayName.h"
#include "processor/ZeConstants.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZePresetBlock.h"
#include "processor/ZeUserFolder.h"
#include "processor/ZeUserManual.h"

#include <cmath>

namespace
{
juce::Array<juce::File> listPresetFilesByPath (const juce::File& folder)
{
    auto files = ZeUserFolder::findPresetFiles (folder);
    // Case-sensitive character order of the full paths.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

bool hasNoFile (const juce::File& file)
{
    return file.getFullPathName().isEmpty() || ! file.existsAsFile();
}

// The file of `lists` that is `file`, reached by whatever name; none when there is none.
juce::File findSameFile (const juce::File& file, std::initializer_list<juce::Array<juce::File>> lists)
{
    for (const auto& list : lists)
        for (const auto& listed : list)
            if (ZePlayerFile::isSameFile (listed, file))
                return listed;
    return {};
}

// The names an import may not take in `folder`: every entry's, not only the listed presets'. A
// link of the player's that leads nowhere now is listed as nothing, and a copy under its name
// would be written where it leads.
juce::StringArray namesTakenIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (zeFileDisplayName (entry.getFullPathName()));
    return names;
}
} // namespace

TopBarComponent::TopBarComponent (ZePluginAudioProcessor& p)
    : processor (p),
      productLabelFont (juce::Font (labelTypeface()).withHeight (14.0f)),
      factoryFolder (p.presetFolder.getChildFile ("Factory")),
      userFolder (p.presetFolder.getChildFile ("User"))
{
    productLabel.setText ("VARDO", juce::dontSendNotification);
    productLabel.setJustificationType (juce::Justification::horizontallyCentred);
    productLabel.setColour (juce::Label::textColourId, textColour);
    productLabel.setFont (productLabelFont);
    addAndMakeVisible (productLabel);

    const auto styleIconButton = [this] (juce::TextButton& button, const juce::String& glyph, const juce::String& tip)
    {
        button.setButtonText (glyph);
        button.setLookAndFeel (&lookAndFeel);
        button.setColour (juce::TextButton::textColourOnId, ZeColourVariants::pressed (textColour));
        button.setColour (juce::TextButton::textColourOffId, textColour);
        button.setWantsKeyboardFocus (false);
        button.setComponentID ("icn");
        button.setTooltip (tip);
        addAndMakeVisible (button);
    };

    styleIconButton (saveAsButton, ZeGlyph::save_as, "Save as");
    styleIconButton (saveButton, ZeGlyph::save, "Save");
    styleIconButton (previousButton, ZeGlyph::prev, "Previous");
    styleIconButton (nextButton, ZeGlyph::next, "Next");
    styleIconButton (deleteButton, ZeGlyph::delete_, "Delete");
    styleIconButton (searchButton, ZeGlyph::search, "Search");
    styleIconButton (userManualButton, ZeGlyph::manual_book, "User Manual");
    styleIconButton (dynamicControlButton, ZeGlyph::dynamic_control, "Dynamic Control");
    styleIconButton (stageModeButton, "STAGE MODE", {});
    stageModeButton.setComponentID ("stxt");

    saveAsButton.onClick = [this] { showSaveAsDialog(); };
    saveButton.onClick = [this] { savePreset(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    deleteButton.onClick = [this] { askDeletePreset(); };
    searchButton.onClick = [this] { openSearchDialog(); };
    userManualButton.onClick = [this] { openUserGuide(); };
    dynamicControlButton.onClick = [this] { if (onShowDynamicControl != nullptr) onShowDynamicControl(); };
    stageModeButton.onClick = [this] { if (onShowStageMode != nullptr) onShowStageMode(); };

    factoryMenu.setLookAndFeel (&lookAndFeel);
    userMenu.setLookAndFeel (&lookAndFeel);
    refreshPresetList();

    // Before the first load: a default preset that cannot be read is told at once.
    processor.onPresetUnreadable = [this] (const juce::File& file) { showUnreadablePreset (file); };

    // Default.xml is loaded only into a processor whose state never came from anywhere: a state
    // restored by the host (or the standalone's settings) whose preset file has gone keeps its
    // parameters and shows no preset.
    if (hasNoFile (processor.getActivePresetFile()) && ! processor.hasLoadedState.load())
        processor.setActivePresetFile (processor.getDefaultPresetFile(), true, true);

    presetBox.setSelectedId (getActivePresetItemId(), juce::dontSendNotification);
    presetBox.setLookAndFeel (&lookAndFeel);
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setWantsKeyboardFocus (false);
    presetBox.addListener (this);
    presetBox.setTextWhenNothingSelected ("Select a preset...");
    presetBox.onOpening = [this] { rereadPresetFolders(); };
    addAndMakeVisible (presetBox);

    processor.onPresetStateChanged = [this] { showModifiedMarker(); };
    processor.addStageModeListener (this);

    if (processor.isPresetModified())
        showModifiedMarker();

    lookAndFeel.setColour (juce::ComboBox::textColourId, textColour);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, textColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, ZeColourVariants::brightened (backgroundColour));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, ZeColourVariants::brightened (textColour));

    if (ZePluginAudioProcessor::isStandalone())
    {
        styleIconButton (audioSettingsButton, ZeGlyph::audio_settings, "Audio Settings");
        audioSettingsButton.onClick = [this] { if (onShowAudioSettings != nullptr) onShowAudioSettings(); };
    }

    // Written to the user folder with the factory content; the link stays empty without it.
    if (const auto manual = ZeUserManual::pageIn (processor.rootFolder); manual.existsAsFile())
        userGuideLink = juce::URL (ZeUserManual::fileUrlOf (manual));

    addChildComponent (confirmDialog);
    addChildComponent (saveAsDialog);
    confirmDialog.onConfirm = [this] { deleteActivePreset(); };
    saveAsDialog.onSave = [this] { savePresetAs(); };
}

TopBarComponent::~TopBarComponent()
{
    processor.onPresetStateChanged = nullptr;
    processor.onPresetUnreadable = nullptr;
    processor.removeStageModeListener (this);

    presetBox.removeListener (this);
    presetBox.setLookAndFeel (nullptr);
    factoryMenu.setLookAndFeel (nullptr);
    userMenu.setLookAndFeel (nullptr);
    for (auto* button : { &saveAsButton, &saveButton, &previousButton, &nextButton, &deleteButton, &searchButton,
                          &userManualButton, &dynamicControlButton, &stageModeButton, &audioSettingsButton })
        button->setLookAndFeel (nullptr);
}

juce::TextButton* TopBarComponent::findButton (const juce::String& name)
{
    if (name == "STAGE MODE")
        return &stageModeButton;
    for (auto* button : { &saveAsButton, &saveButton, &previousButton, &nextButton, &deleteButton, &searchButton,
                          &userManualButton, &dynamicControlButton, &audioSettingsButton })
        if (button->getTooltip() == name)
            return button;
    return nullptr;
}

//==================================================================================================
void TopBarComponent::refreshPresetList()
{
    factoryPresets = listPresetFilesByPath (factoryFolder);
    userPresets = listPresetFilesByPath (userFolder);
    factoryPresetCount = factoryPresets.size();
    userPresetCount = userPresets.size();

    presetBox.clear (juce::dontSendNotification);
    factoryMenu.clear();
    userMenu.clear();

    presetBox.getRootMenu()->addItem (1, "Default");
    for (int i = 0; i < factoryPresetCount; ++i)
        factoryMenu.addItem (2 + i, zeFileDisplayName (factoryPresets[i].getFullPathName()));
    for (int i = 0; i < userPresetCount; ++i)
        userMenu.addItem (factoryPresetCount + 2 + i, zeFileDisplayName (userPresets[i].getFullPathName()));

    presetBox.getRootMenu()->addSubMenu ("Factory", factoryMenu);
    presetBox.getRootMenu()->addSubMenu ("User", userMenu);
}

void TopBarComponent::rereadPresetFolders()
{
    const int oldRefusedId = refusedItemId;
    const auto refused = getFileOfItem (refusedItemId);
    const auto marked = getFileOfItem (lastSelectedItemId);

    refreshPresetList();
    showActivePreset();

    // A refused file that has gone leaves nothing to step on from.
    refusedItemId = oldRefusedId > 0 ? getItemIdOf (refused) : 0;
    if (const int markedId = getItemIdOf (marked); markedId > 0)
        lastSelectedItemId = markedId;
    lastSelectedItemId = juce::jlimit (1, getNumItems(), lastSelectedItemId);
}

int TopBarComponent::getActivePresetItemId() const
{
    return getItemIdOf (processor.getActivePresetFile());
}

juce::File TopBarComponent::getFileOfItem (int id) const
{
    if (id <= 0)
        return {};
    if (id == 1)
        return processor.getDefaultPresetFile();
    return id <= factoryPresetCount + 1 ? factoryPresets[id - 2] : userPresets[id - 2 - factoryPresetCount];
}

int TopBarComponent::getItemIdOf (const juce::File& file) const
{
    const auto path = file.getFullPathName();
    if (path == processor.getDefaultPresetFile().getFullPathName())
        return 1;

    for (int i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].getFullPathName() == path)
            return 2 + i;

    for (int i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].getFullPathName() == path)
            return factoryPresetCount + 2 + i;

    return 0;
}

void TopBarComponent::comboBoxChanged (juce::ComboBox*)
{
    const int id = presetBox.getSelectedId();
    if (id <= 0)
        return;

    // A file that has gone since the list was made cannot be read either.
    const auto file = getFileOfItem (id);

    if (processor.setActivePresetFile (file, true, true))
    {
        refusedItemId = 0;
        return;
    }

    // The processor has told the player; the list shows again what plays.
    showActivePreset();
    refusedItemId = id;
}

void TopBarComponent::stepPreset (int delta)
{
    rereadPresetFolders();

    const int selected = presetBox.getSelectedId();
    const int current = refusedItemId != 0 ? refusedItemId : selected != 0 ? selected : lastSelectedItemId;

    int id = current + delta;
    if (id > getNumItems())
        id = 1;
    if (id == 0)
        id = getNumItems();

    presetBox.setSelectedId (id, juce::sendNotificationAsync);
}

void TopBarComponent::showModifiedMarker()
{
    const int selected = presetBox.getSelectedId();
    if (presetBox.getText().startsWith (modifiedMarker) || selected <= 0)
        return;

    lastSelectedItemId = selected;
    presetBox.setText (modifiedMarker + presetBox.getText(), juce::dontSendNotification);
}

void TopBarComponent::stageModeChanged()
{
    showActivePreset();
}

void TopBarComponent::showActivePreset()
{
    refusedItemId = 0;
    presetBox.setSelectedId (getActivePresetItemId(), juce::dontSendNotification);
    // A slot that loaded nothing leaves the preset as it was, changes included.
    if (processor.isPresetModified())
        showModifiedMarker();
}

void TopBarComponent::tell (const juce::String& heading, const juce::String& detail)
{
    processor.playerNotices.post ({ heading, detail });
}

void TopBarComponent::showUnreadablePreset (const juce::File& file)
{
    tell ("PRESET \"" + ZeCapitals::of (zeFileDisplayName (file.getFullPathName())) + "\" CANNOT BE READ",
                               file.getFullPathName());
    showActivePreset();
}

//==================================================================================================
void TopBarComponent::savePreset()
{
    // With no preset file to write into (none chosen, or it has gone), saving means naming one.
    if (hasNoFile (processor.getActivePresetFile()))
    {
        showSaveAsDialog();
        return;
    }

    const auto file = processor.getActivePresetFile();
    if (const auto saved = processor.savePresetFile (file); saved.failed())
    {
        showFailedSave (file, saved.getErrorMessage());
        return;
    }

    showActivePreset();
}

void TopBarComponent::showSaveAsDialog()
{
    auto& nameEditor = saveAsDialog.getNameEditor();
    // Setting the text anew clears the editor's undo history.
    nameEditor.setText (nameEditor.getText(), false);
    nameEditor.selectAll();
    if (auto* editor = getParentComponent())
        editor->repaint();
    saveAsDialog.repaint();
    saveAsDialog.setVisible (true);
    if (saveAsDialog.isShowing())
        nameEditor.grabKeyboardFocus();
}

void TopBarComponent::savePresetAs()
{
    const auto name = saveAsDialog.getNameEditor().getText();
    // The dialog refuses such names already; the file must stay inside the user folder whoever
    // calls this.
    if (name.isEmpty() || SaveAsComponent::findNameProblem (name).isNotEmpty())
        return;

    const auto target = userFolder.getChildFile (name + ".xml");
    if (target.getParentDirectory() != userFolder)
        return;

    // Another preset's file is replaced only when the player says so; NO brings the name back. So is
    // a link of the player's there, even one that leads nowhere now.
    if (! ZePlayerFile::isFree (target))
    {
        confirmDialog.showQuestion ("REPLACE PRESET \"" + ZeCapitals::of (name) + "\" ?",
                                    [this, target] { writePresetAs (target); }, "REPLACE", "NO",
                                    [this] { showSaveAsDialog(); });
        return;
    }

    writePresetAs (target);
}

void TopBarComponent::writePresetAs (const juce::File& target)
{
    // Only a preset that is on the disk becomes the active one: until then the sound stays linked
    // to the preset it came from, its star included.
    if (const auto saved = processor.savePresetFile (target); saved.failed())
    {
        showFailedSave (target, saved.getErrorMessage());
        return;
    }

    processor.setActivePresetFile (target, false, false);

    refreshPresetList();
    showActivePreset();
}

void TopBarComponent::showFailedSave (const juce::File& file, const juce::String& reason)
{
    tell ("PRESET \"" + ZeCapitals::of (zeFileDisplayName (file.getFullPathName())) + "\" NOT SAVED: " + reason,
                               file.getFullPathName());
}

void TopBarComponent::askDeletePreset()
{
    if (presetBox.getSelectedId() < 2)
        return;

    confirmDialog.showDeletePreset (processor.getActivePresetFile().getFullPathName());
}

void TopBarComponent::deleteActivePreset()
{
    // A preset reached through a linked folder goes from there; a preset that is a link goes as a
    // link, and what it leads to stays (ZePlayerFile).
    const auto file = processor.getActivePresetFile();
    const auto whyNot = ZePlayerFile::findWhyNotDeleted (processor.presetFolder, file,
                                                         { processor.getDefaultPresetFile(), processor.stageModeFile });
    const auto removal = whyNot.isEmpty() ? ZePlayerFile::remove (file) : ZePlayerFile::Removal { juce::Result::fail (whyNot), 1, 1 };

    if (removal.result.failed())
    {
        // Still there: it stays the active preset, listed and chosen.
        tell ("PRESET \"" + ZeCapitals::of (zeFileDisplayName (file.getFullPathName())) + "\" NOT DELETED: "
                  + removal.result.getErrorMessage(),
              file.getFullPathName());
        rereadPresetFolders();
        return;
    }

    processor.setActivePresetFile (juce::File(), false, true);

    refreshPresetList();
    presetBox.setSelectedId (0, juce::dontSendNotification);
    lastSelectedItemId = 1;
    refusedItemId = 0;
}

//==================================================================================================
void TopBarComponent::openSearchDialog()
{
    searchChooser = std::make_unique<juce::FileChooser> ("Search Preset ...", userFolder, "*.xml");
    auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // JUCE's own dialog (Linux without zenity or kdialog) makes its file field read-only, caret
    // and all, whenever several files can be chosen: there it offers one file, whose name can be
    // typed, as the impulse-response import's does.
    if (juce::FileChooser::isPlatformDialogAvailable())
        chooserFlags |= juce::FileBrowserComponent::canSelectMultipleItems;
    searchChooser->launchAsync (chooserFlags, [this] (const juce::FileChooser& chooser) { loadPresetFile (chooser.getResults()); });
}

juce::String TopBarComponent::makeImportName (const juce::String& baseName, juce::StringArray& takenNames)
{
    auto name = baseName;
    for (int counter = 1; takenNames.contains (name); ++counter)
        name << "_" << counter;
    takenNames.add (name);
    return name;
}

void TopBarComponent::loadPresetFile (const juce::Array<juce::File>& chosenFiles)
{
    // Taken names as the folder holds them now: a preset copied in meanwhile is never written over.
    auto takenNames = namesTakenIn (userFolder);
    const auto factoryListed = listPresetFilesByPath (factoryFolder), userListed = listPresetFilesByPath (userFolder);

    juce::Array<juce::File> refused;
    // The first copy that could not be written, and why: the player hears of it before anything
    // else, since a preset chosen to keep is not there.
    juce::File unwritten;
    juce::String unwrittenReason;
    for (const auto& chosen : chosenFiles)
    {
        if (chosen.getFullPathName().isEmpty() || ! chosen.exists())
            continue;

        if (chosen.isAChildOf (factoryFolder) || chosen.isAChildOf (userFolder))
        {
            processor.setActivePresetFile (chosen, true, true);
            showActivePreset();
            continue;
        }

        // A dialog may name a preset of the lists by where it really lies (through a linked
        // folder or a link): that preset is loaded, never copied in beside itself.
        if (const auto listed = findSameFile (chosen, { factoryListed, userListed }); listed != juce::File())
        {
            processor.setActivePresetFile (listed, true, true);
            showActivePreset();
            continue;
        }

        // Only a preset is worth a place in the list: anything else would show there and load
        // nothing. The file is read once: the copy holds the bytes that were checked, and loads
        // from what was read.
        juce::MemoryBlock bytes;
        auto state = ZePresetBlock::read (chosen, bytes);
        if (state == nullptr)
        {
            refused.add (chosen);
            continue;
        }

        const auto name = makeImportName (zeFileDisplayName (chosen.getFullPathName()), takenNames);
        const auto target = userFolder.getChildFile (name + chosen.getFileExtension());
        if (const auto written = ZePresetBlock::writeFile (target, bytes); written.failed())
        {
            if (unwritten == juce::File())
                unwritten = target, unwrittenReason = written.getErrorMessage();
            continue;
        }

        if (chosenFiles.size() == 1)
            processor.setActivePresetFile (target, *state, true);
    }

    refreshPresetList();
    showActivePreset();

    if (unwritten != juce::File())
        showFailedSave (unwritten, unwrittenReason);
    else if (refused.size() == 1)
    {
        tell ("NOT IMPORTED: THIS FILE HOLDS NO READABLE PRESET", refused.getFirst().getFullPathName());
    }
    else if (! refused.isEmpty())
    {
        juce::StringArray names;
        for (const auto& file : refused)
            names.add (file.getFileName());
        tell ("NOT IMPORTED: " + juce::String (refused.size()) + " FILES HOLD NO READABLE PRESET",
                                   names.joinIntoString (", "));
    }
}

void TopBarComponent::openUserGuide()
{
    const auto page = ZeUserManual::pageIn (processor.rootFolder);

    // Deleted since the program started: it comes back as at the next start.
    if (! page.existsAsFile())
        ZeUserManual::install (processor.rootFolder);

    if (! page.existsAsFile())
    {
        userGuideLink = {};
        tell ("THE USER MANUAL COULD NOT BE WRITTEN TO THE USER FOLDER",
                                   page != juce::File() ? page.getFullPathName() : juce::String ("There is no Documents folder"));
        return;
    }

    userGuideLink = juce::URL (ZeUserManual::fileUrlOf (page));
    if (openInBrowser == nullptr)
        return;

    // Without a program to open it the player still learns where the manual is.
    openInBrowser (userGuideLink, [safe = juce::Component::SafePointer<TopBarComponent> (this), page]
    {
        if (safe != nullptr)
            safe->tell ("NO PROGRAM COULD OPEN THE USER MANUAL. IT IS HERE:", page.getFullPathName());
    });
}

//==================================================================================================
void TopBarComponent::paint (juce::Graphics&)
{
    bool anyTarget = false;
    for (int i = 0; i < ZeDynamicControl_I::numTargets; ++i)
        anyTarget = anyTarget || processor.dynamicControl.isTargetEnabled (i);

    auto colour = textColour;
    if (anyTarget)
    {
        const auto* isOn = processor.apvts.getRawParameterValue ("isDynControlOn");
        colour = (isOn != nullptr && isOn->load() != 0.0f) ? greenColour : overdriveColour;
    }

    dynamicControlButton.setColour (juce::TextButton::textColourOnId, ZeColourVariants::pressed (colour));
    dynamicControlButton.setColour (juce::TextButton::textColourOffId, colour);
}

void TopBarComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    productLabel.setBounds (0, 0, (int) (0.1904f * w), getHeight());
    productLabelFont.setHeight (0.6f * h);
    productLabel.setFont (productLabelFont);

    const int b = (int) (0.16f * w), s = (int) (0.3061f * h);
    const int boxX = (int) ((w - (float) b) * 0.5f), y = (int) ((h - (float) s) * 0.5f);
    presetBox.setBounds (boxX, y, b, s);

    const int g = (int) (0.012f * w), g2 = (int) ((float) g * 0.5f);

    previousButton.setBounds (boxX - g2 - s, y, s, s);
    saveButton.setBounds (previousButton.getX() - g - s, y, s, s);
    saveAsButton.setBounds (saveButton.getX() - g - s, y, s, s);

    nextButton.setBounds (boxX + g2 + b, y, s, s);
    deleteButton.setBounds (nextButton.getX() + g + s, y, s, s);
    searchButton.setBounds (deleteButton.getX() + g + s, y, s, s);

    const int d = (getHeight() - 2 * s) / 3;
    userManualButton.setBounds (getWidth() - d - s, d, s, s);
    int x = userManualButton.getX();
    if (ZePluginAudioProcessor::isStandalone())
    {
        audioSettingsButton.setBounds (x - d - s, d, s, s);
        x = audioSettingsButton.getX();
    }
    dynamicControlButton.setBounds (x - d - s, d, s, s);

    // Under the right group, ending with it; wider to the left where "STAGE MODE" needs more room
    // than the icons above it to be drawn at full size (in the plug-ins the group is two icons).
    const int e = d + s;
    const int stageHeight = (int) ((h - (float) e) * 0.6f);
    const int stageRight = getWidth() - d;
    const int captionWidth = (int) std::ceil (ZeLookAndFeel::getFullSizeCaptionWidth (stageModeButton.getButtonText(),
                                                                                      (float) stageHeight, true));
    const int stageX = juce::jmin (dynamicControlButton.getX(), stageRight - captionWidth);
    stageModeButton.setBounds (stageX, (int) ((h - (float) e) * 0.2f + (float) e), stageRight - stageX, stageHeight);

    confirmDialog.setBounds (getLocalBounds());
    saveAsDialog.setBounds (getLocalBounds());
}
