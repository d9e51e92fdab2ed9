/*
 * Draws popup menu items as a single line of left-indented text. Only an active item under the
 * mouse gets the highlight fill and colour. The resizable frame is a one-pixel rectangle.
 */
#include "editor/PopupLookAndFeel.h"

void PopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                          bool isHighlighted, bool, bool, const juce::String& text,
                                          const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    // A highlighted but inactive item is drawn like an unhighlighted one.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (findColour (juce::PopupMenu::textColourId));
    }

    // The indent is 40% of the item height, capped at its width. A 25 px item gets a 10 px indent
    // and a 17.5 px font.
    const int indent = juce::jmin (area.getWidth(), (int) (0.4f * (float) area.getHeight()));
    g.setFont (g.getCurrentFont().withHeight (0.7f * (float) area.getHeight()));
    g.drawFittedText (text, area.withTrimmedLeft (indent), juce::Justification::centredLeft, 1);
}

// The border sizes are ignored; the frame is always one pixel wide.
void PopupLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.drawRect (0, 0, w, h, 1);
}
