/*
 * Checks the five effect panels (compressor, overdrive, reverb, chorus, phaser) against a shared
 * table and against fixed pixel layouts. Each parameterised test takes one PanelCase, builds a
 * fresh ZePluginAudioProcessor, sets parameters through harness::setParameter, makes the panel
 * with the case's factory, sizes it and paints it once before reading colours. Clicks go through
 * triggerClick and then harness::runMessageLoop, after which the raw parameter is read back from
 * the processor. The plain tests pin exact bounds, value texts, the modulation mode cycle and the
 * reverb spillover toggle.
 */
#include "editor/ChorusComponent.h"
#include "editor/CompComponent.h"
#include "editor/OverdriveComponent.h"
#include "editor/PhaserComponent.h"
#include "editor/ReverbComponent.h"

#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using PanelFactory = std::function<std::unique_ptr<ZeEffectPanel> (ZePluginAudioProcessor&)>;

// Wraps construction of one concrete panel type in a PanelFactory so one table can hold every
// panel; Panel must be constructible from a processor reference and convertible to ZeEffectPanel.
template <typename Panel>
PanelFactory factory()
{
    return [] (ZePluginAudioProcessor& p) { return std::make_unique<Panel> (p); };
}

// One row of the parameterised suite: the expected labels, knob names, power parameter, accent
// colour and layout bounds for one panel type.
struct PanelCase
{
    const char* name;
    PanelFactory make;
    const char* powerId;
    // ARGB value; the leading 0xff makes the colour opaque when passed to juce::Colour.
    juce::uint32 hue;
    juce::Rectangle<int> defaultBounds;
    std::vector<const char*> labels;   // title first
    // For chorus and phaser this gives one more entry than there are non-title labels.
    std::vector<juce::String> glyphs;  // one per knob, the hidden mode slider included
};

std::vector<PanelCase> panelCases()
{
    return {
        { "Comp", factory<CompComponent>(), "isCompOn", 0xff228cdb, paneltest::sideColumnBounds,
          { "COMPRESSOR", "COMPRESSION" }, { ZeGlyph::comp } },
        { "Overdrive", factory<OverdriveComponent>(), "isOverdriveOn", 0xfffa9500, paneltest::overdriveBounds,
          { "OVERDRIVE", "DRIVE", "TONE", "LEVEL" }, { ZeGlyph::gain, ZeGlyph::treble, ZeGlyph::volume } },
        { "Reverb", factory<ReverbComponent>(), "isReverbOn", 0xff77aca2, paneltest::sideColumnBounds,
          { "REVERB", "LEVEL" }, { ZeGlyph::volume_alt } },
        { "Chorus", factory<ChorusComponent>(), "isChorusOn", 0xff78b4ce, paneltest::modulationBounds,
          { "CHORUS", "LEVEL", "RATE", "DEPTH" }, { ZeGlyph::volume_alt, ZeGlyph::rate, ZeGlyph::depth, ZeGlyph::depth } },
        { "Phaser", factory<PhaserComponent>(), "isPhaserOn", 0xffe17414, paneltest::modulationBounds,
          { "PHASER", "LEVEL", "RATE", "DEPTH" }, { ZeGlyph::volume_alt, ZeGlyph::rate, ZeGlyph::depth, ZeGlyph::depth } },
    };
}

class EffectPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P (EffectPanel, ColoursFollowThePowerParameter)
{
    const auto& param = GetParam();
    const juce::Colour hue (param.hue);

    // Both power states are run, each with a new processor and panel, so the first pass's
    // parameter cannot carry into the second.
    for (bool on : { false, true })
    {
        ZePluginAudioProcessor processor;
        // The parameter is set before the panel is built, so the panel sees the state without any
        // click.
        harness::setParameter (processor, param.powerId, on ? 1.0f : 0.0f);
        auto panel = param.make (processor);
        panel->setBounds (param.defaultBounds);
        paneltest::paintOnce (*panel);

        // ASSERT rather than EXPECT, so a count mismatch stops the test before the indexed loop
        // reads past the table.
        ASSERT_EQ (panel->getNumLabels(), (int) param.labels.size());
        for (int i = 0; i < panel->getNumLabels(); ++i)
        {
            auto& label = panel->getLabel (i);
            EXPECT_EQ (label.getText(), param.labels[(size_t) i]);
            EXPECT_EQ (label.getName(), label.getText());
            // Streaming the text names the failing label, e.g. TONE, in the failure output.
            EXPECT_EQ (label.findColour (juce::Label::textColourId), on ? textColour : greyColour) << label.getText();
        }

        ASSERT_EQ (panel->getNumKnobs(), (int) param.glyphs.size());
        for (int i = 0; i < panel->getNumKnobs(); ++i)
        {
            auto& knob = panel->getKnob (i);
            EXPECT_EQ (knob.getName(), param.glyphs[(size_t) i]);
            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderFillColourId), on ? textColour : greyColour);
            // The thumb uses the accent colour when on and backgroundColour when off, while the
            // fill follows textColour or greyColour like the labels.
            EXPECT_EQ (knob.findColour (juce::Slider::thumbColourId), on ? hue : backgroundColour);
        }

        // The power toggle keeps the colours the constructor gave it.
        auto& power = panel->getPowerButton();
        EXPECT_EQ (power.getComponentID(), "pwr");
        EXPECT_EQ (power.findColour (juce::ToggleButton::tickColourId), hue);
        EXPECT_EQ (power.findColour (juce::ToggleButton::tickDisabledColourId), hue.withAlpha ((juce::uint8) 128));
    }
}

