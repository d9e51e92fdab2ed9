// Opens the editor in a real window and writes a PNG of each page and of the dialogs and
// overlays, so anyone can look at what the editor shows. Run it under a display (Xvfb will do):
//
//     xvfb-run -a -s "-screen 0 2000x1500x24" build/tools/screenshots/vardo_editor_screenshots OUT_DIR
//     xvfb-run -a -s "-screen 0 2000x1500x24" build/tools/screenshots/vardo_editor_screenshots --manual OUT_DIR
//
// The first writes every page, the home page, both overlays at 806, 910 and 1560 pixels wide and
// the dialogs; the second the pictures of the user manual (tools/make_manual_images.sh), at the
// smallest size, from the Default preset as at a first start, and cut to the part each section
// talks about.
//
// It works in a temporary home folder, so the user folder it installs is thrown away afterwards.
// Without a display it writes nothing and says so.

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"
#include "tools/PrivateHome.h"
#include "tools/screenshots/WindowManagerAtoms.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

namespace
{
void pump (int milliseconds = 150)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void setParameter (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool ok = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}

// `beforeSnapshot` runs right before the picture is taken, after the message loop has run.
bool shoot (juce::Component& editor, const juce::File& folder, const juce::String& name,
            juce::Rectangle<int> area = {}, const std::function<void()>& beforeSnapshot = {})
{
    pump();
    editor.repaint();
    pump();
    if (beforeSnapshot != nullptr)
        beforeSnapshot();
    return save (editor.createComponentSnapshot (area.isEmpty() ? editor.getLocalBounds() : area),
                 folder.getChildFile (name + ".png"));
}

juce::String sizeName (const juce::Component& editor)
{
    return juce::String (editor.getWidth()) + "x" + juce::String (editor.getHeight());
}

CabComponent& cabPanelOf (ZePluginAudioProcessorEditor& editor)
{
    return *dynamic_cast<CabComponent*> (editor.getEffectPanels()[2]);
}

TunerComponent& tunerPanelOf (ZePluginAudioProcessorEditor& editor)
{
    return *dynamic_cast<TunerComponent*> (editor.getEffectPanels()[7]);
}

// A folder of impulse responses in the IRs folder, its first file in use, so the cabinet panel
// has a folder to ask about.
void useIrFolder (ZePluginAudioProcessor& processor, const juce::String& name, int files)
{
    const auto folder = processor.irFolder.getChildFile (name);
    folder.createDirectory();
    for (int i = 0; i < files; ++i)
        folder.getChildFile ("Room " + juce::String (i + 1) + ".wav").replaceWithData (factoryIrData[(size_t) (i % numFactoryIrs)],
                                                                                 (size_t) factoryIrSizes[(size_t) (i % numFactoryIrs)]);
    processor.cabinet.setImpulseResponseFile (folder.getChildFile ("Room 1.wav").getFullPathName());
}

// The tuner showing a note, its timer stopped so the silent detector does not clear it.
void showTunerReading (ZePluginAudioProcessorEditor& editor, double frequency)
{
    auto& tuner = tunerPanelOf (editor);
    tuner.stopTimer();
    tuner.showFrequency (frequency);
}

void showStageMode (ZePluginAudioProcessorEditor& editor)
{
    if (auto* stageButton = editor.getTopBar().findButton ("STAGE MODE"))
        stageButton->triggerClick();
    pump();
}

void closeOverlays (ZePluginAudioProcessorEditor& editor)
{
    editor.getStageMode().settingsPanel.setVisible (false);
    editor.getStageMode().setVisible (false);
    editor.getDynControl().setVisible (false);
    pump();
}

// The pop-up windows (menus) are desktop windows of their own.
bool shootPopups (juce::Component& editor, const juce::File& folder, const juce::String& name)
{
    pump (300);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isVisible() && c->getWidth() > 0)
            return save (c->createComponentSnapshot (c->getLocalBounds()), folder.getChildFile (name + ".png"));
    std::cout << "no pop-up window for " << name << "\n";
    return false;
}

// What a player sees at a first start is the Default preset, not the parameters' own defaults
// (the delay at the preset's 120 BPM, not the parameter's 80; amplifier and cabinet on).
bool loadDefaultPreset (ZePluginAudioProcessor& processor)
{
    const auto file = processor.getDefaultPresetFile();
    if (! file.existsAsFile())
    {
        std::cout << "no Default preset in the user folder\n";
        return false;
    }
    processor.setActivePresetFile (file, true, true);
    // Past the settling after a load, so a change made for a picture marks the preset at every run.
    pump (500);
    return processor.getActivePresetFile() == file && ! processor.isPresetModified();
}

