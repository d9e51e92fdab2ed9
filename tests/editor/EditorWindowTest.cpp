// The editor window: proportional layout at the three reference sizes for every page, page
// switching and visibility, the painted panel backgrounds, size limits and the display cap.

#include "EditorTestSupport.h"

#include "processor/ZeConstants.h"

using editortest::argb;
using editortest::openEditor;
using editortest::sameRectangle;
using editortest::ScopedDisplay;
using juce::Rectangle;

namespace
{
// Expected bounds, worked out by hand from the layout fractions (0.1225 H top bar, 0.011538 W
// margin, 0.47 H amplifier, 0.492 of its width per half, 0.22 H effect row, 0.23078 W side
// column, 0.05 W page buttons 0.09 of their size apart at 1.02 of the bottom bar's y).
struct LayoutCase
{
    // The editor size the case opens at; every rectangle after it is the expected bound at that
    // size, in editor coordinates.
    int width, height;
    // ampLeft and ampRight are areas inside the amplifier, read from the editor, not child
    // components.
    Rectangle<int> topBar, amp, ampLeft, ampRight;
    Rectangle<int> comp, overdrive, cab, chorus, phaser, delay, reverb, tuner;
    // firstPageButton is the leftmost page button; button i is that rectangle shifted right by i ×
    // pageButtonStep.
    Rectangle<int> bottomBar, firstPageButton;
    int pageButtonStep;
    // The shared bounds of the stage-mode and dynamic-control overlays: inset by the margin and
    // reaching down to the amplifier's bottom.
    Rectangle<int> overlay;
};

// Three cases: 910 × 700, 806 × 620 and 1560 × 1200. At 910 × 700 the top bar is 0.1225 × 700 =
// 85.75, so 85 high. The margin is 0.011538 × 910 ≈ 10.5, so 10. The page button is 0.05 × 910 =
// 45.5, so 45. The step is 45 × 1.09 ≈ 49, and the y is 1.02 × 578 ≈ 589. The four buttons span 3
// × 49 + 45 = 192, so the first starts at (910 − 192) / 2 = 359.
const LayoutCase layoutCases[] = {
    { 910, 700, { 0, 0, 910, 85 }, { 10, 85, 890, 329 }, { 10, 85, 437, 329 }, { 463, 85, 437, 329 },
      { 10, 424, 210, 154 }, { 230, 424, 450, 154 }, { 690, 424, 210, 154 }, { 10, 424, 437, 154 },
      { 463, 424, 437, 154 }, { 10, 424, 670, 154 }, { 690, 424, 210, 154 }, { 10, 424, 890, 154 },
      { 0, 578, 910, 122 }, { 359, 589, 45, 45 }, 49, { 10, 10, 890, 404 } },
    { 806, 620, { 0, 0, 806, 75 }, { 9, 75, 788, 291 }, { 9, 75, 387, 291 }, { 410, 75, 387, 291 },
      { 9, 375, 186, 136 }, { 204, 375, 398, 136 }, { 611, 375, 186, 136 }, { 9, 375, 387, 136 },
      { 410, 375, 387, 136 }, { 9, 375, 593, 136 }, { 611, 375, 186, 136 }, { 9, 375, 788, 136 },
      { 0, 511, 806, 109 }, { 318, 521, 40, 40 }, 43, { 9, 9, 788, 357 } },
    { 1560, 1200, { 0, 0, 1560, 147 }, { 17, 147, 1526, 564 }, { 17, 147, 750, 564 }, { 793, 147, 750, 564 },
      { 17, 728, 360, 264 }, { 394, 728, 772, 264 }, { 1183, 728, 360, 264 }, { 17, 728, 750, 264 },
      { 793, 728, 750, 264 }, { 17, 728, 1149, 264 }, { 1183, 728, 360, 264 }, { 17, 728, 1526, 264 },
      { 0, 992, 1560, 208 }, { 613, 1011, 78, 78 }, 85, { 17, 17, 1526, 694 } },
};

struct PageCase
{
    const LayoutCase* layout;
    int page;
};

// Builds 3 sizes × 4 pages = 12 cases. Each points into the static layoutCases array, so the
// pointers stay valid for the whole run.
std::vector<PageCase> allPageCases()
{
    std::vector<PageCase> cases;
    for (const auto& layout : layoutCases)
        for (int page = 0; page < 4; ++page)
            cases.push_back ({ &layout, page });
    return cases;
}

class EditorLayout : public ::testing::TestWithParam<PageCase>
{
};

// The panels in the order of getEffectPanels: compressor, overdrive, cabinet, chorus, phaser,
// delay, reverb, tuner; the pages that show each.
const int pageOfPanel[] = { 1, 1, 1, 2, 2, 3, 3, 0 };
} // namespace

