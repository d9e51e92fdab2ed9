#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A combo box whose owner brings its list up to date right before the list pops up, so files
// copied into a folder while the program runs are listed the moment the player opens the list.
// Message thread only, like every pop-up.
class ZeListComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    // Runs before the list shows, however it is opened (a click, the keyboard, accessibility).
    std::function<void()> onOpening;

    void showPopup() override;
};
