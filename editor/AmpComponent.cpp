/*
 * Builds the amplifier panel: twelve labels, a power button, a channel button and ten sliders
 * bound to the processor's parameter tree. The controls are laid out as two channels of gain and
 * volume knobs above three rows of tone sliders per channel. paint() reads the power and channel
 * parameters from their raw values and recolours labels, sliders and buttons so that only the
 * selected channel looks lit while the amplifier is on. Clicking either button only repaints,
 * since the attachments carry the values to the tree. resized() derives every bound from fractions
 * of the component's width and height.
 */
#include "editor/AmpComponent.h"

#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
} // namespace

// The order of labels matters to paint(): index 0 and 6 are the CH labels, 1 to 5 and 7 to 11 the
// controls of each channel. The first four sliders are the gain and volume knobs.
AmpComponent::AmpComponent (ZePluginAudioProcessor& p)
    : audioProcessor (p),
      labelFont (labelTypeface()),
      ch1Label ("CH 1", "CH 1"), gain1Label ("GAIN", "GAIN"), volume1Label ("VOLUME", "VOLUME"),
      treble1Label ("TREBLE", "TREBLE"), middle1Label ("MIDDLE", "MIDDLE"), bass1Label ("BASS", "BASS"),
      ch2Label ("CH 2", "CH 2"), gain2Label ("GAIN", "GAIN"), volume2Label ("VOLUME", "VOLUME"),
      treble2Label ("TREBLE", "TREBLE"), middle2Label ("MIDDLE", "MIDDLE"), bass2Label ("BASS", "BASS"),
      labels { &ch1Label, &gain1Label, &volume1Label, &treble1Label, &middle1Label, &bass1Label,
               &ch2Label, &gain2Label, &volume2Label, &treble2Label, &middle2Label, &bass2Label },
      ch1Glyph (ZeGlyph::ch_1),
      ch2Glyph (ZeGlyph::ch_2),
      sliders { &gain1Slider, &volume1Slider, &gain2Slider, &volume2Slider, &treble1Slider,
                &middle1Slider, &bass1Slider, &treble2Slider, &middle2Slider, &bass2Slider },
      knobGlyphs { ZeGlyph::gain, ZeGlyph::volume, ZeGlyph::gain, ZeGlyph::volume }
{
    // The first four entries, the knobs, are rotary; the tone controls are horizontal.
    for (size_t i = 0; i < sliderStyles.size(); ++i)
        sliderStyles[i] = i < 4 ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal;

    auto& tree = audioProcessor.apvts;
    // The live values paint() reads to choose colours and the channel glyph.
    rawIsAmpOn = tree.getRawParameterValue ("isAmpOn");
    rawChannel = tree.getRawParameterValue ("ch1orCh2");

    for (auto* label : labels)
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // The attachment writes the toggle to the tree; the listener is there only to trigger a
    // repaint.
    powerAttachment = std::make_unique<ButtonAttachment> (tree, "isAmpOn", powerButton);
    powerButton.setLookAndFeel (&lookAndFeel);
    powerButton.addListener (this);
    powerButton.setComponentID ("pwr");
    addAndMakeVisible (powerButton);

    channelAttachment = std::make_unique<ButtonAttachment> (tree, "ch1orCh2", channelButton);
    channelButton.setLookAndFeel (&lookAndFeel);
    channelButton.addListener (this);
    channelButton.setComponentID ("s_icn");
    channelButton.setTooltip ("CH1/CH2");
    addAndMakeVisible (channelButton);

    // Parameter order; an ID the tree lacks leaves its attachment empty.
    const std::array<std::pair<const char*, juce::Slider*>, 10> attachmentOrder { {
        { "gain_1", &gain1Slider }, { "volume_1", &volume1Slider }, { "treble_1", &treble1Slider },
        { "middle_1", &middle1Slider }, { "bass_1", &bass1Slider }, { "gain_2", &gain2Slider },
        { "volume_2", &volume2Slider }, { "treble_2", &treble2Slider }, { "middle_2", &middle2Slider },
        { "bass_2", &bass2Slider },
    } };
    // sliderAttachments is indexed in the order of this table, not in the order of sliders.
    for (size_t i = 0; i < attachmentOrder.size(); ++i)
        if (tree.getParameter (attachmentOrder[i].first) != nullptr)
            sliderAttachments[i] = std::make_unique<SliderAttachment> (tree, attachmentOrder[i].first, *attachmentOrder[i].second);

    // After the attachments, so these replace the ranges taken from the parameters.
    gain1Slider.setRange (0.0, 1.0, 0.01);
    gain2Slider.setRange (0.0, 1.0, 0.01);
    volume1Slider.setRange (-12.0, 12.0, 0.5);
    volume2Slider.setRange (-12.0, 12.0, 0.5);
    for (auto* tone : { &treble1Slider, &middle1Slider, &bass1Slider, &treble2Slider, &middle2Slider, &bass2Slider })
        tone->setRange (-9.0, 9.0, 0.5);

    // Only the four knobs get a glyph as their name, in the same order as the front of sliders.
    for (size_t i = 0; i < knobGlyphs.size(); ++i)
        sliders[i]->setName (knobGlyphs[i]);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (sliderStyles[i]);
        slider.setComponentID ("bdsl");
        ZePanel::showValueInBubble (slider, *this);
        slider.textFromValueFunction = [] (double value) { return ZePanel::decibelText (value); };
        addAndMakeVisible (slider);
    }

    // Set after the loop so the gain knobs show a percentage instead of the decibel text every
    // slider gets there.
    gain1Slider.textFromValueFunction = [] (double value) { return ZePanel::truncatedPercent (value); };
    gain2Slider.textFromValueFunction = [] (double value) { return ZePanel::truncatedPercent (value); };
}

