#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ConfirmComponent.h"
#include "editor/SaveAsComponent.h"
#include "editor/ZeDesktopOpener.h"
#include "editor/ZeListComboBox.h"
#include "editor/ZeLookAndFeel.h"
#include "processor/ZePluginAudioProcessor.h"

#include <functional>
#include <memory>

// The strip across the top of the editor: the product label, the preset list with its buttons
// (save as, save, previous, next, delete, search) and the buttons that open the dynamic-control,
// stage-mode and (standalone only) audio-settings overlays and the user manual.
//
// Item ids of the preset list: 1 "Default"; then the factory presets from 2; then the user
// presets. While the preset differs from its file, the list shows "*" before the name and reports
// no selection; stepping then starts from the item that was marked.
//
// What the bar has to tell waits its turn with every other notice of the editor (ZePlayerNotices,
// shown by the editor in the bar's confirm dialog).
//
// A preset that cannot be read (chosen, stepped to, named by a stage slot) loads nothing: the bar
// says so in its confirm dialog and goes on showing the preset that plays; the next step starts
// from the refused item, so stepping can pass it.
//
// A save that fails (Save or Save as) writes nothing, says which file and why in the same dialog,
// and leaves the active preset, its star and the old file as they were. A delete that fails says
// so the same way; the preset stays active, listed and chosen.
//
// The lists show the presets as the player reaches them through the Presets folder, links on the
// way allowed (ZePlayerFile): a preset the search dialog names by where it really lies is the
// listed one, not a file to copy in.
//
// The two preset folders are read again whenever the list opens, before Previous and Next step and
// before an import picks a free name, so presets copied in while the program runs are there.
//
// Message thread only. The processor's preset-changed and preset-unreadable callbacks are posted
// to the message thread by the processor itself; the bar clears them when it goes.
class TopBarComponent : public juce::Component,
                        public juce::ComboBox::Listener,
                        public ZePluginAudioProcessor::StageModeListener
{
public:
    explicit TopBarComponent (ZePluginAudioProcessor& processor);
    ~TopBarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void stageModeChanged() override;

    std::function<void()> onShowDynamicControl, onShowStageMode, onShowAudioSettings;

    void refreshPresetList();
    // Reads both folders again and shows the active preset as before; the marked item and a
    // refused one keep their files though their ids may move.
    void rereadPresetFolders();
    int getActivePresetItemId() const;
    void stepPreset (int delta);
    void showModifiedMarker();

    void savePreset();
    void showSaveAsDialog();
    void savePresetAs();
    void askDeletePreset();
    void deleteActivePreset();
    void openSearchDialog();
    void loadPresetFile (const juce::Array<juce::File>& chosenFiles);
    void openUserGuide();
    // Tells the player that a preset file cannot be read, and shows the preset that plays.
    void showUnreadablePreset (const juce::File& file);
    // Tells the player that the preset could not be saved to `file`, and why (a system error
    // number).
    void showFailedSave (const juce::File& file, const juce::String& reason);

    // Hands a URL to the system's browser and calls `onFailure` when nothing could open it; tests
    // put a launcher of their own here.
    std::function<void (const juce::URL&, std::function<void()> onFailure)> openInBrowser {
        [this] (const juce::URL& url, std::function<void()> onFailure) { desktopOpener.open (url, std::move (onFailure)); }
    };
    const juce::URL& getUserGuideLink() const noexcept { return userGuideLink; }
    ZeDesktopOpener& getDesktopOpener() noexcept { return desktopOpener; }

    // The name an imported preset gets: its base name, with "_1", "_2", ... appended in turn while
    // the name is taken. The new name is added to `takenNames`, so several files of one import
    // that share a base name each get their own.
    static juce::String makeImportName (const juce::String& baseName, juce::StringArray& takenNames);

    int getNumItems() const noexcept { return 1 + factoryPresetCount + userPresetCount; }
    const juce::Array<juce::File>& getFactoryPresets() const noexcept { return factoryPresets; }
    const juce::Array<juce::File>& getUserPresets() const noexcept { return userPresets; }
    ZeListComboBox& getPresetBox() noexcept { return presetBox; }
    ConfirmComponent& getConfirmDialog() noexcept { return confirmDialog; }
    SaveAsComponent& getSaveAsDialog() noexcept { return saveAsDialog; }
    juce::Label& getProductLabel() noexcept { return productLabel; }
    int getLastSelectedItemId() const noexcept { return lastSelectedItemId; }

    // The buttons by tooltip ("Save as", "Save", "Previous", "Next", "Delete", "Search",
    // "User Manual", "Dynamic Control", "Audio Settings") and "STAGE MODE" for the stage-mode
    // button; nullptr for a button this program does not have.
    juce::TextButton* findButton (const juce::String& name);

private:
    // Selects the active preset's item, with the marker while the preset is modified.
    void showActivePreset();
    // The item of a listed file (1 for the default preset), 0 for none; and the file of an item.
    int getItemIdOf (const juce::File& file) const;
    juce::File getFileOfItem (int itemId) const;
    // Writes the preset under the save-as name, once any question about it is answered.
    void writePresetAs (const juce::File& target);
    // Queues a message for the player (ZePlayerNotices).
    void tell (const juce::String& heading, const juce::String& detail);

    ZePluginAudioProcessor& processor;
    juce::Label productLabel;
    juce::Font productLabelFont;
    ZeLookAndFeel lookAndFeel;
    const juce::String modifiedMarker { "*" };
    int lastSelectedItemId = 1;
    ZeListComboBox presetBox;
    juce::PopupMenu factoryMenu, userMenu;
    juce::Array<juce::File> factoryPresets;
    juce::File factoryFolder;
    int factoryPresetCount = 0;
    juce::Array<juce::File> userPresets;
    juce::File userFolder;
    int userPresetCount = 0;
    std::unique_ptr<juce::FileChooser> searchChooser;

    juce::TextButton saveAsButton, saveButton, previousButton, nextButton, deleteButton, searchButton,
        userManualButton, dynamicControlButton, stageModeButton { "STAGE MODE" }, audioSettingsButton;

    ConfirmComponent confirmDialog;
    SaveAsComponent saveAsDialog;
    // The user manual in the user folder, as a local file URL; empty without a user folder or
    // when the manual could not be written there.
    juce::URL userGuideLink;
    ZeDesktopOpener desktopOpener;
    // The item of a preset that was refused, where the next step starts; 0 when none was.
    int refusedItemId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBarComponent)
};
