/*
 * Draws the editor's controls in its own style and sizes most of their parts as fractions of the
 * control's height or width, so drawings scale with the editor. The branch for each control is
 * chosen by its component ID ("txt", "stxt", "icn", "s_icn", "b_icn", "pwr", "bigcb", "setcb",
 * "cabcb", "bdsl", "cpslL", "cpslR"); a control with none of these gets the default branch.
 * Labels, file rows and menu items go through ZeFittedText, so a long name shrinks or ends in an
 * ellipsis inside its box. Button captions are instead scaled down until they fit whole. The
 * helpers at the top supply the stroke styles, dots and ID test that the drawing methods share.
 */
#include "editor/ZeLookAndFeel.h"

#include "editor/ZeCapitals.h"
#include "editor/ZeFileDisplayName.h"
#include "editor/ZeFittedText.h"
#include "processor/ZeConstants.h"

namespace
{
// Round joins and caps: stroked ends reach half the thickness past their end points, which gives
// slider tracks and knob arcs their round tips.
juce::PathStrokeType roundLine (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Mitred joins and butt caps keep the tips of chevrons and arrows pointed, and line ends stop
// exactly at their end points.
juce::PathStrokeType sharpLine (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    juce::Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    g.strokePath (p, roundLine (thickness));
}

// Centred on (cx, cy): a diameter of 10 at (50, 20) fills 45..55 by 15..25. It stands in for a
// round cap where the line to be stroked has no length.
void fillDot (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.fillEllipse (cx - 0.5f * diameter, cy - 0.5f * diameter, diameter, diameter);
}

// An exact match of the whole component ID.
bool hasId (const juce::Component& c, const char* id) { return c.getComponentID() == id; }

// Captions of "txt" and "stxt" buttons: their height as a part of the button's, and the room kept
// free beside them, in button heights.
float captionHeightFactor (bool small) { return small ? 0.64f : 0.7f; }
// At a button height of 30, this keeps 9 px free beside the caption.
constexpr float captionPadding = 0.3f;

// drawLinearSlider draws every style not listed here as a vertical track.
bool isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// Chevron geometry of the combo boxes that draw one: distance of its left end from the right
// edge, its width, and how far its ends and tip sit above and below the middle.
struct Chevron
{
    int fromRight, width, above, below;
};
} // namespace

// The icon font starts at 14 px, but every use sets its own height with withHeight.
ZeLookAndFeel::ZeLookAndFeel()
    : iconFont (juce::Font (iconTypeface()).withHeight (14.0f)),
      powerGlyph (ZeGlyph::power)
{
}

//==================================================================================================
void ZeLookAndFeel::drawOutlinedButtonBackground (juce::Graphics& g, juce::Button& button, bool down)
{
    // Only text buttons get an outline; icon buttons draw no background at all.
    if (! hasId (button, "txt") && ! hasId (button, "stxt"))
        return;

    const auto h = (float) button.getHeight();
    // The inset equals the stroke width, so the centred stroke stays inside the bounds. At h = 40
    // the inset and the stroke are 3 px, the corner radius is 8 px, and the outline is 34 px tall.
    // jmax keeps a tiny button from getting a negative size.
    const auto inset = 0.075f * h;
    auto area = button.getLocalBounds().toFloat();
    area = { area.getX() + inset, area.getY() + inset, juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, area.getHeight() - 2.0f * inset) };

