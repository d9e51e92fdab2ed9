#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One line of text in a box that ends where the neighbouring controls begin, for every name a
// player gives (presets, impulse responses, scenes, slots) wherever it is shown. The text stays at
// its own size when it fits; a longer one is drawn smaller, down to the smallest readable size; one
// that is still too long keeps that size and is cut short with an ellipsis. Nothing is squeezed
// narrower, and nothing is ever drawn outside the box.
//
// Widths are the font's own glyph advances, the same ones drawing places the glyphs by, so what
// fits here fits on the screen, whatever the script (accented Latin, Cyrillic, CJK through the
// font's fallback) and however long a word without spaces runs.
class ZeFittedText
{
public:
    // The readable minimum: half the text's own height, and never less than 11 px (a text drawn
    // smaller than 11 px to begin with is not made smaller). At half its size a scene name is still
    // the largest text of its page and a slot or list name no smaller than the editor's small
    // captions; under 11 px the text face's capitals blur together at the smallest editor size.
    static constexpr float minimumScale = 0.5f;
    static constexpr float minimumHeight = 11.0f;

    // The height a text of this height may be made smaller to, at the least.
    static float smallestHeight (float fullHeight) noexcept;

    struct Layout
    {
        juce::String text;            // what is drawn: the text itself, or cut short and ending in "…"
        juce::Font font;              // the font at the height it is drawn
        juce::Rectangle<float> line;  // the drawn line's box (advance widths, font height), inside the box
    };

    // Lays the text out in `box` with the font's height as its own. When the text must be cut,
    // the cut falls at the end of `shortenable` (characters as indices of `text`; empty: the whole
    // text), so a question keeps its words around a long quoted name: DELETE PRESET "A VERY LO…" ?
    // When even the rest does not fit, the whole text is cut.
    static Layout layOut (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                          juce::Justification justification, juce::Range<int> shortenable = {});

    // Draws the layout in the graphics context's current colour.
    static void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                      juce::Justification justification, juce::Range<int> shortenable = {});

    // The part of a heading between its first and last double quote: the name it quotes. Empty
    // when the heading quotes nothing.
    static juce::Range<int> quotedPart (const juce::String& heading);
};