TEST_P (EditorLayout, EveryChildSitsAtItsFractionOfTheEditor)
{
    const auto& c = *GetParam().layout;
    const int page = GetParam().page;
    // Without a display there is no height cap, so the editor opens at exactly the stored size.
    ScopedDisplay noDisplay (std::nullopt);

    ZePluginAudioProcessor processor;
    // The size and the page are set on the processor before the editor opens, because the editor
    // reads them when it is created.
    processor.editorWidth = c.width;
    processor.editorHeight = c.height;
    harness::setParameter (processor, "fxVisible", (float) page);
    auto editor = openEditor (processor);

    ASSERT_EQ (editor->getWidth(), c.width);
    ASSERT_EQ (editor->getHeight(), c.height);
    EXPECT_TRUE (sameRectangle (editor->getTopBar().getBounds(), c.topBar));
    EXPECT_TRUE (sameRectangle (editor->getAmp().getBounds(), c.amp));
    EXPECT_TRUE (sameRectangle (editor->getAmpLeftArea(), c.ampLeft));
    EXPECT_TRUE (sameRectangle (editor->getAmpRightArea(), c.ampRight));
    EXPECT_TRUE (sameRectangle (editor->getBottomBar().getBounds(), c.bottomBar));
    // The audio-settings overlay covers the whole editor, not the margin-inset overlay area.
    EXPECT_TRUE (sameRectangle (editor->getIOSettings().getBounds(), { 0, 0, c.width, c.height }));
    EXPECT_TRUE (sameRectangle (editor->getStageMode().getBounds(), c.overlay));
    EXPECT_TRUE (sameRectangle (editor->getDynControl().getBounds(), c.overlay));

    // The button's bounds and the area the editor reports for it must agree; the paint tests below
    // use the area.
    for (int i = 0; i < 4; ++i)
    {
        const auto expected = c.firstPageButton.translated (i * c.pageButtonStep, 0);
        EXPECT_TRUE (sameRectangle (editor->getPageButton (i).getBounds(), expected)) << "page button " << i;
        EXPECT_TRUE (sameRectangle (editor->getPageButtonArea (i), expected)) << "page button area " << i;
    }

    const Rectangle<int> expectedPanels[] = { c.comp, c.overdrive, c.cab, c.chorus, c.phaser, c.delay, c.reverb, c.tuner };
    const auto panels = editor->getEffectPanels();
    for (size_t i = 0; i < panels.size(); ++i)
    {
        // Panels off the current page are only checked as hidden; their bounds are left as they
        // were, which the next test relies on.
        const bool onPage = pageOfPanel[i] == page;
        EXPECT_EQ (panels[i]->isVisible(), onPage) << "panel " << i << " on page " << page;
        if (onPage)
            EXPECT_TRUE (sameRectangle (panels[i]->getBounds(), expectedPanels[i])) << "panel " << i;
    }

    // The discs under the amplifier's two toggles, centred on the editor.
    const auto a = (float) c.amp.getWidth(), p = (float) c.amp.getHeight();
    EXPECT_NEAR (editor->getChannelDiscArea().getWidth(), 0.0787f * a, 1e-3f);
    EXPECT_NEAR (editor->getChannelDiscArea().getCentreX(), 0.5f * (float) c.width, 1e-3f);
    EXPECT_NEAR (editor->getChannelDiscArea().getY(), (float) c.amp.getY() + 0.4468f * p, 1e-3f);
    EXPECT_NEAR (editor->getPowerDiscArea().getWidth(), 0.0433f * a, 1e-3f);
    EXPECT_NEAR (editor->getPowerDiscArea().getY(), (float) c.amp.getY() + 0.0638f * p, 1e-3f);
    // The margin is kept as an unrounded float, unlike the integer rectangles above.
    EXPECT_NEAR (editor->getMargin(), 0.011538f * (float) c.width, 1e-4f);
}

