/*
 * Draws the tuner's note indicator. resized derives the ring, the disc and the cents-to-pixels
 * factor from the component's size. setNote sets the labels and colours and moves the disc by
 * those values, and paint draws the ring and then the disc over it. setNote relies on resized
 * having run first, since it keeps the disc's size and uses centsToPixels.
 */
#include "editor/TunerSphereComponent.h"

#include "processor/ZeConstants.h"

#include <cmath>

TunerSphereComponent::TunerSphereComponent()
    : noteLabel ({}, "B"), sharpLabel ({}, "#"), ringColour (textColour), discColour (greenColour)
{
    // The labels take no mouse clicks, so clicks on the indicator reach the component beneath
    // them.
    for (auto* label : { &noteLabel, &sharpLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, textColour);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
}

TunerSphereComponent::~TunerSphereComponent() = default;

void TunerSphereComponent::setNote (const juce::String& note, bool sharp, float cents)
{
    if (note.isNotEmpty())
    {
        noteLabel.setText (note, juce::dontSendNotification);
        sharpLabel.setText (sharp ? "#" : "", juce::dontSendNotification);

        // The in-tune band includes both ends, so exactly -3 or +3 cents turns the ring and disc
        // green.
        const bool inTune = cents >= -3.0f && cents <= 3.0f;
        ringColour = inTune ? greenColour : textColour;
        discColour = inTune ? greenColour : accentColour;

        // Only the position changes and the size set by resized is kept. For example, at 400 x 60
        // the scale is 340 px wide, so 3.4 px per cent, and +50 cents puts the disc's centre at
        // 200 + 170 = 370, the scale's right end.
        discBounds.setPosition (cents * centsToPixels + (float) getWidth() * 0.5f - discBounds.getWidth() * 0.5f,
                                (float) getHeight() * 0.5f - discBounds.getHeight() * 0.5f);
    }
    else
    {
        noteLabel.setText ({}, juce::dontSendNotification);
        sharpLabel.setText ({}, juce::dontSendNotification);
        ringColour = textColour;
        // A transparent disc hides it without moving it, so the next note starts from the old
        // position.
        discColour = juce::Colours::transparentBlack;
    }

    repaint();
}

void TunerSphereComponent::paint (juce::Graphics& g)
{
    g.setColour (ringColour);
    g.drawEllipse (ringBounds, ringThickness);
    g.setColour (discColour);
    g.fillEllipse (discBounds);
}

void TunerSphereComponent::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const auto centre = juce::Point<float> (0.5f * w, 0.5f * h);

    ringThickness = 0.04f * h;
    const float ringDiameter = h - ringThickness;
    ringBounds = juce::Rectangle<float> (ringDiameter, ringDiameter).withCentre (centre);

    // The ring's stroke is centred on its diameter, so its inside edge spans h - 2t, and the disc
    // leaves a gap of one thickness on each side.
    const float discDiameter = h - 4.0f * ringThickness;
    discBounds = juce::Rectangle<float> (discDiameter, discDiameter).withCentre (centre);

    // The tuner makes this component reach half its height (rounded down) beyond each end of the
    // scale, so ±50 cents put the disc's centre on the scale's ends, the -50 and +50 marks, and
    // the disc is still drawn whole there.
    const float scaleWidth = w - 2.0f * std::floor (0.5f * h);
    // The scale spans 100 cents, from -50 to +50, so one cent is a hundredth of its width.
    centsToPixels = scaleWidth * 0.01f;

    noteLabel.setBounds (0, 0, getWidth(), getHeight());
    noteLabel.setFont (juce::Font (0.65f * h));
    sharpLabel.setBounds ((int) (0.5f * w), 0, (int) (0.45f * h), (int) (0.65f * h));
    // The sharp sign is 0.35 of the note font's height, truncated as the sharp label's height is.
    sharpLabel.setFont (juce::Font ((float) (int) (0.65f * h) * 0.35f));
}