    // The outline takes the caption's colour for the pressed or released state, so outline and
    // text change together.
    g.setColour (button.findColour (down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawRoundedRectangle (area, 0.2f * h, 0.075f * h);
}

void ZeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                          bool shouldDrawButtonAsDown)
{
    // The background colour and hover state are ignored; only the outline shows.
    drawOutlinedButtonBackground (g, button, shouldDrawButtonAsDown);
}

float ZeLookAndFeel::getFullSizeCaptionWidth (const juce::String& caption, float buttonHeight, bool small)
{
    // This is the width a caption needs at full height, padding included. At a height of 30 (not
    // small) the font is 21 px, plus 9 px of padding. A caption narrower than the room left beside
    // the padding keeps its full height in drawButtonText.
    return juce::Font (captionHeightFactor (small) * buttonHeight).getStringWidthFloat (caption) + captionPadding * buttonHeight;
}

void ZeLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto h = (float) button.getHeight();
    // Icon glyphs are sized from the button height alone: 90% for "icn", 63% for "s_icn".
    if (hasId (button, "icn"))
        g.setFont (iconFont.withHeight (0.9f * h));
    else if (hasId (button, "s_icn"))
        g.setFont (iconFont.withHeight (0.63f * h));
    else if (hasId (button, "txt") || hasId (button, "stxt"))
    {
        // A caption wider than its outline is drawn smaller instead of being cut short: the text
        // face's widths differ from one font file to the next, and "STAGE MODE" must stay whole.
        auto font = g.getCurrentFont().withHeight (captionHeightFactor (hasId (button, "stxt")) * h);
        // Room is the width left after the padding. The height is cut in the same ratio as the
        // overflow, and the width follows the height. At h = 30, width 100 and a 130 px caption:
        // room is 91, so the height goes from 21 to 21 × 91 / 130 ≈ 14.7. A button narrower than
        // its padding has no room and keeps the full height rather than getting a zero or negative
        // one.
        const auto room = (float) button.getWidth() - captionPadding * h;
        const auto needed = font.getStringWidthFloat (button.getButtonText());
        if (needed > room && room > 0.0f)
            font = font.withHeight (font.getHeight() * room / needed);
        g.setFont (font);
    }

    g.setColour (button.findColour (shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                           : juce::TextButton::textColourOffId));
    // One line at a minimum horizontal scale of 1.0, so the caption is never squeezed; buttons
    // with other IDs use whatever font is current.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void ZeLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // "pwr" toggles always show the power glyph; others draw their own text in the icon font.
    const auto text = hasId (button, "pwr") ? powerGlyph : button.getButtonText();

    float factor = 0.7f;
    if (hasId (button, "s_icn"))
        factor = 0.63f;
    else if (hasId (button, "b_icn"))
        factor = 0.85f;

    g.setFont (iconFont.withHeight (factor * (float) button.getHeight()));
    // The toggle state shows only through colour: tick colour when on, disabled-tick colour when
    // off.
    g.setColour (button.findColour (button.getToggleState() ? juce::ToggleButton::tickColourId
                                                            : juce::ToggleButton::tickDisabledColourId));
    g.drawFittedText (text, button.getLocalBounds(), juce::Justification::centred, 1);
}

void ZeLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool, bool, bool)
{
    // The ring sits 4 px inside each side of the tick area, and jmax keeps a small box from
    // getting a negative size.
    const juce::Rectangle<float> ring (x + 4.0f, y + 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f));
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawEllipse (ring, 1.0f);

    if (ticked)
    {
        // The dot is inset by 28% of the ring width: a 16 px ring gets an inset of about 4.5 px
        // and a dot of about 7 px.
        const auto inset = 0.28f * ring.getWidth();
        const juce::Rectangle<float> dot (ring.getX() + inset, ring.getY() + inset,
                                          juce::jmax (0.0f, ring.getWidth() - 2.0f * inset),
                                          juce::jmax (0.0f, ring.getHeight() - 2.0f * inset));
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (dot);
    }
}

//==================================================================================================
void ZeLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label is being edited, the stock drawing takes over, since its text editor shows
    // the text.
    if (label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto font = getLabelFont (label);
    // The text is fitted inside the label's border; the outline is drawn around the whole bounds.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // A disabled label draws both its text and its outline at half alpha.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    // The text is trimmed first, so leading or trailing spaces take no room and cause no shrinking
    // or cutting.
    ZeFittedText::draw (g, label.getText().trim(), font, area, label.getJustificationType());
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

//==================================================================================================
void ZeLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}

