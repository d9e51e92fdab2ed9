/*
 * Fits one line of text into a box's width. If the text fits at the given font it is kept.
 * Otherwise it is shrunk in proportion to the room, down to a readable minimum, and failing that
 * it is shortened with an ellipsis at the smallest font. layOut returns the chosen text, font and
 * justified line rectangle, and draw draws it, or skips drawing when layOut leaves the text empty.
 */
#include "editor/ZeFittedText.h"

namespace
{
const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

float widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// The text with as much of `part` as fits `room` before the ellipsis; empty when not even the
// ellipsis fits with the rest.
juce::String cutShort (const juce::String& text, juce::Range<int> part, const juce::Font& font, float room)
{
    const auto head = text.substring (0, part.getStart());
    const auto middle = text.substring (part.getStart(), part.getEnd());
    const auto tail = text.substring (part.getEnd());
    const auto keeping = [&] (int characters) { return head + middle.substring (0, characters).trimEnd() + ellipsis + tail; };

    // If even the ellipsis with the head and tail is too wide, the result is empty.
    if (widthOf (font, keeping (0)) > room)
        return {};

    // The widest cut that fits: widths grow with every character kept.
    int fits = 0, tooWide = middle.length();
    // fits always holds a length that fits, starting at the zero just checked. The search never
    // tests keeping the whole part.
    while (tooWide - fits > 1)
    {
        const int mid = (fits + tooWide) / 2;
        if (widthOf (font, keeping (mid)) <= room)
            fits = mid;
        else
            tooWide = mid;
    }
    return keeping (fits);
}
} // namespace

float ZeFittedText::smallestHeight (float fullHeight) noexcept
{
    // The result is never above the full height, so a minimum larger than the font leaves the font
    // unchanged.
    return juce::jmin (fullHeight, juce::jmax (minimumScale * fullHeight, minimumHeight));
}

juce::Range<int> ZeFittedText::quotedPart (const juce::String& heading)
{
    const int first = heading.indexOfChar ('"');
    const int last = heading.lastIndexOfChar ('"');
    // With fewer than two quotes the range is empty, and layOut then shortens the whole text.
    if (first < 0 || last <= first)
        return {};
    return { first + 1, last };
}

ZeFittedText::Layout ZeFittedText::layOut (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                                           juce::Justification justification, juce::Range<int> shortenable)
{
    const auto room = box.getWidth();
    const auto placed = [&] (const juce::String& shown, const juce::Font& shownFont)
    {
        // The line is no wider than the room and is as tall as the font, positioned in the box by
        // the justification.
        const juce::Rectangle<float> line (juce::jmin (room, widthOf (shownFont, shown)), shownFont.getHeight());
        return Layout { shown, shownFont, justification.appliedToRectangle (line, box) };
    };

    const auto fullWidth = widthOf (font, text);
    if (fullWidth <= room || text.isEmpty())
        return placed (text, font);

    // Smaller, as far as the readable minimum allows. Widths follow the height only nearly (the
    // font rounds its metrics), so the smaller font is measured again and, if need be, once more.
    const auto smallest = font.withHeight (smallestHeight (font.getHeight()));
    if (room > 0.0f)
    {
        // Height is scaled by the ratio of room to width. For example, 125 px at height 20 in 100
        // px of room gives height 16.
        auto smaller = font.withHeight (font.getHeight() * room / fullWidth);
        if (const auto width = widthOf (smaller, text); width > room)
            smaller = smaller.withHeight (smaller.getHeight() * room / width);
        if (smaller.getHeight() >= smallest.getHeight() && widthOf (smaller, text) <= room)
            return placed (text, smaller);
    }

    if (widthOf (smallest, text) <= room)
        return placed (text, smallest);

    const auto whole = juce::Range<int> (0, text.length());
    const auto part = shortenable.isEmpty() ? whole : shortenable.getIntersectionWith (whole);
    auto shown = cutShort (text, part, smallest, room);
    // If shortening only the quoted part cannot fit, the whole text is shortened instead.
    if (shown.isEmpty() && part != whole)
        shown = cutShort (text, whole, smallest, room);
    return placed (shown, smallest);
}

void ZeFittedText::draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                         juce::Justification justification, juce::Range<int> shortenable)
{
    const auto layout = layOut (text, font, box, justification, shortenable);
    if (layout.text.isEmpty())
        return;

    g.setFont (layout.font);
    g.drawText (layout.text, layout.line, justification, false);
}
