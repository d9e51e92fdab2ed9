/*
 * Checks that AmpComponent follows the processor's power and channel parameters, and checks its
 * value texts, ranges, ids and layout. Each test builds a fresh ZePluginAudioProcessor and sets
 * parameters through the harness before it constructs the component. Every colour check comes
 * after paneltest::paintOnce, so the colours are read as they stand after a paint. The
 * parameterised suite covers all four power/channel combinations. The two layout tests pin exact
 * pixel rectangles at a 1000 x 400 panel and at paneltest::ampBounds.
 */
#include "editor/AmpComponent.h"

#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"

#include <gtest/gtest.h>

namespace
{
// Channel accent colours that a bright channel expects on its slider thumbs, on its title label
// and on the channel toggle's ticks.
const juce::Colour channel1 { 0xff72a276 };
const juce::Colour channel2 { 0xffe07a5f };

// Both helpers return whatever colour the component resolves through findColour, so the assertions
// see the value a paint would use.
juce::Colour labelColour (juce::Label& label) { return label.findColour (juce::Label::textColourId); }
juce::Colour sliderColour (juce::Slider& slider, int id) { return slider.findColour (id); }

// Sliders by channel, in the panel's own order.
const std::array<int, 5> channel1Sliders { 0, 1, 4, 5, 6 };
// Slider indices 0, 1, 4, 5, 6 belong to channel 1 and 2, 3, 7, 8, 9 belong to channel 2. The
// layout tests below show the order is gain_1, volume_1, gain_2, volume_2, then the linear tone
// sliders.
const std::array<int, 5> channel2Sliders { 2, 3, 7, 8, 9 };

// One power/channel state: ampOn feeds "isAmpOn" and channel2On feeds "ch1orCh2".
struct ColourCase
{
    bool ampOn;
    bool channel2On;
};

class AmpColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P (AmpColours, FollowPowerAndChannel)
{
    const auto param = GetParam();
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isAmpOn", param.ampOn ? 1.0f : 0.0f);
    harness::setParameter (processor, "ch1orCh2", param.channel2On ? 1.0f : 0.0f);

    AmpComponent amp (processor);
    amp.setBounds (paneltest::ampBounds);
    paneltest::paintOnce (amp);

    // A side is bright only when the amp is on and that channel is selected. For { true, false },
    // bright1 is true and bright2 is false. With the amp off both are false and every channel
    // control goes dark.
    const bool bright1 = param.ampOn && ! param.channel2On;
    const bool bright2 = param.ampOn && param.channel2On;

    // Labels 1 to 5 belong to channel 1 and 7 to 11 to channel 2. They dim to greyColour, while
    // the channel titles (labels 0 and 6, checked below) dim to backgroundColour instead.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ (labelColour (amp.getLabel (i)), bright1 ? textColour : greyColour) << i;
    for (int i = 7; i < 12; ++i)
        EXPECT_EQ (labelColour (amp.getLabel (i)), bright2 ? textColour : greyColour) << i;

    EXPECT_EQ (labelColour (amp.getLabel (0)), bright1 ? channel1 : backgroundColour);
    EXPECT_EQ (labelColour (amp.getLabel (6)), bright2 ? channel2 : backgroundColour);

    // Each slider has three colours to check: rotary fill and track follow text/grey, and the
    // thumb takes the channel accent or the background.
    for (int index : channel1Sliders)
    {
        auto& slider = amp.getSlider (index);
        EXPECT_EQ (sliderColour (slider, juce::Slider::rotarySliderFillColourId), bright1 ? textColour : greyColour);
        EXPECT_EQ (sliderColour (slider, juce::Slider::trackColourId), bright1 ? textColour : greyColour);
        EXPECT_EQ (sliderColour (slider, juce::Slider::thumbColourId), bright1 ? channel1 : backgroundColour);
    }
    for (int index : channel2Sliders)
    {
        auto& slider = amp.getSlider (index);
        EXPECT_EQ (sliderColour (slider, juce::Slider::rotarySliderFillColourId), bright2 ? textColour : greyColour);
        EXPECT_EQ (sliderColour (slider, juce::Slider::trackColourId), bright2 ? textColour : greyColour);
        EXPECT_EQ (sliderColour (slider, juce::Slider::thumbColourId), bright2 ? channel2 : backgroundColour);
    }