AmpComponent::~AmpComponent()
{
    // Every component that was given lookAndFeel drops it, so none still points at it when it is
    // destroyed.
    powerButton.setLookAndFeel (nullptr);
    channelButton.setLookAndFeel (nullptr);
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
}

void AmpComponent::paint (juce::Graphics&)
{
    // Any non-zero raw value counts as on, or as channel 2.
    const bool on = readRaw (rawIsAmpOn) != 0.0f;
    const bool channel2 = readRaw (rawChannel) != 0.0f;

    const bool ch1Bright = on && ! channel2;
    const bool ch2Bright = on && channel2;

    // With the amplifier off both channels go grey, whichever one is selected.
    for (int i = 1; i < 6; ++i)
        labels[(size_t) i]->setColour (juce::Label::textColourId, ch1Bright ? textColour : greyColour);
    for (int i = 7; i < 12; ++i)
        labels[(size_t) i]->setColour (juce::Label::textColourId, ch2Bright ? textColour : greyColour);

    // A dark channel's CH label takes the background colour, which hides it.
    ch1Label.setColour (juce::Label::textColourId, ch1Bright ? channel1Colour : backgroundColour);
    ch2Label.setColour (juce::Label::textColourId, ch2Bright ? channel2Colour : backgroundColour);

    const auto colourSlider = [] (juce::Slider& slider, bool bright, juce::Colour thumb)
    {
        const auto line = bright ? textColour : greyColour;
        slider.setColour (juce::Slider::rotarySliderFillColourId, line);
        slider.setColour (juce::Slider::trackColourId, line);
        slider.setColour (juce::Slider::thumbColourId, bright ? thumb : backgroundColour);
    };

    for (auto* slider : { &gain1Slider, &volume1Slider, &treble1Slider, &middle1Slider, &bass1Slider })
        colourSlider (*slider, ch1Bright, channel1Colour);
    for (auto* slider : { &gain2Slider, &volume2Slider, &treble2Slider, &middle2Slider, &bass2Slider })
        colourSlider (*slider, ch2Bright, channel2Colour);

    // When the amplifier is off both tick colours take the background colour, so the channel
    // button shows no channel colour.
    channelButton.setColour (juce::ToggleButton::tickColourId, on ? channel2Colour : backgroundColour);
    channelButton.setColour (juce::ToggleButton::tickDisabledColourId, on ? channel1Colour : backgroundColour);
    channelButton.setButtonText (channel2 ? ch2Glyph : ch1Glyph);

    // The power glyph keeps the selected channel's colour whether the amplifier is on or off.
    const auto powerColour = channel2 ? channel2Colour : channel1Colour;
    powerButton.setColour (juce::ToggleButton::tickColourId, powerColour);
    // The off state shows the same colour at half alpha.
    powerButton.setColour (juce::ToggleButton::tickDisabledColourId, ZePanel::halfAlpha (powerColour));
}

