// The look-and-feel: sizes chosen by component ID, and what each drawing rule puts on screen.

#include "EditorTestSupport.h"

#include "editor/ZeFileDisplayName.h"
#include "editor/ZeLookAndFeel.h"
#include "processor/ZeConstants.h"

using editortest::argb;

namespace
{
// Opaque colours that no drawing rule picks on its own, so an exact ARGB match shows which colour
// the look-and-feel took from the control; clearArgb is an untouched pixel of a blank image.
constexpr juce::uint32 trackArgb = 0xff00ff00;
constexpr juce::uint32 tickArgb = 0xffff0000;
constexpr juce::uint32 tickOffArgb = 0xff0000ff;
constexpr juce::uint32 clearArgb = 0x00000000;

// Cleared to transparent black, so any pixel that a drawing call leaves alone reads as clearArgb.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// A control whose look-and-feel is a ZeLookAndFeel, with an ID.
template <typename ControlType>
struct Styled
{
    // The look-and-feel is set before the ID, and both are set before any test sizes or draws the
    // control.
    explicit Styled (const juce::String& id)
    {
        control.setLookAndFeel (&lookAndFeel);
        control.setComponentID (id);
    }
    // Detaches the control before the members are destroyed, so the control never points at a
    // look-and-feel that is being torn down.
    ~Styled() { control.setLookAndFeel (nullptr); }

    // Declared before the control, so it is built first and destroyed last, outliving every use
    // the control makes of it.
    ZeLookAndFeel lookAndFeel;
    ControlType control;
};
} // namespace

//==================================================================================================
TEST (ZeLookAndFeelSizes, ComboBoxFontLabelAndPopupItemHeightFollowTheId)
{
    // Each row pairs a component ID with the font height as a fraction of the box height, the text
    // label's bounds and the popup item height. For "setcb", 0.5 × 40 gives a 20 px font in a
    // label inset to x 20 and 135 wide. The empty ID and an unknown ID get the same defaults.
    const struct
    {
        const char* id;
        float fontFactor;
        juce::Rectangle<int> label;
        int itemHeight;
    } cases[] = {
        { "", 0.7f, { 0, 0, 200, 40 }, 40 },
        { "cabcb", 0.64f, { 0, 0, 180, 40 }, 40 },
        { "bigcb", 0.5f, { 0, 0, 200, 40 }, 20 },
        { "setcb", 0.5f, { 20, 0, 135, 40 }, 26 },
        { "other", 0.7f, { 0, 0, 200, 40 }, 40 },
    };
    for (const auto& c : cases)
    {
        // A fresh look-and-feel and box for each ID, so no setting carries over from the case
        // before.
        Styled<juce::ComboBox> box (c.id);
        // The expected font heights are factors of this 40 px height, and the expected label
        // bounds assume this 200 px width.
        box.control.setSize (200, 40);
        EXPECT_FLOAT_EQ (box.lookAndFeel.getComboBoxFont (box.control).getHeight(), c.fontFactor * 40.0f) << c.id;

        juce::Label label;
        // The label's bounds and font are both set here, so one call decides the two checks below.
        box.lookAndFeel.positionComboBoxText (box.control, label);
        EXPECT_EQ (label.getBounds(), c.label) << c.id;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontFactor * 40.0f) << c.id;

        // Only the item height depends on the ID: every case expects a minimum width equal to the
        // 200 px box, the box as the target and a single column.
        const auto options = box.lookAndFeel.getOptionsForComboBoxPopupMenu (box.control, label);
        EXPECT_EQ (options.getStandardItemHeight(), c.itemHeight) << c.id;
        EXPECT_EQ (options.getMinimumWidth(), 200) << c.id;
        EXPECT_EQ (options.getTargetComponent(), &box.control) << c.id;
        EXPECT_EQ (options.getMaximumNumColumns(), 1) << c.id;
    }
}

