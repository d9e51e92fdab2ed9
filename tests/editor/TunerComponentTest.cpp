#include "editor/TunerComponent.h"

#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct NoteCase
{
    double frequency;
    double reference;
    const char* note;
    const char* sharp;
    const char* centsText;
    bool inTune;
};

class TunerNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P (TunerNotes, NoteCentsAndColour)
{
    const auto& param = GetParam();
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "tunerPitch", (float) param.reference);
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    tuner.showFrequency (param.frequency);
    auto& sphere = tuner.getSphere();
    EXPECT_EQ (sphere.getNoteText(), param.note);
    EXPECT_EQ (sphere.getSharpText(), param.sharp);
    EXPECT_EQ (tuner.getCentsLabel().getText(), param.centsText);
    EXPECT_EQ (sphere.getDiscColour(), param.inTune ? greenColour : accentColour);
    EXPECT_EQ (sphere.getRingColour(), param.inTune ? greenColour : textColour);
}

double centsAbove (double reference, double cents) { return reference * std::pow (2.0, cents / 1200.0); }

INSTANTIATE_TEST_SUITE_P (
    Table, TunerNotes,
    ::testing::Values (NoteCase { 440.0, 440.0, "A", "", "+0.0", true },
                       NoteCase { 466.16, 440.0, "A", "#", "-0.0", true },
                       NoteCase { 415.30, 440.0, "G", "#", "-0.0", true },
                       NoteCase { 440.0, 432.0, "A", "", "+31.8", false },
                       NoteCase { 261.63, 440.0, "C", "", "+0.0", true },
                       NoteCase { 82.41, 440.0, "E", "", "+0.1", true },
                       NoteCase { 20.0, 440.0, "D", "#", "+48.7", false },
                       NoteCase { centsAbove (440.0, 12.34), 440.0, "A", "", "+12.3", false },
                       NoteCase { centsAbove (440.0, -12.34), 440.0, "A", "", "-12.3", false },
                       NoteCase { centsAbove (440.0, -0.04), 440.0, "A", "", "-0.0", true },
                       NoteCase { centsAbove (440.0, 2.9), 440.0, "A", "", "+2.9", true },
                       NoteCase { centsAbove (440.0, -3.1), 440.0, "A", "", "-3.1", false },
                       NoteCase { centsAbove (440.0, 49.0), 440.0, "A", "", "+49.0", false },
                       NoteCase { centsAbove (440.0, 51.0), 440.0, "A", "#", "-49.0", false }));

TEST (TunerComponent, NoPitchClearsTheDisplay)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    for (double frequency : { 19.99, ZeTuner::noPitch, 0.0, std::nan ("") })
    {
        tuner.showFrequency (440.0);
        tuner.showFrequency (frequency);
        EXPECT_EQ (tuner.getSphere().getNoteText(), "") << frequency;
        EXPECT_EQ (tuner.getSphere().getSharpText(), "");
        EXPECT_EQ (tuner.getCentsLabel().getText(), "");
        EXPECT_EQ (tuner.getSphere().getRingColour(), textColour);
        EXPECT_EQ (tuner.getSphere().getDiscColour(), juce::Colours::transparentBlack);
    }
}

TEST (TunerComponent, ExactlyThreeCentsIsInTune)
{
    TunerSphereComponent sphere;
    sphere.setBounds (0, 0, 729, 77);
    for (float cents : { 3.0f, -3.0f, 0.0f })
    {
        sphere.setNote ("A", false, cents);
        EXPECT_EQ (sphere.getDiscColour(), greenColour) << cents;
    }
    for (float cents : { 3.1f, -3.1f, 50.0f })
    {
        sphere.setNote ("A", false, cents);
        EXPECT_EQ (sphere.getDiscColour(), accentColour) << cents;
        EXPECT_EQ (sphere.getRingColour(), textColour);
    }
}

TEST (TunerComponent, DiscMovesWithTheDeviation)
{
    TunerSphereComponent sphere;
    sphere.setBounds (0, 0, 729, 77);
    const float disc = sphere.getDiscBounds().getWidth();
    EXPECT_NEAR (disc, 0.84f * 77.0f, 1e-3f);
    EXPECT_NEAR (sphere.getRingBounds().getWidth(), 0.96f * 77.0f, 1e-3f);

    sphere.setNote ("A", false, 0.0f);
    EXPECT_NEAR (sphere.getDiscBounds().getCentreX(), 364.5f, 1e-3f);

    // Fifty cents move the disc's centre by half of (0.75 W - D).
    const float travel = 0.5f * (0.75f * 729.0f - disc);
    sphere.setNote ("A", false, 50.0f);
    EXPECT_NEAR (sphere.getDiscBounds().getCentreX(), 364.5f + travel, 1e-3f);
    sphere.setNote ("A", false, -50.0f);
    EXPECT_NEAR (sphere.getDiscBounds().getCentreX(), 364.5f - travel, 1e-3f);
    EXPECT_NEAR (sphere.getDiscBounds().getCentreY(), 38.5f, 1e-3f);
}

