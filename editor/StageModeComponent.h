#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/StageModeSettingsComponent.h"
#include "editor/ZeListComboBox.h"
#include "editor/ZeLookAndFeel.h"
#include "processor/ZePluginAudioProcessor.h"

#include <array>
#include <functional>

// The stage-mode overlay: the current scene's name between Previous and Next, and its six slots,
// each with an editable name, a toggle that selects the slot (loading its preset) and a combo box
// that chooses the slot's preset. Settings opens the remote-control overlay, Close hides the panel.
//
// The panel reads scene and slot data straight from the processor and follows every scene or slot
// change, whatever its source (its own buttons, MIDI, OSC, host programs), as a stage-mode
// listener. What another instance (a second plug-in, the standalone program) saves in the shared
// stage-mode file shows when the panel opens, when a slot's list opens, and within a second while
// the panel is open. Message thread only.
class StageModeComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public ZePluginAudioProcessor::StageModeListener,
                           private juce::Timer
{
public:
    static constexpr int numSlots = 6;

    explicit StageModeComponent (ZePluginAudioProcessor& processor);
    ~StageModeComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    // Names, preset selections and the lit toggle from the processor; then a repaint.
    void stageModeChanged() override;

    // Reads the preset folders again and rebuilds the six combo boxes' lists, each box keeping its
    // slot's preset selected; nothing is stored. The editor calls it each time it opens the panel,
    // and every slot's list calls it as it opens, so presets saved or copied in meanwhile are there.
    void refreshPresetLists();

    void refreshNames();
    void refreshPresetSelections();

    // Takes up what other instances saved since and shows it. Not while a name is being typed,
    // which would be dropped: that waits for the next look.
    void followOtherInstances();

    // How often the open panel looks at the stage-mode file: one look at its entry each time.
    static constexpr int followIntervalMs = 1000;

    // The combo box item of a slot preset name: 1 for the default preset, 2 + position for a
    // factory file, 2 + factory count + position for a user file, 0 for none (exact names).
    int getPresetItemId (const juce::String& name) const;
    // The slot preset name an item stands for; empty for an ID that lists nothing.
    juce::String getPresetName (int itemId) const;

    //==============================================================================================
    // The children and layout values, reachable for the editor and for tests.
    ZeLookAndFeel lookAndFeel;
    StageModeSettingsComponent settingsPanel;
    float cornerSize = 10.0f;
    juce::TextButton closeButton, settingsButton, previousButton, nextButton;
    juce::Label sceneLabel { "Scene 1", "Scene 1" };
    float slotCornerSize = 50.0f;
    std::array<juce::Colour, numSlots> slotColours;
    std::array<juce::Colour, numSlots> slotNameColours;
    std::array<juce::Rectangle<float>, numSlots> slotAreas;
    std::array<juce::Rectangle<float>, numSlots> slotNameAreas;
    std::array<juce::Label, numSlots> slotLabels;
    std::array<juce::ToggleButton, numSlots> slotButtons;
    std::array<ZeListComboBox, numSlots> slotCombos;
    std::array<juce::PopupMenu, numSlots> factoryMenus, userMenus;
    juce::Array<juce::File> factoryPresetFiles, userPresetFiles;

private:
    void setUpIconButton (juce::TextButton& button, const juce::String& glyph, const juce::String& tooltip,
                          const juce::String& componentId);
    void setUpNameLabel (juce::Label& label, std::function<void (const juce::String&)> store);
    void updateSlotTextColours();
    void timerCallback() override { followOtherInstances(); }

    ZePluginAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageModeComponent)
};
