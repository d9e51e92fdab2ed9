/*
 * Builds the dynamic-control overlay and binds each of its controls to a parameter in the
 * processor's tree. For each of numRows rows, the constructor creates a label, a switch and a
 * rhythm and a lead slider. These sit in rowArea, which the viewport scrolls, with the balance and
 * smoothing sliders on either side. paint recolours the headers, the scroll-bar thumb and every
 * row from the power parameter and from the processor's per-target enabled state, so power and row
 * clicks repaint. resized derives every size from the panel's width and height.
 */
#include "editor/DynControlComponent.h"

#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZeParameterLayout.h"
#include "processor/ZePluginAudioProcessor.h"

#include <cmath>

// The ranges repeat those of the target parameters.
const std::array<double, DynControlComponent::numRows> DynControlComponent::dynRowMin { 0, -12, 0, -12, 0, 0, 0, 0, 0, 0 };
// Rows 1 and 3 run from -12 to 12 in half steps and are shown in decibels; every other row runs
// from 0 to 1 in hundredths.
const std::array<double, DynControlComponent::numRows> DynControlComponent::dynRowMax { 1, 12, 1, 12, 1, 1, 1, 1, 1, 1 };
const std::array<double, DynControlComponent::numRows> DynControlComponent::dynRowInterval {
    0.01, 0.5, 0.01, 0.5, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01
};
// Chooses the bubble text and the "bdsl" component ID for both sliders of a row.
const std::array<bool, DynControlComponent::numRows> DynControlComponent::dynRowIsDecibel {
    false, true, false, true, false, false, false, false, false, false
};

// Maps the 0 to 1 balance onto a percentage away from the centre: 0.75 gives "50% Lead", 0.2 gives
// "60% Rhytm", and only exactly 0.5 reads "Balanced".
juce::String DynControlComponent::balanceText (double value)
{
    if (value == 0.5)
        return "Balanced";
    if (value > 0.5)
        return juce::String ((int) std::nearbyint ((value - 0.5) * 200.0)) + "% Lead";
    // Values below 0.5 end here, and 0 gives "100% Rhytm".
    return juce::String ((int) std::nearbyint ((0.5 - value) * 200.0)) + "% Rhytm";
}

juce::String DynControlComponent::smoothText (double value)
{
    // The same truncated percent that the delay panel's level and feedback bubbles show.
    return ZePanel::truncatedPercent (value);
}