// Names such as "910x700_page2", built only from characters that gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P (SizesAndPages, EditorLayout, ::testing::ValuesIn (allPageCases()),
                          [] (const ::testing::TestParamInfo<PageCase>& info)
                          {
                              return std::to_string (info.param.layout->width) + "x"
                                     + std::to_string (info.param.layout->height) + "_page"
                                     + std::to_string (info.param.page);
                          });

TEST (EditorPages, APageButtonSwitchesThePageAndHiddenPanelsKeepTheirLastBounds)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "fxVisible", 1.0f);
    auto editor = openEditor (processor);
    // Captured while on page 1, where the compressor panel shows.
    const auto compBounds = editor->getEffectPanels()[0]->getBounds();

    editor->getPageButton (2).triggerClick();
    // The click reaches the processor through the message loop, so the test waits (up to waitFor's
    // deadline) for visibleFxTab to become 2.
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.visibleFxTab.load() == 2; }));

    // The button writes the fxVisible parameter as well as the processor's visibleFxTab.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("fxVisible")->load(), 2.0f);
    const auto panels = editor->getEffectPanels();
    EXPECT_FALSE (panels[0]->isVisible());
    EXPECT_TRUE (panels[3]->isVisible());
    EXPECT_TRUE (panels[4]->isVisible());
    // Hiding a panel leaves its bounds unchanged, so returning to the page needs no new layout.
    EXPECT_EQ (panels[0]->getBounds(), compBounds);

    // A change of the parameter from elsewhere (host, state restore) reaches the page too.
    harness::setParameter (processor, "fxVisible", 0.0f);
    // Checked straight after setParameter, with no message loop run, so the page follows the
    // parameter synchronously.
    EXPECT_EQ (processor.visibleFxTab.load(), 0);
    EXPECT_TRUE (panels[7]->isVisible());
    EXPECT_FALSE (panels[3]->isVisible());
}

TEST (EditorPages, ThePageButtonsLieAboveEveryOverlayAndCarryTheirTooltips)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    auto editor = openEditor (processor);

    // The tooltips in page order 0 to 3, the same order as the first four View values below.
    const juce::StringArray names { "Tuner", "Home", "Mod", "Echo" };
    for (int i = 0; i < 4; ++i)
    {
        auto& button = editor->getPageButton (i);
        EXPECT_EQ (button.getTooltip(), names[i]);
        // Alpha 0 makes the buttons invisible click areas; the editor's own paint draws what they
        // cover.
        EXPECT_EQ (button.getAlpha(), 0.0f);
        // A higher child index is drawn later and receives the mouse first, so the page buttons
        // stay clickable above any open overlay.
        for (auto* overlay : std::initializer_list<juce::Component*> { &editor->getIOSettings(), &editor->getStageMode(),
                                                                        &editor->getDynControl(), &editor->getTopBar() })
            EXPECT_GT (editor->getIndexOfChildComponent (&button), editor->getIndexOfChildComponent (overlay));
    }
    EXPECT_FALSE (editor->getIOSettings().isVisible());
    EXPECT_FALSE (editor->getStageMode().isVisible());
    EXPECT_FALSE (editor->getDynControl().isVisible());
}

