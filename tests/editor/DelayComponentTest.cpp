/*
 * Tests the delay panel against a live processor: how a typed tempo is parsed, range-checked and
 * either written to "delayBpm" or undone, and how the division label follows "delayTimeDivision".
 * It also covers the host-tempo sync, which locks the tempo knob, the standalone case without
 * sync, colours that follow the power state, knob texts and ranges, and the layout at two sizes.
 * Each test builds a fresh processor, sets parameters through the harness, and runs the message
 * loop wherever an update reaches the parameter or the label asynchronously.
 */
#include "editor/DelayComponent.h"

#include "PanelTestSupport.h"
#include "EditorTestSupport.h"
#include "processor/ZeConstants.h"
#include "support/FixedPlayHead.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Accent colour that the thumbs, mode ticks and toggle bar must take while the delay is on; when
// it is off they must take the background colour.
const juce::Colour hue { 0xffc287e8 };

// One typed entry and the tempo the parameter must hold afterwards; the label must then show that
// tempo as an integer.
struct TempoCase
{
    const char* typed;
    float expected;
};

class TypedTempo : public ::testing::TestWithParam<TempoCase> {};

// The panel starts at 100 BPM; accepted entries set the parameter, rejected ones bring back the
// current tempo.
TEST_P (TypedTempo, SetsOrRestores)
{
    const auto& param = GetParam();
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "delayBpm", 100.0f);
    DelayComponent delay (processor);
    delay.setBounds (paneltest::delayBounds);
    ASSERT_EQ (delay.getBpmLabel().getText(), "100");

    // A synchronous notification fires the label's change handling as if the player had typed the
    // text; the message loop that follows lets the parameter change come back to the panel.
    delay.getBpmLabel().setText (param.typed, juce::sendNotificationSync);
    harness::runMessageLoop();

    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), param.expected) << param.typed;
    // A rejected entry puts back "100"; an accepted one is shown as its integer, so "95.7" becomes
    // "95".
    EXPECT_EQ (delay.getBpmLabel().getText(), juce::String ((int) param.expected)) << param.typed;
}

// The accepted range is 40 to 180 inclusive, since 39 and 181 are refused. Text, an empty entry
// and negatives fall back to 100, and trailing text after the digits is ignored. 4294967416 is
// 2^32 + 120, so a 32-bit wraparound would yield an in-range 120; expecting 100 proves the value
// saturates instead.
INSTANTIATE_TEST_SUITE_P (Entries, TypedTempo,
                          ::testing::Values (TempoCase { "120", 120.0f }, TempoCase { "39", 100.0f },
                                             TempoCase { "181", 100.0f }, TempoCase { "abc", 100.0f },
                                             TempoCase { "", 100.0f }, TempoCase { "95.7", 95.0f },
                                             TempoCase { "120 bpm", 120.0f }, TempoCase { "  +60", 60.0f },
                                             TempoCase { "40", 40.0f }, TempoCase { "180", 180.0f },
                                             TempoCase { "-120", 100.0f },
                                             // Far beyond the range of an int: read without overflow.
                                             TempoCase { "4294967416", 100.0f },
                                             TempoCase { "99999999999999999999999999120", 100.0f }));

// parseTempo skips leading spaces, takes an optional sign and reads digits up to the first
// non-digit. It returns 0 when there are no digits, and it saturates at 2147483647 upward and at
// -2147483647 (not INT_MIN) downward.
TEST (DelayComponent, ParseTempoFollowsTheLeadingInteger)
{
    EXPECT_EQ (DelayComponent::parseTempo ("  42abc"), 42);
    EXPECT_EQ (DelayComponent::parseTempo ("-7"), -7);
    EXPECT_EQ (DelayComponent::parseTempo ("+"), 0);
    EXPECT_EQ (DelayComponent::parseTempo ("x12"), 0);
    EXPECT_EQ (DelayComponent::parseTempo ("2147483648"), 2147483647);
    EXPECT_EQ (DelayComponent::parseTempo ("-99999999999999999999"), -2147483647);
}

// "120x" parses to the current 120, so the parameter does not change and nothing rewrites the
// label: the typed text stays.
TEST (DelayComponent, RetypingTheCurrentTempoWithTrailingTextLeavesItShowing)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "delayBpm", 120.0f);
    DelayComponent delay (processor);

    delay.getBpmLabel().setText ("120x", juce::sendNotificationSync);
    harness::runMessageLoop();
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 120.0f);
    EXPECT_EQ (delay.getBpmLabel().getText(), "120x");
}

