/*
 * Builds the delay panel and keeps what it shows in step with the processor's parameter tree. Each
 * knob and toggle is bound to its parameter by an attachment. The division and tempo knobs also
 * write their values into the labels under them. Text typed into the tempo label goes through
 * parseTempo and tempoTextChanged back to the tempo knob. paint reads the power, digital/analog
 * and mono/stereo parameters directly and recolours and relabels the children, so buttonClicked
 * repaints after each click. Outside the standalone program a one-second timer locks or frees the
 * tempo knob.
 */
#include "editor/DelayComponent.h"

#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

#include <limits>

namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

constexpr int minimumTempo = 40;
constexpr int maximumTempo = 180;

// Truncates toward zero, so 120.9 shows as 120; the tempo knob's step of 1 keeps its values whole
// anyway.
juce::String integerText (double value)
{
    return juce::String ((int) value);
}
} // namespace

const std::array<juce::String, 15>& DelayComponent::getDivisionNames()
{
    // The 0 to 14 steps of the division knob index straight into this list; the function-local
    // static is built once, on the first call.
    static const std::array<juce::String, 15> names { "1/16 T", "1/32 D", "1/16", "1/8 T", "1/16 D",
                                                      "1/8", "1/4 T", "1/8 D", "1/4", "1/2 T",
                                                      "1/4 D", "1/2", "1/1 T", "1/2 D", "1/1" };
    return names;
}

int DelayComponent::parseTempo (const juce::String& text)
{
    // Trace: "  +120bpm" skips the spaces, takes the plus, reads 120 and stops at the b.
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    // Saturates far beyond any tempo: only 40 to 180 are accepted, so a clamped value reads as
    // out of range like the overflowing number it stands for.
    constexpr long long limit = std::numeric_limits<int>::max();
    long long value = 0;
    // Any non-digit ends the number: "12.5" gives 12, while "abc" and the empty string give 0,
    // which is out of range.
    while (*p >= '0' && *p <= '9')
    {
        value = juce::jmin (limit, value * 10 + (long long) (*p - '0'));
        ++p;
    }

    // Negating the saturated magnitude stays inside int, so "-99999999999" comes back as minus the
    // int maximum and is rejected like any negative tempo.
    return (int) (negative ? -value : value);
}