TEST (ZeLookAndFeelSizes, PopupMenuItemsAndSeparators)
{
    ZeLookAndFeel lookAndFeel;
    // Every popup size below is worked from this 10 px font.
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 10.0f);

    int w = 0, h = 0;
    // A separator is 50 by 10 with no standard height. With a standard height of 30 its height
    // becomes 3.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 10);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (h, 3);

    // An ordinary item is 1.3 times the font high (10 × 1.3 = 13). With empty text its width is
    // only the fixed 26 px.
    lookAndFeel.getIdealPopupMenuItemSize ("", false, 0, w, h);
    EXPECT_EQ (h, 13);
    EXPECT_EQ (w, 26);

    const juce::String text ("Funky_Clean");
    lookAndFeel.getIdealPopupMenuItemSize (text, false, 0, w, h);
    // The width is the fixed part plus 1.5 times the text's width in the 10 px font, truncated to
    // an int.
    EXPECT_EQ (w, (int) (26.0f + juce::Font (10.0f).getStringWidthFloat (text) * 1.5f));

    // A standard height shrinks the font to fit it.
    lookAndFeel.getIdealPopupMenuItemSize (text, false, 11, w, h);
    // The font becomes 11 / 1.3 ≈ 8.46 px, so the height (font × 1.3) is exactly 11. The fixed
    // part of the width drops from 26 to 22.
    EXPECT_EQ (h, 11);
    EXPECT_EQ (w, (int) (22.0f + juce::Font (11.0f / 1.3f).getStringWidthFloat (text) * 1.5f));
}

TEST (ZeLookAndFeelSizes, FileNamesAreShownWithoutFolderAndExtension)
{
    const struct
    {
        const char* input;
        const char* shown;
    } cases[] = {
        { "Clean.Amp.wav", "Clean.Amp" },
        { "README", "README" },
        { "C:\\Users\\me\\Presets\\User\\My Tone.xml", "My Tone" },
        { "/home/me/Documents/VARDO/Presets/User/My Tone.xml", "My Tone" },
        { "/home/me/dir.with.dots/plain", "plain" },
        { ".xml", ".xml" },
        { "", "" },
    };
    // Folders are cut at either kind of separator, and only the last extension goes
    // ("Clean.Amp.wav" keeps ".Amp"). Dots in a folder name are ignored. A name that is only an
    // extension (".xml") is kept whole, and empty input stays empty.
    for (const auto& c : cases)
        EXPECT_EQ (zeFileDisplayName (c.input), c.shown) << c.input;
}