bool hasDisplay (const char* whatIsTaken)
{
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return true;
    std::cout << "No display: no " << whatIsTaken << " taken (run under xvfb-run).\n";
    return false;
}

// A processor and its editor in a real window at (40, 40), its four meters at the given levels.
struct EditorWindow
{
    explicit EditorWindow (const std::array<float, 4>& meterLevels)
        : processor (std::make_unique<ZePluginAudioProcessor>())
    {
        for (size_t i = 0; i < meterLevels.size(); ++i)
            processor->meterLevels[i].store (meterLevels[i]);

        editor.reset (processor->createEditorIfNeeded());
        vardo = dynamic_cast<ZePluginAudioProcessorEditor*> (editor.get());
        if (vardo == nullptr)
            return;

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (500);
    }

    ~EditorWindow()
    {
        editor.reset();
        processor.reset();
    }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ZePluginAudioProcessorEditor* vardo = nullptr;
};

int run (const juce::File& folder)
{
    if (! hasDisplay ("screenshots"))
        return 0;

    folder.createDirectory();
    bool ok = true;

    // Input at -20 dB (blue under green) and -34 dB; the right output at 0 dB latches its clip box.
    EditorWindow window ({ 0.1f, 0.02f, 0.5f, 1.0f });
    if (window.vardo == nullptr)
        return 1;
    auto& processor = window.processor;
    auto& editor = window.editor;
    auto* vardo = window.vardo;

    const juce::StringArray pageNames { "tuner", "home", "mod", "echo" };
    for (int page = 0; page < 4; ++page)
    {
        vardo->getPageButton (page).triggerClick();
        pump();
        ok &= shoot (*editor, folder, "page-" + juce::String (page) + "-" + pageNames[page] + "-910x700");
    }

    // Home page with the compressor and overdrive switched off, the gate on.
    vardo->getPageButton (1).triggerClick();
    setParameter (*processor, "isCompOn", 0.0f);
    setParameter (*processor, "isOverdriveOn", 0.0f);
    setParameter (*processor, "isGateOn", 1.0f);
    ok &= shoot (*editor, folder, "home-switches-910x700");

    // The layout at the three reference sizes: the home page and both overlays.
    for (const auto size : { juce::Point<int> { 806, 620 }, juce::Point<int> { 910, 700 }, juce::Point<int> { 1560, 1200 } })
    {
        editor->setSize (size.x, size.y);
        if (size.x != 910)
            ok &= shoot (*editor, folder, "home-" + sizeName (*editor));
        showStageMode (*vardo);
        ok &= shoot (*editor, folder, "overlay-stage-mode-" + sizeName (*editor));
        closeOverlays (*vardo);
        vardo->getTopBar().findButton ("Dynamic Control")->triggerClick();
        ok &= shoot (*editor, folder, "overlay-dynamic-control-" + sizeName (*editor));
        closeOverlays (*vardo);
    }
    editor->setSize (910, 700);

    auto& topBar = vardo->getTopBar();
    topBar.showModifiedMarker();
    ok &= shoot (*editor, folder, "top-bar-modified-marker");

    topBar.showSaveAsDialog();
    ok &= shoot (*editor, folder, "dialog-save-as-empty");
    topBar.getSaveAsDialog().getNameEditor().setText ("Live/../Set", false);
    topBar.getSaveAsDialog().save();
    ok &= shoot (*editor, folder, "dialog-save-as-refused");
    topBar.getSaveAsDialog().setVisible (false);

    topBar.getConfirmDialog().showDeletePreset (processor->presetFolder.getChildFile ("User/My Tone.xml").getFullPathName());
    ok &= shoot (*editor, folder, "dialog-confirm-delete");
    topBar.getConfirmDialog().setVisible (false);

    useIrFolder (*processor, "Small Rooms", 3);
    cabPanelOf (*vardo).refreshIrList();
    cabPanelOf (*vardo).handleManageMenuResult (3);
    ok &= shoot (*editor, folder, "dialog-confirm-delete-ir-folder");
    topBar.getConfirmDialog().setVisible (false);

    vardo->getPageButton (0).triggerClick();
    pump();
    showTunerReading (*vardo, 329.63 * std::pow (2.0, 46.6 / 1200.0));
    ok &= shoot (*editor, folder, "page-0-tuner-reading-910x700");
    vardo->getPageButton (1).triggerClick();

    topBar.getPresetBox().showPopup();
    ok &= shootPopups (*editor, folder, "preset-menu");
    topBar.getPresetBox().hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    pump();

    showStageMode (*vardo);
    vardo->getStageMode().settingsPanel.showSettings();
    ok &= shoot (*editor, folder, "overlay-stage-mode-settings");

    return ok ? 0 : 1;
}