// labels, knobs and knobGlyphs are listed in matching order: labels[1..4] sit under knobs[0..3] in
// resized, and knobGlyphs[i] names knobs[i].
DelayComponent::DelayComponent (ZePluginAudioProcessor& p)
    : audioProcessor (p),
      titleLabel ("DELAY", "DELAY"),
      levelLabel ("LEVEL", "LEVEL"),
      feedbackLabel ("FEEDBACK", "FEEDBACK"),
      labels { &titleLabel, &levelLabel, &feedbackLabel, &divisionLabel, &bpmLabel },
      toggles { &digitalAnalogButton, &monoStereoButton },
      toggleGlyphs { ZeGlyph::analog_delay, ZeGlyph::digital_delay, ZeGlyph::delay_mono, ZeGlyph::delay_stereo },
      knobs { &levelSlider, &feedbackSlider, &divisionSlider, &tempoSlider },
      knobGlyphs { ZeGlyph::volume_alt, ZeGlyph::feedback, ZeGlyph::time_division, ZeGlyph::bpm },
      syncButton (ZeGlyph::sync),
      spillOverButton (ZeGlyph::spillover)
{
    const bool standalone = ZePluginAudioProcessor::isStandalone();
    auto& tree = audioProcessor.apvts;

    // paint reads these on every repaint to choose colours and glyphs, without going through the
    // attachments.
    rawIsOn = tree.getRawParameterValue ("isDelayOn");
    rawIsDigitalAnalog = tree.getRawParameterValue ("isDelayDigitalAnalog");
    rawIsMonoStereo = tree.getRawParameterValue ("isDelayMonoStereo");

    for (auto* label : labels)
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    powerAttachment = std::make_unique<ButtonAttachment> (tree, "isDelayOn", powerButton);
    powerButton.setLookAndFeel (&lookAndFeel);
    powerButton.setWantsKeyboardFocus (false);
    powerButton.setColour (juce::ToggleButton::tickColourId, hueColour);
    powerButton.setColour (juce::ToggleButton::tickDisabledColourId, ZePanel::halfAlpha (hueColour));
    powerButton.addListener (this);
    powerButton.setComponentID ("pwr");
    addAndMakeVisible (powerButton);

    const std::array<const char*, 4> ids { "delayLevel", "delayFeedback", "delayTimeDivision", "delayBpm" };
    for (size_t i = 0; i < ids.size(); ++i)
        sliderAttachments[i] = std::make_unique<SliderAttachment> (tree, ids[i], *knobs[i]);

    levelSlider.setRange (0.0, 1.0, 0.01);
    feedbackSlider.setRange (0.0, 1.0, 0.01);
    // Fifteen whole steps, one for each entry of getDivisionNames.
    divisionSlider.setRange (0.0, 14.0, 1.0);
    tempoSlider.setRange ((double) minimumTempo, (double) maximumTempo, 1.0);
    divisionSlider.addListener (this);
    tempoSlider.addListener (this);

    // The attachment has already given the knob the stored value, so the label starts on the saved
    // division; jlimit keeps the index inside the 15 names.
    divisionLabel.setText (getDivisionNames()[(size_t) juce::jlimit (0, 14, (int) divisionSlider.getValue())], juce::dontSendNotification);
    bpmLabel.setText (integerText (tempoSlider.getValue()), juce::dontSendNotification);

    bpmLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    // A single click opens the editor; committed text goes to tempoTextChanged.
    bpmLabel.setEditable (true, false, false);
    bpmLabel.onEditorShow = [this]
    {
        if (auto* editor = bpmLabel.getCurrentTextEditor())
            editor->setJustification (juce::Justification::centred);
    };
    bpmLabel.onTextChange = [this] { tempoTextChanged(); };

    for (auto* slider : { &levelSlider, &feedbackSlider })
    {
        ZePanel::showValueInBubble (*slider, *this);
        slider->textFromValueFunction = [] (double value) { return ZePanel::truncatedPercent (value); };
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = *knobs[i];
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setName (knobGlyphs[i]);
        addAndMakeVisible (knob);
    }

    digitalAnalogAttachment = std::make_unique<ButtonAttachment> (tree, "isDelayDigitalAnalog", digitalAnalogButton);
    monoStereoAttachment = std::make_unique<ButtonAttachment> (tree, "isDelayMonoStereo", monoStereoButton);
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        auto& toggle = *toggles[i];
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setWantsKeyboardFocus (false);
        toggle.addListener (this);
        toggle.setComponentID ("b_icn");
        toggle.setTooltip (toggleTooltips[i]);
        addAndMakeVisible (toggle);
    }

    ZePanel::setUpSpillOverButton (spillOverButton, lookAndFeel, this, textColour, backgroundColour);
    addAndMakeVisible (spillOverButton);
    spillOverAttachment = std::make_unique<ButtonAttachment> (tree, "isDelaySpillOverOn", spillOverButton);

    // The sync toggle is always constructed, but it is set up, shown and attached only outside the
    // standalone program; paint and resized repeat this check.
    if (! standalone)
    {
        syncButton.setLookAndFeel (&lookAndFeel);
        syncButton.setWantsKeyboardFocus (false);
        syncButton.addListener (this);
        syncButton.setComponentID ("s_icn");
        syncButton.setTooltip ("Sync");
        syncButton.setColour (juce::ToggleButton::tickDisabledColourId, backgroundColour);
        addAndMakeVisible (syncButton);
        syncAttachment = std::make_unique<ButtonAttachment> (tree, "isDelaySyncOn", syncButton);
        startTimer (1000);
    }
}

DelayComponent::~DelayComponent()
{
    // Stopped first so timerCallback cannot run while the panel is being destroyed.
    stopTimer();

    // Each child's look-and-feel pointer is cleared before the lookAndFeel member it points to is
    // destroyed.
    powerButton.setLookAndFeel (nullptr);
    for (auto* knob : knobs)
        knob->setLookAndFeel (nullptr);
    for (auto* toggle : toggles)
        toggle->setLookAndFeel (nullptr);
    spillOverButton.setLookAndFeel (nullptr);
    syncButton.setLookAndFeel (nullptr);
}

void DelayComponent::tempoTextChanged()
{
    // Typing 90 moves the knob to 90. Typing 200, -5 or text with no leading digits puts the
    // knob's current value back into the label.
    const int tempo = parseTempo (bpmLabel.getText());
    // The asynchronous notification reaches sliderValueChanged later, which rewrites the label in
    // the knob's own whole-number form.
    if (tempo >= minimumTempo && tempo <= maximumTempo)
        tempoSlider.setValue ((double) tempo, juce::sendNotificationAsync);
    else
        bpmLabel.setText (integerText (tempoSlider.getValue()), juce::dontSendNotification);
}

void DelayComponent::sliderValueChanged (juce::Slider* slider)
{
    // The constructor adds this listener only to the division and tempo knobs, so any slider other
    // than the tempo knob is treated as the division knob.
    if (slider == &tempoSlider)
        bpmLabel.setText (integerText (tempoSlider.getValue()), juce::dontSendNotification);
    else
        divisionLabel.setText (getDivisionNames()[(size_t) juce::jlimit (0, 14, (int) divisionSlider.getValue())],
                               juce::dontSendNotification);
}