// The file chooser's rows show names in capitals, accented letters too: a row drawn from the
// name as typed is the row drawn from the name already in capitals, pixel for pixel.
TEST (ZeLookAndFeelDrawing, FileRowsShowAccentedNamesInCapitals)
{
    ZeLookAndFeel lookAndFeel;
    // Rows are drawn in this colour. Without it, the text colour would come from the
    // look-and-feel's own settings.
    lookAndFeel.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colour (trackArgb));
    juce::TimeSliceThread thread ("file rows");
    // The list is only an argument to drawFileBrowserRow. Its contents are never scanned and the
    // thread is never started.
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);

    const auto row = [&] (const char* name)
    {
        auto image = blank (400, 30);
        juce::Graphics g (image);
        // The names are decoded as UTF-8, so their accented and Cyrillic letters reach the row
        // intact. No file and no icon are given, and the row is neither selected nor highlighted.
        lookAndFeel.drawFileBrowserRow (g, 400, 30, juce::File(), juce::CharPointer_UTF8 (name), nullptr, {}, {},
                                        false, false, 0, list);
        return image;
    };
    // Every pixel is compared. Both images come from row, so their sizes always match.
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (argb (a, x, y) != argb (b, x, y))
                    return false;
        return true;
    };

    // The capital forms leave out the folder and the ".wav" extension, so equal pixels also show
    // that the row drops those. The Cyrillic case shows that the capitals are not limited to Latin
    // letters.
    const struct
    {
        const char* typed;
        const char* capitals;
    } cases[] = {
        { "/home/me/Crème brûlée.xml", "CRÈME BRÛLÉE.xml" },
        { "My Cabs é.wav", "MY CABS É" },
        { "Ёлка ÿ.wav", "ЁЛКА Ÿ" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (samePixels (row (c.typed), row (c.capitals))) << c.typed;

    // The font tells accented capitals apart, so the rows above compare what was drawn.
    EXPECT_FALSE (samePixels (row ("È"), row ("É")));
}

//==================================================================================================
TEST (ZeLookAndFeelDrawing, ThePowerToggleShowsThePowerGlyphWhateverItsText)
{
    for (const bool on : { true, false })
    {
        // Both toggles get identical text, state and colours, so any pixel difference between them
        // comes from the "pwr" ID alone.
        Styled<juce::ToggleButton> power ("pwr");
        Styled<juce::ToggleButton> plain ("");
        for (auto* toggle : { &power.control, &plain.control })
        {
            toggle->setSize (60, 60);
            // The text is set to another glyph, so a match with the power-glyph reference shows
            // that the "pwr" toggle ignores its text.
            toggle->setButtonText (ZeGlyph::tuner);
            toggle->setToggleState (on, juce::dontSendNotification);
            // The tick colour is expected when the toggle is on, and the disabled tick colour when
            // it is off.
            toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (tickArgb));
            toggle->setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (tickOffArgb));
        }

        const auto powerImage = editortest::snapshot (power.control);
        const auto plainImage = editortest::snapshot (plain.control);

        // Reference: the power glyph itself, in the icon font at 0.7 of the height.
        auto reference = blank (60, 60);
        {
            juce::Graphics g (reference);
            // 42 = 0.7 × the 60 px height.
            g.setFont (juce::Font (iconTypeface()).withHeight (42.0f));
            g.setColour (juce::Colour (on ? tickArgb : tickOffArgb));
            g.drawFittedText (ZeGlyph::power, 0, 0, 60, 60, juce::Justification::centred, 1);
        }

        int differentFromReference = 0, differentFromPlain = 0, inColour = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
            {
                differentFromReference += argb (powerImage, x, y) != argb (reference, x, y) ? 1 : 0;
                differentFromPlain += argb (powerImage, x, y) != argb (plainImage, x, y) ? 1 : 0;
                inColour += argb (powerImage, x, y) == (on ? tickArgb : tickOffArgb) ? 1 : 0;
            }
        // Zero differing pixels means the power toggle is drawn exactly as the reference glyph, in
        // the colour that matches its state.
        EXPECT_EQ (differentFromReference, 0);
        // The plain toggle draws something else from the same text, so the power glyph is tied to
        // the ID.
        EXPECT_GT (differentFromPlain, 0);
        // More than 20 pixels in the state colour makes sure that the matching images are not both
        // empty.
        EXPECT_GT (inColour, 20);
    }
}

TEST (ZeLookAndFeelDrawing, OnlyTxtAndStxtButtonsHaveABackground)
{
    for (const auto* id : { "txt", "stxt", "icn", "s_icn", "" })
    {
        Styled<juce::TextButton> button (id);
        button.control.setSize (100, 40);
        button.control.setColour (juce::TextButton::textColourOffId, juce::Colour (tickArgb));
        // The fill colour is also passed to the call below, yet the centre must stay clear for
        // every ID, so no button here fills its inside.
        button.control.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff123456));

        auto image = blank (100, 40);
        juce::Graphics g (image);
        button.lookAndFeel.drawButtonBackground (g, button.control, juce::Colour (0xff123456), false, false);

        // The outline is centred 0.075 h (3 px) in from the edge and 0.075 h thick: it covers the
        // left side's pixel column 2 to 3 fully.
        const bool outlined = juce::String (id) == "txt" || juce::String (id) == "stxt";
        // An outlined button draws its outline in the text colour, not in the fill colour.
        EXPECT_EQ (argb (image, 3, 20) == tickArgb, outlined) << id;
        EXPECT_EQ (argb (image, 50, 20), clearArgb) << id;
        // Column 0 lies outside the outline, so even the outlined IDs leave it clear.
        EXPECT_EQ (argb (image, 0, 20), clearArgb) << id;
    }
}

