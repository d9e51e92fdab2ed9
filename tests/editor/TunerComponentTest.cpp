/*
 * Tests the tuner panel: a frequency passed to TunerComponent::showFrequency becomes a note
 * letter, a sharp sign, a signed cents label and the disc and ring colours of its
 * TunerSphereComponent. Each test builds its own ZePluginAudioProcessor, and the tuner takes its
 * reference pitch from the "tunerPitch" parameter. Other cases check that a missing or too-low
 * pitch clears the display, that the needle lines up with the scale marks at three panel sizes,
 * that the pitch buttons stop at 432 and 445, that the timer follows visibility, and the default
 * layout.
 */
#include "editor/TunerComponent.h"

#include "EditorTestSupport.h"
#include "PanelTestSupport.h"
#include "processor/ZeConstants.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One table row: the input frequency and reference pitch, then the expected note letter, sharp
// text, cents label and whether both colours are green.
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
    // The reference is set on the processor before the tuner is built, so the tuner has that
    // reference from the start.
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

// Gives the frequency that lies the given cents from the reference, as reference × 2^(cents/1200);
// for example, 440 Hz and +12.34 cents give about 443.15 Hz.
double centsAbove (double reference, double cents) { return reference * std::pow (2.0, cents / 1200.0); }

// Worked rows: 440 Hz against a 432 reference is 1200·log2(440/432) ≈ +31.8 cents, so it is out of
// tune. 466.16 Hz sits just under A# and shows "-0.0", so the sign is kept at zero. A note 51
// cents above A rounds to A# at -49.0. Within ±3 cents the colours are green, so +2.9 is green and
// -3.1 is not.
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

// 20 Hz still shows D# in the table above, so 19.99 checks just below that boundary, alongside
// noPitch, zero and NaN.
TEST (TunerComponent, NoPitchClearsTheDisplay)
{
    ZePluginAudioProcessor processor;
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    for (double frequency : { 19.99, ZeTuner::noPitch, 0.0, std::nan ("") })
    {
        // A note is shown first on each pass, so every value must actively clear a display that
        // has content.
        tuner.showFrequency (440.0);
        tuner.showFrequency (frequency);
        EXPECT_EQ (tuner.getSphere().getNoteText(), "") << frequency;
        EXPECT_EQ (tuner.getSphere().getSharpText(), "");
        EXPECT_EQ (tuner.getCentsLabel().getText(), "");
        EXPECT_EQ (tuner.getSphere().getRingColour(), textColour);
        EXPECT_EQ (tuner.getSphere().getDiscColour(), juce::Colours::transparentBlack);
    }
}

// The ±3 cent green band includes its ends: 3.0 is green, while 3.1 turns the disc to the accent
// colour and leaves the ring in the text colour.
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

// The disc's centre is the needle: it stands on the -50 mark (the scale's left end) at -50 cents,
// in the centre circle at 0 and on the +50 mark at +50, in proportion in between, at every editor
// size; it is drawn whole on the marks and never covers their labels.
TEST (TunerComponent, TheNeedleReadsOnTheScaleMarks)
{
    ZePluginAudioProcessor processor;
    // The editor typeface is installed for this test's scope, so the label glyphs measured below
    // are drawn in it.
    const paneltest::ScopedEditorTypeface typeface (textTypeface());

    // The tuner panel at 806 x 620, 910 x 700 and 1560 x 1200.
    for (const auto bounds : { juce::Rectangle<int> (0, 0, 788, 136), paneltest::tunerBounds,
                               juce::Rectangle<int> (0, 0, 1526, 264) })
    {
        SCOPED_TRACE (bounds.toString());
        TunerComponent tuner (processor);
        tuner.setBounds (bounds);
        auto& sphere = tuner.getSphere();
        const auto scale = tuner.getScaleBounds();
        const auto sphereBounds = sphere.getBounds().toFloat();

        // Gives the disc's centre in tuner coordinates: the sphere's left edge plus the disc's
        // centre inside the sphere.
        const auto needle = [&]
        { return sphereBounds.getX() + sphere.getDiscBounds().getCentreX(); };
        // Maps cents linearly onto the scale, so -50 falls on its left end, 0 on its middle and
        // +50 on its right end; at the default size (x 80, width 729), +25 gives 80 + 729 × 0.75 =
        // 626.75.
        const auto markFor = [&] (double cents)
        { return scale.getX() + scale.getWidth() * (float) (0.5 + cents / 100.0); };

        for (const double cents : { -50.0, -49.9, -46.6, -25.0, -10.0, -3.0, 0.0, 3.0, 10.0, 25.0, 46.6, 49.9 })
        {
            const double frequency = 440.0 * std::pow (2.0, cents / 1200.0);
            tuner.showFrequency (frequency);
            // The mark comes from readingFor's cents for the same frequency rather than from the
            // loop value, so only the needle's placement is judged.
            const double shown = TunerComponent::readingFor (frequency, 440.0).cents;
            EXPECT_NEAR (needle(), markFor (shown), 0.5f) << cents << " cents";
        }

        // The marks: -50 and +50 at the scale's ends, 0 at the centre circle's centre.
        tuner.showFrequency (440.0);
        // At 440 Hz the needle and the ring centre both sit on the centre circle; by default that
        // is 406 + 38.5 = 444.5, the same as the scale's middle, 80 + 364.5.
        EXPECT_NEAR (needle(), tuner.getCentreCircle().getCentreX(), 0.5f);
        EXPECT_NEAR (sphereBounds.getX() + sphere.getRingBounds().getCentreX(), tuner.getCentreCircle().getCentreX(), 0.5f);

        for (const float cents : { -50.0f, 50.0f })
        {
            // The sphere is driven directly to the scale's two ends.
            sphere.setNote ("A", false, cents);
            EXPECT_NEAR (needle(), cents < 0 ? scale.getX() : scale.getRight(), 0.5f) << cents;

            // Drawn whole, and clear of the text of both mark labels.
            const auto disc = sphere.getDiscBounds() + sphereBounds.getPosition();
            EXPECT_TRUE (sphereBounds.contains (disc)) << disc.toString() << " in " << sphereBounds.toString();
            for (auto* label : { &tuner.getMinusLabel(), &tuner.getPlusLabel() })
            {
                const auto text = editortest::drawnText (*label, tuner);
                const auto ink = text.glyphs.getBounds();
                EXPECT_FALSE (text.squeezed) << label->getText();
                EXPECT_FALSE (ink.intersects (disc)) << label->getText() << " " << ink.toString() << " under " << disc.toString();
                // Each label's ink lies wholly to the left or wholly to the right of the scale,
                // never over it.
                EXPECT_TRUE (ink.getRight() < scale.getX() || ink.getX() > scale.getRight()) << label->getText();
                EXPECT_GE (ink.getX(), 0.0f);
                EXPECT_LE (ink.getRight(), (float) bounds.getWidth());
            }
        }
    }
}