TEST (EditorPages, APanelSwitchedOffIsPaintedDarker)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    // Without this flag, opening the editor could replace the switch states set below.
    processor.hasLoadedState = true; // as after a host restore: opening keeps these settings
    harness::setParameter (processor, "fxVisible", 1.0f);
    harness::setParameter (processor, "isCompOn", 0.0f);
    harness::setParameter (processor, "isOverdriveOn", 1.0f);
    harness::setParameter (processor, "isCabOn", 1.0f);
    auto editor = openEditor (processor);

    const auto panels = editor->getEffectPanels();
    auto image = editortest::paintOnly (*editor);
    // The switched-off compressor is painted in a darker colour than the switched-on overdrive and
    // cabinet, which both share the amplifier halves' colour.
    EXPECT_EQ (argb (image, panels[0]->getBounds().getCentreX(), panels[0]->getBounds().getCentreY()), 0xff282829u);
    EXPECT_EQ (argb (image, panels[1]->getBounds().getCentreX(), panels[1]->getBounds().getCentreY()), 0xff313132u);
    EXPECT_EQ (argb (image, panels[2]->getBounds().getCentreX(), panels[2]->getBounds().getCentreY()), 0xff313132u);
    // The editor's own background and the amplifier halves.
    EXPECT_EQ (argb (image, 455, 20), 0xff2b2b2cu);
    EXPECT_EQ (argb (image, editor->getAmpLeftArea().getCentreX(), editor->getAmpLeftArea().getCentreY()), 0xff313132u);

    // The background follows the parameter at the next paint.
    harness::setParameter (processor, "isCompOn", 1.0f);
    // No message loop runs between the change and the paint, so paint reads the parameter's value
    // itself.
    image = editortest::paintOnly (*editor);
    EXPECT_EQ (argb (image, panels[0]->getBounds().getCentreX(), panels[0]->getBounds().getCentreY()), 0xff313132u);
}

TEST (EditorPages, TheCurrentPageGlyphSitsOnAFilledCircle)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "fxVisible", 3.0f);
    auto editor = openEditor (processor);
    const auto image = editortest::paintOnly (*editor);

    // Just inside the circle's rim of the current page, and the bar behind the others.
    const auto current = editor->getPageButtonArea (3);
    // A tenth of the button's height below its top, at the centre, lies inside the current page's
    // circle, which is filled with textColour.
    EXPECT_EQ (argb (image, current.getCentreX(), current.getY() + current.getHeight() / 10), textColour.getARGB());
    const auto other = editor->getPageButtonArea (1);
    // Two pixels in from the corner of another page's area lies outside any circle and shows the
    // bar's backgroundColour.
    EXPECT_EQ (argb (image, other.getX() + 2, other.getY() + 2), backgroundColour.getARGB());
}

