/*
 * Lays out and drives the bottom strip of the editor: the constructor binds three switches and
 * five sliders to the processor's parameter tree, styles them and starts a 41 ms timer. Each timer
 * tick repaints the meters and repaints the whole bar only when the processor's offline state
 * flips, so that paintOverChildren can add or drop the offline text over each meter pair. paint
 * recolours the cut and gate slider tracks from the switch parameters. The screenshot button
 * covers the maker label and writes a PNG only when modifierKeysChanged last saw Ctrl down.
 * resized places everything in fractions of the bar's size.
 */
#include "editor/BottomBarComponent.h"

#include "editor/ZeFittedText.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

namespace
{
constexpr float screenshotScale = 2.5f;
constexpr float screenshotCornerSize = 70.0f;

// One row per entry of `sliders`, in the same order: the parameter bound, the slider's own range
// and step, the popup text and an optional component ID.
struct SliderSetup
{
    const char* parameterId;
    double minimum, maximum, step;
    std::function<juce::String (double)> valueText;
    const char* componentId;
};
} // namespace

BottomBarComponent::BottomBarComponent (ZePluginAudioProcessor& p)
    : audioProcessor (p),
      labelFont (juce::Font (labelTypeface()).withHeight (14.0f)),
      meters { { { p, 0, true }, { p, 1, true }, { p, 2, false }, { p, 3, false } } }
{
    gateButton.setButtonText (ZeGlyph::threshold);
    lowCutButton.setButtonText (ZeGlyph::high_pass);
    highCutButton.setButtonText (ZeGlyph::low_pass);

    for (auto* label : labels)
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (label);
    }

    for (auto* meter : meterPointers)
        addAndMakeVisible (meter);

    auto& tree = audioProcessor.apvts;
    // Each attachment keeps its switch and the parameter of the same ID in step in both
    // directions.
    gateAttachment = std::make_unique<ButtonAttachment> (tree, "isGateOn", gateButton);
    lowCutAttachment = std::make_unique<ButtonAttachment> (tree, "isLowCutOn", lowCutButton);
    highCutAttachment = std::make_unique<ButtonAttachment> (tree, "isHighCutOn", highCutButton);

    // `switches` and `switchTooltips` share their order, so index i pairs each switch with its
    // tooltip.
    for (size_t i = 0; i < switches.size(); ++i)
    {
        auto* button = switches[i];
        button->setLookAndFeel (&lookAndFeel);
        button->setWantsKeyboardFocus (false);
        button->setColour (juce::ToggleButton::tickColourId, textColour);
        button->setColour (juce::ToggleButton::tickDisabledColourId, backgroundColour);
        button->setTooltip (switchTooltips[i]);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Invisible but still clickable: it is laid over the maker label in resized, so clicking the
    // label triggers it.
    screenshotButton.setAlpha (0.0f);
    screenshotButton.onClick = [this] { saveScreenshot(); };
    addAndMakeVisible (screenshotButton);

    const auto decibels = [] (double v) { return juce::String (v, 1) + " dB"; };
    // The order must match `sliders` (gate, low cut, high cut, input, output), since both arrays
    // are walked by the same index.
    const std::array<SliderSetup, 5> setups { {
        { "gateThreshold", -90.0, -40.0, 0.5, [] (double v) { return juce::String ((int) v) + " dB"; }, "" },
        { "lowCutFreq", 50.0, 150.0, 1.0, [] (double v) { return juce::String ((int) v) + " Hz"; }, "cpslL" },
        { "highCutFreq", 6000.0, 20000.0, 1.0, [] (double v) { return juce::String (v / 1000.0, 1) + " kHz"; },
          "cpslR" },
        { "inputGaindB", -20.0, 20.0, 0.5, decibels, "" },
        { "outputGaindB", -20.0, 20.0, 0.5, decibels, "" },
    } };

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliderAttachments[i] = std::make_unique<SliderAttachment> (tree, setups[i].parameterId, *sliders[i]);
        // Set after the attachment, so these limits and steps are the ones the slider ends up
        // with.
        sliders[i]->setRange (setups[i].minimum, setups[i].maximum, setups[i].step);
    }

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto* slider = sliders[i];
        slider->setLookAndFeel (&lookAndFeel);
        slider->setSliderStyle (sliderStyles[i]);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setColour (juce::Slider::rotarySliderFillColourId, textColour);
        // Dragging shows the value in a popup attached to this bar, which stays up for 2000 ms
        // after the drag ends.
        slider->setPopupDisplayEnabled (true, true, this, 2000);
        addAndMakeVisible (slider);
    }

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->setComponentID (setups[i].componentId);
        // The popup text comes from this function; for example, a high-cut value of 12500 reads
        // "12.5 kHz".
        sliders[i]->textFromValueFunction = setups[i].valueText;
    }

    startTimer (41);
}