// Before any frequency arrives, the sphere shows a green B#, the reference reads 440 and the cents
// label is empty.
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

// Lowering from 434 gives 433 and then 432, which holds; raising from 444 gives 445, which holds.
// Both the direct buttonClicked call and triggerClick are covered.
TEST (TunerComponent, PitchButtonsStopAtTheRangeEnds)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "tunerPitch", 434.0f);
    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);

    for (float expected : { 433.0f, 432.0f, 432.0f })
    {
        tuner.buttonClicked (&tuner.getLowerPitchButton());
        // The message loop runs before each read so that any change posted to the parameter has
        // landed.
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
    // 41 ms gives about 24 updates a second.
    EXPECT_EQ (tuner.getTimerInterval(), 41);
    tuner.setVisible (false);
    EXPECT_FALSE (tuner.isTimerRunning());
}

// Feeds one second of a sine at 440·2^(7/12) ≈ 659.3 Hz, seven semitones above A, which is an
// in-tune E.
TEST (TunerComponent, ShowsTheDetectorsPitch)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "fxVisible", 0.0f);
    processor.prepareToPlay (48000.0, 512);

    const auto signal = testsignals::sine (440.0 * std::pow (2.0, 7.0 / 12.0), 48000.0, 48000, 0.5f);
    juce::AudioBuffer<float> buffer (2, 512);
    // Only whole 512-sample blocks are processed: 93 of them, which drops the last 384 samples.
    for (int start = 0; start + 512 <= (int) signal.size(); start += 512)
    {
        buffer.copyFrom (0, 0, signal.data() + start, 512);
        buffer.copyFrom (1, 0, signal.data() + start, 512);
        harness::processBlock (processor, buffer);
    }

    TunerComponent tuner (processor);
    tuner.setBounds (paneltest::tunerBounds);
    // The timer only runs while the component is visible, and this one is never shown, so the
    // callback is called by hand.
    tuner.timerCallback();
    EXPECT_EQ (tuner.getSphere().getNoteText(), "E");
    EXPECT_EQ (tuner.getSphere().getSharpText(), "");
    EXPECT_EQ (tuner.getSphere().getDiscColour(), greenColour);
}

struct Box
{
    int x, y, w, h;
};

// Names the element being checked in the failure message.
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
    // The pitch buttons sit at the two ends of the 120-pixel reference label (770–808 and
    // 852–890), leaving 44 pixels between them for its text.
    expectBounds (tuner.getLowerPitchButton(), { 770, 0, 38, 38 }, "lower");
    expectBounds (tuner.getHigherPitchButton(), { 852, 0, 38, 38 }, "higher");
    expectBounds (tuner.getMuteButton(), { 0, 0, 38, 38 }, "mute");
    // The mark labels leave room for the disc standing on a mark: half its width (33) and a tenth
    // of the scale's inset (8) off the 80 pixels beside the scale.
    expectBounds (tuner.getMinusLabel(), { 0, 41, 39, 80 }, "-50");
    expectBounds (tuner.getPlusLabel(), { 851, 41, 39, 80 }, "+50");
    // The cents label sits below the sphere's 44 + 77 = 121 pixels.
    expectBounds (tuner.getCentsLabel(), { 0, 124, 885, 30 }, "cents");
    // The scale's 729 pixels and 38 beyond each end.
    expectBounds (tuner.getSphere(), { 42, 44, 805, 77 }, "sphere");
    EXPECT_EQ (tuner.getScaleBounds(), juce::Rectangle<float> (80.0f, 81.0f, 729.0f, 3.0f));
    // The centre circle is as tall as the sphere and centred on the scale's middle.
    EXPECT_EQ (tuner.getCentreCircle(), juce::Rectangle<float> (406.0f, 44.0f, 77.0f, 77.0f));
    // The reference slider is given no area, so it is not part of the visible layout.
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

    // From a fresh processor, one click on mute leaves the raw "isTunerMuted" value at 0.
    tuner.getMuteButton().triggerClick();
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "isTunerMuted"), 0.0f);
}
} // namespace