//==================================================================================================
namespace
{
// The first four values are in page order and are cast to the page number, so they must keep that
// order and stay ahead of the overlay views.
enum class View
{
    tunerPage,
    homePage,
    modulationPage,
    echoPage,
    stageMode,
    stageModeSettings,
    dynamicControl
};

struct TextCase
{
    int width, height;
    View view;
};

// Builds 3 sizes × 7 views = 21 cases.
std::vector<TextCase> allTextCases()
{
    std::vector<TextCase> cases;
    for (const auto& size : { juce::Point<int> (806, 620), juce::Point<int> (910, 700), juce::Point<int> (1560, 1200) })
        for (auto view : { View::tunerPage, View::homePage, View::modulationPage, View::echoPage, View::stageMode,
                           View::stageModeSettings, View::dynamicControl })
            cases.push_back ({ size.x, size.y, view });
    return cases;
}

const char* viewName (View view)
{
    switch (view)
    {
        case View::tunerPage: return "TunerPage";
        case View::homePage: return "HomePage";
        case View::modulationPage: return "ModulationPage";
        case View::echoPage: return "EchoPage";
        case View::stageMode: return "StageMode";
        case View::stageModeSettings: return "StageModeSettings";
        case View::dynamicControl: return "DynamicControl";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// What shows in the editor of an area (in the editor's coordinates) that `c` draws: cut by `c`
// and by every component that holds it, as drawing is.
Rectangle<float> shownPart (const juce::Component& c, Rectangle<float> area, const juce::Component& editor)
{
    // Walks from c up through its parents, stopping before the editor, and intersects the area
    // with each holder's bounds mapped into editor coordinates. A label half scrolled out of a
    // viewport is cut to the viewport's bounds.
    for (const auto* holder = &c; holder != nullptr && holder != &editor; holder = holder->getParentComponent())
        area = area.getIntersection (editor.getLocalArea (holder, holder->getLocalBounds().toFloat()));
    return area;
}

Rectangle<float> shownBounds (const juce::Component& c, const juce::Component& editor)
{
    // The component's whole bounds in editor coordinates, cut the same way.
    return shownPart (c, editor.getLocalArea (&c, c.getLocalBounds().toFloat()), editor);
}

// The visible labels that show a text, and the visible controls their texts must keep clear of.
// A combo box counts as a control only: the name it shows may be longer than it.
void collectTextsAndControls (juce::Component& c, std::vector<juce::Label*>& labels, std::vector<juce::Component*>& controls)
{
    // A hidden component hides its children as well, so none of them are collected.
    if (! c.isVisible())
        return;
    // A label is a leaf here: its children are not searched, and a label with empty text is
    // dropped.
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        if (label->getText().isNotEmpty())
            labels.push_back (label);
        return;
    }
    // Controls are not searched either, so text drawn inside a button, slider or combo box is
    // never tested against the control that holds it.
    if (dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr
        || dynamic_cast<juce::Slider*> (&c) != nullptr)
    {
        // The page buttons and the screenshot area are see-through: what they cover is drawn below.
        if (c.getAlpha() > 0.0f)
            controls.push_back (&c);
        return;
    }
    for (auto* child : c.getChildren())
        collectTextsAndControls (*child, labels, controls);
}

class EditorText : public ::testing::TestWithParam<TextCase>
{
};
} // namespace

// No text runs into another, into a control or into the page buttons, or leaves the editor, on any
// page or overlay at the three reference sizes: glyphs are compared as drawn, pixel by pixel.
TEST_P (EditorText, NoTextRunsIntoItsNeighbours)
{
    const auto& c = GetParam();
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    processor.editorWidth = c.width;
    processor.editorHeight = c.height;
    // The overlay views open over page 1, the home page, so the panels behind them are known.
    const int page = c.view <= View::echoPage ? (int) c.view : 1;
    harness::setParameter (processor, "fxVisible", (float) page);
    auto editor = openEditor (processor);
    ASSERT_EQ (editor->getWidth(), c.width);

    std::vector<juce::Component*> roots;
    switch (c.view)
    {
        case View::stageMode:
        case View::stageModeSettings:
            // The button is found by its text, and the message loop runs so the overlay has shown
            // before it is collected.
            editor->getTopBar().findButton ("STAGE MODE")->triggerClick();
            harness::runMessageLoop (30);
            if (c.view == View::stageModeSettings)
                editor->getStageMode().settingsPanel.showSettings();
            // The open overlay replaces the top bar and the amplifier as a root, since it covers
            // them.
            roots = { &editor->getStageMode() };
            break;
        case View::dynamicControl:
            editor->getTopBar().findButton ("Dynamic Control")->triggerClick();
            harness::runMessageLoop (30);
            roots = { &editor->getDynControl() };
            break;
        default:
            roots = { &editor->getTopBar(), &editor->getAmp() };
            break;
    }
    // The bottom bar and the visible effect panels are checked in every view.
    roots.push_back (&editor->getBottomBar());
    for (auto* panel : editor->getEffectPanels())
        if (panel->isVisible())
            roots.push_back (panel);

    std::vector<juce::Label*> labels;
    std::vector<juce::Component*> controls;
    for (auto* root : roots)
    {
        ASSERT_TRUE (root->isVisible());
        collectTextsAndControls (*root, labels, controls);
    }
    // Without labels every check below would pass vacuously.
    ASSERT_FALSE (labels.empty());

    const auto& firstPage = editor->getPageButtonArea (0);
    // The union of the first and the last page-button areas spans the whole row of buttons,
    // including the gaps between them.
    const auto pageBar = firstPage.getUnion (editor->getPageButtonArea (3)).toFloat();

    // The glyphs each label shows, cut to what it and its holders let show.
    std::vector<editortest::ShownShape> texts;
    // Each label's glyph outline, in editor coordinates, paired with the clip its holders apply.
    for (auto* label : labels)
        texts.push_back ({ editortest::drawnText (*label, *editor).glyphs, shownBounds (*label, *editor) });

    const auto pageBarShape = editortest::shownRectangle (pageBar);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto& text = texts[i];
        // A label clipped away completely, for example one scrolled out of a viewport, draws
        // nothing and is skipped.
        if (text.getBounds().isEmpty())
            continue;
        const auto name = "\"" + labels[i]->getText() + "\" " + text.getBounds().toString();

        EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (text.getBounds())) << name << " leaves the editor";
        // The page bar is tested as a rectangle of its own, because its buttons have alpha 0 and
        // are left out of the controls.
        EXPECT_EQ (editortest::sharedPixels (text, pageBarShape), 0) << name << " runs under the page buttons " << pageBar.toString();
        for (auto* control : controls)
        {
            const auto controlArea = shownBounds (*control, *editor);
            EXPECT_EQ (editortest::sharedPixels (text, editortest::shownRectangle (controlArea)), 0)
                << name << " runs into " << control->getName() << " " << control->getComponentID() << " " << controlArea.toString();
        }
        // Starting at i + 1 compares each pair of labels once.
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_EQ (editortest::sharedPixels (text, texts[j]), 0) << name << " and \"" << labels[j]->getText() << "\" "
                                                                      << texts[j].getBounds().toString();
    }

    // "STAGE MODE" is drawn at its full size, not shrunk into a narrow outline.
    if (c.view <= View::echoPage)
    {
        // The caption must fit the button at full size, and no other control may overlap the
        // button.
        auto* stage = editor->getTopBar().findButton ("STAGE MODE");
        EXPECT_LE (ZeLookAndFeel::getFullSizeCaptionWidth (stage->getButtonText(), (float) stage->getHeight(), true),
                   (float) stage->getWidth());
        for (auto* control : controls)
            if (control != stage)
                EXPECT_FALSE (editor->getLocalArea (stage, stage->getLocalBounds()).intersects (
                                  editor->getLocalArea (control, control->getLocalBounds())))
                    << control->getName() << " " << control->getComponentID();
    }
}