// The user manual's pictures, at the smallest editor size, from the Default preset, each cut to
// what its section shows.
int runManual (const juce::File& folder)
{
    if (! hasDisplay ("pictures"))
        return 0;

    folder.createDirectory();
    bool ok = true;

    // Meters at a healthy playing level.
    EditorWindow window ({ 0.3f, 0.25f, 0.4f, 0.35f });
    if (window.vardo == nullptr)
        return 1;
    auto& processor = window.processor;
    auto& editor = window.editor;
    auto* vardo = window.vardo;
    editor->setSize (ZePluginAudioProcessorEditor::minimumWidth, ZePluginAudioProcessorEditor::minimumHeight);
    pump (500);
    if (! loadDefaultPreset (*processor))
        return 1;

    auto& topBar = vardo->getTopBar();
    vardo->getPageButton (1).triggerClick();
    pump();
    // The pictures show the preset's name as it reads once saved: a change made by the timers
    // meanwhile would add the marker at one run and not at the next.
    const auto withoutMarker = [&topBar] { topBar.stageModeChanged(); };
    ok &= shoot (*editor, folder, "window", {}, withoutMarker);
    ok &= shoot (*editor, folder, "top-bar", topBar.getBounds(), withoutMarker);

    const auto margin = (int) vardo->getMargin();
    const auto lowerPart = [&]
    {
        const int top = tunerPanelOf (*vardo).getY() - margin;
        return juce::Rectangle<int> (0, top, editor->getWidth(), editor->getHeight() - top);
    };
    ok &= shoot (*editor, folder, "bottom-bar", vardo->getBottomBar().getBounds());

    vardo->getPageButton (0).triggerClick();
    pump();
    showTunerReading (*vardo, 110.0 * std::pow (2.0, -12.0 / 1200.0));
    ok &= shoot (*editor, folder, "page-tuner", lowerPart());

    for (const auto& [page, name] : { std::pair<int, const char*> { 2, "page-modulation" }, { 3, "page-echo" } })
    {
        vardo->getPageButton (page).triggerClick();
        pump();
        ok &= shoot (*editor, folder, name, lowerPart());
    }
    vardo->getPageButton (1).triggerClick();
    pump();

    const auto overlayPart = juce::Rectangle<int> (0, 0, editor->getWidth(), vardo->getStageMode().getBottom() + margin);
    showStageMode (*vardo);
    processor->selectSlot (0);
    ok &= shoot (*editor, folder, "stage-mode", overlayPart);
    // The address the manual's text uses, whatever network this machine is on.
    auto& settings = vardo->getStageMode().settingsPanel;
    settings.showSettings();
    settings.oscAddressLabel.setText ("OSC Address: 192.168.1.20::9093", juce::dontSendNotification);
    ok &= shoot (*editor, folder, "stage-mode-settings", overlayPart);
    closeOverlays (*vardo);
    // Lighting the slot loaded its preset; the pictures that follow start from Default again.
    ok &= loadDefaultPreset (*processor);

    for (const int target : { 0, 3, 5, 8 })
        setParameter (*processor, "isDynOn_" + juce::String (target), 1.0f);
    topBar.findButton ("Dynamic Control")->triggerClick();
    ok &= shoot (*editor, folder, "dynamic-control", overlayPart);
    closeOverlays (*vardo);

    topBar.getSaveAsDialog().getNameEditor().clear();
    topBar.showSaveAsDialog();
    ok &= shoot (*editor, folder, "save-as", topBar.getBounds());
    topBar.getSaveAsDialog().setVisible (false);

    useIrFolder (*processor, "Small Rooms", 3);
    cabPanelOf (*vardo).refreshIrList();
    cabPanelOf (*vardo).handleManageMenuResult (3);
    ok &= shoot (*editor, folder, "delete-ir-folder", topBar.getBounds());
    topBar.getConfirmDialog().setVisible (false);

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = privatehome::makeTemporaryFolder ("vardo-screenshots");
    if (home.empty())
        return 1;
    privatehome::useAsHome (home);

    internWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        const bool manual = argc > 1 && std::strcmp (argv[1], "--manual") == 0;
        const int folderArgument = manual ? 2 : 1;
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
            argc > folderArgument ? argv[folderArgument] : (manual ? "manual-images" : "editor-screenshots"));
        result = manual ? runManual (folder) : run (folder);
    }

    juce::File (home).deleteRecursively();
    return result;
}