TEST (DelayComponent, DivisionNames)
{
    ZePluginAudioProcessor processor;
    DelayComponent delay (processor);

    // Division indices map to names, with 14 ("1/1") matching the division knob's maximum. The
    // label updates straight from setParameter, without running the message loop.
    for (auto [division, name] : { std::pair<float, const char*> { 8.0f, "1/4" }, { 0.0f, "1/16 T" }, { 14.0f, "1/1" },
                                   { 7.0f, "1/8 D" }, { 1.0f, "1/32 D" } })
    {
        harness::setParameter (processor, "delayTimeDivision", division);
        EXPECT_EQ (delay.getDivisionLabel().getText(), name);
    }

    // A tempo from elsewhere (host, preset) reaches the label through the slider.
    harness::setParameter (processor, "delayBpm", 133.0f);
    EXPECT_EQ (delay.getBpmLabel().getText(), "133");
}

// The processor follows the host's tempo; the panel shows it and locks the knob meanwhile.
TEST (DelayComponent, TheKnobIsLockedOnlyWhileTheHostTempoIsFollowed)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDelaySyncOn", 1.0f);
    harness::setParameter (processor, "delayBpm", 100.0f);
    harness::FixedPlayHead playHead;
    processor.setPlayHead (&playHead);
    // prepareToPlay must come before the blocks that playAtTempo processes.
    processor.prepareToPlay (48000.0, 64);
    DelayComponent delay (processor);
    // The panel polls the processor once a second; the test calls timerCallback directly instead
    // of waiting for it.
    ASSERT_TRUE (delay.isTimerRunning());
    EXPECT_EQ (delay.getTimerInterval(), 1000);
    EXPECT_TRUE (delay.getSyncButton().isVisible());
    EXPECT_EQ (delay.getSyncButton().getParentComponent(), &delay);

    // The order matters: a block lets the processor read the play head's tempo, flush delivers
    // what the processor queued for the message thread, the timer callback lets the panel pick up
    // the sync state, and the loop delivers the resulting parameter and label updates.
    const auto playAtTempo = [&] (std::optional<double> bpm)
    {
        if (bpm.has_value())
            playHead.info.setBpm (*bpm);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        harness::processBlock (processor, buffer);
        processor.messageThread.flush();
        delay.timerCallback();
        harness::runMessageLoop();
    };

    // A host without a tempo: the typed tempo stands, and the knob moves.
    playAtTempo (std::nullopt);
    // With no tempo from the host, nothing is followed, so the knob stays enabled and the typed
    // 100 stays.
    EXPECT_TRUE (delay.getKnob (3).isEnabled());
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 100.0f);

    playAtTempo (132.0);
    EXPECT_FALSE (delay.getKnob (3).isEnabled());
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 132.0f);
    EXPECT_EQ (delay.getBpmLabel().getText(), "132");

    // The host's 200 is clamped to the 180 maximum, both in the parameter and on the label.
    playAtTempo (200.0);
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 180.0f);
    EXPECT_EQ (delay.getBpmLabel().getText(), "180");

    // The label stays editable while the knob is locked.
    EXPECT_TRUE (delay.getBpmLabel().isEditableOnSingleClick());

    // With sync off, the host's 90 is ignored: the tempo stays at 180 and the knob is enabled
    // again.
    harness::setParameter (processor, "isDelaySyncOn", 0.0f);
    playAtTempo (90.0);
    EXPECT_TRUE (delay.getKnob (3).isEnabled());
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 180.0f);
    // The play head is a local; detaching it keeps the processor from pointing at it after the
    // test returns.
    processor.setPlayHead (nullptr);
}