// Names such as "806x620_StageMode".
INSTANTIATE_TEST_SUITE_P (SizesAndViews, EditorText, ::testing::ValuesIn (allTextCases()),
                          [] (const ::testing::TestParamInfo<TextCase>& info)
                          {
                              return std::to_string (info.param.width) + "x" + std::to_string (info.param.height) + "_"
                                     + viewName (info.param.view);
                          });

// The overlays cover the top bar inside the editor's margin: nothing of the product name shows
// beside them, and it returns when they close.
TEST (EditorOverlays, NothingOfTheTopBarShowsBesideAnOverlay)
{
    ScopedDisplay noDisplay (std::nullopt);
    for (const auto size : { juce::Point<int> (806, 620), juce::Point<int> (910, 700), juce::Point<int> (1560, 1200) })
    {
        SCOPED_TRACE (size.x);
        ZePluginAudioProcessor processor;
        processor.editorWidth = size.x;
        processor.editorHeight = size.y;
        auto editor = openEditor (processor);
        auto& topBar = editor->getTopBar();

        for (const auto* name : { "STAGE MODE", "Dynamic Control" })
        {
            SCOPED_TRACE (name);
            topBar.findButton (name)->triggerClick();
            harness::runMessageLoop (30);
            // Picks the overlay that the button just opened; the casts give both branches the same
            // type.
            juce::Component& overlay = juce::String (name) == "STAGE MODE" ? (juce::Component&) editor->getStageMode()
                                                                        : (juce::Component&) editor->getDynControl();
            ASSERT_TRUE (overlay.isVisible());

            // Every pixel of the top bar that the overlay leaves uncovered (its margin, its rounded
            // corners) is no lighter than the editor's background: no trace of a letter.
            const auto image = editortest::snapshot (*editor);
            const auto overlayImage = editortest::snapshot (overlay);
            int lightPixels = 0;
            // Only the rows down to the top bar's bottom are scanned.
            for (int y = 0; y < topBar.getBottom(); ++y)
                for (int x = 0; x < editor->getWidth(); ++x)
                {
                    const auto local = juce::Point<int> (x, y) - overlay.getPosition();
                    // A pixel counts as covered only where the overlay's own snapshot is fully
                    // opaque, so the rounded corners and the margin are still scanned.
                    const bool covered = overlayImage.getBounds().contains (local)
                                         && overlayImage.getPixelAt (local.x, local.y).getAlpha() == 255;
                    // Any uncovered pixel brighter than 0.3 counts as a trace of the top bar's
                    // text.
                    if (! covered && image.getPixelAt (x, y).getBrightness() > 0.3f)
                        ++lightPixels;
                }
            EXPECT_EQ (lightPixels, 0);

            // The overlay is hidden directly, then the product label has to show again.
            overlay.setVisible (false);
            EXPECT_TRUE (topBar.getProductLabel().isVisible());
        }
    }
}