void AmpComponent::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // c is the horizontal centre that both channels mirror around.
    const int c = (int) (0.5f * w);

    const int e = (int) (0.0787f * w);
    // A square of side e, centred horizontally.
    channelButton.setBounds ((int) ((w - (float) e) * 0.5f), (int) (0.4468f * h), e, e);

    const int p = (int) (0.0433f * w);
    powerButton.setBounds ((int) ((w - (float) p) * 0.5f), (int) (0.0638f * h), p, p);

    const int k = (int) (0.382f * h);
    const int g = (int) (0.08f * w);
    const int knobY = (int) (0.07f * h);
    // Volume knobs sit a gap g from the centre and gain knobs a further g outward. With w = 1000
    // and h = 300: k = 114, g = 80, so gain 1 is at 112, volume 1 at 306, volume 2 at 580 and gain
    // 2 at 774, leaving 112 on each side.
    const int volume1X = c - g - k;
    const int volume2X = c + g;
    volume1Slider.setBounds (volume1X, knobY, k, k);
    volume2Slider.setBounds (volume2X, knobY, k, k);
    gain1Slider.setBounds (volume1X - g - k, knobY, k, k);
    gain2Slider.setBounds (volume2X + k + g, knobY, k, k);

    const int u = (int) (0.15f * h);
    // The font height is truncated to whole units, at 0.7 of the label row's height.
    const juce::Font knobLabelFont ((float) (int) (0.7f * (float) u));
    const std::array<std::pair<juce::Label*, juce::Slider*>, 4> knobLabels { {
        { &gain1Label, &gain1Slider }, { &volume1Label, &volume1Slider },
        { &gain2Label, &gain2Slider }, { &volume2Label, &volume2Slider },
    } };
    for (auto& [label, knob] : knobLabels)
    {
        label->setBounds (knob->getX(), knob->getBottom(), k, u);
        label->setFont (knobLabelFont);
    }

    const int s = (int) (0.192f * w);
    const int t = (int) (0.038f * h);
    const int d = (int) (0.043f * w);
    const int l = (int) (0.104f * w);
    const int r = (int) (0.115f * h);
    const int y0 = (int) (0.644f * h);
    // o centres a slider of height t in a row of height r: with h = 300, r = 34 and t = 11, so o =
    // 11.
    const int o = (int) ((float) (r - t) * 0.5f);
    const juce::Font toneFont ((float) (int) (0.7f * (float) r));

    const std::array<juce::Label*, 3> toneLabels1 { &treble1Label, &middle1Label, &bass1Label };
    const std::array<juce::Label*, 3> toneLabels2 { &treble2Label, &middle2Label, &bass2Label };
    const std::array<juce::Slider*, 3> toneSliders1 { &treble1Slider, &middle1Slider, &bass1Slider };
    const std::array<juce::Slider*, 3> toneSliders2 { &treble2Slider, &middle2Slider, &bass2Slider };

    for (size_t row = 0; row < 3; ++row)
    {
        const int y = y0 + (int) row * r;
        // Channel 1 places its labels left of its sliders, which end d before the centre; channel
        // 2 mirrors this with its labels to the right.
        toneLabels1[row]->setBounds (c - l - d - s, y, l, r);
        toneSliders1[row]->setBounds (c - d - s, y + o, s, t);
        toneLabels2[row]->setBounds (c + d + s, y, l, r);
        toneSliders2[row]->setBounds (c + d, y + o, s, t);
        toneLabels1[row]->setFont (toneFont);
        toneLabels2[row]->setFont (toneFont);
    }

    const int channel1LabelsX = c - l - d - s;
    const int channel2LabelsRight = c + d + s + l;
    // Each CH label runs from the panel's edge to the tone labels and spans all three rows.
    ch1Label.setBounds (0, y0, channel1LabelsX, 3 * r);
    ch2Label.setBounds (channel2LabelsRight, y0, getWidth() - channel2LabelsRight, 3 * r);
    labelFont.setHeight (0.55f * (float) (3 * r));
    ch1Label.setFont (labelFont);
    ch2Label.setFont (labelFont);
}

void AmpComponent::buttonClicked (juce::Button*)
{
    // Both buttons land here; paint() then reads the new raw values.
    repaint();
}