// Opening the editor in a host that reports no tempo (or one that does) leaves the default
// preset as it is: no "*" at the preset's name, its 120 BPM kept or the host's followed.
TEST (DelayComponent, OpeningTheEditorNeverMarksThePreset)
{
    for (const bool hostReportsTempo : { false, true })
    {
        SCOPED_TRACE (hostReportsTempo);
        editortest::ScopedDisplay noDisplay { std::nullopt };
        ZePluginAudioProcessor processor;
        // The factory presets supply the "Default" preset whose name and 120 BPM are checked
        // below.
        editortest::installFactoryPresets (processor);
        harness::FixedPlayHead playHead;
        if (hostReportsTempo)
            playHead.info.setBpm (100.0);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);

        auto editor = editortest::openEditor (processor);
        // Panel 5 of the editor is expected to be the delay.
        auto* delay = dynamic_cast<DelayComponent*> (editor->getEffectPanels()[5]);
        ASSERT_NE (delay, nullptr);
        // The checks are only meaningful once the preset has finished loading.
        ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));

        // Three rounds of block, flush, timer and loop give any sync update a chance to mark the
        // preset as modified.
        for (int i = 0; i < 3; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            harness::processBlock (processor, buffer);
            processor.messageThread.flush();
            delay->timerCallback();
            harness::runMessageLoop();
        }

        EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), hostReportsTempo ? 100.0f : 120.0f);
        EXPECT_FALSE (processor.isPresetModified());
        EXPECT_EQ (editor->getTopBar().getPresetBox().getText(), "Default");
        editor.reset();
        processor.setPlayHead (nullptr);
    }
}

TEST (DelayComponent, TheStandaloneProgramHasNoSync)
{
    // In standalone mode the panel starts no timer and never attaches the sync button, although
    // the sync parameter is on.
    harness::ScopedStandalone standalone;
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isDelaySyncOn", 1.0f);
    harness::setParameter (processor, "delayBpm", 100.0f);
    // The host tempo is stored directly on the processor, with no play head involved.
    processor.hostBpm.store (132);

    DelayComponent delay (processor);
    delay.setBounds (paneltest::delayBounds);
    paneltest::paintOnce (delay);

    EXPECT_FALSE (delay.isTimerRunning());
    EXPECT_EQ (delay.getSyncButton().getParentComponent(), nullptr);
    EXPECT_FALSE (delay.getSyncButton().isVisible());
    EXPECT_TRUE (delay.getKnob (3).isEnabled());
    // Fifty loop iterations give any pending update a chance to apply 132; the parameter must stay
    // at 100.
    harness::runMessageLoop (50);
    EXPECT_EQ (paneltest::rawValue (processor, "delayBpm"), 100.0f);

    // Toggling the sync button's parameter from elsewhere changes nothing on the panel.
    delay.getSyncButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (paneltest::rawValue (processor, "isDelaySyncOn"), 1.0f);
}

TEST (DelayComponent, ColoursAndModeGlyphs)
{
    for (bool on : { false, true })
    {
        ZePluginAudioProcessor processor;
        // A single flag drives three parameters, so "on" also means analog and mono, and "off"
        // means digital and stereo, which the glyph checks rely on.
        harness::setParameter (processor, "isDelayOn", on ? 1.0f : 0.0f);
        harness::setParameter (processor, "isDelayDigitalAnalog", on ? 1.0f : 0.0f);
        harness::setParameter (processor, "isDelayMonoStereo", on ? 0.0f : 1.0f);
        DelayComponent delay (processor);
        delay.setBounds (paneltest::delayBounds);
        const auto image = paneltest::paintOnce (delay);

        // Five labels: the title plus one under each of the four knobs.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (delay.getLabel (i).findColour (juce::Label::textColourId), on ? textColour : greyColour);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (delay.getKnob (i).findColour (juce::Slider::rotarySliderFillColourId), on ? textColour : greyColour);
            EXPECT_EQ (delay.getKnob (i).findColour (juce::Slider::thumbColourId), on ? hue : backgroundColour);
        }
        for (auto* toggle : { &delay.getDigitalAnalogButton(), &delay.getMonoStereoButton() })
        {
            EXPECT_EQ (toggle->findColour (juce::ToggleButton::tickColourId), on ? hue : backgroundColour);
            EXPECT_EQ (toggle->findColour (juce::ToggleButton::tickDisabledColourId), on ? hue : backgroundColour);
            EXPECT_EQ (toggle->getComponentID(), "b_icn");
        }
        EXPECT_EQ (delay.getSyncButton().findColour (juce::ToggleButton::tickColourId), on ? textColour : greyColour);

        EXPECT_EQ (delay.getDigitalAnalogButton().getButtonText(), on ? ZeGlyph::analog_delay : ZeGlyph::digital_delay);
        EXPECT_EQ (delay.getMonoStereoButton().getButtonText(), on ? ZeGlyph::delay_mono : ZeGlyph::delay_stereo);

        // The bar between the mode toggles is painted in the hue, or dark when off.
        const auto bar = delay.getToggleBar();
        // The bar's centre pixel is read from the image painted above.
        EXPECT_EQ (image.getPixelAt ((int) bar.getCentreX(), (int) bar.getCentreY()), on ? hue : backgroundColour);
    }
}