// Like fillTextEditorBackground, this draws nothing: text editors show neither an outline nor a
// background of their own.
void ZeLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==================================================================================================
void ZeLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                        const juce::String& filename, juce::Image*, const juce::String&,
                                        const juce::String&, bool, bool, int,
                                        juce::DirectoryContentsDisplayComponent&)
{
    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    // The row shows only the display name in capitals, at 80% of the row height, fitted to the
    // full row width. Icon, size, date and selection state are not drawn.
    ZeFittedText::draw (g, ZeCapitals::of (zeFileDisplayName (filename)), g.getCurrentFont().withHeight (0.8f * (float) height),
                        { 0.0f, 0.0f, (float) width, (float) height }, juce::Justification::centredLeft);
}

// Only the list is laid out, filling the whole browser; the other components passed in get no
// bounds here.
void ZeLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                juce::DirectoryContentsDisplayComponent* fileListComponent,
                                                juce::FilePreviewComponent*, juce::ComboBox*, juce::TextEditor*,
                                                juce::Button*)
{
    // DirectoryContentsDisplayComponent is not itself a Component, so the cast finds the component
    // side of the list, when there is one.
    if (auto* list = dynamic_cast<juce::Component*> (fileListComponent))
        list->setBounds (0, 0, browser.getWidth(), browser.getHeight());
}

void ZeLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                              bool isOpen, bool)
{
    const auto h = area.getHeight();
    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (g.getCurrentFont().withHeight (h));
    // A "+" or "-" stands for the box. It is drawn in a box 90% as tall as the area (18 px of 20),
    // aligned to the top, so the sign sits slightly above the centre.
    g.drawFittedText (isOpen ? "-" : "+", juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                      juce::roundToInt (area.getWidth()), juce::jmin (juce::roundToInt (h), (int) (0.9f * h)),
                      juce::Justification::centredLeft, 1);
}

//==================================================================================================
void ZeLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    // The body is inset half a pixel. The maximum area also takes in a 1 px square at the tip, so
    // the arrow can reach it. The corner radius is at most 15 px or 20% of the body's smaller
    // side: a 100 × 40 body gets 8.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                      juce::jmin (15.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight()));
    g.setColour (backgroundColour);
    g.fillPath (bubble);
}

//==================================================================================================
void ZeLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu gets a plain fill; it has no border or shadow of its own.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void ZeLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                       bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    juce::Colour textColourNow;
    // Only active items are highlighted; an inactive item under the mouse keeps the normal text
    // colour.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        textColourNow = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColourNow = findColour (juce::PopupMenu::textColourId);
    }
    g.setColour (textColourNow);

    // Sizes are clamped at zero so the widths derived below never go negative.
    const int H = juce::jmax (area.getHeight(), 0);
    const int W = juce::jmax (area.getWidth(), 0);
    const auto font = g.getCurrentFont().withHeight (0.7f * (float) H);

    if (isTicked)
    {
        // The offset and diameter are cut to whole pixels. At H = 20 the dot is 6 px wide at an
        // offset of 7, so it is centred at 10, the middle of the left indent.
        const auto offset = (float) (int) (0.35f * (float) H);
        const auto diameter = (float) (int) (0.3f * (float) H);
        g.fillEllipse ((float) area.getX() + offset, (float) area.getY() + offset, diameter, diameter);
    }

    int widthLeft = W;
    if (hasSubMenu)
    {
        // The arrow is sized from the menu font (10 px), not the item height. Its slot is 18 px
        // wide, capped at the item width, and the arrow itself is 6 px wide and 10 px tall at the
        // slot's left.
        const auto f = getPopupMenuFont().getHeight();
        const int arrowWidth = juce::jmin (W, (int) (1.8f * f));
        const auto ax = (float) (area.getX() + W - arrowWidth);
        const auto cy = (float) (area.getY() + H / 2);

        juce::Path arrow;
        arrow.startNewSubPath (ax, cy - 0.5f * f);
        arrow.lineTo (ax + 0.6f * f, cy);
        arrow.lineTo (ax, cy + 0.5f * f);
        g.strokePath (arrow, sharpLine (2.0f));
        widthLeft = W - arrowWidth;
    }

    // An indent one item height wide keeps room for the tick dot, and 30% of H stays free on the
    // right. Both are capped, so textWidth is never negative. At W = 200 and H = 20 the text gets
    // 174 px; with a submenu arrow it gets 156.
    const int indent = juce::jmin (widthLeft, H);
    const int textWidth = widthLeft - indent - juce::jmin (widthLeft - indent, (int) (0.3f * (float) H));
    ZeFittedText::draw (g, text, font, juce::Rectangle<int> (area.getX() + indent, area.getY(), textWidth, H).toFloat(),
                        juce::Justification::centredLeft);
}