TEST (ZeLookAndFeelDrawing, ButtonTextIsNeverSqueezedAndAWideCaptionShrinksToStayWhole)
{
    // An "stxt" button 63 px wide is narrow for "STAGE MODE", so the caption has to shrink to fit.
    Styled<juce::TextButton> button ("stxt");
    button.control.setButtonText ("STAGE MODE");
    button.control.setSize (63, 28);
    button.control.setColour (juce::TextButton::textColourOffId, juce::Colour (tickArgb));

    const auto image = editortest::snapshot (button.control);
    // Text reaches towards both ends, and no ellipsis is drawn: the caption spans most of the
    // button.
    int left = 63, right = -1;
    // The caption is drawn in red, which has no green, so opaque pixels with little green are the
    // text. Left below 12 and right above 50 mean the caption spans more than 38 of the 63 px.
    for (int y = 6; y < 22; ++y)
        for (int x = 3; x < 60; ++x)
            if (image.getPixelAt (x, y).getGreen() < 0x40 && image.getPixelAt (x, y).getAlpha() > 0x80)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    EXPECT_LT (left, 12);
    EXPECT_GT (right, 50);
}

TEST (ZeLookAndFeelDrawing, HorizontalSliderDotSitsAtTheStartOnlyWhenTheValueIsThere)
{
    Styled<juce::Slider> slider ("");
    slider.control.setColour (juce::Slider::trackColourId, juce::Colour (trackArgb));

    // The track runs from x 10 to 190. Position 10 is its start, and 100 is its middle.
    for (const bool atStart : { true, false })
    {
        auto image = blank (200, 20);
        juce::Graphics g (image);
        slider.lookAndFeel.drawLinearSlider (g, 10, 0, 180, 20, atStart ? 10.0f : 100.0f, 0, 0,
                                             juce::Slider::LinearHorizontal, slider.control);
        // At x 10 there is the dot when the value is at the start, and the start of the value line
        // otherwise, so this pixel is in the track colour in both cases.
        EXPECT_EQ (argb (image, 10, 10), trackArgb);
        // The track (background colour) shows beyond the value.
        EXPECT_EQ (argb (image, 150, 10), backgroundColour.getARGB());
        // x 60 lies between the start and position 100. It shows the value colour only when the
        // line reaches past it.
        EXPECT_EQ (argb (image, 60, 10), atStart ? backgroundColour.getARGB() : trackArgb);
    }
}

TEST (ZeLookAndFeelDrawing, BipolarSlidersStartAtTheCentre)
{
    Styled<juce::Slider> slider ("bdsl");
    slider.control.setColour (juce::Slider::trackColourId, juce::Colour (trackArgb));

    // The centre of a 200 px track at x 0 is 100. A value of 40 colours 40 to 100, so 70 is lit
    // and 130 is not; 160 mirrors this.
    const struct
    {
        float position;
        int probe;
        bool valueAtProbe;
    } cases[] = {
        { 100.0f, 100, true }, // at the centre: the dot
        { 40.0f, 70, true },   // left of the centre: the line runs left
        { 40.0f, 130, false },
        { 160.0f, 130, true }, // right of the centre
        { 160.0f, 70, false },
    };
    for (const auto& c : cases)
    {
        auto image = blank (200, 20);
        juce::Graphics g (image);
        slider.lookAndFeel.drawLinearSlider (g, 0, 0, 200, 20, c.position, 0, 0, juce::Slider::LinearHorizontal,
                                             slider.control);
        EXPECT_EQ (argb (image, c.probe, 10) == trackArgb, c.valueAtProbe) << c.position << " " << c.probe;
    }
}

