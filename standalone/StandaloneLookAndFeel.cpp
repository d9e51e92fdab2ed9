/*
 * Draws the outlined pill and the fitted text of text buttons whose component ID is "txt" or
 * "stxt". drawButtonBackground hands off to drawTextButtonOutline, which draws nothing for any
 * other ID. drawButtonText sizes the font from the button's height by ID, and both pick the on or
 * off text colour from whether the button is drawn down.
 */
#include "standalone/StandaloneLookAndFeel.h"

namespace juce
{
namespace
{
bool hasTextButtonId (const Component& c)
{
    const auto& id = c.getComponentID();
    return id == "txt" || id == "stxt";
}

Colour textColourFor (const Button& button, bool isDown)
{
    return button.findColour (isDown ? TextButton::textColourOnId : TextButton::textColourOffId);
}
} // namespace

void StandaloneLookAndFeel::drawTextButtonOutline (Graphics& g, Button& button, bool isDown)
{
    if (! hasTextButtonId (button))
        return;

    const auto h = (float) button.getHeight();
    // The inset, corner radius and line width all scale with the height: a 40-pixel button gets a
    // 3-pixel inset, 8-pixel corners and a 3-pixel line, and jmax keeps the rectangle from going
    // negative on very small buttons.
    const auto inset = 0.075f * h;
    const auto area = button.getLocalBounds().toFloat();
    const Rectangle<float> outline (area.getX() + inset, area.getY() + inset,
                                    jmax (0.0f, area.getWidth() - 2.0f * inset),
                                    jmax (0.0f, area.getHeight() - 2.0f * inset));

    g.setColour (textColourFor (button, isDown));
    g.drawRoundedRectangle (outline, 0.2f * h, 0.075f * h);
}

void StandaloneLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                                  bool, bool shouldDrawButtonAsDown)
{
    drawTextButtonOutline (g, button, shouldDrawButtonAsDown);
}

void StandaloneLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto& id = button.getComponentID();
    const auto h = (float) button.getHeight();

    // A button with any other ID keeps the graphics context's current font.
    if (id == "txt")
        g.setFont (g.getCurrentFont().withHeight (0.7f * h));
    else if (id == "stxt")
        g.setFont (g.getCurrentFont().withHeight (0.64f * h));

    g.setColour (textColourFor (button, shouldDrawButtonAsDown));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), Justification::centred, 1, 1.0f);
}
} // namespace juce
