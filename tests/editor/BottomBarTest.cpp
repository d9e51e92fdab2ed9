// The bottom bar and its meters: layout, value texts, track colours by switch, meter widths and
// colours, the clip latch and the Ctrl+click screenshot.

#include "EditorTestSupport.h"

#include "processor/ZeConstants.h"

using editortest::argb;
using editortest::sameRectangle;
using editortest::ScopedDisplay;
using juce::Rectangle;

namespace
{
// Expected bounds for one bar size: the bar's width and height, plus one rectangle per bottom-bar
// child.
struct BottomBarCase
{
    int width, height;
    Rectangle<int> maker, version, meter0, meter1, gateButton, highCutButton, gateSlider, inputLabel, inputGain,
        meter2, meter3, lowCutButton, highCutSlider, lowCutSlider, outputLabel, outputGain;
};

// Worked out by hand from the bar's fractions at the heights the editor gives it at 910 x 700,
// 806 x 620 and 1560 x 1200. The maker label reaches down to the top of the version's text (its
// font 0.55 of the version label, centred there).
const BottomBarCase bottomBarCases[] = {
    { 910, 122, { 273, 46, 364, 62 }, { 0, 104, 910, 18 }, { 10, 34, 210, 7 }, { 10, 42, 210, 7 }, { 10, 65, 41, 41 },
      { 859, 65, 41, 41 }, { 57, 78, 163, 14 }, { 230, 83, 172, 35 }, { 284, 20, 63, 63 }, { 690, 34, 210, 7 },
      { 690, 42, 210, 7 }, { 690, 65, 41, 41 }, { 795, 78, 58, 14 }, { 737, 78, 58, 14 }, { 508, 83, 172, 35 },
      { 562, 20, 63, 63 } },
    { 806, 109, { 242, 41, 322, 55 }, { 0, 93, 806, 16 }, { 9, 30, 186, 6 }, { 9, 37, 186, 6 }, { 9, 57, 37, 37 },
      { 760, 57, 37, 37 }, { 50, 69, 145, 12 }, { 204, 74, 153, 31 }, { 252, 18, 56, 56 }, { 611, 30, 186, 6 },
      { 611, 37, 186, 6 }, { 611, 57, 37, 37 }, { 704, 69, 52, 12 }, { 652, 69, 52, 12 }, { 449, 74, 153, 31 },
      { 497, 18, 56, 56 } },
    { 1560, 208, { 468, 79, 624, 105 }, { 0, 178, 1560, 30 }, { 17, 58, 360, 12 }, { 17, 73, 360, 12 },
      { 17, 111, 70, 70 }, { 1473, 111, 70, 70 }, { 97, 134, 280, 24 }, { 394, 141, 296, 60 }, { 488, 33, 108, 108 },
      { 1183, 58, 360, 12 }, { 1183, 73, 360, 12 }, { 1183, 111, 70, 70 }, { 1363, 134, 100, 24 },
      { 1263, 134, 100, 24 }, { 870, 141, 296, 60 }, { 964, 33, 108, 108 } },
};

class BottomBarLayout : public ::testing::TestWithParam<BottomBarCase>
{
};
} // namespace