TEST (ZeLookAndFeelDrawing, VerticalSlidersDrawADotOnlyWhenBipolar)
{
    for (const auto* id : { "", "bdsl", "cpslL" })
    {
        Styled<juce::Slider> slider (id);
        slider.control.setColour (juce::Slider::trackColourId, juce::Colour (trackArgb));
        const bool bipolar = juce::String (id) == "bdsl";
        // A vertical slider starts at its bottom, y 0 + 200, but a bipolar one starts at its
        // centre, 100.
        const float start = bipolar ? 100.0f : 200.0f;

        // 20 px taller than the slider, so the round cap drawn past y 200 still falls inside the
        // image.
        auto image = blank (20, 220);
        juce::Graphics g (image);
        slider.lookAndFeel.drawLinearSlider (g, 0, 0, 20, 200, start, 0, 0, juce::Slider::LinearVertical, slider.control);
        // A value at the start: a dot for the bipolar slider, only the track otherwise. (The track
        // stroke reaches just past the bottom end with its round cap.)
        EXPECT_EQ (argb (image, 10, bipolar ? 100 : 198) == trackArgb, bipolar) << id;
        // y 50 is above every start value, so it shows only the background colour of the track.
        EXPECT_EQ (argb (image, 10, 50), backgroundColour.getARGB()) << id;
    }
}

TEST (ZeLookAndFeelDrawing, CutSlidersAnchorAtOppositeEnds)
{
    for (const bool lowCut : { true, false })
    {
        Styled<juce::Slider> slider (lowCut ? "cpslL" : "cpslR");
        slider.control.setColour (juce::Slider::trackColourId, juce::Colour (trackArgb));

        auto image = blank (240, 20);
        juce::Graphics g (image);
        // The track runs from 20 to 220, and 120 puts the thumb at its middle.
        slider.lookAndFeel.drawLinearSlider (g, 20, 0, 200, 20, 120.0f, 0, 0, juce::Slider::LinearHorizontal,
                                             slider.control);

        // Low cut: the value covers the track right of the thumb; high cut: left of it.
        EXPECT_EQ (argb (image, 170, 10) == trackArgb, lowCut);
        EXPECT_EQ (argb (image, 70, 10) == trackArgb, ! lowCut);
        // The end mark beyond the anchored end; nothing beyond the track's round cap at the other.
        EXPECT_EQ (argb (image, lowCut ? 226 : 14, 10), trackArgb);
        // 15 px outside each end. The end mark (at 226 or 14) reaches only 6 px past the anchored
        // end, and the far end's cap does not reach this far.
        EXPECT_EQ (argb (image, lowCut ? 5 : 235, 10), clearArgb);
    }
}

TEST (ZeLookAndFeelDrawing, RotaryKnobBackgroundArcAndNoGlyphWithoutAName)
{
    Styled<juce::Slider> knob ("");
    knob.control.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (trackArgb));

    auto image = blank (100, 100);
    juce::Graphics g (image);
    // A sweep of 1.5 π, so a position of 1.0 draws the arc all the way round to the end angle.
    const float start = juce::MathConstants<float>::pi * 1.25f, end = juce::MathConstants<float>::pi * 2.75f;
    knob.lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 1.0f, start, end, knob.control);

    // The arc (radius 42.5, 10 wide) at its full sweep, on the background ring; the knob in the
    // middle with its gradient between the shade and the panel colour.
    EXPECT_EQ (argb (image, 50, 8), trackArgb);
    // At 49 px from the centre, this pixel is past the arc's band of 37.5 to 47.5 px, yet it still
    // shows the background colour, so the ring reaches further out than the arc.
    EXPECT_EQ (argb (image, 50, 1), backgroundColour.getARGB());
    const auto centre = image.getPixelAt (50, 50);
    // The centre's red channel must lie between those of the two colours that the knob's gradient
    // runs between.
    EXPECT_GE (centre.getRed(), panelShadeColour.getRed());
    EXPECT_LE (centre.getRed(), panelColour.getRed());
    // The corner is outside the round ring, so nothing fills the square around the knob.
    EXPECT_EQ (argb (image, 0, 0), clearArgb);
}