    auto& channel = amp.getChannelButton();
    // The channel toggle's tick colours depend on power alone: both channel colours while on,
    // background for both while off.
    EXPECT_EQ (channel.findColour (juce::ToggleButton::tickColourId), param.ampOn ? channel2 : backgroundColour);
    EXPECT_EQ (channel.findColour (juce::ToggleButton::tickDisabledColourId), param.ampOn ? channel1 : backgroundColour);
    // The glyph follows the channel alone, also with the amplifier off.
    EXPECT_EQ (channel.getButtonText(), param.channel2On ? ZeGlyph::ch_2 : ZeGlyph::ch_1);

    // The power glyph keeps the selected channel's colour: solid, and at alpha 128 when off.
    const auto selected = param.channel2On ? channel2 : channel1;
    // The power button's colours depend on the channel alone and stay the same whether the amp is
    // on or off.
    auto& power = amp.getPowerButton();
    EXPECT_EQ (power.findColour (juce::ToggleButton::tickColourId), selected);
    EXPECT_EQ (power.findColour (juce::ToggleButton::tickDisabledColourId), selected.withAlpha ((juce::uint8) 128));
}

// These four values cover every combination of the two switches.
INSTANTIATE_TEST_SUITE_P (States, AmpColours,
                          ::testing::Values (ColourCase { false, false }, ColourCase { false, true },
                                             ColourCase { true, false }, ColourCase { true, true }));

TEST (AmpComponent, ClickingTheChannelToggleSwapsTheBrightSide)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isAmpOn", 1.0f);
    AmpComponent amp (processor);
    amp.setBounds (paneltest::ampBounds);
    paneltest::paintOnce (amp);
    // Precondition: with power on and "ch1orCh2" left at its default, channel 1 is the bright
    // side.
    ASSERT_EQ (labelColour (amp.getLabel (1)), textColour);

    // The parameter is checked only after runMessageLoop, so the click's effect on "ch1orCh2" is
    // allowed to arrive through the message loop.
    amp.getChannelButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "ch1orCh2"), 1.0f);

    // Repaint before reading colours again, because the colour checks rely on a paint having run
    // after the state change.
    paneltest::paintOnce (amp);
    EXPECT_EQ (labelColour (amp.getLabel (1)), greyColour);
    EXPECT_EQ (labelColour (amp.getLabel (7)), textColour);
    EXPECT_EQ (amp.getChannelButton().getButtonText(), ZeGlyph::ch_2);
    EXPECT_EQ (amp.getPowerButton().findColour (juce::ToggleButton::tickColourId), channel2);
}

TEST (AmpComponent, ValueTexts)
{
    ZePluginAudioProcessor processor;
    AmpComponent amp (processor);

    auto& gain1 = amp.getSlider (0);
    // Gain sliders show a whole percentage. 0.999 gives "99 %", so the fraction is cut off rather
    // than rounded up.
    EXPECT_EQ (gain1.getTextFromValue (1.0), "100 %");
    EXPECT_EQ (gain1.getTextFromValue (0.0), "0 %");
    EXPECT_EQ (gain1.getTextFromValue (0.5), "50 %");
    EXPECT_EQ (amp.getSlider (2).getTextFromValue (0.999), "99 %");
    // Volume and tone sliders show dB with one decimal, including "0.0 dB".
    EXPECT_EQ (amp.getSlider (1).getTextFromValue (-12.0), "-12.0 dB");
    EXPECT_EQ (amp.getSlider (3).getTextFromValue (-4.5), "-4.5 dB");
    EXPECT_EQ (amp.getSlider (4).getTextFromValue (0.0), "0.0 dB");
    EXPECT_EQ (amp.getSlider (9).getTextFromValue (9.0), "9.0 dB");
}