// Only setSize is called before the checks, so each rectangle comes from the bar's own layout code
// for that size.
TEST_P (BottomBarLayout, EveryControlSitsAtItsFraction)
{
    const auto& c = GetParam();
    ZePluginAudioProcessor processor;
    BottomBarComponent bar (processor);
    bar.setSize (c.width, c.height);

    EXPECT_TRUE (sameRectangle (bar.getMakerLabel().getBounds(), c.maker));
    // The screenshot button covers exactly the maker label's rectangle, here and again after
    // keepMakerLabelBelow.
    EXPECT_TRUE (sameRectangle (bar.getScreenshotButton().getBounds(), c.maker));
    EXPECT_TRUE (sameRectangle (bar.getVersionLabel().getBounds(), c.version));
    EXPECT_TRUE (sameRectangle (bar.getMeter (0).getBounds(), c.meter0));
    EXPECT_TRUE (sameRectangle (bar.getMeter (1).getBounds(), c.meter1));
    EXPECT_TRUE (sameRectangle (bar.getMeter (2).getBounds(), c.meter2));
    EXPECT_TRUE (sameRectangle (bar.getMeter (3).getBounds(), c.meter3));
    EXPECT_TRUE (sameRectangle (bar.getGateButton().getBounds(), c.gateButton));
    EXPECT_TRUE (sameRectangle (bar.getHighCutButton().getBounds(), c.highCutButton));
    EXPECT_TRUE (sameRectangle (bar.getLowCutButton().getBounds(), c.lowCutButton));
    EXPECT_TRUE (sameRectangle (bar.getGateSlider().getBounds(), c.gateSlider));
    EXPECT_TRUE (sameRectangle (bar.getLowCutSlider().getBounds(), c.lowCutSlider));
    EXPECT_TRUE (sameRectangle (bar.getHighCutSlider().getBounds(), c.highCutSlider));
    EXPECT_TRUE (sameRectangle (bar.getInputLabel().getBounds(), c.inputLabel));
    EXPECT_TRUE (sameRectangle (bar.getOutputLabel().getBounds(), c.outputLabel));
    EXPECT_TRUE (sameRectangle (bar.getInputGainSlider().getBounds(), c.inputGain));
    EXPECT_TRUE (sameRectangle (bar.getOutputGainSlider().getBounds(), c.outputGain));

    // The maker font height is 0.4 of the bar height (48.8 at 122 px). The input label font is 0.6
    // of its own height (21 at 35 px).
    EXPECT_NEAR (bar.getMakerLabel().getFont().getHeight(), 0.4f * (float) c.height, 1e-3f);
    EXPECT_NEAR (bar.getInputLabel().getFont().getHeight(), 0.6f * (float) c.inputLabel.getHeight(), 1e-3f);

    // Below page buttons laid over the bar the maker label starts a little lower, ends at the same
    // place and gets smaller only where the band is narrower than its usual size.
    const int pageButtonsBottom = c.maker.getY() + c.maker.getHeight() / 4;
    bar.keepMakerLabelBelow (pageButtonsBottom);
    const auto maker = bar.getMakerLabel().getBounds();
    // Worked through at 910 x 122: top = 61 + (int) (0.03 * 122) = 64, bottom stays at 108, and
    // height is 44. The font becomes min (48.8, 42) = 42.
    EXPECT_EQ (maker.getY(), pageButtonsBottom + (int) (0.03f * (float) c.height));
    EXPECT_EQ (maker.getBottom(), c.maker.getBottom());
    EXPECT_NEAR (bar.getMakerLabel().getFont().getHeight(),
                 juce::jmin (0.4f * (float) c.height, (float) (maker.getHeight() - 2)), 1e-3f);
    EXPECT_TRUE (sameRectangle (bar.getScreenshotButton().getBounds(), maker));
}