BottomBarComponent::~BottomBarComponent()
{
    // The timer is stopped first so no tick repaints meters while the bar is being torn down.
    stopTimer();
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
    for (auto* button : switches)
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
}

//==================================================================================================
void BottomBarComponent::timerCallback()
{
    // Repaints the whole bar only when the offline state changes, not on every tick.
    if (const bool offline = audioProcessor.isAudioDeviceOffline(); offline != showingOffline)
    {
        showingOffline = offline;
        repaint();
    }

    for (auto* meter : meterPointers)
        meter->repaint();
}

void BottomBarComponent::buttonClicked (juce::Button*)
{
    repaint();
}

void BottomBarComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Stored for saveScreenshot, which runs on the screenshot button's click and has no other way
    // to see the keys.
    ctrlHeld = modifiers.isCtrlDown();
}

juce::Image BottomBarComponent::makeScreenshot() const
{
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return {};

    // The editor's own area: in the standalone window the editor sits below the feedback-mute
    // strip, and its parent-relative bounds would cut its bottom off.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, screenshotScale);

    // At least 1 by 1, so the image is valid even when the snapshot is empty; it is cleared to
    // transparent, which the corner clip then leaves showing. For example, a 400 by 300 editor
    // gives a 1000 by 750 image with corners of radius 70.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, snapshot.getWidth()), juce::jmax (1, snapshot.getHeight()),
                       true);
    juce::Graphics g (image);
    juce::Path corners;
    corners.addRoundedRectangle (image.getBounds().toFloat(), screenshotCornerSize);
    g.reduceClipRegion (corners);
    if (snapshot.isValid())
        g.drawImageAt (snapshot, 0, 0);
    return image;
}

void BottomBarComponent::keepMakerLabelBelow (int y)
{
    // An unchanged limit skips the relayout; 0 means no page buttons, and resized then falls back
    // to a fixed position.
    if (y == makerLabelLimit)
        return;
    makerLabelLimit = y;
    resized();
}

juce::File BottomBarComponent::saveScreenshot()
{
    if (! ctrlHeld)
        return {};

    const auto image = makeScreenshot();
    if (! image.isValid())
        return {};

    // The name carries the current time in milliseconds, so successive saves get different files.
    const auto file = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                          .getChildFile ("VARDO_screenshot_" + juce::String (juce::Time::currentTimeMillis()) + ".png");

    juce::FileOutputStream stream (file, 16384);
    if (! stream.openedOk())
        return {};

    juce::PNGImageFormat png;
    // Any failure, from the editor lookup to the PNG write, ends in an empty File.
    if (! png.writeImageToStream (image, stream))
        return {};
    return file;
}

//==================================================================================================
void BottomBarComponent::paint (juce::Graphics&)
{
    const auto trackColour = [this] (const char* switchId)
    {
        const auto* raw = audioProcessor.apvts.getRawParameterValue (switchId);
        // A switch that is off, or a parameter missing from the tree, turns the track grey.
        return raw != nullptr && raw->load() != 0.0f ? textColour : greyColour;
    };

    gateSlider.setColour (juce::Slider::trackColourId, trackColour ("isGateOn"));
    lowCutSlider.setColour (juce::Slider::trackColourId, trackColour ("isLowCutOn"));
    highCutSlider.setColour (juce::Slider::trackColourId, trackColour ("isHighCutOn"));
    versionLabel.setText ("1.3.4", juce::dontSendNotification);
}

void BottomBarComponent::paintOverChildren (juce::Graphics& g)
{
    if (! audioProcessor.isAudioDeviceOffline())
        return;

    // Across both meters of a pair, as large as their height allows.
    g.setColour (accentColour);
    // Meters are taken in pairs (0 with 1, 2 with 3), one text per pair.
    for (size_t i = 0; i < meters.size(); i += 2)
    {
        const auto area = meters[i].getBounds().getUnion (meters[i + 1].getBounds()).toFloat();
        ZeFittedText::draw (g, offlineText, juce::Font (area.getHeight()), area, juce::Justification::centred);
    }
}

void BottomBarComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const auto fW = (float) W, fH = (float) H;

    const int versionY = (int) (0.86f * fH);
    const float versionHeight = 0.55f * (float) (H - versionY);
    versionLabel.setBounds (0, versionY, W, H - versionY);
    versionLabel.setFont (juce::Font (versionHeight));

    // The maker's name, centred between the page buttons (or 0.38 of the bar down, when there are
    // none) and the version's text; smaller than 0.4 of the bar only where that band is narrower.
    const int e = (int) (0.4f * fW);
    // For example, with W = 520, H = 100 and no page buttons: versionY = 86, the version text is
    // 7.7 high and starts at 89, makerY = 38, so the label is 208 wide and 51 high.
    const int makerY = makerLabelLimit > 0 ? makerLabelLimit + (int) (0.03f * fH) : (int) (0.38f * fH);
    const int versionTextTop = (int) ((float) versionY + 0.5f * ((float) (H - versionY) - versionHeight));
    const int makerHeight = juce::jmax (1, versionTextTop - makerY);
    makerLabel.setBounds ((int) ((float) (W - e) * 0.5f), makerY, e, makerHeight);
    const auto border = makerLabel.getBorderSize();
    labelFont.setHeight (juce::jmax (1.0f, juce::jmin (0.4f * fH, (float) (makerHeight - border.getTopAndBottom()))));
    makerLabel.setFont (labelFont);

    // With W = 520, H = 100: margin u = 5, meter length l = 120, meter height m = 6, gap g = 1 and
    // meter top t = 28.
    const int u = (int) (0.011538f * fW), l = (int) (0.23078f * fW);
    const int m = (int) (0.06f * fH), g = (int) (0.015f * fH), t = (int) (0.28f * fH);

    meters[0].setBounds (u, t, l, m);
    meters[1].setBounds (u, t + m + g, l, m);

    const int B = (int) (0.34f * fH);
    const int b1 = t + 2 * m + g;
    // The switches are centred vertically between the meters' bottom and the bar's bottom; in the
    // example, b1 = 41, B = 34 and r = 53.
    const int r = (int) ((float) (H - b1 - B) * 0.5f + (float) b1);
    gateButton.setBounds (u, r, B, B);
    highCutButton.setBounds (W - B - u, r, B, B);

    const int s = (int) (0.35f * (float) B);
    const int q = (int) ((float) (B - s) * 0.5f + (float) r);
    const int E = (int) (0.18f * fW);
    // The gate slider ends at the right edge of the left meters.
    gateSlider.setBounds (u + l - E, q, E, s);

    const int a = l + 2 * u, L = (int) (0.19f * fW), M = (int) (0.29f * fH);
    const int p = (int) (0.97f * fH - (float) M);
    inputLabel.setBounds (a, p, L, M);
    inputLabel.setFont (juce::Font (0.6f * (float) M));

    const int Q = (int) (0.52f * fH);
    inputGainSlider.setBounds ((int) ((float) a + (float) (L - Q) * 0.5f), p - Q, Q, Q);

    const int k = W - l - u;
    meters[2].setBounds (k, t, l, m);
    meters[3].setBounds (k, t + m + g, l, m);
    lowCutButton.setBounds (k, r, B, B);

    // c is the middle of the right meter column, since k + l = W - u; the two cut sliders, z wide
    // each, meet there, and the high-cut one ends E past the meters' left edge.
    const int c = (int) ((float) (k + (W - B - u) + B) * 0.5f);
    const int z = k + E - c;
    highCutSlider.setBounds (c, q, z, s);
    lowCutSlider.setBounds (c - z, q, z, s);

    const int o = W - L - a;
    outputLabel.setBounds (o, p, L, M);
    outputLabel.setFont (juce::Font (0.6f * (float) M));
    outputGainSlider.setBounds ((int) ((float) o + (float) (L - Q) * 0.5f), p - Q, Q, Q);

    // Set last so it follows the maker label's final bounds.
    screenshotButton.setBounds (makerLabel.getBounds());
}
