// Renders the stage-mode panel and its settings overlay to PNG files, at the smallest usual and the
// largest editor size, so their look can be checked by eye. tools/render_stage_panels.sh runs this
// under a virtual display with VARDO_PANEL_RENDER_DIR set; without it the files go to a temporary
// folder and only their existence and size are checked.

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
            const auto image = juce::ImageFileFormat::loadFrom (file);
            EXPECT_EQ (image.getWidth(), panel.getWidth()) << file.getFullPathName();
            EXPECT_EQ (image.getHeight(), panel.getHeight());
        }

        processor.selectSlot (-1);
    }
}
