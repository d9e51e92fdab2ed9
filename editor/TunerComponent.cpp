/*
 * Shows a pitch tuner. While the panel is visible, a timer reads the processor tuner's detected
 * frequency about every 41 ms and turns it into the nearest semitone and an offset in cents
 * against a reference pitch. The reference lives in a hidden slider bound to the "tunerPitch"
 * parameter; the two arrow buttons step it by 1 Hz, and each repaint copies its whole-Hz value
 * into the reference label. The sphere child shows the note name, its sharp flag and the cents
 * offset, while paint draws the scale bar and centre circle whose geometry resized computes. The
 * mute button is bound to the "isTunerMuted" parameter.
 */
#include "editor/TunerComponent.h"

#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

#include <cmath>

// Index 0 is the reference note and each step up is one semitone; the table is built once, on the
// first call, and shared.
const std::array<juce::String, 12>& TunerComponent::getNoteNames()
{
    static const std::array<juce::String, 12> names { "A", "A", "B", "C", "C", "D", "D", "E", "F", "F", "G", "G" };
    return names;
}

// Parallel to the note names: true where the same letter is shown with a sharp.
const std::array<bool, 12>& TunerComponent::getNoteIsSharp()
{
    static const std::array<bool, 12> sharp { false, true, false, false, true, false, true, false, false, true, false, true };
    return sharp;
}

TunerComponent::Reading TunerComponent::readingFor (double frequency, double reference)
{
    // Example: 445 Hz against 440 gives 12·log2(1.01136) ≈ 0.196 semitones, so n is 0; cents are
    // 1200·log2(445/440) ≈ 19.6, shown as "+19.6" on note index 0.
    const double semitones = 12.0 * std::log2 (frequency / reference);
    const int n = (int) std::nearbyint (semitones);
    // Measured from the nearest semitone, so the offset stays within ±50 cents.
    const double cents = 1200.0 * std::log2 (frequency / (std::pow (2.0, n / 12.0) * reference));

    Reading reading;
    // Wraps negative steps into 0..11: 415 Hz against 440 rounds to n = -1, and (-1 % 12 + 12) %
    // 12 gives 11.
    reading.semitone = ((n % 12) + 12) % 12;
    reading.cents = (float) cents;
    // The sign is written apart from the one-decimal magnitude, so a tiny negative offset reads
    // "-0.0".
    reading.centsText = juce::String (cents >= 0.0 ? "+" : "-") + juce::String (std::abs (cents), 1);
    return reading;
}

TunerComponent::TunerComponent (ZePluginAudioProcessor& p)
    : processor (p),
      tunerColour (accentColour),
      titleLabel ("TUNER", "TUNER"),
      minusLabel ("-50", "-50"),
      plusLabel ("+50", "+50"),
      referenceLabel ({}, "440"),
      muteButton (ZeGlyph::mute),
      lowerPitchButton (ZeGlyph::prev),
      higherPitchButton (ZeGlyph::next)
{
    auto& tree = processor.apvts;

    for (auto* label : { &titleLabel, &centsLabel, &minusLabel, &plusLabel, &referenceLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (*label);
    }

    muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "isTunerMuted", muteButton);
    muteButton.setLookAndFeel (&lookAndFeel);
    muteButton.addListener (this);
    muteButton.setTooltip ("Mute");
    muteButton.setColour (juce::ToggleButton::tickColourId, tunerColour);
    muteButton.setColour (juce::ToggleButton::tickDisabledColourId, backgroundColour);
    addAndMakeVisible (muteButton);

    const std::array<std::pair<juce::TextButton*, const char*>, 2> pitchButtons { {
        { &lowerPitchButton, "Lower Pitch" }, { &higherPitchButton, "Higher Pitch" } } };
    for (auto& [button, tooltip] : pitchButtons)
    {
        button->setComponentID ("s_icn");
        button->setLookAndFeel (&lookAndFeel);
        button->addListener (this);
        button->setTooltip (tooltip);
        button->setColour (juce::TextButton::textColourOffId, textColour);
        button->setColour (juce::TextButton::textColourOnId, ZePanel::pressed (textColour));
        addAndMakeVisible (*button);
    }

    referenceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "tunerPitch", referenceSlider);
    referenceSlider.setRange (432.0, 445.0, 1.0);
    // Added hidden: the slider only holds the reference value that the buttons step and every
    // reading uses.
    addChildComponent (referenceSlider);

    addAndMakeVisible (sphere);
}

TunerComponent::~TunerComponent()
{
    // Stops polling and clears the buttons' look-and-feel pointers, so none still refers to the
    // look-and-feel member as the component goes.
    stopTimer();
    muteButton.setLookAndFeel (nullptr);
    lowerPitchButton.setLookAndFeel (nullptr);
    higherPitchButton.setLookAndFeel (nullptr);
}

void TunerComponent::visibilityChanged()
{
    // Polls only while shown, about 24 times a second.
    if (isVisible())
        startTimer (41);
    else
        stopTimer();
}