TEST (AmpComponent, RangesAndStyles)
{
    ZePluginAudioProcessor processor;
    AmpComponent amp (processor);

    for (int i = 0; i < 10; ++i)
    {
        auto& slider = amp.getSlider (i);
        EXPECT_EQ (slider.getComponentID(), "bdsl");
        // All ten sliders share the id "bdsl". The first four (gains and volumes) are rotary and
        // the six tone sliders are linear.
        EXPECT_EQ (slider.getSliderStyle(), i < 4 ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
    }
    EXPECT_EQ (amp.getSlider (0).getName(), ZeGlyph::gain);
    EXPECT_EQ (amp.getSlider (1).getName(), ZeGlyph::volume);
    EXPECT_EQ (amp.getSlider (0).getInterval(), 0.01);
    EXPECT_EQ (amp.getSlider (1).getMinimum(), -12.0);
    EXPECT_EQ (amp.getSlider (1).getInterval(), 0.5);
    EXPECT_EQ (amp.getSlider (6).getMaximum(), 9.0);
    EXPECT_EQ (amp.getPowerButton().getComponentID(), "pwr");
    EXPECT_EQ (amp.getChannelButton().getComponentID(), "s_icn");
    EXPECT_EQ (amp.getChannelButton().getTooltip(), "CH1/CH2");

    // The attachments still move the parameters after the ranges were replaced.
    amp.getSlider (1).setValue (-6.0, juce::sendNotificationSync);
    // setValue uses sendNotificationSync, so the parameter can be read right away without pumping
    // the message loop.
    EXPECT_EQ (paneltest::rawValue (processor, "volume_1"), -6.0f);
}

struct Box
{
    int x, y, w, h;
};

// Compares exact integer bounds and names the control in the failure message.
void expectBounds (juce::Component& c, Box b, const char* what)
{
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << what;
}

TEST (AmpComponent, LayoutOfAThousandByFourHundredPanel)
{
    ZePluginAudioProcessor processor;
    AmpComponent amp (processor);
    amp.setBounds (0, 0, 1000, 400);

    // At 1000 x 400 the layout is mirrored around x = 500. The channel button is centred at 461 +
    // 78 / 2 = 500, and gain_1 ends at 36 + 152 = 188, the same distance from the left edge as
    // gain_2 at 812 is from the right edge (1000 - 964 = 36).
    expectBounds (amp.getChannelButton(), { 461, 178, 78, 78 }, "channel");
    expectBounds (amp.getPowerButton(), { 478, 25, 43, 43 }, "power");
    expectBounds (amp.getSlider (1), { 268, 28, 152, 152 }, "volume_1");
    expectBounds (amp.getSlider (3), { 580, 28, 152, 152 }, "volume_2");
    expectBounds (amp.getSlider (0), { 36, 28, 152, 152 }, "gain_1");
    expectBounds (amp.getSlider (2), { 812, 28, 152, 152 }, "gain_2");
}

TEST (AmpComponent, LayoutAtTheDefaultSize)
{
    ZePluginAudioProcessor processor;
    AmpComponent amp (processor);
    amp.setBounds (paneltest::ampBounds);

    // Here the panel is 890 wide (CH 2 ends at 745 + 145), and the channel button is centred at
    // 410 + 35 = 445. gain_2 ends at 712 + 125 = 837, leaving 53 px on the right, the same as
    // gain_1's left offset.
    expectBounds (amp.getChannelButton(), { 410, 146, 70, 70 }, "channel");
    expectBounds (amp.getPowerButton(), { 426, 20, 38, 38 }, "power");
    expectBounds (amp.getSlider (0), { 53, 23, 125, 125 }, "gain_1");
    expectBounds (amp.getSlider (1), { 249, 23, 125, 125 }, "volume_1");
    expectBounds (amp.getSlider (3), { 516, 23, 125, 125 }, "volume_2");
    expectBounds (amp.getSlider (2), { 712, 23, 125, 125 }, "gain_2");
    expectBounds (amp.getLabel (1), { 53, 148, 125, 49 }, "GAIN 1");
    expectBounds (amp.getLabel (8), { 516, 148, 125, 49 }, "VOLUME 2");

    // Tone rows: labels outside, sliders next to the centre line, mirrored.
    expectBounds (amp.getLabel (3), { 145, 211, 92, 37 }, "TREBLE 1");
    // treble_1 ends at 237 + 170 = 407, and treble_2 starts at 483 = 890 - 407, so the tone
    // sliders mirror each other across the centre line.
    expectBounds (amp.getSlider (4), { 237, 223, 170, 12 }, "treble_1");
    expectBounds (amp.getSlider (7), { 483, 223, 170, 12 }, "treble_2");
    expectBounds (amp.getLabel (11), { 653, 285, 92, 37 }, "BASS 2");
    expectBounds (amp.getSlider (9), { 483, 297, 170, 12 }, "bass_2");
    expectBounds (amp.getLabel (0), { 0, 211, 145, 111 }, "CH 1");
    expectBounds (amp.getLabel (6), { 745, 211, 145, 111 }, "CH 2");
    // The channel title's font height is 0.55 of its 111 px label, which is 61.05.
    EXPECT_FLOAT_EQ (amp.getLabel (0).getFont().getHeight(), 0.55f * 111.0f);

    // childrenInside writes the name of a child that leaves the panel into offender, so a failure
    // says which one.
    juce::String offender;
    EXPECT_TRUE (paneltest::childrenInside (amp, offender)) << offender;
}

} // namespace
