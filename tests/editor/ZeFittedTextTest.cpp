// Names fitted to their boxes: the layout on its own (smaller down to the readable minimum, then
// cut with an ellipsis), and every place in the editor that shows a name a player gives, rendered,
// with the name's pixels found by difference and held to the room beside the controls.

#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "editor/CabComponent.h"
#include "editor/ConfirmComponent.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "editor/ZeFittedText.h"
#include "editor/ZeLookAndFeel.h"
#include "processor/StageTestFiles.h"
#include "processor/ZeConstants.h"

#include <functional>
#include <vector>

namespace
{
const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Names players give: long titles, accented capitals, CJK with Latin, a word without any space.
const char* const names[] = {
    "SWEET CHILD OF MINE LIVE VERSION",
    "ÆRØ STRASSE",
    "東京 LIVE セットリスト 2024",
    "CRÈME BRÛLÉE À LA CARTE ÉDITION SPÉCIALE",
    "SUPERCALIFRAGILISTICEXPIALIDOCIOUS_REVERB_LEAD_TONE",
    "SOLO",
};
} // namespace

//==================================================================================================
// Each name in a box of a given share of its own width: at 1.2 it stays as it is, at 0.8 it is
// drawn smaller but whole, at 0.3 (below the minimum of half its size) it is cut at that size.
TEST (ZeFittedText, SmallerDownToTheMinimumThenCutWithAnEllipsis)
{
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    const juce::Font font (40.0f);

    enum class Expect { whole, smaller, cut };
    const struct
    {
        float share;
        Expect expect;
    } rooms[] = { { 1.2f, Expect::whole }, { 0.8f, Expect::smaller }, { 0.3f, Expect::cut } };

    for (const auto* name : names)
    {
        const auto text = utf8 (name);
        const auto fullWidth = font.getStringWidthFloat (text);
        for (const auto& room : rooms)
        {
            SCOPED_TRACE (utf8 (name) + " in " + juce::String (room.share));
            const juce::Rectangle<float> box (17.0f, 5.0f, room.share * fullWidth, 60.0f);
            const auto layout = ZeFittedText::layOut (text, font, box, juce::Justification::centred);

            // Whatever happens, the drawn line lies in the box and is as wide as its text.
            EXPECT_TRUE (box.contains (layout.line)) << layout.line.toString();
            EXPECT_LE (layout.font.getStringWidthFloat (layout.text), box.getWidth() + 0.01f);
            EXPECT_NEAR (layout.line.getWidth(), layout.font.getStringWidthFloat (layout.text), 0.01f);
            EXPECT_GE (layout.font.getHeight(), 0.5f * font.getHeight() - 0.01f);
            EXPECT_LE (layout.font.getHeight(), font.getHeight());
            EXPECT_FLOAT_EQ (layout.font.getHorizontalScale(), 1.0f);

            switch (room.expect)
            {
                case Expect::whole:
                    EXPECT_EQ (layout.text, text);
                    EXPECT_FLOAT_EQ (layout.font.getHeight(), font.getHeight());
                    break;
                case Expect::smaller:
                    EXPECT_EQ (layout.text, text);
                    EXPECT_NEAR (layout.font.getHeight(), 0.8f * font.getHeight(), 0.02f * font.getHeight());
                    break;
                case Expect::cut:
                {
                    EXPECT_FLOAT_EQ (layout.font.getHeight(), 0.5f * font.getHeight());
                    ASSERT_TRUE (layout.text.endsWith (ellipsis)) << layout.text;
                    EXPECT_TRUE (text.startsWith (layout.text.dropLastCharacters (1))) << layout.text;
                    // Cut no shorter than it must be: the text shows at least half the box.
                    EXPECT_GT (layout.line.getWidth(), 0.5f * box.getWidth());
                    break;
                }
            }
        }
    }
}

// A text already small is never made smaller than 11 px: it is cut at its own size instead.
TEST (ZeFittedText, SmallTextsAreCutRatherThanShrunkBelowElevenPixels)
{
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    const struct
    {
        float height, smallest;
    } cases[] = { { 40.0f, 20.0f }, { 24.0f, 12.0f }, { 20.0f, 11.0f }, { 11.0f, 11.0f }, { 9.0f, 9.0f } };

    const auto text = utf8 (names[0]);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        EXPECT_FLOAT_EQ (ZeFittedText::smallestHeight (c.height), c.smallest);

        const juce::Font font (c.height);
        const juce::Rectangle<float> box (0.0f, 0.0f, 0.4f * font.getStringWidthFloat (text), 2.0f * c.height);
        const auto layout = ZeFittedText::layOut (text, font, box, juce::Justification::centredLeft);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), c.smallest);
        EXPECT_TRUE (layout.text.endsWith (ellipsis)) << layout.text;
    }
}