// Cases are named by size, such as "910x122", so a failure shows which bar size broke.
INSTANTIATE_TEST_SUITE_P (Sizes, BottomBarLayout, ::testing::ValuesIn (bottomBarCases),
                          [] (const ::testing::TestParamInfo<BottomBarCase>& info)
                          { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

TEST (BottomBar, ValueTextsRangesAndIds)
{
    ZePluginAudioProcessor processor;
    BottomBarComponent bar (processor);

    // Each row holds a slider, one value with its expected text, the range and step, and the
    // component id. Gate and gain sliders expect an empty id.
    const struct
    {
        juce::Slider& slider;
        double value;
        const char* text;
        double minimum, maximum, step;
        const char* id;
    } cases[] = {
        { bar.getGateSlider(), -80.5, "-80 dB", -90, -40, 0.5, "" },
        { bar.getGateSlider(), -40.0, "-40 dB", -90, -40, 0.5, "" },
        { bar.getLowCutSlider(), 70.9, "70 Hz", 50, 150, 1, "cpslL" },
        { bar.getHighCutSlider(), 12345.0, "12.3 kHz", 6000, 20000, 1, "cpslR" },
        { bar.getHighCutSlider(), 6000.0, "6.0 kHz", 6000, 20000, 1, "cpslR" },
        { bar.getInputGainSlider(), 0.0, "0.0 dB", -20, 20, 0.5, "" },
        { bar.getOutputGainSlider(), -6.5, "-6.5 dB", -20, 20, 0.5, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.slider.getTextFromValue (c.value), c.text);
        EXPECT_EQ (c.slider.getMinimum(), c.minimum);
        EXPECT_EQ (c.slider.getMaximum(), c.maximum);
        EXPECT_EQ (c.slider.getInterval(), c.step);
        EXPECT_EQ (c.slider.getComponentID(), c.id);
        // None of these sliders has a text box; their values appear only through getTextFromValue.
        EXPECT_EQ (c.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    }
    EXPECT_EQ (bar.getInputGainSlider().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (bar.getGateSlider().getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (bar.getGateButton().getTooltip(), "Noise Gate");
    EXPECT_EQ (bar.getLowCutButton().getButtonText(), ZeGlyph::high_pass);
    EXPECT_EQ (bar.getHighCutButton().getButtonText(), ZeGlyph::low_pass);
    EXPECT_EQ (bar.getVersionLabel().getText(), "1.3.4");
    EXPECT_EQ (bar.getMakerLabel().getText(), "ZELK");
}

TEST (BottomBar, TheSlidersFollowTheirSwitchesInGrey)
{
    ZePluginAudioProcessor processor;
    BottomBarComponent bar (processor);

    const struct
    {
        const char* switchId;
        juce::Slider& slider;
        juce::ToggleButton& button;
    } cases[] = {
        { "isGateOn", bar.getGateSlider(), bar.getGateButton() },
        { "isLowCutOn", bar.getLowCutSlider(), bar.getLowCutButton() },
        { "isHighCutOn", bar.getHighCutSlider(), bar.getHighCutButton() },
    };
    // Each switch is tested both ways, and each parameter is left at 0 before the next one. The
    // track colour is read after paintOnly because it is checked only after a paint.
    for (const auto& c : cases)
    {
        harness::setParameter (processor, c.switchId, 1.0f);
        editortest::paintOnly (bar);
        EXPECT_EQ (c.slider.findColour (juce::Slider::trackColourId), textColour) << c.switchId;
        EXPECT_TRUE (c.button.getToggleState());

        harness::setParameter (processor, c.switchId, 0.0f);
        editortest::paintOnly (bar);
        EXPECT_EQ (c.slider.findColour (juce::Slider::trackColourId), greyColour) << c.switchId;
        EXPECT_FALSE (c.button.getToggleState());
    }
}

//==================================================================================================
TEST (Meter, LevelsBecomeBarsAndColours)
{
    // Zero, negative, NaN and tiny linear levels all land on the -60 dB floor, and 4.0 is capped
    // at 0 dB. 0.1 gives -20 dB.
    EXPECT_EQ (MeterComponent::toMeterDb (0.0f), -60.0f);
    EXPECT_EQ (MeterComponent::toMeterDb (-1.0f), -60.0f);
    EXPECT_EQ (MeterComponent::toMeterDb (std::numeric_limits<float>::quiet_NaN()), -60.0f);
    EXPECT_EQ (MeterComponent::toMeterDb (1.0e-9f), -60.0f);
    EXPECT_EQ (MeterComponent::toMeterDb (4.0f), 0.0f);
    EXPECT_NEAR (MeterComponent::toMeterDb (0.1f), -20.0f, 1e-4f);

    // barWidth maps -60 to 0 dB onto 0 to width. -20 dB gives (1 - 20 / 60) * 210, which is 140
    // after truncation. 0 dB fills all 210, and -60 dB gives 0.
    EXPECT_EQ (MeterComponent::barWidth (MeterComponent::toMeterDb (0.001f), 210), 0);
    EXPECT_EQ (MeterComponent::barWidth (MeterComponent::toMeterDb (0.1f), 210), (int) (0.6666667 * 210));
    EXPECT_EQ (MeterComponent::barWidth (0.0f, 210), 210);

    // These pin the green alpha on the input meter: 0 at -60 dB, 115 at -35 dB, 184 at -20 dB and
    // full 255 by -6 dB.
    EXPECT_EQ (MeterComponent::inputGreenAlpha (-20.0f), 184);
    EXPECT_EQ (MeterComponent::inputGreenAlpha (-35.0f), 115);
    EXPECT_EQ (MeterComponent::inputGreenAlpha (-60.0f), 0);
    EXPECT_EQ (MeterComponent::inputGreenAlpha (-6.0f), 255);
}

namespace
{
struct MeterPaintCase
{
    bool input;
    float level;
    int expectedBarWidth;
    juce::Colour expectedBarColour;
};

// Expected input bar colour: green at the given alpha drawn over blue, matching the alphas pinned
// in the test above.
juce::Colour blueUnderGreen (juce::uint8 alpha)
{
    return blueColour.overlaidWith (greenColour.withAlpha (alpha));
}

class MeterPaint : public ::testing::TestWithParam<MeterPaintCase>
{
};
} // namespace

TEST_P (MeterPaint, BarWidthAndColour)
{
    const auto& c = GetParam();
    ZePluginAudioProcessor processor;
    // Input meters use level slot 0 and output meters use slot 2. The level is stored into
    // processor.meterLevels before painting, which is the only path the meter gets it from.
    const int index = c.input ? 0 : 2;
    MeterComponent meter (processor, index, c.input);
    meter.setSize (300, 10);
    processor.meterLevels[(size_t) index].store (c.level);

    const auto image = editortest::paintOnly (meter);
    if (c.expectedBarWidth > 0)
    {
        // Samples the last column of the bar, with ±1 per channel allowed for blending.
        const auto bar = image.getPixelAt (c.expectedBarWidth - 1, 5);
        EXPECT_NEAR (bar.getRed(), c.expectedBarColour.getRed(), 1);
        EXPECT_NEAR (bar.getGreen(), c.expectedBarColour.getGreen(), 1);
        EXPECT_NEAR (bar.getBlue(), c.expectedBarColour.getBlue(), 1);
    }
    // The first pixel after the bar must be background. This is skipped when the bar reaches the
    // last 10 px, where the clip box sits.
    if (c.expectedBarWidth < 300 - 10)
        EXPECT_EQ (argb (image, c.expectedBarWidth, 5), backgroundColour.getARGB());
    EXPECT_FALSE (meter.isClipLatched());
}

// 300 px bars: 0.1 is -20 dB, giving 200 px. 0.0178 is about -35 dB, giving (1 - 35 / 60) * 300 =
// 125 px. 0.5 is about -6.02 dB, giving 269 px. Output meters stay plain green.
INSTANTIATE_TEST_SUITE_P (Levels, MeterPaint,
                          ::testing::Values (MeterPaintCase { true, 0.001f, 0, {} },
                                             MeterPaintCase { true, 0.1f, 200, blueUnderGreen (184) },
                                             MeterPaintCase { true, 0.0178f, 125, blueUnderGreen (115) },
                                             MeterPaintCase { true, 0.5f, 269, greenColour },
                                             MeterPaintCase { false, 0.1f, 200, greenColour },
                                             MeterPaintCase { false, 0.5f, 269, greenColour }));

TEST (Meter, ZeroDecibelsLatchesTheClipBoxUntilAClick)
{
    ZePluginAudioProcessor processor;
    MeterComponent meter (processor, 3, false);
    meter.setSize (300, 10);
    // Clip box start: 300 - (int) (0.034 * 300) = 300 - 10 = 290, so x = 299 lies in the box and x
    // = 289 in the bar.
    const int clipX = 300 - (int) (0.034f * 300.0f);

    // A level of 1.0 (0 dB) latches the clip box in the accent colour.
    processor.meterLevels[3].store (1.0f);
    auto image = editortest::paintOnly (meter);
    EXPECT_TRUE (meter.isClipLatched());
    EXPECT_EQ (argb (image, 299, 5), accentColour.getARGB());
    EXPECT_EQ (argb (image, clipX - 1, 5), greenColour.getARGB());

    // Dropping the level to zero empties the bar but the box stays lit, because the latch holds
    // until a click.
    processor.meterLevels[3].store (0.0f);
    image = editortest::paintOnly (meter);
    EXPECT_EQ (argb (image, 299, 5), accentColour.getARGB());
    EXPECT_EQ (argb (image, 10, 5), backgroundColour.getARGB());

    // A synthetic single left-less click aimed at the meter itself; calling mouseDown directly
    // clears the latch without a real mouse.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &meter, &meter, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    meter.mouseDown (click);
    image = editortest::paintOnly (meter);
    EXPECT_FALSE (meter.isClipLatched());
    EXPECT_EQ (argb (image, 299, 5), backgroundColour.getARGB());
}

// No audio device playing (standalone): the meters show no level, clip box included, and say so
// across each pair in the accent colour; once a device plays they follow the levels again.
TEST (Meter, WithoutAnAudioDeviceTheMetersSaySo)
{
    ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    BottomBarComponent bar (processor);
    bar.setSize (910, 122);
    // Counts pixels exactly equal to accentColour inside the union of each meter pair (0 with 1, 2
    // with 3) in a snapshot of the whole bar.
    const auto accentPixels = [&]
    {
        const auto image = editortest::snapshot (bar);
        int count = 0;
        for (const int meter : { 0, 2 })
        {
            const auto pair = bar.getMeter (meter).getBounds().getUnion (bar.getMeter (meter + 1).getBounds());
            for (int y = pair.getY(); y < pair.getBottom(); ++y)
                for (int x = pair.getX(); x < pair.getRight(); ++x)
                    count += image.getPixelAt (x, y) == accentColour ? 1 : 0;
        }
        return count;
    };

    // While a device is online even a 0.5 level paints no accent pixels, so any later count comes
    // from the offline notice.
    processor.meterLevels[0].store (0.5f);
    EXPECT_EQ (accentPixels(), 0);

    // Going offline zeroes every stored level. A level stored afterwards must still paint
    // background at x = 10, and more than 40 accent pixels must appear across the pairs.
    processor.setAudioDeviceOffline (true);
    for (auto& level : processor.meterLevels)
        EXPECT_EQ (level.load(), 0.0f) << "the last levels are cleared";
    processor.meterLevels[2].store (0.5f);
    const auto output = editortest::paintOnly (bar.getMeter (2));
    EXPECT_EQ (argb (output, 10, 3), backgroundColour.getARGB()) << "a level shows";
    EXPECT_GT (accentPixels(), 40) << "the meters do not say it";

    // Back online, the same stored 0.5 level paints green at x = 10 again.
    processor.setAudioDeviceOffline (false);
    EXPECT_EQ (argb (editortest::paintOnly (bar.getMeter (2)), 10, 3), greenColour.getARGB());
}

//==================================================================================================
namespace
{
// Lists screenshot files directly on the desktop, not in subfolders, by their name prefix.
juce::Array<juce::File> screenshotsOnTheDesktop()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
        .findChildFiles (juce::File::findFiles, false, "VARDO_screenshot_*.png");
}
} // namespace

TEST (Screenshot, OnlyACtrlClickWritesAPictureOfTheWholeEditor)
{
    ScopedDisplay noDisplay (std::nullopt);
    // Creates the desktop directory so saveScreenshot has somewhere to write.
    juce::File::getSpecialLocation (juce::File::userDesktopDirectory).createDirectory();
    ZePluginAudioProcessor processor;
    auto editor = editortest::openEditor (processor);

    // The standalone window puts its feedback-mute strip above the editor: the editor then sits
    // away from (0, 0) in its parent, and the picture must still be the whole editor.
    juce::Component window;
    // 732 = 700 + 32: the editor sits 32 px down in its parent, under a strip of that height.
    window.setSize (910, 732);
    window.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 32);

    auto& bar = editor->getBottomBar();
    // A plain click must not write a file. The loop runs for 50 ms so that any asynchronous save
    // would have time to show up.
    bar.getScreenshotButton().triggerClick();
    harness::runMessageLoop (50);
    EXPECT_EQ (screenshotsOnTheDesktop().size(), 0);

    // The Ctrl state comes only through modifierKeysChanged, and saveScreenshot returns the
    // written file.
    bar.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (bar.isCtrlHeld());
    const auto file = bar.saveScreenshot();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().startsWith ("VARDO_screenshot_"));
    EXPECT_EQ (screenshotsOnTheDesktop().size(), 1);

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    // The picture is the 910 x 700 editor at 2.5 times scale, 2275 x 1750, without the 32 px strip
    // above it.
    EXPECT_EQ (image.getWidth(), (int) (910 * 2.5));
    EXPECT_EQ (image.getHeight(), (int) (700 * 2.5));
    // Transparent rounded corners; the editor's background inside.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1137, 25).getARGB(), 0xff2b2b2cu);
    // The bottom of the editor is there (the bottom bar's background), not the window's strip.
    EXPECT_EQ (image.getPixelAt (100, image.getHeight() - 5).getAlpha(), 255);

    // Releasing Ctrl clears the held state. Deleting the file keeps later runs at the
    // zero-then-one count that this test expects.
    bar.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_FALSE (bar.isCtrlHeld());
    window.removeChildComponent (editor.get());
    file.deleteFile();
}
