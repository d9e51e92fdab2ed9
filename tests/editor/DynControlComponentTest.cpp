/*
 * Tests the dynamic-control overlay panel. They cover how the master switch and each row switch
 * tint the headers, sliders and labels, and how the balance and smooth values turn into text. They
 * also check slider ranges and component IDs, the layout at the overlay's default bounds, vertical
 * scrolling of the rows, and the close and power buttons. Each test builds a fresh processor and a
 * panel on it. Parameters are set through the harness before or after construction, and the panel
 * is painted once before colours are read. Controls are checked both ways: moving a slider or
 * toggle writes its processor parameter, and setting the parameter moves the control.
 */
#include "editor/DynControlComponent.h"

#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"

#include <gtest/gtest.h>

namespace
{
// Parameterised on the master switch state; the instantiation below runs it once with the switch
// off and once with it on.
class DynControlColours : public ::testing::TestWithParam<bool> {};

TEST_P (DynControlColours, MasterSwitchGreysTheHeadersOnly)
{
    const bool on = GetParam();
    ZePluginAudioProcessor processor;
    // The master parameter is set before the panel exists, so the panel has to pick up its state
    // without any change notification after construction.
    harness::setParameter (processor, "isDynControlOn", on ? 1.0f : 0.0f);
    // Row 4 is switched on, so the row colours checked below depend on the row switch alone and
    // show that the master switch does not grey them.
    harness::setParameter (processor, "isDynOn_4", 1.0f);

    DynControlComponent panel (processor);
    panel.setBounds (paneltest::overlayBounds);
    paneltest::paintOnce (panel);

    // With the master on, the headers, the balance and smooth tracks and the scrollbar thumb all
    // use textColour; with it off, all of them use greyColour.
    const auto active = on ? textColour : greyColour;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panel.getHeaderLabel (i).findColour (juce::Label::textColourId), active) << i;
    EXPECT_EQ (panel.getBalanceSlider().findColour (juce::Slider::trackColourId), active);
    EXPECT_EQ (panel.getSmoothSlider().findColour (juce::Slider::trackColourId), active);
    // The panel's look-and-feel is checked rather than a scrollbar, so every scrollbar drawn with
    // that look-and-feel follows the master switch.
    EXPECT_EQ (panel.getPanelLookAndFeel().findColour (juce::ScrollBar::thumbColourId), active);

    // The rows keep their own colours whatever the master switch says.
    EXPECT_EQ (panel.getRhythmSlider (4).findColour (juce::Slider::trackColourId), overdriveColour);
    // The row label stays textColour even with the master off: a row label greys only through its
    // own switch.
    EXPECT_EQ (panel.getRowLabel (4).findColour (juce::Label::textColourId), textColour);
}

// ::testing::Bool() gives the two parameter values false and true.
INSTANTIATE_TEST_SUITE_P (Master, DynControlColours, ::testing::Bool());

TEST (DynControlComponent, ARowSwitchedOffIsHalfTransparentWithAGreyName)
{
    ZePluginAudioProcessor processor;
    DynControlComponent panel (processor);
    panel.setBounds (paneltest::overlayBounds);

    for (int n = 0; n < DynControlComponent::numRows; ++n)
    {
        const auto rowColour = dynControlRowColours[(size_t) n];
        for (bool enabled : { false, true })
        {
            // A synchronous notification lets the parameter attachment write isDynOn_n before the
            // next line reads the raw value.
            panel.getRowToggle (n).setToggleState (enabled, juce::sendNotificationSync);
            EXPECT_EQ (paneltest::rawValue (processor, "isDynOn_" + juce::String (n)), enabled ? 1.0f : 0.0f);
            paneltest::paintOnce (panel);

            // A switched-off row keeps its hue at alpha 0x80 (128 of 255, about half), while its
            // label turns grey rather than translucent.
            const auto expected = enabled ? rowColour : rowColour.withAlpha ((juce::uint8) 0x80);
            EXPECT_EQ (panel.getRhythmSlider (n).findColour (juce::Slider::trackColourId), expected) << n;
            EXPECT_EQ (panel.getLeadSlider (n).findColour (juce::Slider::trackColourId), expected) << n;
            EXPECT_EQ (panel.getRowLabel (n).findColour (juce::Label::textColourId), enabled ? textColour : greyColour);
        }
        // The toggle's colours are checked once per row, after the loop, because they do not
        // depend on the switch state.
        auto& toggle = panel.getRowToggle (n);
        EXPECT_EQ (toggle.getComponentID(), "pwr");
        EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickColourId), rowColour);
        EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickDisabledColourId), rowColour.withAlpha ((juce::uint8) 0x80));
        EXPECT_EQ (panel.getRowLabel (n).getText(), controlNames[(size_t) n]);
    }
}