void TunerComponent::timerCallback()
{
    updateDisplay();
}

void TunerComponent::updateDisplay()
{
    showFrequency (processor.tuner.detectedFrequency());
}

void TunerComponent::showFrequency (double frequency)
{
    // The detector reports 1 Hz when it finds no pitch and 0 before its first result.
    if (! (frequency >= 20.0))
    {
        // The test is written as a negation so that NaN also counts as no pitch; the sphere and
        // the cents label then go blank.
        sphere.setNote ({}, false, 0.0f);
        centsLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto reading = readingFor (frequency, referenceSlider.getValue());
    sphere.setNote (getNoteNames()[(size_t) reading.semitone], getNoteIsSharp()[(size_t) reading.semitone], reading.cents);
    centsLabel.setText (reading.centsText, juce::dontSendNotification);
}

void TunerComponent::buttonClicked (juce::Button* button)
{
    // The slider keeps its value within 432 to 445, so a step past either end leaves it there. The
    // parameter follows through the attachment asynchronously, and the repaint lets paint show the
    // new reference.
    if (button == &lowerPitchButton)
        referenceSlider.setValue (referenceSlider.getValue() - 1.0, juce::sendNotificationAsync);
    else if (button == &higherPitchButton)
        referenceSlider.setValue (referenceSlider.getValue() + 1.0, juce::sendNotificationAsync);

    repaint();
}

void TunerComponent::updateReferenceLabel()
{
    referenceLabel.setText (juce::String ((int) referenceSlider.getValue()), juce::dontSendNotification);
}

void TunerComponent::paint (juce::Graphics& g)
{
    updateReferenceLabel();

    g.setColour (textColour);
    g.fillRoundedRectangle (scaleX, scaleY, scaleWidth, scaleThickness, 0.5f * scaleThickness);

    g.setColour (panelColour);
    g.fillEllipse (centreCircle);
}

void TunerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Example for a 400×200 panel: d is 50, the scale is 328 wide, starting at x 36 and y 106 and
    // 4 thick, and the sphere is 100 high.
    const int d = (int) (0.25f * (float) h);
    titleLabel.setBounds (0, 0, w, d);
    titleLabel.setFont (juce::Font (0.7f * (float) d));

    const int l = (int) (0.135f * (float) w);
    referenceLabel.setBounds (w - l, 0, l, d);
    referenceLabel.setFont (juce::Font (0.55f * (float) d));
    lowerPitchButton.setBounds (w - l, 0, d, d);
    higherPitchButton.setBounds (w - d, 0, d, d);
    muteButton.setBounds (0, 0, d, d);

    const int m = (int) (0.82f * (float) w);
    const int o = (int) ((float) (w - m) * 0.5f);
    const int s = (int) (0.53f * (float) h);
    const int t = (int) (0.02f * (float) h);
    scaleX = (float) o;
    scaleY = (float) s;
    scaleWidth = (float) m;
    scaleThickness = (float) t;

    const int e = (int) (0.5f * (float) h);
    // Centres the sphere on the scale's middle line: with the numbers above, gy is 58, so its
    // middle lies at 108, and the centre circle spans x 150 to 250, centred on the panel.
    const int gy = (int) ((float) t * 0.5f + (float) s - (float) e * 0.5f);
    // Half a sphere height beyond each end of the scale, so the disc is drawn whole at ±50.
    sphere.setBounds (o - e / 2, gy, m + 2 * (e / 2), e);
    centreCircle = { (float) m * 0.5f + (float) o - (float) e * 0.5f, (float) gy, (float) e, (float) e };

    // The -50 and +50 labels sit outside the scale's ends, clear of the disc when it stands on a
    // mark: centred in what is left between the disc's outer edge and the panel's edge.
    const int v = (int) ((float) t * 0.5f + (float) s - (float) o * 0.5f - 1.5f);
    // Half the disc's width plus a tenth of the side margin, so no label reaches under a disc
    // standing at either end; a margin narrower than this gives zero-width labels.
    const int clearance = (int) std::ceil (0.5f * sphere.getDiscBounds().getWidth()) + (int) (0.1f * (float) o);
    const int markLabelWidth = juce::jmax (0, o - clearance);
    minusLabel.setBounds (0, v, markLabelWidth, o);
    plusLabel.setBounds (w - markLabelWidth, v, markLabelWidth, o);
    for (auto* label : { &minusLabel, &plusLabel })
    {
        label->setBorderSize ({});
        label->setFont (juce::Font (0.25f * (float) o));
    }

    const int centsHeight = (int) (0.2f * (float) h);
    // The cents readout fills the bottom fifth of the height, with its font half that height.
    centsLabel.setBounds (0, h - centsHeight, (int) (0.995f * (float) w), centsHeight);
    centsLabel.setFont (juce::Font (0.5f * (float) centsHeight));
}
