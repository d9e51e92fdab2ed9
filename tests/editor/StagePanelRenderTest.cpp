// Renders the stage-mode panel and its settings overlay to PNG files, at the default and the
// largest editor size, and checks what the files hold: the panel, slot and table fills in their
// colours, the lit slot brighter than the others, and text where the scene name, the slot names,
// the table's cells and the address line are. tools/render_stage_panels.sh runs this under a
// virtual display with VARDO_PANEL_RENDER_DIR set, so the pictures can be looked at; without it
// they go to a temporary folder.

#include "PanelTestSupport.h"
#include "editor/StageModeComponent.h"
#include "processor/StageTestFiles.h"
#include "processor/ZeConstants.h"

#include <gtest/gtest.h>

using namespace stagefiles;

namespace
{
juce::File renderFolder()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("VARDO_PANEL_RENDER_DIR", {});
    if (chosen.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (chosen);
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vardo-panel-renders");
}

juce::File writePng (juce::Component& c, const juce::String& name)
{
    const auto folder = renderFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    const auto image = c.createComponentSnapshot (c.getLocalBounds());
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}

juce::Image readPng (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

bool near (juce::Colour a, juce::Colour b)
{
    return paneltest::closeTo (a, b, 3);
}

juce::Colour over (juce::Colour top, juce::Colour below)
{
    return below.overlaidWith (top);
}

// Pixels of an area (in the image's coordinates) clearly lighter than `ground` to the eye: drawn
// text or glyphs, which are all in the text colour or a transparent shade of it.
int lightPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getPerceivedBrightness() > ground.getPerceivedBrightness() + 0.25f ? 1 : 0;
    return count;
}

float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    float brightest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getPerceivedBrightness());
    return brightest;
}

// The share of an area's pixels in (about) one colour.
float shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour) ? 1 : 0;
    return (float) count / (float) juce::jmax (1, area.getWidth() * area.getHeight());
}

// Where a child sits in the panel (the image's coordinates).
juce::Rectangle<int> inPanel (const juce::Component& panel, const juce::Component& child)
{
    return panel.getLocalArea (&child, child.getLocalBounds());
}
} // namespace

namespace
{
// Slot 2 is lit; scene 1 is named "OPENING SET", slot 2 "A VERY LONG SLOT NAME THAT DOES NOT FIT",
// and slot 3's preset is gone (its combo box shows "Select a preset...").
void checkStagePanel (StageModeComponent& panel, const juce::Image& image)
{
    SCOPED_TRACE ("stage-mode panel");

    // The panel's fill below the slots.
    const auto& lastSlot = panel.slotAreas[5];
    const int belowSlots = (int) (lastSlot.getBottom() + 0.5f * ((float) panel.getHeight() - lastSlot.getBottom()));
    EXPECT_TRUE (near (image.getPixelAt (panel.getWidth() / 2, belowSlots), panelColour));

    // Each slot: the name strip in the background colour at its right end, the rest of the slot
    // in blue, full for the lit slot and faint (alpha 89 over the panel) for the others.
    for (int i = 0; i < StageModeComponent::numSlots; ++i)
    {
        SCOPED_TRACE (i);
        const auto slot = panel.slotAreas[(size_t) i];
        const auto strip = panel.slotNameAreas[(size_t) i];
        const juce::Point<int> stripEnd ((int) (strip.getRight() - strip.getHeight()), (int) strip.getCentreY());
        if (i != 1) // slot 2's long name fills its strip
            EXPECT_TRUE (near (image.getPixelAt (stripEnd.x, stripEnd.y), backgroundColour));

        const auto fill = i == 1 ? blueColour : over (blueColour.withAlpha ((juce::uint8) 89), panelColour);
        const juce::Point<int> inFill ((int) (slot.getX() + 0.04f * slot.getWidth()), (int) (strip.getBottom() + 0.5f * (slot.getBottom() - strip.getBottom())));
        EXPECT_TRUE (near (image.getPixelAt (inFill.x, inFill.y), fill))
            << image.getPixelAt (inFill.x, inFill.y).toDisplayString (true) << " for " << fill.toDisplayString (true);

        // Every slot shows its name and its preset (or "Select a preset...").
        EXPECT_GT (lightPixels (image, strip.toNearestInt().reduced (1), backgroundColour), 30);
        EXPECT_GT (lightPixels (image, inPanel (panel, panel.slotCombos[(size_t) i]), fill), 30);
    }

    // The lit slot's name is in the full text colour, the others' in a transparent shade.
    const auto litName = brightestIn (image, panel.slotNameAreas[1].toNearestInt());
    for (int i : { 0, 2, 3, 4, 5 })
        EXPECT_GT (litName, brightestIn (image, panel.slotNameAreas[(size_t) i].toNearestInt()) + 0.1f) << i;

    // The scene name, between the two scene buttons.
    const auto sceneArea = inPanel (panel, panel.sceneLabel)
                               .withLeft (panel.previousButton.getRight())
                               .withRight (panel.nextButton.getX());
    EXPECT_GT (lightPixels (image, sceneArea, panelColour), 300);
}

// The fifth row ("Slot 3") waits for its MIDI message: it shows LEARNING, the other rows LEARN.
void checkSettingsPanel (StageModeComponent& panel, const juce::Image& image)
{
    SCOPED_TRACE ("settings overlay");
    auto& settings = panel.settingsPanel;
    auto& table = settings.table;
    const auto tableArea = inPanel (panel, table);

    // The overlay's fill around the table, the table's own fill inside it.
    EXPECT_GT (shareOf (image, tableArea, backgroundColour), 0.5f);
    const juce::Rectangle<int> besideTable (0, tableArea.getY(), tableArea.getX(), tableArea.getHeight());
    EXPECT_GT (shareOf (image, besideTable.reduced (2), panelColour), 0.95f);

    const auto cell = [&] (int row, int column)
    {
        const auto rowArea = table.getRowPosition (row, true);
        const auto columnArea = table.getHeader().getColumnPosition (column - 1);
        return panel.getLocalArea (&table, juce::Rectangle<int> (columnArea.getX(), rowArea.getY(), columnArea.getWidth(),
                                                                 rowArea.getHeight()))
            .getIntersection (tableArea);
    };

    // Every visible row names its action, its OSC command and its MIDI message.
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 4; ++column)
            EXPECT_GT (lightPixels (image, cell (row, column), backgroundColour), 20) << "row " << row << " column " << column;