// A question keeps its words around the quoted name; the name alone is cut. When not even the
// words fit, the whole question is cut, and a box too narrow for the ellipsis shows nothing.
TEST (ZeFittedText, AQuotedNameIsCutInsideItsQuotes)
{
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    const juce::Font font (30.0f);
    const auto question = "DELETE PRESET \"" + utf8 (names[3]) + "\" ?";
    const auto quoted = ZeFittedText::quotedPart (question);
    EXPECT_EQ (question.substring (quoted.getStart(), quoted.getEnd()), utf8 (names[3]));
    EXPECT_TRUE (ZeFittedText::quotedPart ("NO QUOTES HERE").isEmpty());

    const auto words = font.withHeight (15.0f).getStringWidthFloat ("DELETE PRESET \"\" ?");
    const auto layout = ZeFittedText::layOut (question, font, { 0.0f, 0.0f, words + 60.0f, 40.0f },
                                              juce::Justification::centred, quoted);
    EXPECT_TRUE (layout.text.startsWith ("DELETE PRESET \"CR")) << layout.text;
    EXPECT_TRUE (layout.text.endsWith (ellipsis + "\" ?")) << layout.text;

    const auto narrow = ZeFittedText::layOut (question, font, { 0.0f, 0.0f, 0.5f * words, 40.0f },
                                              juce::Justification::centred, quoted);
    EXPECT_TRUE (narrow.text.startsWith ("DEL")) << narrow.text;
    EXPECT_TRUE (narrow.text.endsWith (ellipsis)) << narrow.text;

    EXPECT_TRUE (ZeFittedText::layOut (question, font, { 0.0f, 0.0f, 2.0f, 40.0f }, juce::Justification::centred, quoted)
                     .text.isEmpty());
}

//==================================================================================================
namespace
{
// A row of the preset or IR list as the pop-up draws it: a sub-folder's row, with its arrow.
class ListRow : public juce::Component
{
public:
    ListRow()
    {
        setSize (260, 36);
        lookAndFeel.setColour (juce::PopupMenu::textColourId, textColour);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (backgroundColour);
        lookAndFeel.drawPopupMenuItem (g, getLocalBounds(), false, true, false, false, true, text, {}, nullptr, nullptr);
    }

    // Where the arrow goes: the right end, 1.8 times the menu font wide.
    juce::Rectangle<int> arrowArea()
    {
        const int arrow = (int) (1.8f * lookAndFeel.getPopupMenuFont().getHeight());
        return getLocalBounds().withLeft (getWidth() - arrow);
    }

    juce::String text;
    ZeLookAndFeel lookAndFeel;
};

// A place that shows a name: how to show one (" " shows none), the component to render, the box
// the name may take and the controls it must keep off, all in that component's coordinates.
struct Place
{
    juce::String name;
    juce::Component* root;
    std::function<void (const juce::String&)> show;
    std::function<juce::Rectangle<int>()> box;
    std::function<std::vector<juce::Rectangle<int>>()> controls;
};

juce::Rectangle<int> within (const juce::Component& root, const juce::Component& c)
{
    return root.getLocalArea (&c, c.getLocalBounds());
}

bool differs (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) > 4 || std::abs (a.getGreen() - b.getGreen()) > 4
           || std::abs (a.getBlue() - b.getBlue()) > 4 || std::abs (a.getAlpha() - b.getAlpha()) > 4;
}

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace

// Every name, in every place that shows one, stays inside its box and off the controls beside it,
// and shows. The name's pixels are those that differ from the same place showing no name.
TEST (NamesInTheEditor, StayInTheirBoxesAndOffTheControls)
{
    stagefiles::clearUserFolder();
    stagefiles::makePreset ("Default.xml");
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    ZePluginAudioProcessor processor;

    StageModeComponent stage (processor);
    stage.setBounds (paneltest::overlayBoundsInEditor (910, 700));
    stage.refreshPresetLists();
    stage.stageModeChanged();
    stage.setVisible (true);

    TopBarComponent topBar (processor);
    topBar.setBounds (0, 0, 910, 85);
    CabComponent cab (processor);
    cab.setBounds (paneltest::sideColumnBounds);
    ConfirmComponent dialog;
    dialog.setBounds (0, 0, 910, 85);
    ListRow row;

    const auto buttonsOf = [] (juce::Component& root, std::vector<juce::Component*> buttons)
    {
        return [&root, buttons]
        {
            std::vector<juce::Rectangle<int>> areas;
            for (auto* b : buttons)
                areas.push_back (within (root, *b));
            return areas;
        };
    };
    const auto topBarButtons = [&]
    {
        std::vector<juce::Component*> buttons;
        for (const auto* tip : { "Save as", "Save", "Previous", "Next", "Delete", "Search", "User Manual", "Dynamic Control" })
            buttons.push_back (topBar.findButton (tip));
        buttons.push_back (topBar.findButton ("STAGE MODE"));
        return buttons;
    }();

    const std::vector<Place> places {
        { "scene title", &stage, [&] (const juce::String& t) { stage.sceneLabel.setText (t, juce::dontSendNotification); },
          [&] { return within (stage, stage.sceneLabel); },
          buttonsOf (stage, { &stage.previousButton, &stage.nextButton, &stage.closeButton, &stage.settingsButton }) },
        { "slot name", &stage, [&] (const juce::String& t) { stage.slotLabels[0].setText (t, juce::dontSendNotification); },
          [&] { return within (stage, stage.slotLabels[0]); }, buttonsOf (stage, { &stage.slotButtons[0] }) },
        { "slot preset", &stage, [&] (const juce::String& t) { stage.slotCombos[0].setText (t, juce::dontSendNotification); },
          [&] { return within (stage, stage.slotCombos[0]); }, buttonsOf (stage, { &stage.slotButtons[0] }) },
        { "preset box", &topBar, [&] (const juce::String& t) { topBar.getPresetBox().setText (t, juce::dontSendNotification); },
          [&] { return within (topBar, topBar.getPresetBox()); },
          [&]
          {
              std::vector<juce::Rectangle<int>> areas;
              for (auto* b : topBarButtons)
                  areas.push_back (within (topBar, *b));
              return areas;
          } },
        { "IR box", &cab, [&] (const juce::String& t) { cab.getIrBox().setText (t, juce::dontSendNotification); },
          [&] { return within (cab, cab.getIrBox()); },
          buttonsOf (cab, { &cab.getPreviousButton(), &cab.getNextButton(), &cab.getManageButton(), &cab.getPowerButton() }) },
        { "question", &dialog,
          [&] (const juce::String& t) { dialog.showQuestion (t == " " ? t : "DELETE PRESET \"" + t + "\" ?", [] {}); },
          [&] { return juce::Rectangle<int> (0, 0, dialog.getWidth(), dialog.getDeleteButton().getY()); },
          buttonsOf (dialog, { &dialog.getDeleteButton(), &dialog.getBackButton() }) },
        { "list row", &row, [&] (const juce::String& t) { row.text = t; },
          [&] { return row.getLocalBounds().withTrimmedRight (row.arrowArea().getWidth()); },
          [&] { return std::vector<juce::Rectangle<int>> { row.arrowArea() }; } },
    };

    for (const auto& place : places)
    {
        for (const auto* name : names)
        {
            SCOPED_TRACE (place.name + ": " + utf8 (name));
            place.show (" ");
            const auto without = render (*place.root);
            place.show (utf8 (name));
            const auto with = render (*place.root);
            place.show (" ");

            const auto box = place.box();
            const auto controls = place.controls();
            int shown = 0, outside = 0, onControls = 0;
            juce::Rectangle<int> extent;
            for (int y = 0; y < with.getHeight(); ++y)
                for (int x = 0; x < with.getWidth(); ++x)
                {
                    if (! differs (with.getPixelAt (x, y), without.getPixelAt (x, y)))
                        continue;
                    ++shown;
                    extent = extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({ x, y, 1, 1 });
                    outside += box.contains (x, y) ? 0 : 1;
                    for (const auto& control : controls)
                        onControls += control.contains (x, y) ? 1 : 0;
                }

            EXPECT_GT (shown, 40) << "the name does not show";
            EXPECT_EQ (outside, 0) << "drawn at " << extent.toString() << ", its box is " << box.toString();
            EXPECT_EQ (onControls, 0) << "drawn at " << extent.toString() << " over a control";
        }
    }
}
