/*
 * Runs the owner's onOpening, when set, before the stock pop-up shows.
 */
#include "editor/ZeListComboBox.h"

void ZeListComboBox::showPopup()
{
    if (onOpening != nullptr)
        onOpening();
    juce::ComboBox::showPopup();
}