//==================================================================================================
TEST (EditorSize, ALargeStoredSizeShrinksToTheDisplay)
{
    // A 900-pixel user area caps the stored 1200 × 923. The height drops to 774 and the width
    // follows the ratio: 774 × 1.3 ≈ 1006. The maximum height drops with it, so a later resize
    // stays below the cap.
    ScopedDisplay display (900);
    ZePluginAudioProcessor processor;
    processor.editorWidth = 1200;
    processor.editorHeight = 923;
    auto editor = openEditor (processor);

    EXPECT_EQ (editor->getHeight(), 774);
    EXPECT_EQ (editor->getWidth(), 1006);
    EXPECT_EQ (editor->getMaxHeight(), 774);
    EXPECT_EQ (editor->getTopBar().getWidth(), 1006);
}

TEST (EditorSize, WithoutAnyDisplayThereIsNoCapAndNothingBreaks)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    processor.editorWidth = 1560;
    processor.editorHeight = 1200;
    auto editor = openEditor (processor);

    // With no display the maximum height is INT_MAX.
    EXPECT_EQ (editor->getMaxHeight(), INT_MAX);
    // The timer callback is called by hand and must still leave the editor at its stored size.
    editor->timerCallback();
    EXPECT_EQ (editor->getBounds(), Rectangle<int> (0, 0, 1560, 1200));
}

TEST (EditorSize, ADisplayReportingNoAreaCountsAsNoDisplay)
{
    // A user area 0 high is treated as no display; the editor opens at the default 910 × 700.
    ScopedDisplay emptyDisplay (0);
    ZePluginAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getMaxHeight(), INT_MAX);
    EXPECT_EQ (editor->getHeight(), 700);
}

TEST (EditorSize, StoredSizesAreBroughtWithinTheLimitsAndTheRatio)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // A zero or negative size falls to the 806 × 620 minimum, and anything beyond the limits goes
    // to 1560 × 1200. An off-ratio size keeps its width and takes its height from the ratio: 1200
    // / 1.3 ≈ 923.
    const Case cases[] = {
        { 0, 0, 806, 620 },        // a host state without a size
        { 910, 700, 910, 700 },    // the default
        { 1006, 774, 1006, 774 },  // a size the display cap left behind
        { 5000, 100, 1560, 1200 }, // beyond every limit
        { 1200, 600, 1200, 923 },  // off the ratio
        { -20, 700, 806, 620 },
    };
    for (const auto& c : cases)
    {
        const auto size = ZePluginAudioProcessorEditor::constrainStoredSize (c.width, c.height);
        EXPECT_EQ (size, juce::Point<int> (c.expectedWidth, c.expectedHeight)) << c.width << "x" << c.height;
    }

    // The editor applies the same rule to a stored 0 × 0 when it opens.
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    processor.editorWidth = 0;
    processor.editorHeight = 0;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 806);
    EXPECT_EQ (editor->getHeight(), 620);
}

TEST (EditorSize, ClosingAndReopeningKeepsTheSizeAndThePage)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    {
        // The inner scope destroys the editor, so the checks below see only what the processor
        // kept.
        auto editor = openEditor (processor);
        editor->setSize (1040, 800);
        harness::setParameter (processor, "fxVisible", 3.0f);
    }
    EXPECT_EQ (processor.editorWidth.load(), 1040);
    EXPECT_EQ (processor.editorHeight.load(), 800);

    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_EQ (processor.visibleFxTab.load(), 3);
    // Panel 5, the delay, belongs to page 3, the page that was set before closing.
    EXPECT_TRUE (editor->getEffectPanels()[5]->isVisible());
}