DynControlComponent::DynControlComponent (ZePluginAudioProcessor& p)
    : processor (p)
{
    // The row arrays and the min, max, interval and decibel tables are all sized by numRows, so
    // the build fails if the number of targets changes.
    static_assert (numRows == ZeDynamicTargetRanges::count, "one row per dynamic-control target");

    auto& tree = processor.apvts;
    rawIsOn = tree.getRawParameterValue ("isDynControlOn");

    // Children such as the viewport's scroll bar inherit this look-and-feel. Its track and
    // background are made transparent here, and paint colours its thumb.
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    lookAndFeel.setColour (juce::ScrollBar::trackColourId, juce::Colour (0x00000000));

    const std::array<const char*, 5> headers { "BALANCE", "RHYTM / BASS", "LEAD / TREBLE", "SMOOTH", "PARAM" };
    for (size_t i = 0; i < headers.size(); ++i)
    {
        auto& label = headerLabels[i];
        label.setName (headers[i]);
        label.setText (headers[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false);
        addAndMakeVisible (label);
    }

    closeButton.setButtonText (ZeGlyph::delete_);
    closeButton.setLookAndFeel (&lookAndFeel);
    closeButton.setColour (juce::TextButton::textColourOnId, ZePanel::pressed (textColour));
    closeButton.setColour (juce::TextButton::textColourOffId, textColour);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.setTooltip ("Close");
    closeButton.setComponentID ("icn");
    // Hides the overlay but keeps it alive, and asks the parent to repaint the area the overlay
    // covered.
    closeButton.onClick = [this]
    {
        if (auto* parent = getParentComponent())
            parent->repaint();
        setVisible (false);
    };
    addAndMakeVisible (closeButton);

    powerAttachment = std::make_unique<ButtonAttachment> (tree, "isDynControlOn", powerToggle);
    powerToggle.setLookAndFeel (&lookAndFeel);
    powerToggle.setWantsKeyboardFocus (false);
    powerToggle.setColour (juce::ToggleButton::tickColourId, textColour);
    powerToggle.setColour (juce::ToggleButton::tickDisabledColourId, greyColour);
    // Repaints so paint recolours the headers, sliders and scroll thumb for the new power state.
    powerToggle.onClick = [this] { repaint(); };
    powerToggle.setButtonText (ZeGlyph::power);
    powerToggle.setComponentID ("b_icn");
    addAndMakeVisible (powerToggle);

    for (int n = 0; n < numRows; ++n)
    {
        const auto i = (size_t) n;
        // Parameter IDs carry the row number: row 3 binds dynRhytmVal_3, dynLeadVal_3 and
        // isDynOn_3.
        const auto suffix = juce::String (n);

        auto& label = rowLabels[i];
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
        label.setText (controlNames[i], juce::dontSendNotification);
        // Never squeezed: resized gives all names one size at which the longest fits.
        label.setMinimumHorizontalScale (1.0f);
        // Row children belong to rowArea, so the bounds resized gives them are relative to the
        // scrolled area, not to the panel.
        rowArea.addAndMakeVisible (label);

        rhythmAttachments[i] = std::make_unique<SliderAttachment> (tree, "dynRhytmVal_" + suffix, rhythmSliders[i]);
        leadAttachments[i] = std::make_unique<SliderAttachment> (tree, "dynLeadVal_" + suffix, leadSliders[i]);

        for (auto* slider : { &rhythmSliders[i], &leadSliders[i] })
        {
            // Both sliders of a row share the range and step that the tables give for that row.
            slider->setRange (dynRowMin[i], dynRowMax[i], dynRowInterval[i]);
            slider->setLookAndFeel (&lookAndFeel);
            slider->setSliderStyle (juce::Slider::LinearHorizontal);
            ZePanel::showValueInBubble (*slider, *this);

            if (dynRowIsDecibel[i])
            {
                slider->setComponentID ("bdsl");
                slider->textFromValueFunction = [] (double value) { return ZePanel::decibelText (value); };
            }
            else
            {
                slider->textFromValueFunction = [] (double value) { return ZePanel::roundedPercent (value); };
            }
        }

        auto& toggle = rowToggles[i];
        toggleAttachments[i] = std::make_unique<ButtonAttachment> (tree, "isDynOn_" + suffix, toggle);
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setWantsKeyboardFocus (false);
        toggle.setColour (juce::ToggleButton::tickColourId, dynControlRowColours[i]);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, ZePanel::halfAlpha (dynControlRowColours[i]));
        toggle.setComponentID ("pwr");
        // Repaints so the row colours are recomputed.
        toggle.onClick = [this] { repaint(); };

        rowArea.addAndMakeVisible (toggle);
        rowArea.addAndMakeVisible (rhythmSliders[i]);
        rowArea.addAndMakeVisible (leadSliders[i]);
    }

    balanceAttachment = std::make_unique<SliderAttachment> (tree, "dynBal", balanceSlider);
    balanceSlider.setRange (0.0, 1.0, 0.01);
    balanceSlider.setLookAndFeel (&lookAndFeel);
    balanceSlider.setSliderStyle (juce::Slider::LinearVertical);
    ZePanel::showValueInBubble (balanceSlider, *this);
    balanceSlider.setComponentID ("bdsl");
    balanceSlider.textFromValueFunction = [] (double value) { return balanceText (value); };
    addAndMakeVisible (balanceSlider);

    smoothAttachment = std::make_unique<SliderAttachment> (tree, "dynSmooth", smoothSlider);
    smoothSlider.setRange (0.0, 1.0, 0.01);
    smoothSlider.setLookAndFeel (&lookAndFeel);
    smoothSlider.setSliderStyle (juce::Slider::LinearVertical);
    ZePanel::showValueInBubble (smoothSlider, *this);
    smoothSlider.textFromValueFunction = [] (double value) { return smoothText (value); };
    addAndMakeVisible (smoothSlider);

    // false leaves ownership of rowArea with this panel, where it is a member; a viewport that
    // owned it would delete it.
    rowViewport.setViewedComponent (&rowArea, false);
    addAndMakeVisible (rowViewport);
}

DynControlComponent::~DynControlComponent()
{
    closeButton.setLookAndFeel (nullptr);
    powerToggle.setLookAndFeel (nullptr);
    balanceSlider.setLookAndFeel (nullptr);
    smoothSlider.setLookAndFeel (nullptr);
    for (int n = 0; n < numRows; ++n)
    {
        rhythmSliders[(size_t) n].setLookAndFeel (nullptr);
        leadSliders[(size_t) n].setLookAndFeel (nullptr);
        rowToggles[(size_t) n].setLookAndFeel (nullptr);
    }
    // Cleared last, after every child that points at lookAndFeel.
    setLookAndFeel (nullptr);
}

void DynControlComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    const auto active = readRaw (rawIsOn) != 0.0f ? textColour : greyColour;
    for (auto& label : headerLabels)
        label.setColour (juce::Label::textColourId, active);
    balanceSlider.setColour (juce::Slider::trackColourId, active);
    smoothSlider.setColour (juce::Slider::trackColourId, active);
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, active);

    for (int n = 0; n < numRows; ++n)
    {
        const auto i = (size_t) n;
        // A row whose target is disabled draws its colour at half alpha and its name in grey.
        const bool enabled = processor.dynamicControl.isTargetEnabled (n);
        const auto colour = enabled ? dynControlRowColours[i] : ZePanel::halfAlpha (dynControlRowColours[i]);
        rhythmSliders[i].setColour (juce::Slider::trackColourId, colour);
        leadSliders[i].setColour (juce::Slider::trackColourId, colour);
        rowLabels[i].setColour (juce::Label::textColourId, enabled ? textColour : greyColour);
    }

    // Painted after the panel background, so the shade sits beneath the scrolling rows.
    g.setColour (panelShadeColour);
    g.fillRoundedRectangle (rowViewport.getBounds().toFloat(), cornerSize);
}