    // LEARNING is longer than LEARN: its cell holds clearly more text.
    const int learning = lightPixels (image, cell (4, 4), backgroundColour);
    for (int row : { 3, 5 })
        EXPECT_GT ((float) learning, 1.3f * (float) lightPixels (image, cell (row, 4), backgroundColour)) << row;

    // The address line under the table.
    EXPECT_GT (lightPixels (image, inPanel (panel, settings.oscAddressLabel), panelColour), 100);
}
} // namespace

TEST (StagePanelRender, WritesBothPanelsAtTwoEditorSizes)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d)
    {
        auto* scene = StageModeFile::getScene (d, 0);
        scene->setProperty ("name", "OPENING SET");
        scene->setProperty ("slot_2_name", "A VERY LONG SLOT NAME THAT DOES NOT FIT");
        scene->setProperty ("slot_1_preset", "Default");
        scene->setProperty ("slot_2_preset", "Funky_Clean");
        scene->setProperty ("slot_3_preset", "Gone");
    });
    makePreset ("Default.xml");
    makePreset ("Factory/Funky_Clean.xml");
    makePreset ("Factory/Jazz_Clean.xml");
    makePreset ("User/My_Sound.xml");

    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    ZePluginAudioProcessor processor;

    struct Size
    {
        int width, height;
    };
    for (const auto size : { Size { 910, 700 }, Size { 1560, 1200 } })
    {
        SCOPED_TRACE (size.width);
        StageModeComponent panel (processor);
        panel.setBounds (paneltest::overlayBoundsInEditor (size.width, size.height));
        panel.refreshPresetLists();
        processor.selectSlot (1);
        panel.setVisible (true);

        const auto suffix = "-" + juce::String (size.width) + "x" + juce::String (size.height);
        const auto stage = writePng (panel, "stage-mode" + suffix);

        panel.settingsPanel.showSettings();
        processor.midiLearnActionIndex = 4;
        const auto settings = writePng (panel, "stage-mode-settings" + suffix);
        processor.midiLearnActionIndex = -1;

        for (const auto& file : { stage, settings })
        {
            const auto image = readPng (file);
            ASSERT_EQ (image.getWidth(), panel.getWidth()) << file.getFullPathName();
            ASSERT_EQ (image.getHeight(), panel.getHeight());
        }
        checkStagePanel (panel, readPng (stage));
        checkSettingsPanel (panel, readPng (settings));

        processor.selectSlot (-1);
    }
}