TEST_P (EffectPanel, TheToggleRepaintsInTheHueAtOnce)
{
    const auto& param = GetParam();
    // The default processor state has the effect off, which the grey title assertion below relies
    // on.
    ZePluginAudioProcessor processor;
    auto panel = param.make (processor);
    panel->setBounds (param.defaultBounds);
    paneltest::paintOnce (*panel);
    ASSERT_EQ (panel->getTitleLabel().findColour (juce::Label::textColourId), greyColour);

    // triggerClick delivers the click asynchronously, so the message loop must run before the
    // parameter changes.
    panel->getPowerButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, param.powerId), 1.0f);

    // Colours are read only after a paint, so the panel is painted again after the click.
    paneltest::paintOnce (*panel);
    EXPECT_EQ (panel->getTitleLabel().findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (panel->getKnob (0).findColour (juce::Slider::thumbColourId), juce::Colour (param.hue));
}

TEST_P (EffectPanel, DefaultSizeKeepsEveryControlInside)
{
    const auto& param = GetParam();
    ZePluginAudioProcessor processor;
    auto panel = param.make (processor);
    panel->setBounds (param.defaultBounds);

    // childrenInside fills offender with a child that lies outside the panel, and the failure
    // message prints it.
    juce::String offender;
    EXPECT_TRUE (paneltest::childrenInside (*panel, offender)) << offender;

    // Each labelled knob sits above its label and no two knobs overlap.
    const int labelled = panel->getNumLabels() - 1;
    // Label 0 is the title, so knob i pairs with label i + 1; for chorus and phaser this stops
    // after three knobs and leaves out the hidden mode slider, whose bounds are empty.
    for (int i = 0; i < labelled; ++i)
    {
        auto& knob = panel->getKnob (i);
        auto& label = panel->getLabel (i + 1);
        EXPECT_LE (knob.getBottom(), label.getY());
        // The 3 pixel tolerance lets the overdrive's LEVEL knob pass: at 400 wide its centre is
        // 330.5 against the label's 332.5.
        EXPECT_NEAR (knob.getBounds().getCentreX(), label.getBounds().getCentreX(), 3);
        if (i > 0)
            EXPECT_FALSE (knob.getBounds().intersects (panel->getKnob (i - 1).getBounds()));
    }
}

