#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// Draws the standalone window's "UNMUTE INPUT" button like the editor's small text buttons: an
// outlined pill and fitted text, chosen by the button's component ID ("txt" or "stxt"). Every other
// control keeps LookAndFeel_V4's default drawing.
class StandaloneLookAndFeel : public LookAndFeel_V4
{
public:
    void drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonText (Graphics& g, TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The outlined background of a "txt" or "stxt" text button, nothing for any other ID.
    static void drawTextButtonOutline (Graphics& g, Button& button, bool isDown);
};
} // namespace juce