TEST (DynControlComponent, BalanceAndSmoothTexts)
{
    EXPECT_EQ (DynControlComponent::balanceText (0.5), "Balanced");
    EXPECT_EQ (DynControlComponent::balanceText (0.6), "20% Lead");
    EXPECT_EQ (DynControlComponent::balanceText (0.4), "20% Rhytm");
    EXPECT_EQ (DynControlComponent::balanceText (1.0), "100% Lead");
    EXPECT_EQ (DynControlComponent::balanceText (0.0), "100% Rhytm");
    EXPECT_EQ (DynControlComponent::balanceText (0.5025), "0% Lead");

    // smoothText cuts off the fraction of the percent. 0.29 × 100 in double arithmetic falls just
    // below 29, and so does the float 0.29 widened to double, so both show "28 %".
    EXPECT_EQ (DynControlComponent::smoothText (0.256), "25 %");
    EXPECT_EQ (DynControlComponent::smoothText (0.29), "28 %");
    EXPECT_EQ (DynControlComponent::smoothText ((double) 0.29f), "28 %");
}

TEST (DynControlComponent, RowTextsAndRanges)
{
    ZePluginAudioProcessor processor;
    DynControlComponent panel (processor);

    // Percent rows round, the smooth slider truncates.
    EXPECT_EQ (panel.getRhythmSlider (0).getTextFromValue (0.256), "26 %");
    // The same 0.256 shows as 26 % on a percent row but as 25 % on the smooth slider.
    EXPECT_EQ (panel.getSmoothSlider().getTextFromValue (0.256), "25 %");
    EXPECT_EQ (panel.getLeadSlider (9).getTextFromValue (0.25), "25 %");
    EXPECT_EQ (panel.getBalanceSlider().getTextFromValue (0.6), "20% Lead");

    // Rows 1 and 3 are decibel rows, on both their rhythm and lead sliders.
    for (int n : { 1, 3 })
    {
        for (auto* slider : { &panel.getRhythmSlider (n), &panel.getLeadSlider (n) })
        {
            EXPECT_EQ (slider->getMinimum(), -12.0);
            EXPECT_EQ (slider->getMaximum(), 12.0);
            EXPECT_EQ (slider->getInterval(), 0.5);
            EXPECT_EQ (slider->getComponentID(), "bdsl");
            EXPECT_EQ (slider->getTextFromValue (-3.0), "-3.0 dB");
        }
    }
    // Row 0 is a percent row: it has no component ID and a 0.01 step, unlike the decibel rows.
    EXPECT_EQ (panel.getRhythmSlider (0).getComponentID(), "");
    EXPECT_EQ (panel.getRhythmSlider (0).getInterval(), 0.01);
    EXPECT_EQ (panel.getBalanceSlider().getComponentID(), "bdsl");
    EXPECT_EQ (panel.getSmoothSlider().getComponentID(), "");
    EXPECT_EQ (panel.getBalanceSlider().getSliderStyle(), juce::Slider::LinearVertical);

    // The sliders move their parameters and follow them back.
    panel.getLeadSlider (1).setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (paneltest::rawValue (processor, "dynLeadVal_1"), -3.0f);
    // In the other direction, a parameter change reaches the slider at once, with no message loop
    // run in between.
    harness::setParameter (processor, "dynRhytmVal_6", 0.75f);
    EXPECT_DOUBLE_EQ (panel.getRhythmSlider (6).getValue(), 0.75);
}

struct Box
{
    int x, y, w, h;
};

void expectBounds (juce::Component& c, Box b, const char* what)
{
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << what;
}

