#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The cabinet panel: switches the cabinet, chooses its impulse response from the WAV files of the
// IRs folder (its sub-folders as sub-menus), steps through them, and imports or deletes the user's
// files through a small menu. The cabinet stage owns the current and default paths and the
// loading; the panel hands it a path and is told when a preset load changed it.
//
// Files and folders are removed only when their real location lies inside the IRs folder, so
// neither a path restored from elsewhere nor a link inside the folder can make the panel delete
// anything outside it.
class CabComponent : public juce::Component,
                     public juce::ComboBox::Listener
{
public:
    explicit CabComponent (ZePluginAudioProcessor& processor);
    ~CabComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    void refreshIrList();
    int getCurrentIrItemId() const;
    void showManageIrsMenu();
    // Runs when the import dialog has finished.
    void importIrFiles (const juce::FileChooser& chooser);
    // Copies a chosen file or folder into the IRs folder under a free name.
    void importIrFiles (const juce::File& chosen);
    // false: deletes the current file; true: the folder that holds it. Then the default returns.
    void deleteIrOrFolder (bool folder);

    void selectPrevious();
    void selectNext();

    const juce::StringArray& getIrFiles() const { return irFiles; }
    juce::ComboBox& getIrBox() { return irBox; }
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
    void step (int direction);
    void reselectCurrentFile();
    void markPresetModified();

    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    const juce::Colour cabColour { 0xff72a276 };
    juce::Label titleLabel;
    juce::ToggleButton powerButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    juce::File irRootFolder;
    juce::StringArray irFiles;
    juce::ComboBox irBox;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabComponent)
};