TEST (ZeLookAndFeelDrawing, ComboBoxesWithoutADrawingIdGetNoBackground)
{
    for (const auto* id : { "", "bigcb", "cabcb", "setcb" })
    {
        Styled<juce::ComboBox> box (id);
        box.control.setColour (juce::ComboBox::textColourId, juce::Colour (trackArgb));
        auto image = blank (200, 40);
        juce::Graphics g (image);
        box.lookAndFeel.drawComboBox (g, 200, 40, false, 0, 0, 0, 0, box.control);

        // Only the settings box paints its centre.
        const bool settings = juce::String (id) == "setcb";
        EXPECT_EQ (argb (image, 100, 20) != clearArgb, settings) << id;

        // The chevron's tip: (w - R + Z / 2, h / 2 + B).
        const int tipX = juce::String (id) == "cabcb" ? 200 - 20 + 7 : 200 - 45 + 10;
        const int tipY = juce::String (id) == "cabcb" ? 20 + 2 : 20 + 4;
        // The empty ID and "bigcb" leave their tip pixel out of the text colour, so only these two
        // boxes draw a chevron.
        const bool chevron = settings || juce::String (id) == "cabcb";
        EXPECT_EQ (argb (image, tipX, tipY) == trackArgb, chevron) << id;
    }
}

TEST (ZeLookAndFeelDrawing, TheProgressBarSpinsAndNeverShowsItsText)
{
    ZeLookAndFeel lookAndFeel;
    double progress = 1.0;
    juce::ProgressBar bar (progress);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff101010));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (trackArgb));

    auto image = blank (100, 100);
    juce::Graphics g (image);
    // The text "100%" is passed in, but the centre must still show only the background colour.
    lookAndFeel.drawProgressBar (g, bar, 100, 100, 1.0, "100%");

    int arc = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            arc += argb (image, x, y) == trackArgb ? 1 : 0;
    // More than 20 pixels in the foreground colour show that the arc is drawn.
    EXPECT_GT (arc, 20);
    EXPECT_EQ (argb (image, 50, 50), 0xff101010u);
    // A pixel near the corner is in the background colour too, so the background fills the whole
    // bar, not only a ring.
    EXPECT_EQ (argb (image, 2, 2), 0xff101010u);
}

TEST (ZeLookAndFeelDrawing, PopupItemsHighlightAndAreTicked)
{
    ZeLookAndFeel lookAndFeel;
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff2c2c2c));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (trackArgb));

    auto image = blank (200, 40);
    juce::Graphics g (image);
    // This item is highlighted but not ticked. The pixel near its top-right corner shows that the
    // highlight fills the full width.
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 40 }, false, true, true, false, false, "x", {}, nullptr, nullptr);
    EXPECT_EQ (argb (image, 190, 2), 0xff2c2c2cu);

    auto ticked = blank (200, 40);
    juce::Graphics g2 (ticked);
    lookAndFeel.drawPopupMenuItem (g2, { 0, 0, 200, 40 }, false, true, false, true, false, "", {}, nullptr, nullptr);
    // A dot of diameter 12 at (14, 14): its centre at (20, 20).
    EXPECT_EQ (argb (ticked, 20, 20), trackArgb);
    // The ticked item is not highlighted, so its corner stays clear: the tick adds only the dot.
    EXPECT_EQ (argb (ticked, 190, 2), clearArgb);
}
