/*
 * The chorus and phaser panel builds its sliders from a parameter prefix and adds a small corner
 * button that steps the fourth slider through three placement modes. Clicks go through cycleMode,
 * which sets that slider and shows the new mode at once; paint re-reads the raw parameter on every
 * repaint, so changes made elsewhere also reach the button.
 */
#include "editor/ZeModulationPanel.h"

#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

namespace
{
std::vector<ZeEffectPanel::Knob> modulationKnobs (const juce::String& prefix)
{
    using Text = ZeEffectPanel::ValueText;
    const auto p = prefix.toLowerCase();
    // Level, rate and depth IDs use the lower-cased prefix, the mode ID the prefix as given:
    // "Chorus" gives "chorusLevel" but "isChorusMonoStereo".
    return { { "LEVEL", p + "Level", ZeGlyph::volume_alt, 0.0, 1.0, 0.01, Text::truncatedPercent },
             { "RATE", p + "Rate", ZeGlyph::rate, 0.0, 1.0, 0.01, Text::truncatedPercent },
             { "DEPTH", p + "Depth", ZeGlyph::depth, 0.0, 1.0, 0.01, Text::truncatedPercent },
             { {}, "is" + prefix + "MonoStereo", ZeGlyph::depth, 0.0, 2.0, 1.0, Text::truncatedPercent } };
}
} // namespace

ZeModulationPanel::ZeModulationPanel (ZePluginAudioProcessor& p, const juce::String& title, juce::Colour hue,
                                      const juce::String& prefix)
    : ZeEffectPanel (p, title, hue, "is" + prefix + "On", modulationKnobs (prefix)),
      modeGlyphs { ZeGlyph::mod_pre, ZeGlyph::mod_post, ZeGlyph::delay_stereo }
{
    rawMode = audioProcessor.apvts.getRawParameterValue ("is" + prefix + "MonoStereo");

    modeButton.setLookAndFeel (&lookAndFeel);
    modeButton.setWantsKeyboardFocus (false);
    modeButton.setComponentID ("s_icn");
    addAndMakeVisible (modeButton);
    modeButton.onClick = [this] { cycleMode(); };
}

ZeModulationPanel::~ZeModulationPanel()
{
    modeButton.setLookAndFeel (nullptr);
}

void ZeModulationPanel::showMode (int mode)
{
    // Clamping keeps the index inside the three-entry tooltip and glyph arrays.
    const auto index = (size_t) juce::jlimit (0, 2, mode);
    modeButton.setTooltip (modeTooltips[index]);
    modeButton.setButtonText (modeGlyphs[index]);
}

void ZeModulationPanel::cycleMode()
{
    auto& slider = getModeSlider();
    // Truncates, then wraps: a value of 2 gives (2 + 1) % 3 = 0.
    const int mode = ((int) (slider.getValue() + 1.0)) % 3;
    slider.setValue (mode, juce::sendNotificationAsync);
    showMode (mode);
}

void ZeModulationPanel::paint (juce::Graphics& g)
{
    ZeEffectPanel::paint (g);

    // Half alpha dims the mode glyph while the effect is off.
    const auto colour = isEffectOn() ? hueColour : hueColour.withAlpha ((juce::uint8) 128);
    modeButton.setColour (juce::TextButton::textColourOffId, colour);
    modeButton.setColour (juce::TextButton::textColourOnId, colour);
    showMode (positionOf (rawMode));
}

void ZeModulationPanel::resized()
{
    ZeEffectPanel::resized();
    // A square a quarter of the panel's height: 200 px high gives 50 x 50.
    const int t = (int) (0.25f * (float) getHeight());
    modeButton.setBounds (0, 0, t, t);
}