juce::Font ZeLookAndFeel::getPopupMenuFont()
{
    // getIdealPopupMenuItemSize sizes items from this height.
    return juce::Font (10.0f);
}

void ZeLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is 50 px wide and a tenth of the standard item height tall, or 10 px when no
        // standard height is given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
    {
        // The font is capped so that 1.3 times its height fits the standard height. A standard
        // height of 12 caps it at about 9.2 px, and the item keeps the standard height.
        const auto limit = (float) standardMenuItemHeight / 1.3f;
        if (font.getHeight() > limit)
            font.setHeight (limit);
        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // Without a standard height, an item is 1.3 font heights tall: 13 px.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // Width is two item heights plus one and a half times the text width: at height 13 and text 40
    // px wide, that is 26 + 60 = 86.
    idealWidth = (int) (2.0f * (float) idealHeight + font.getStringWidthFloat (text) * 1.5f);
}

//==================================================================================================
juce::Font ZeLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // "bigcb" and "setcb" use half the box height, "cabcb" 64%, and all others 70%: a 40 px
    // "bigcb" gets a 20 px font.
    float factor = 0.7f;
    if (hasId (box, "bigcb") || hasId (box, "setcb"))
        factor = 0.5f;
    else if (hasId (box, "cabcb"))
        factor = 0.64f;
    return juce::Font (factor * (float) box.getHeight());
}

void ZeLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int w = box.getWidth(), h = box.getHeight();
    // The widths left free hold the chevron: 20 px on the right for "cabcb". "setcb" keeps 20 px
    // on the left and 45 px on the right, hence w - 65.
    if (hasId (box, "cabcb"))
        label.setBounds (0, 0, w - 20, h);
    else if (hasId (box, "setcb"))
        label.setBounds (20, 0, w - 65, h);
    else
        label.setBounds (0, 0, w, h);
    // The label gets the same font getComboBoxFont picks, so the box's text follows the box
    // height.
    label.setFont (getComboBoxFont (box));
}

void ZeLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const bool isSettings = hasId (box, "setcb");
    if (isSettings)
    {
        // Settings boxes sit on a pill in the background colour at alpha 0xB2. A radius of half
        // the height makes both ends semicircles.
        g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xB2));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.5f * (float) height);
    }

    // Boxes other than "setcb" and "cabcb" draw nothing here; only their label shows.
    if (! isSettings && ! hasId (box, "cabcb"))
        return;

    // Each end of the chevron is trimmed 3 px from its slot. For "cabcb" the slot starts 20 px
    // from the right edge and is 15 px wide: the arm ends sit 2 px above the middle and the tip
    // sits 3 px below it, halfway across the slot. "setcb" uses a 20 px slot at 45 px, with ends 4
    // px above and the tip 5 px below.
    const auto chevron = isSettings ? Chevron { 45, 20, 4, 5 } : Chevron { 20, 15, 2, 3 };
    const int ax = width - chevron.fromRight;
    const int cy = height / 2;

    juce::Path p;
    p.startNewSubPath ((float) (ax + 3), (float) (cy - chevron.above));
    p.lineTo ((float) ax + (float) chevron.width / 2.0f, (float) (cy + chevron.below));
    p.lineTo ((float) (ax + chevron.width - 3), (float) (cy - chevron.above));
    g.setColour (box.findColour (juce::ComboBox::textColourId));
    g.strokePath (p, sharpLine (2.0f));
}

juce::PopupMenu::Options ZeLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The item height is a fraction of the label height: a 30 px settings label gives 19 px items.
    // The menu is at least as wide as the box, has one column, and opens scrolled to and starting
    // on the selected item.
    float factor = 1.0f;
    if (hasId (box, "setcb"))
        factor = 0.65f;
    else if (hasId (box, "bigcb"))
        factor = 0.5f;

    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight ((int) ((float) label.getHeight() * factor));
}

void ZeLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // This takes the look-and-feel's text colour, not the box's, at 65% alpha.
    g.setColour (findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.65f));

    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // It draws as many lines as the label height holds at this font, at least one, no narrower
    // than the label's minimum horizontal scale allows.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

//==================================================================================================
void ZeLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                      float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Every style not counted as horizontal, such as vertical and two- or three-value vertical,
    // goes to drawVerticalSlider.
    if (! isHorizontal (style))
    {
        drawVerticalSlider (g, x, y, width, height, sliderPos, slider);
        return;
    }

    if (hasId (slider, "cpslL") || hasId (slider, "cpslR"))
    {
        drawSlimSlider (g, x, y, width, height, sliderPos, slider);
        return;
    }

    const auto fx = (float) x, fw = (float) width;
    // The background track is 95% of the height thick and spans the full width. Its round caps
    // reach half that thickness beyond both ends.
    const auto cy = (float) y + 0.5f * (float) height;
    const auto t = 0.95f * (float) height;

    g.setColour (backgroundColour);
    strokeLine (g, fx, cy, fx + fw, cy, t);

    // "bdsl" sliders fill from the middle of the track; all other sliders fill from the left end.
    // The fill is 70% as thick as the background, so a rim of the background shows around it.
    const auto start = hasId (slider, "bdsl") ? fx + 0.5f * fw : fx;
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    strokeLine (g, start, cy, sliderPos, cy, 0.7f * t);

    // At the start the filled line has no length and would show no cap, so a dot of the fill's
    // thickness marks the value.
    if (juce::approximatelyEqual (sliderPos, start))
        fillDot (g, start, cy, 0.7f * t);
}

void ZeLookAndFeel::drawVerticalSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        juce::Slider& slider)
{
    const auto fy = (float) y, fh = (float) height;
    const auto cx = (float) x + 0.5f * (float) width;
    const auto t = 0.95f * (float) width;

    g.setColour (backgroundColour);
    strokeLine (g, cx, fy + fh, cx, fy, t);

    const bool bipolar = hasId (slider, "bdsl");
    // A bipolar track fills from the middle, any other from the bottom up to sliderPos; only the
    // bipolar one gets the dot at its start.
    const auto start = bipolar ? fy + 0.5f * fh : fy + fh;
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    strokeLine (g, cx, start, cx, sliderPos, 0.7f * t);

    if (bipolar && juce::approximatelyEqual (sliderPos, start))
        fillDot (g, cx, start, 0.7f * t);
}

void ZeLookAndFeel::drawSlimSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    juce::Slider& slider)
{
    const auto fx = (float) x, fw = (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    const auto t = 0.95f * (float) height;
    const auto u = 0.7f * t;
    const bool lowCut = hasId (slider, "cpslL");
    // "cpslL" fills from the right end toward the thumb; "cpslR" fills from the left end.
    const auto anchor = lowCut ? fx + fw : fx;

    g.setColour (backgroundColour);
    strokeLine (g, fx, cy, fx + fw, cy, t);
    // A square of full track thickness, centred 1 px past the anchored end, covers the round cap
    // there, so that end looks square.
    const auto squareCentre = lowCut ? fx + fw + 1.0f : fx - 1.0f;
    g.fillRect (squareCentre - 0.5f * t, cy - 0.5f * t, t, t);

    const auto track = slider.findColour (juce::Slider::trackColourId);
    g.setColour (track);
    strokeLine (g, anchor, cy, sliderPos, cy, u);

    if (juce::approximatelyEqual (sliderPos, anchor))
        fillDot (g, anchor, cy, u);

    // A square of the fill's thickness in track colour starts 1 px past the anchored end, on its
    // outer side.
    const auto markStart = lowCut ? fx + fw + 1.0f : fx - 1.0f - u;
    g.fillRect (markStart, cy - 0.5f * u, u, u);
}

void ZeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    g.setColour (backgroundColour);
    g.fillEllipse (fx, fy, fw, fh);

    // The knob is 70% of the width, centred. The gradient runs from the shade colour at the
    // graphics origin to the panel colour at the bottom-right corner.
    const int knob = (int) (0.7f * fw);
    const int offset = (int) ((fw - (float) knob) * 0.5f);
    g.setGradientFill (juce::ColourGradient (panelShadeColour, 0.0f, 0.0f, panelColour, fx + fw, fy + fh, false));
    g.fillEllipse ((float) (x + offset), (float) (y + offset), (float) knob, (float) knob);

    // The arc runs from the start angle to the value's share of the full sweep. For a 60 × 60
    // knob: radius 25.5 and stroke 6, so the arc spans 22.5..28.5 px from the centre, outside the
    // 21 px knob and inside the 30 px disc.
    const auto radius = 0.5f * juce::jmin (fw, fh) - 0.075f * fw;
    juce::Path arc;
    arc.addCentredArc (fx + 0.5f * fw, fy + 0.5f * fh, radius, radius, 0.0f, rotaryStartAngle,
                       rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle), true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (arc, roundLine (0.1f * fw));

    // A non-empty slider name is drawn in the icon font at 44% of the height.
    const auto glyph = slider.getName();
    if (glyph.isNotEmpty())
    {
        g.setFont (iconFont.withHeight (0.44f * fh));
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.drawFittedText (glyph, x, y, width, height, juce::Justification::centred, 1);
    }
}

