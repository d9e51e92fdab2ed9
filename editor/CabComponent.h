#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "editor/ZeIrImport.h"
#include "editor/ZeListComboBox.h"
#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The cabinet panel: switches the cabinet, chooses its impulse response from the WAV files of the
// IRs folder (its folders, at any level the list goes, as sub-menus in sub-menus), steps through
// them, and imports or deletes the user's
// files through a small menu. The cabinet stage owns the current and default paths and the
// loading; the panel hands it a path and is told when a preset load changed it.
//
// Files and folders are removed as the list shows them, below the IRs folder as named, links on
// the way allowed (ZePlayerFile): a link goes as a link, never what it leads to; never the
// default response, nor a folder that holds it or the IRs folder. A delete that cannot go, or
// goes only in part, is told with the reason; what is still there stays listed, and the current
// file chosen while it is there.
//
// The list and the import take files named ".wav" in any letter case. Only such files that the
// cabinet can read are imported (what the list shows; ZeIrImport), a write that fails leaves no
// file and is told with its reason, and a chosen file that cannot be read
// (damaged, replaced since, or holding what no real impulse response does) leaves the cabinet and
// the list on the response that plays; both are told to the player. Stepping goes on from a
// refused item, so it can pass it.
class CabComponent : public juce::Component,
                     public juce::ComboBox::Listener
{
public:
    // The list shows the WAV files of the IRs folder and of its folders down to this many levels
    // (a pack's cabinet, microphone and position folders take three), each folder a sub-menu. An
    // import copies nothing deeper.
    static constexpr int deepestListedLevel = 8;
    // The entries (files of any kind and folders) the list reads at most, so that a folder of
    // more than any library holds cannot make every step of Previous and Next slow.
    static constexpr int mostEntriesWalked = 20000;

    explicit CabComponent (ZePluginAudioProcessor& processor);
    ~CabComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    void refreshIrList();
    // Reads the IRs folder again, keeps the current file selected and the refused one to step on
    // from, and leaves the preset as it is: the list opening and Previous and Next do this first, so
    // files copied in while the program runs are there.
    void rereadIrFolder();
    int getCurrentIrItemId() const;
    void showManageIrsMenu();
    // Runs when the import dialog has finished.
    void importIrFiles (const juce::FileChooser& chooser);
    // Starts copying a chosen file or folder into the IRs folder under a free name (ZeIrImport):
    // of a folder, the files the list shows (WAV files down to the deepest level it lists) that can
    // be read. The copying runs beside the window, which answers meanwhile, and a ring round the
    // cabinet glyph shows how far it has come; one import runs at a time, and the menu offers no
    // other meanwhile. Once it is over the list is read again and what cannot be written is told
    // with the reason, the WAV files that cannot be read or lie too deep are named in one message
    // each, and other files are left out without one. A panel that closes stops its import.
    void importIrFiles (const juce::File& chosen);
    bool isImporting() const noexcept { return runningImport != nullptr; }
    // What a choice in the manage menu does: 1 import, 2 delete the IR, 3 delete its folder (both
    // asked first), 0 nothing.
    void handleManageMenuResult (int result);
    // Asks through `askToConfirm` about deleting the current file (false) or the folder that holds
    // it (true), naming it, and for a folder how many files it holds; deletes only once confirmed,
    // and only what the question named. When there is nothing it may delete, the player is told
    // why instead.
    void askDeleteIrOrFolder (bool folder);
    // false: deletes the current file; true: the folder that holds it. Then the default returns,
    // unless the current file is still there.
    void deleteIrOrFolder (bool folder);

    // Shows a question and runs the action when the player confirms it (the editor hands it to
    // the top bar's confirm dialog). Without it nothing is ever deleted from the menu.
    std::function<void (const juce::String& question, std::function<void()> onConfirm)> askToConfirm;
    // Tells the player what could not be done: a heading and a detail shown as it is (a path, file
    // names). The editor hands it to the top bar's confirm dialog.
    std::function<void (const juce::String& heading, const juce::String& detail)> tellPlayer;

    void selectPrevious();
    void selectNext();

    const juce::StringArray& getIrFiles() const { return irFiles; }
    ZeListComboBox& getIrBox() { return irBox; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::ToggleButton& getPowerButton() { return powerButton; }
    juce::TextButton& getManageButton() { return manageButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getNextButton() { return nextButton; }
    juce::Rectangle<int> getGlyphArea() const { return glyphArea; }
    juce::LookAndFeel& getPanelLookAndFeel() { return lookAndFeel; }
    juce::LookAndFeel& getPopupLookAndFeel() { return popupLookAndFeel; }
    juce::Colour getGlyphColour() const;

private:
    struct ListWalk;
    // Adds the WAV files of `folder` (at `level` below the IRs folder) to `menu`, then a sub-menu
    // for each of its folders that holds any.
    void addFolderToList (const juce::String& folder, juce::PopupMenu& menu, int level, ListWalk& walk);
    // Lists what an import copied and tells what it left behind: files that could not be written
    // and why, files that cannot be read, files too deep for the list, and files copied that the
    // list cannot show.
    void finishImport (const juce::File& chosen, bool isFolder, const ZeIrImport::Outcome& outcome);
    void tellImportOutcome (const juce::File& chosen, bool isFolder, const ZeIrImport::Outcome& outcome);
    void paintImportProgress (juce::Graphics& g);
    struct Deletion
    {
        juce::File target;
        // Without a target: the player's message saying why nothing goes.
        juce::String whyNot;
    };
    // The current file, or the folder that holds it, when the panel may delete it; else none.
    Deletion findDeletionTarget (bool folder) const;
    void step (int direction);
    void reselectCurrentFile();
    void markPresetModified();
    void tell (const juce::String& heading, const juce::String& detail);

    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    const juce::Colour cabColour { 0xff72a276 };
    juce::Label titleLabel;
    juce::ToggleButton powerButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    juce::File irRootFolder;
    juce::StringArray irFiles;
    ZeListComboBox irBox;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TextButton manageButton, previousButton, nextButton;
    std::array<juce::TextButton*, 3> buttons;
    const std::array<juce::String, 3> tooltips { "Manage IRs", "Previous", "Next" };
    juce::Font glyphFont;
    juce::Rectangle<int> glyphArea;
    juce::String cabGlyph;
    PopupLookAndFeel popupLookAndFeel;
    juce::PopupMenu manageMenu;

    std::atomic<float>* rawIsCabOn = nullptr;
    // The item of a file the cabinet refused, where the next step starts; 0 when none was.
    int refusedItemId = 0;

    // Last, so that it stops before anything it calls back into goes.
    std::unique_ptr<ZeIrImport> runningImport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabComponent)
};