// Instances are named after PanelCase::name, e.g.
// Panels/EffectPanel.ColoursFollowThePowerParameter/Comp.
INSTANTIATE_TEST_SUITE_P (Panels, EffectPanel, ::testing::ValuesIn (panelCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

struct Box
{
    int x, y, w, h;
};

void expectBounds (juce::Component& c, Box b)
{
    // The component's name is printed on failure, which is the glyph for knobs and the text for
    // labels.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << c.getName();
}

TEST (EffectPanels, ThreeKnobLayoutOfAFourHundredByOneFiftyPanel)
{
    ZePluginAudioProcessor processor;
    ChorusComponent chorus (processor);
    OverdriveComponent overdrive (processor);

    for (ZeEffectPanel* panel : { (ZeEffectPanel*) &chorus, (ZeEffectPanel*) &overdrive })
    {
        // Labels split 400 into three columns of 133 (400 / 3 truncated) at 0, 133 and 266; the
        // power button sits at the right edge, 400 - 37 = 363.
        panel->setBounds (0, 0, 400, 150);
        expectBounds (panel->getTitleLabel(), { 0, 0, 400, 37 });
        EXPECT_FLOAT_EQ (panel->getTitleLabel().getFont().getHeight(), 25.9f);
        expectBounds (panel->getPowerButton(), { 363, 0, 37, 37 });
        expectBounds (panel->getLabel (1), { 0, 117, 133, 30 });
        expectBounds (panel->getLabel (2), { 133, 117, 133, 30 });
        expectBounds (panel->getLabel (3), { 266, 117, 133, 30 });
        EXPECT_FLOAT_EQ (panel->getLabel (1).getFont().getHeight(), 21.0f);
        // Each knob is centred over its column: 66.5 - 37.5 gives 29, and 199.5 - 37.5 gives 162.
        expectBounds (panel->getKnob (0), { 29, 41, 75, 75 });
        expectBounds (panel->getKnob (1), { 162, 41, 75, 75 });
    }

    // The overdrive's LEVEL knob sits slightly left of its label's centre.
    expectBounds (chorus.getKnob (2), { 295, 41, 75, 75 });
    // The chorus knob centres on 332.5 (332.5 - 37.5 = 295); the overdrive's sits two pixels
    // further left.
    expectBounds (overdrive.getKnob (2), { 293, 41, 75, 75 });
    expectBounds (chorus.getModeButton(), { 0, 0, 37, 37 });
    // The mode slider is laid out with empty bounds; the mode button in the top-left corner shows
    // the mode.
    EXPECT_TRUE (chorus.getModeSlider().getBounds().isEmpty());
}

TEST (EffectPanels, OneKnobLayoutOfAFourHundredByOneFiftyPanel)
{
    ZePluginAudioProcessor processor;
    CompComponent comp (processor);
    ReverbComponent reverb (processor);

    for (ZeEffectPanel* panel : { (ZeEffectPanel*) &comp, (ZeEffectPanel*) &reverb })
    {
        panel->setBounds (0, 0, 400, 150);
        expectBounds (panel->getLabel (1), { 0, 117, 400, 30 });
        // With one full-width label the knob centres on 200, and 200 - 37.5 truncates to 162, the
        // same x as the middle knob of three.
        expectBounds (panel->getKnob (0), { 162, 41, 75, 75 });
    }
    // The spillover button takes the bottom-right square: 400 - 37 = 363 and 150 - 37 = 113.
    expectBounds (reverb.getSpillOverButton(), { 363, 113, 37, 37 });
}

TEST (EffectPanels, DefaultSizeOfTheSideColumn)
{
    ZePluginAudioProcessor processor;
    CompComponent comp (processor);
    comp.setBounds (paneltest::sideColumnBounds);
    // At 210 wide the header is 38 high and knobs are 77 square; the power button ends at the
    // right edge, 210 - 38 = 172.
    expectBounds (comp.getTitleLabel(), { 0, 0, 210, 38 });
    expectBounds (comp.getPowerButton(), { 172, 0, 38, 38 });
    expectBounds (comp.getLabel (1), { 0, 120, 210, 30 });
    // 105 - 38.5 = 66.5, truncated to 66, centres the knob in the column.
    expectBounds (comp.getKnob (0), { 66, 42, 77, 77 });

    OverdriveComponent overdrive (processor);
    overdrive.setBounds (paneltest::overdriveBounds);
    expectBounds (overdrive.getKnob (0), { 36, 42, 77, 77 });
    expectBounds (overdrive.getKnob (1), { 185, 42, 77, 77 });
    expectBounds (overdrive.getKnob (2), { 332, 42, 77, 77 });
}

TEST (EffectPanels, ValueTexts)
{
    ZePluginAudioProcessor processor;
    CompComponent comp (processor);
    ReverbComponent reverb (processor);
    OverdriveComponent overdrive (processor);
    ChorusComponent chorus (processor);

    // 0.999 shows as 99, so the compressor truncates 99.9 rather than rounding it.
    EXPECT_EQ (comp.getKnob (0).getTextFromValue (0.6), "60 %");
    EXPECT_EQ (comp.getKnob (0).getTextFromValue (0.999), "99 %");

    // Rounded to the nearest integer, halves to the even neighbour.
    EXPECT_EQ (reverb.getKnob (0).getTextFromValue (0.245), "24 %");
    EXPECT_EQ (reverb.getKnob (0).getTextFromValue (0.255), "26 %");
    EXPECT_EQ (reverb.getKnob (0).getTextFromValue (0.0), "0 %");
    EXPECT_EQ (reverb.getKnob (0).getTextFromValue (0.999), "100 %");
    // One step of 0.001 is a tenth of a displayed percent.
    EXPECT_EQ (reverb.getKnob (0).getInterval(), 0.001);

    // Drive and tone truncate, level rounds.
    EXPECT_EQ (overdrive.getKnob (0).getTextFromValue (0.999), "99 %");
    EXPECT_EQ (overdrive.getKnob (1).getTextFromValue (0.999), "99 %");
    EXPECT_EQ (overdrive.getKnob (2).getTextFromValue (0.999), "100 %");

    EXPECT_EQ (chorus.getKnob (0).getTextFromValue (0.805), "80 %");
    // Whole steps from 0 to 2 give the three mode values the mode button cycles through.
    EXPECT_EQ (chorus.getModeSlider().getMaximum(), 2.0);
    EXPECT_EQ (chorus.getModeSlider().getInterval(), 1.0);
}

// One step of the mode cycle: the starting value, the value after one click, and the glyph and
// tooltip shown afterwards.
struct ModeCase
{
    int from;
    int to;
    juce::String glyph;
    juce::String tooltip;
};

class ModeButton : public ::testing::TestWithParam<ModeCase> {};

TEST_P (ModeButton, CyclesPreThenPostThenStereo)
{
    const auto& param = GetParam();
    // Each case runs for both modulation panels with a fresh processor each; the ID is built from
    // the prefix, e.g. isChorusMonoStereo.
    for (auto* prefix : { "Chorus", "Phaser" })
    {
        ZePluginAudioProcessor processor;
        const auto id = juce::String ("is") + prefix + "MonoStereo";
        harness::setParameter (processor, id, (float) param.from);

        std::unique_ptr<ZeModulationPanel> panel;
        if (juce::String (prefix) == "Chorus")
            panel = std::make_unique<ChorusComponent> (processor);
        else
            panel = std::make_unique<PhaserComponent> (processor);
        panel->setBounds (paneltest::modulationBounds);
        paneltest::paintOnce (*panel);

        // One click advances the mode by one; the message loop runs so the click is delivered.
        panel->getModeButton().triggerClick();
        harness::runMessageLoop();

        // The button shows the new mode at once; the parameter follows through the attachment.
        EXPECT_EQ (panel->getModeButton().getButtonText(), param.glyph) << prefix;
        EXPECT_EQ (panel->getModeButton().getTooltip(), param.tooltip) << prefix;
        EXPECT_EQ (paneltest::rawValue (processor, id), (float) param.to) << prefix;

        // A later paint must not bring back the old glyph, so the text is checked once more.
        paneltest::paintOnce (*panel);
        EXPECT_EQ (panel->getModeButton().getButtonText(), param.glyph) << prefix;
    }
}

// The three cases chain into the full cycle 0, 1, 2 and back to 0.
INSTANTIATE_TEST_SUITE_P (Cycle, ModeButton,
                          ::testing::Values (ModeCase { 0, 1, ZeGlyph::mod_post, "Mono-Post" },
                                             ModeCase { 1, 2, ZeGlyph::delay_stereo, "Stereo-Post" },
                                             ModeCase { 2, 0, ZeGlyph::mod_pre, "Mono-Pre" }));

TEST (EffectPanels, ModeButtonShowsTheParameterAndDimsWhenOff)
{
    ZePluginAudioProcessor processor;
    // The mode is set before the panel exists, so the first paint must already show the stereo
    // glyph and tooltip.
    harness::setParameter (processor, "isPhaserMonoStereo", 2.0f);
    PhaserComponent phaser (processor);
    phaser.setBounds (paneltest::modulationBounds);
    paneltest::paintOnce (phaser);

    const juce::Colour hue (0xffe17414);
    EXPECT_EQ (phaser.getModeButton().getButtonText(), ZeGlyph::delay_stereo);
    EXPECT_EQ (phaser.getModeButton().getTooltip(), "Stereo-Post");
    EXPECT_EQ (phaser.getModeButton().getComponentID(), "s_icn");
    // The power parameter is still off, so the mode glyph uses the phaser hue at alpha 128.
    EXPECT_EQ (phaser.getModeButton().findColour (juce::TextButton::textColourOffId), hue.withAlpha ((juce::uint8) 128));

    // Both parameters change without a click; the next paint must show the full hue and the glyph
    // for mode 1.
    harness::setParameter (processor, "isPhaserOn", 1.0f);
    harness::setParameter (processor, "isPhaserMonoStereo", 1.0f);
    paneltest::paintOnce (phaser);
    EXPECT_EQ (phaser.getModeButton().findColour (juce::TextButton::textColourOffId), hue);
    EXPECT_EQ (phaser.getModeButton().getButtonText(), ZeGlyph::mod_post);
}

TEST (EffectPanels, ReverbSpillOverToggle)
{
    ZePluginAudioProcessor processor;
    ReverbComponent reverb (processor);
    auto& spill = reverb.getSpillOverButton();
    EXPECT_EQ (spill.getButtonText(), ZeGlyph::spillover);
    EXPECT_EQ (spill.getComponentID(), "s_icn");
    EXPECT_EQ (spill.getTooltip(), "Spillover");
    // Unlike the power toggle, spillover uses textColour and backgroundColour instead of the
    // accent colour.
    EXPECT_EQ (spill.findColour (juce::ToggleButton::tickColourId), textColour);
    EXPECT_EQ (spill.findColour (juce::ToggleButton::tickDisabledColourId), backgroundColour);

    spill.triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "isReverbSpillOverOn"), 1.0f);
}
} // namespace