//==================================================================================================
juce::TextLayout ZeLookAndFeel::layoutTooltipText (const juce::String& text) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // Bold 14 px text, centred, with lines balanced to at most 400 px. drawTooltip draws from this
    // same layout.
    s.append (text, juce::Font (14.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

void ZeLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (backgroundColour);
    g.fillRect (0, 0, width, height);
    // The text is laid out again and drawn into the tooltip's whole bounds, over the background
    // fill.
    layoutTooltipText (text).draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}

//==================================================================================================
void ZeLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const int h = header.getHeight();
    // A 2 px strip in the outline colour along the bottom, or the whole header when it is shorter
    // than 2 px.
    const int strip = h < 2 ? h : 2;
    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));
    g.fillRect (0, h - strip, header.getWidth(), strip);
}

void ZeLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                           const juce::String& columnName, int, int width, int height, bool, bool,
                                           int)
{
    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // The column name is bold, half the header height, and centred; sort direction and mouse
    // states are not drawn.
    g.setFont (juce::Font (0.5f * (float) height, juce::Font::bold));
    g.drawFittedText (columnName, 0, 0, width, height, juce::Justification::centred, 1);
}

//==================================================================================================
void ZeLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double,
                                     const juce::String&)
{
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // A spinner that ignores the progress value. The angle advances one degree every 10 ms, a full
    // cycle in 3.6 s, and n is the share of the cycle done.
    const auto rotation = (float) ((juce::Time::getMillisecondCounter() / 10) % 360);
    const auto n = rotation / 360.0f;

    auto start = rotation;
    auto end = rotation + 22.5f;
    // Through the first quarter the arc stays 22.5° long. Over the second quarter its end runs
    // ahead, reaching 337.5° at n = 0.5; at n = 0.375 (135°) the arc is 180° long. Over the second
    // half its start catches up until the arc is 22.5° again at n = 1.
    if (n >= 0.25f && n < 0.5f)
    {
        end = start + 22.5f + 315.0f * (4.0f * n - 1.0f);
    }
    else if (n >= 0.5f && n <= 1.0f)
    {
        end = start + 22.5f + 315.0f;
        start = end - 22.5f - 315.0f * (1.0f - (2.0f * n - 1.0f));
    }

    const auto cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    // The radius is 19% of the height, and the stroke is 8 px with butt caps.
    const auto radius = 0.19f * (float) height;
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, juce::degreesToRadians (start), juce::degreesToRadians (end),
                       true);
    // The whole arc also turns 405° (2.25π) over each cycle, on top of its own movement.
    arc.applyTransform (juce::AffineTransform::rotation (n * 2.25f * juce::MathConstants<float>::pi, cx, cy));

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
    g.strokePath (arc, sharpLine (8.0f));
}