TEST (DelayComponent, ValueTextsAndRanges)
{
    ZePluginAudioProcessor processor;
    DelayComponent delay (processor);
    // The percentage text truncates rather than rounds: 0.999 shows as "99 %".
    EXPECT_EQ (delay.getKnob (0).getTextFromValue (0.999), "99 %");
    EXPECT_EQ (delay.getKnob (1).getTextFromValue (0.25), "25 %");
    EXPECT_EQ (delay.getKnob (2).getMaximum(), 14.0);
    EXPECT_EQ (delay.getKnob (3).getMinimum(), 40.0);
    EXPECT_EQ (delay.getKnob (3).getMaximum(), 180.0);
    EXPECT_EQ (delay.getKnob (3).getInterval(), 1.0);
    EXPECT_EQ (delay.getKnob (3).getName(), ZeGlyph::bpm);
}

// A plain int rectangle, so the layout tests can list expected bounds as brace initialisers.
struct Box
{
    int x, y, w, h;
};

// The text passed as what names the checked component in the failure message.
void expectBounds (juce::Component& c, Box b, const char* what)
{
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (b.x, b.y, b.w, b.h)) << what;
}

TEST (DelayComponent, LayoutOfASixHundredByOneFiftyPanel)
{
    ZePluginAudioProcessor processor;
    DelayComponent delay (processor);
    delay.setBounds (0, 0, 600, 150);

    // The title spans the full width in a 37-pixel row; the sync and power buttons sit in that
    // row's corners.
    expectBounds (delay.getLabel (0), { 0, 0, 600, 37 }, "title");
    for (int i = 0; i < 4; ++i)
    {
        // The four knob columns are 120 wide, 480 of 600 in total. Each 75-pixel knob is centred
        // in its column: (120 − 75) / 2 = 22.5, which rounds to 23.
        expectBounds (delay.getLabel (i + 1), { 120 * i, 117, 120, 30 }, "label");
        expectBounds (delay.getKnob (i), { 23 + 120 * i, 41, 75, 75 }, "knob");
    }
    // The 3-pixel bar lies in the gap between the two mode buttons, whose tops are at 1 and 79.
    EXPECT_EQ (delay.getToggleBar(), juce::Rectangle<float> (487.0f, 76.0f, 84.0f, 3.0f));
    expectBounds (delay.getDigitalAnalogButton(), { 491, 1, 75, 75 }, "digital/analog");
    expectBounds (delay.getMonoStereoButton(), { 491, 79, 75, 75 }, "mono/stereo");
    expectBounds (delay.getSyncButton(), { 0, 0, 37, 37 }, "sync");
    expectBounds (delay.getSpillOverButton(), { 563, 113, 37, 37 }, "spill-over");
    expectBounds (delay.getPowerButton(), { 563, 0, 37, 37 }, "power");
}

TEST (DelayComponent, LayoutAtTheDefaultSize)
{
    ZePluginAudioProcessor processor;
    DelayComponent delay (processor);
    delay.setBounds (paneltest::delayBounds);

    for (int i = 0; i < 4; ++i)
        expectBounds (delay.getKnob (i), { 29 + 134 * i, 42, 77, 77 }, "knob");
    EXPECT_EQ (delay.getToggleBar(), juce::Rectangle<float> (542.0f, 78.0f, 93.0f, 3.0f));
    expectBounds (delay.getDigitalAnalogButton(), { 550, 1, 77, 77 }, "digital/analog");

    // The mode column lies right of the tempo knob; the knobs fill the left 80 %.
    EXPECT_GT (delay.getToggleBar().getX(), (float) delay.getKnob (3).getRight());
    // The layout rule is that the knob labels stay within the left 80 % of the panel and the mode
    // column starts right of the last knob.
    EXPECT_LE (delay.getLabel (4).getRight(), (int) (0.8 * paneltest::delayBounds.getWidth()));
}
} // namespace