void DelayComponent::timerCallback()
{
    // The processor sets the tempo while it follows the host; the knob would only fight it. With
    // Sync on but no tempo from the host, the preset's or the typed tempo stands and stays movable.
    tempoSlider.setEnabled (! audioProcessor.isFollowingHostTempo());
}

void DelayComponent::paint (juce::Graphics& g)
{
    const bool on = readRaw (rawIsOn) != 0.0f;

    for (auto* label : labels)
        label->setColour (juce::Label::textColourId, on ? textColour : greyColour);

    for (auto* knob : knobs)
    {
        knob->setColour (juce::Slider::rotarySliderFillColourId, on ? textColour : greyColour);
        knob->setColour (juce::Slider::thumbColourId, on ? hueColour : backgroundColour);
    }

    for (auto* toggle : toggles)
    {
        toggle->setColour (juce::ToggleButton::tickColourId, on ? hueColour : backgroundColour);
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, on ? hueColour : backgroundColour);
    }

    // resized lays out toggleBar; it is drawn as a pill, with a corner radius of half its height.
    g.setColour (on ? hueColour : backgroundColour);
    g.fillRoundedRectangle (toggleBar, 0.5f * toggleBar.getHeight());

    if (! ZePluginAudioProcessor::isStandalone())
        syncButton.setColour (juce::ToggleButton::tickColourId, on ? textColour : greyColour);

    // A zero parameter shows the digital glyph and a nonzero one the analog glyph; on the next
    // line, zero shows mono and nonzero shows stereo.
    digitalAnalogButton.setButtonText (readRaw (rawIsDigitalAnalog) == 0.0f ? toggleGlyphs[1] : toggleGlyphs[0]);
    monoStereoButton.setButtonText (readRaw (rawIsMonoStereo) == 0.0f ? toggleGlyphs[2] : toggleGlyphs[3]);
}

void DelayComponent::resized()
{
    // Traced for a 400 by 200 panel: t is 50, so the title takes the top 50 pixels with a 35-point
    // font, and the power button takes the 50-pixel square at its right.
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    const int t = (int) (0.25f * h);
    titleLabel.setBounds (0, 0, getWidth(), t);
    titleLabel.setFont (juce::Font (0.7f * (float) t));
    powerButton.setBounds (getWidth() - t, 0, t, t);
    if (! ZePluginAudioProcessor::isStandalone())
        syncButton.setBounds (0, 0, t, t);
    spillOverButton.setBounds (getWidth() - t, getHeight() - t, t, t);

    // Four equal columns across 80% of the width: c is 80, e is 40 and y is 156.
    const int c = (int) ((float) (int) (0.8f * w) * 0.25f);
    const int e = (int) (0.2f * h);
    const int y = (int) (0.98f * h - (float) e);
    const juce::Font knobLabelFont ((float) (int) (0.7f * (float) e));

    const int k = (int) (0.5f * h);
    const float half = 0.5f * (float) k;
    // k is 100 and top is 54, so each knob is a 100-pixel square centred over its label; the level
    // knob, centred at 40, starts at -10.
    const int top = (int) ((float) (y - k) * 0.98f);

    for (size_t i = 0; i < 4; ++i)
    {
        // labels[0] is the title, so the offset of one pairs the level, feedback, division and bpm
        // labels with knobs 0 to 3.
        auto& label = *labels[i + 1];
        label.setBounds ((int) i * c, y, c, e);
        label.setFont (knobLabelFont);
        knobs[i]->setBounds (label.getWidth() / 2 + label.getX() - (int) half, top, k, k);
    }

    const int cw = (int) (0.14f * w);
    // Centred between the tempo knob's right edge and the panel's right edge: with the tempo knob
    // ending at 330, cw is 56 and x0 is 337.
    const int x0 = (int) ((float) (tempoSlider.getRight() + getWidth() - cw) * 0.5f);
    const int b = (int) (0.02f * h);
    const int centreY = tempoSlider.getHeight() / 2 + tempoSlider.getY();
    // The bar straddles the tempo knob's centre line: a centre of 104 and b of 4 give barY 102.
    const int barY = (int) ((float) centreY - 0.5f * (float) b);
    toggleBar = { (float) x0, (float) barY, (float) cw, (float) b };

    // Both toggles are k-sized squares centred on the bar, one above it and one below: toggleX is
    // 315, the digital/analog toggle sits at y 2 and the mono/stereo toggle at y 106.
    const int toggleX = (int) (0.5f * (float) cw + (float) x0 - half);
    digitalAnalogButton.setBounds (toggleX, barY - k, k, k);
    monoStereoButton.setBounds (toggleX, barY + b, k, k);
}

void DelayComponent::buttonClicked (juce::Button*)
{
    // Every listened button needs only a redraw, and paint rereads the parameters and recolours
    // everything.
    repaint();
}