TEST (DynControlComponent, LayoutAtTheDefaultSize)
{
    ZePluginAudioProcessor processor;
    DynControlComponent panel (processor);
    panel.setBounds (paneltest::overlayBounds);

    // The corner radius is a fixed fraction of the panel width (890 at the overlay bounds), about
    // 10.5 pixels.
    EXPECT_NEAR (panel.getCornerSize(), 0.01181f * 890.0f, 1e-4f);
    expectBounds (panel.getCloseButton(), { 13, 13, 33, 33 }, "close");
    expectBounds (panel.getPowerToggle(), { 844, 13, 33, 33 }, "power");
    // Balance sits on the right and smooth on the left, with their sliders above their headers and
    // the viewport between them.
    expectBounds (panel.getHeaderLabel (0), { 775, 364, 115, 40 }, "BALANCE");
    expectBounds (panel.getHeaderLabel (3), { 0, 364, 115, 40 }, "SMOOTH");
    expectBounds (panel.getBalanceSlider(), { 823, 59, 18, 305 }, "balance");
    expectBounds (panel.getSmoothSlider(), { 48, 59, 18, 305 }, "smooth");
    expectBounds (panel.getViewport(), { 115, 59, 660, 327 }, "viewport");
    expectBounds (panel.getHeaderLabel (2), { 538, 13, 237, 33 }, "LEAD");
    expectBounds (panel.getHeaderLabel (1), { 301, 13, 237, 33 }, "RHYTM");
    expectBounds (panel.getHeaderLabel (4), { 169, 13, 132, 33 }, "PARAM");
    // The row area is 650 × 660, taller than the 327-pixel viewport that holds it; that difference
    // is what the scroll test relies on.
    EXPECT_EQ (panel.getRowArea().getWidth(), 650);
    EXPECT_EQ (panel.getRowArea().getHeight(), 660);

    // Rows are 66 pixels high, so row 2's label starts at y 132, and row 9's sliders sit near the
    // bottom of the 660-pixel area.
    expectBounds (panel.getRowToggle (0), { 0, 0, 54, 66 }, "toggle 0");
    expectBounds (panel.getRowLabel (2), { 54, 132, 132, 66 }, "label 2");
    expectBounds (panel.getRhythmSlider (9), { 210, 617, 189, 19 }, "rhythm 9");
    expectBounds (panel.getLeadSlider (9), { 447, 617, 189, 19 }, "lead 9");

    // Every row name in one size, at most half the row height, at which the longest fits whole.
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    panel.resized();
    const float rowFontHeight = panel.getRowLabel (0).getFont().getHeight();
    EXPECT_LE (rowFontHeight, 33.0f);
    EXPECT_GT (rowFontHeight, 20.0f);
    float widest = 0.0f;
    for (int n = 0; n < DynControlComponent::numRows; ++n)
    {
        auto& label = panel.getRowLabel (n);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), rowFontHeight) << label.getText();
        // The room is the label width less its left and right border, which is the width the text
        // must fit in.
        const auto room = (float) (label.getWidth() - label.getBorderSize().getLeftAndRight());
        EXPECT_LT (label.getFont().getStringWidthFloat (label.getText()), room) << label.getText();
        widest = juce::jmax (widest, label.getFont().getStringWidthFloat (label.getText()) / room);
    }
    // Not smaller than it must be: the longest name fills its column.
    EXPECT_GT (widest, 0.98f);
}

TEST (DynControlComponent, RowsScrollOnAShortPanel)
{
    ZePluginAudioProcessor processor;
    DynControlComponent panel (processor);
    panel.setBounds (paneltest::overlayBounds);

    auto& viewport = panel.getViewport();
    EXPECT_GT (panel.getRowArea().getHeight(), viewport.getHeight());
    EXPECT_TRUE (viewport.canScrollVertically());

    // Asking to scroll by the full row height is clamped by the viewport, which leaves the last
    // row in view.
    viewport.setViewPosition (0, panel.getRowArea().getHeight());
    EXPECT_GT (viewport.getViewPositionY(), 0);
    EXPECT_TRUE (viewport.getViewArea().contains (panel.getLeadSlider (9).getBounds()));
}

TEST (DynControlComponent, CloseHidesThePanel)
{
    ZePluginAudioProcessor processor;
    juce::Component parent;
    parent.setBounds (0, 0, 910, 700);
    DynControlComponent panel (processor);
    // The panel gets a parent so that hiding it on close has a visible state to change.
    parent.addAndMakeVisible (panel);
    panel.setBounds (paneltest::overlayBounds);

    auto& close = panel.getCloseButton();
    EXPECT_EQ (close.getButtonText(), ZeGlyph::delete_);
    EXPECT_EQ (close.getTooltip(), "Close");
    EXPECT_EQ (close.getComponentID(), "icn");

    close.triggerClick();
    // The click's effect is checked only after the message loop has run.
    harness::runMessageLoop();
    EXPECT_FALSE (panel.isVisible());
}

TEST (DynControlComponent, PowerToggle)
{
    ZePluginAudioProcessor processor;
    DynControlComponent panel (processor);
    auto& power = panel.getPowerToggle();
    EXPECT_EQ (power.getComponentID(), "b_icn");
    EXPECT_EQ (power.getButtonText(), ZeGlyph::power);
    EXPECT_EQ (power.findColour (juce::ToggleButton::tickDisabledColourId), greyColour);

    // ASSERT because the toggle test below depends on the master switch starting on.
    ASSERT_EQ (paneltest::rawValue (processor, "isDynControlOn"), 1.0f);
    power.triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "isDynControlOn"), 0.0f);
}
} // namespace