TEST (TunerComponent, StartsWithBSharpInGreen)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);
    EXPECT_EQ (tuner.getSphere().getNoteText(), "B");
    EXPECT_EQ (tuner.getSphere().getSharpText(), "#");
    EXPECT_EQ (tuner.getSphere().getDiscColour(), greenColour);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "440");
    EXPECT_EQ (tuner.getCentsLabel().getText(), "");
}

TEST (TunerComponent, PitchButtonsStopAtTheRangeEnds)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "tunerPitch", 434.0f);
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    for (float expected : { 433.0f, 432.0f, 432.0f })
    {
        tuner.buttonClicked (&tuner.getLowerPitchButton());
        harness::runMessageLoop();
        EXPECT_EQ (paneltest::rawValue (processor, "tunerPitch"), expected);
    }
    paneltest::paintOnce (tuner);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "432");

    harness::setParameter (processor, "tunerPitch", 444.0f);
    for (float expected : { 445.0f, 445.0f })
    {
        tuner.getHigherPitchButton().triggerClick();
        harness::runMessageLoop();
        EXPECT_EQ (paneltest::rawValue (processor, "tunerPitch"), expected);
    }
    // The label follows at the next paint.
    paneltest::paintOnce (tuner);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "445");
}

TEST (TunerComponent, TimerRunsOnlyWhileVisible)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    EXPECT_FALSE (tuner.isTimerRunning());
    tuner.setVisible (true);
    EXPECT_TRUE (tuner.isTimerRunning());
    EXPECT_EQ (tuner.getTimerInterval(), 41);
    tuner.setVisible (false);
    EXPECT_FALSE (tuner.isTimerRunning());
}

TEST (TunerComponent, ShowsTheDetectorsPitch)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "fxVisible", 0.0f);
    processor.prepareToPlay (48000.0, 512);

    const auto signal = testsignals::sine (440.0 * std::pow (2.0, 7.0 / 12.0), 48000.0, 48000, 0.5f);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int start = 0; start + 512 <= (int) signal.size(); start += 512)
    {
        buffer.copyFrom (0, 0, signal.data() + start, 512);
        buffer.copyFrom (1, 0, signal.data() + start, 512);
        harness::processBlock (processor, buffer);
    }

    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);
    tuner.timerCallback();
    EXPECT_EQ (tuner.getSphere().getNoteText(), "E");
    EXPECT_EQ (tuner.getSphere().getSharpText(), "");
    EXPECT_EQ (tuner.getSphere().getDiscColour(), greenColour);
}

struct Box
{
    int x, y, w, h;
};

void expectBounds (juce::Component& c, Box b, const char* what)
{
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << what;
}

TEST (TunerComponent, LayoutAtTheDefaultSize)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    expectBounds (tuner.getTitleLabel(), { 0, 0, 890, 38 }, "title");
    expectBounds (tuner.getReferenceLabel(), { 770, 0, 120, 38 }, "reference");
    expectBounds (tuner.getLowerPitchButton(), { 770, 0, 38, 38 }, "lower");
    expectBounds (tuner.getHigherPitchButton(), { 852, 0, 38, 38 }, "higher");
    expectBounds (tuner.getMuteButton(), { 0, 0, 38, 38 }, "mute");
    expectBounds (tuner.getMinusLabel(), { 0, 41, 80, 80 }, "-50");
    expectBounds (tuner.getPlusLabel(), { 809, 41, 80, 80 }, "+50");
    expectBounds (tuner.getCentsLabel(), { 0, 124, 885, 30 }, "cents");
    expectBounds (tuner.getSphere(), { 80, 44, 729, 77 }, "sphere");
    EXPECT_EQ (tuner.getScaleBounds(), juce::Rectangle<float> (80.0f, 81.0f, 729.0f, 3.0f));
    EXPECT_EQ (tuner.getCentreCircle(), juce::Rectangle<float> (406.0f, 44.0f, 77.0f, 77.0f));
    EXPECT_TRUE (tuner.getReferenceSlider().getBounds().isEmpty());

    // The scale runs through the sphere's middle.
    EXPECT_NEAR (tuner.getScaleBounds().getCentreY(), (float) tuner.getSphere().getBounds().getCentreY(), 1.0f);
}

TEST (TunerComponent, ButtonsAndColours)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    EXPECT_EQ (tuner.getLowerPitchButton().getComponentID(), "s_icn");
    EXPECT_EQ (tuner.getLowerPitchButton().getTooltip(), "Lower Pitch");
    EXPECT_EQ (tuner.getHigherPitchButton().getTooltip(), "Higher Pitch");
    EXPECT_EQ (tuner.getHigherPitchButton().findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdfdfdf));
    EXPECT_EQ (tuner.getMuteButton().getTooltip(), "Mute");
    EXPECT_EQ (tuner.getMuteButton().getButtonText(), ZeGlyph::mute);
    EXPECT_EQ (tuner.getMuteButton().findColour (juce::ToggleButton::tickColourId), accentColour);

    tuner.getMuteButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "isTunerMuted"), 0.0f);
}
} // namespace