TEST (EditorSize, LimitsAndRatioForTheHostInPlugInsOnlyButTheCornerEverywhere)
{
    ScopedDisplay noDisplay (std::nullopt);
    for (const bool standalone : { false, true })
    {
        // The standalone scope lives only for the second pass, because the pointer is empty on the
        // first.
        std::unique_ptr<harness::ScopedStandalone> scope;
        if (standalone)
            scope = std::make_unique<harness::ScopedStandalone>();

        ZePluginAudioProcessor processor;
        auto editor = openEditor (processor);
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        // 1.3 is the ratio of both limits: 806 / 620 and 1560 / 1200.
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.3);
        EXPECT_EQ (constrainer->getMinimumWidth(), 806);
        EXPECT_EQ (constrainer->getMinimumHeight(), 620);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1560);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
        // Host resizing is offered only in a plug-in, but the invisible resizable corner exists in
        // both.
        EXPECT_EQ (editor->isResizable(), ! standalone);
        ASSERT_NE (editor->resizableCorner, nullptr);
        EXPECT_EQ (editor->resizableCorner->getAlpha(), 0.0f);

        // The corner resizes through the constrainer: within the limits and the ratio.
        editor->setBoundsConstrained ({ 0, 0, 3000, 3000 });
        EXPECT_EQ (editor->getWidth(), 1560);
        EXPECT_EQ (editor->getHeight(), 1200);
    }
}

//==================================================================================================
TEST (EditorOverlays, TheTopBarButtonsOpenTheOverlays)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& topBar = editor->getTopBar();

    // Both overlays can be open together; the message loop runs once for both clicks.
    topBar.findButton ("Dynamic Control")->triggerClick();
    topBar.findButton ("STAGE MODE")->triggerClick();
    harness::runMessageLoop (50);
    EXPECT_TRUE (editor->getDynControl().isVisible());
    EXPECT_TRUE (editor->getStageMode().isVisible());

    // No audio-settings button in a plug-in, and the callback never shows the page there.
    EXPECT_EQ (topBar.findButton ("Audio Settings"), nullptr);
    // The callback is called directly, as if the button existed, and must still leave the page
    // hidden.
    topBar.onShowAudioSettings();
    EXPECT_FALSE (editor->getIOSettings().isVisible());
}

TEST (EditorLookAndFeel, OrdinaryTextUsesTheProductTextFace)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    auto editor = openEditor (processor);

    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();
    // Opening the editor changes the default look-and-feel, so an ordinary 12-point font resolves
    // to the product's text face.
    EXPECT_EQ (defaults.getTypefaceForFont (juce::Font (12.0f)).get(), textTypeface().get());
    EXPECT_EQ (defaults.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff2c2c2cu);
    EXPECT_EQ (defaults.findColour (juce::ListBox::backgroundColourId).getARGB(), 0x00000000u);
    // The tooltip window uses its own look-and-feel, not the default one.
    EXPECT_EQ (&editor->getTooltipWindow().getLookAndFeel() == &defaults, false);
}

TEST (EditorPaint, AResizedEditorPaintsLikeOneOpenedAtThatSize)
{
    ScopedDisplay noDisplay (std::nullopt);
    ZePluginAudioProcessor processor;
    juce::Image resizedImage;
    {
        auto editor = openEditor (processor);
        // The editor is painted once at its opening size before the resize, so the resized paint
        // follows an earlier paint at another size.
        editortest::paintOnly (*editor);
        editor->setSize (1040, 800);
        resizedImage = editortest::paintOnly (*editor);
    }
    // The new editor opens at the 1040 × 800 size the first one left on the processor.
    auto fresh = openEditor (processor);
    ASSERT_EQ (fresh->getWidth(), 1040);
    const auto freshImage = editortest::paintOnly (*fresh);

    int different = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1040; ++x)
            different += argb (resizedImage, x, y) != argb (freshImage, x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);

    // The discs' shadow darkens the gap under the channel disc, between the amplifier halves.
    const auto disc = fresh->getChannelDiscArea();
    // Four pixels below the channel disc, where the shadow should be. A red value under 0x2b is
    // darker than the editor background, which an earlier test reads as 0xff2b2b2c.
    const auto below = freshImage.getPixelAt ((int) disc.getCentreX(), (int) disc.getBottom() + 4);
    EXPECT_LT (below.getRed(), 0x2b);
}