void DynControlComponent::resized()
{
    // Traced for a 1000 by 500 panel: u is 38 and p is 15, so the close button is the 38-pixel
    // square at (15, 15) and the power switch is the one at (947, 15).
    const int w = getWidth();
    const int h = getHeight();

    cornerSize = 0.01181f * (float) w;
    const int u = (int) (0.038f * (float) w);
    const int p = (int) ((float) u * 0.4f);

    closeButton.setBounds (p, p, u, u);
    powerToggle.setBounds (w - p - u, p, u, u);

    auto& balanceLabel = headerLabels[0];
    auto& rhythmLabel = headerLabels[1];
    auto& leadLabel = headerLabels[2];
    auto& smoothLabel = headerLabels[3];
    auto& paramLabel = headerLabels[4];

    // lh is 50 and lw is 130, so the BALANCE and SMOOTH labels take the bottom corners, each 130
    // by 50.
    const int lh = (int) (0.1f * (float) h);
    const int lw = (int) (0.13f * (float) w);
    balanceLabel.setBounds (w - lw, h - lh, lw, lh);
    smoothLabel.setBounds (0, h - lh, lw, lh);
    for (auto* label : { &balanceLabel, &smoothLabel })
        label->setFont (juce::Font (0.65f * (float) lh));

    // t, 68 here, is the top of everything below the button row. Each vertical slider is 20 wide,
    // centred over its label, and runs down to that label, 382 pixels.
    const int t = u + 2 * p;
    const int sw = (int) (0.16f * (float) lw);
    balanceSlider.setBounds ((int) ((float) (lw - sw) * 0.5f + (float) balanceLabel.getX()), t, sw, balanceLabel.getY() - t);
    smoothSlider.setBounds ((int) ((float) (lw - sw) * 0.5f), t, sw, smoothLabel.getY() - t);

    // g is the width left between the two side columns, 740, and the viewport fills it starting at
    // x 130.
    const int g = (w - lw) - lw;
    rowViewport.setBounds (lw, t, g, (int) ((float) (h - t) * 0.95f));

    const int cw = (int) (0.36f * (float) g);
    const int pw = (int) (0.2f * (float) g);
    // The column headers are laid out leftward from the viewport's right edge: with cw 266 and pw
    // 148, LEAD starts at 604, RHYTM at 338 and PARAM at 190.
    leadLabel.setBounds (rowViewport.getRight() - cw, p, cw, u);
    rhythmLabel.setBounds (leadLabel.getX() - cw, p, cw, u);
    paramLabel.setBounds (rhythmLabel.getX() - pw, p, pw, u);
    for (auto* label : { &leadLabel, &rhythmLabel, &paramLabel })
        label->setFont (juce::Font ((float) u));

    const int rh = 2 * u;
    // 20 * u equals numRows * rh only while numRows is 10. Here the rows need 760 pixels against a
    // 410-pixel viewport, so the list scrolls.
    rowArea.setSize ((int) (0.985f * (float) g), 20 * u);

    // k, 60 here, is the switch column: the distance from the viewport's left edge to the PARAM
    // header, so each row's name lines up under that header.
    const int k = paramLabel.getX() - rowViewport.getX();
    const int sl = (int) (0.8f * (float) cw);
    const int ip = (int) ((float) (cw - sl) * 0.5f);
    const int sh = (int) (0.5f * (float) rh * 0.6f);
    // sl is 212, ip 27, sh 22 and inset 27, so each 22-pixel slider sits vertically centred in its
    // 76-pixel row.
    const int inset = (int) ((float) (rh - sh) * 0.5f);
    // Every row name in one size: half the row height, or less where the longest name ("CH1
    // VOLUME") would not fit its column at that size. A pixel is kept spare: a name that fills
    // its column exactly would be broken onto two lines.
    juce::String longestName;
    const juce::Font fullSizeRowFont (0.5f * (float) rh);
    // Widths are compared at full size. Starting from an empty name, the first name of nonzero
    // width is taken, and any wider name replaces it.
    for (const auto& name : controlNames)
        if (fullSizeRowFont.getStringWidthFloat (name) > fullSizeRowFont.getStringWidthFloat (longestName))
            longestName = name;
    const auto rowFont = ZePanel::fontToFit (fullSizeRowFont, longestName,
                                             (float) (pw - rowLabels[0].getBorderSize().getLeftAndRight() - 1));

    for (int n = 0; n < numRows; ++n)
    {
        const auto i = (size_t) n;
        const int y = n * rh;
        rowToggles[i].setBounds (0, y, k, rh);
        rowLabels[i].setBounds (k, y, pw, rh);
        rowLabels[i].setFont (rowFont);
        // In row 0 the rhythm slider starts at x 235 and the lead slider at 501, with a gap of 2 *
        // ip between them.
        rhythmSliders[i].setBounds (rowLabels[i].getRight() + ip, y + inset, sl, sh);
        leadSliders[i].setBounds (rhythmSliders[i].getRight() + 2 * ip, y + inset, sl, sh);
    }
}
