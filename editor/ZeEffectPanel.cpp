/*
 * Builds an effect panel in the constructor. The title and knob labels go into `labels`, one
 * slider is made per knob entry, and the toggle and sliders are attached to the processor's
 * parameter tree. resized places the title, the toggle square and the knobs under their labels.
 * paint draws nothing itself: it only recolours the children from the power parameter's raw value,
 * and the toggle's listener repaints on each click so the colours follow it.
 */
#include "editor/ZeEffectPanel.h"

#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

ZeEffectPanel::ZeEffectPanel (ZePluginAudioProcessor& p, const juce::String& title, juce::Colour hue,
                              const juce::String& powerParameterId, const std::vector<Knob>& knobList)
    : audioProcessor (p), hueColour (hue), titleLabel (title, title)
{
    auto& tree = audioProcessor.apvts;
    // The raw atomic value is read on each paint through isEffectOn, with no listener on the
    // parameter.
    rawPower = tree.getRawParameterValue (powerParameterId);

    labels.push_back (&titleLabel);
    for (const auto& knob : knobList)
    {
        // resized pairs knob i with knobLabels[i], so only the first knobs, as many as there are
        // labels, get bounds.
        if (knob.label.isNotEmpty())
        {
            knobLabels.push_back (std::make_unique<juce::Label> (knob.label, knob.label));
            labels.push_back (knobLabels.back().get());
        }
        ownedKnobs.push_back (std::make_unique<juce::Slider>());
        knobs.push_back (ownedKnobs.back().get());
        knobGlyphs.push_back (knob.glyph);
    }

    for (auto* label : labels)
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, powerParameterId, powerButton);
    powerButton.setLookAndFeel (&lookAndFeel);
    powerButton.setWantsKeyboardFocus (false);
    powerButton.setColour (juce::ToggleButton::tickColourId, hueColour);
    powerButton.setColour (juce::ToggleButton::tickDisabledColourId, ZePanel::halfAlpha (hueColour));
    powerButton.addListener (this);
    powerButton.setComponentID ("pwr");
    addAndMakeVisible (powerButton);

    // The attachments are made in knobList order, so attachment i drives knobs[i].
    for (size_t i = 0; i < knobList.size(); ++i)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            tree, knobList[i].parameterId, *knobs[i]));

    // After the attachments, so these replace the ranges taken from the parameters.
    for (size_t i = 0; i < knobList.size(); ++i)
        knobs[i]->setRange (knobList[i].minimum, knobList[i].maximum, knobList[i].step);

    for (size_t i = 0; i < knobList.size(); ++i)
    {
        auto& knob = *knobs[i];
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setName (knobGlyphs[i]);
        ZePanel::showValueInBubble (knob, *this);
        // Each knob gets its own text function, which turns the bubble's value into percent text,
        // rounded or truncated as the entry asks.
        if (knobList[i].text == ValueText::roundedPercent)
            knob.textFromValueFunction = [] (double value) { return ZePanel::roundedPercent (value); };
        else
            knob.textFromValueFunction = [] (double value) { return ZePanel::truncatedPercent (value); };
        addAndMakeVisible (knob);
    }
}

ZeEffectPanel::~ZeEffectPanel()
{
    powerButton.setLookAndFeel (nullptr);
    for (auto* knob : knobs)
        knob->setLookAndFeel (nullptr);
}

bool ZeEffectPanel::isEffectOn() const noexcept
{
    // Any nonzero raw value counts as on.
    return readRaw (rawPower) != 0.0f;
}

void ZeEffectPanel::paint (juce::Graphics&)
{
    const bool on = isEffectOn();

    // When the effect is off, every label and knob track goes grey, and the knob thumbs take the
    // background colour.
    for (auto* label : labels)
        label->setColour (juce::Label::textColourId, on ? textColour : greyColour);

    for (auto* knob : knobs)
    {
        knob->setColour (juce::Slider::rotarySliderFillColourId, on ? textColour : greyColour);
        knob->setColour (juce::Slider::thumbColourId, on ? hueColour : backgroundColour);
    }
}

void ZeEffectPanel::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // The title strip and the toggle square are a quarter of the height. At 300 x 100, t = 25 and
    // the toggle sits at x 275.
    const int t = (int) (0.25f * h);
    titleLabel.setBounds (0, 0, getWidth(), t);
    // Centred between the power toggle's square and the same room on the left; a title too long
    // for that at the usual size ("COMPRESSOR" in a side column) is drawn smaller.
    titleLabel.setFont (ZePanel::fontToFit (juce::Font (0.7f * (float) t), titleLabel.getText(), w - 2.0f * (float) t));
    powerButton.setBounds (getWidth() - t, 0, t, t);

    // At 300 x 100 this gives e = 20, y = 78 and k = 50, and top = (int) (28 x 0.98) = 27.
    const int e = (int) (0.2f * h);
    const int y = (int) (0.98f * h - (float) e);
    const juce::Font knobLabelFont ((float) (int) (0.7f * (float) e));

    const int k = (int) (0.5f * h);
    const int top = (int) ((float) (y - k) * 0.98f);
    const int numLabelled = (int) knobLabels.size();

    // A single labelled knob gets a full-width label and is centred horizontally.
    if (numLabelled == 1)
    {
        knobLabels[0]->setBounds (0, y, getWidth(), e);
        knobLabels[0]->setFont (knobLabelFont);
        knobs[0]->setBounds ((int) ((w - (float) k) * 0.5f), top, k, k);
        return;
    }

    // Labels take thirds of the width. At w = 300, f = 99, so label 0 spans 0 to 99 with its
    // centre at 49, and its knob starts at 49 - 25 = 24.
    const int f = (int) (0.3333f * w);
    const int half = (int) (0.5f * (float) k);
    for (int i = 0; i < numLabelled; ++i)
    {
        auto& label = *knobLabels[(size_t) i];
        label.setBounds (i * f, y, f, e);
        label.setFont (knobLabelFont);

        const int centre = label.getWidth() / 2 + label.getX();
        // For the last label, at x 198 with its centre at 247, lastKnobOffset 1.0 gives x = 222,
        // the same as centre - half, while other values shift the knob sideways.
        const int x = i == numLabelled - 1 ? (int) ((float) centre - lastKnobOffset * (float) half)
                                           : centre - half;
        knobs[(size_t) i]->setBounds (x, top, k, k);
    }
}

void ZeEffectPanel::buttonClicked (juce::Button*)
{
    // The repaint makes paint read the power parameter again, which recolours the panel.
    repaint();
}
