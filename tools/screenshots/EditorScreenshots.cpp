// Opens the editor in a real window and writes a PNG of each page and of the dialogs and
// overlays, so anyone can look at what the editor shows. Run it under a display (Xvfb will do):
//
//     xvfb-run -a -s "-screen 0 2000x1500x24" build/tools/screenshots/vardo_editor_screenshots OUT_DIR
//
// It works in a temporary home folder, so the user folder it installs is thrown away afterwards.
// Without a display it writes nothing and says so.

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/ZePluginAudioProcessor.h"
#include "tools/screenshots/WindowManagerAtoms.h"

#include <cstdlib>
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

bool shoot (juce::Component& editor, const juce::File& folder, const juce::String& name)
{
    pump();
    editor.repaint();
    pump();
    return save (editor.createComponentSnapshot (editor.getLocalBounds()), folder.getChildFile (name + ".png"));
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

std::string makeTemporaryHome()
{
    char pattern[] = "/tmp/vardo-screenshots-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    return made != nullptr ? made : "";
}

int run (const juce::File& folder)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cout << "No display: no screenshots taken (run under xvfb-run).\n";
        return 0;
    }

    folder.createDirectory();
    bool ok = true;

    auto processor = std::make_unique<ZePluginAudioProcessor>();
    processor->meterLevels[0].store (0.1f);  // -20 dB: blue under green
    processor->meterLevels[1].store (0.02f); // -34 dB
    processor->meterLevels[2].store (0.5f);
    processor->meterLevels[3].store (1.0f); // 0 dB: the clip box latches

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* vardo = dynamic_cast<ZePluginAudioProcessorEditor*> (editor.get());
    if (vardo == nullptr)
        return 1;

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (500);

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

    for (const auto size : { juce::Point<int> { 806, 620 }, juce::Point<int> { 1560, 1200 } })
    {
        editor->setSize (size.x, size.y);
        ok &= shoot (*editor, folder, "home-" + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
    }
    editor->setSize (910, 700);

    auto& topBar = vardo->getTopBar();
    topBar.showModifiedMarker();
    ok &= shoot (*editor, folder, "top-bar-modified-marker");

    topBar.showSaveAsDialog();
    topBar.getSaveAsDialog().getNameEditor().setText ("Live/../Set", false);
    topBar.getSaveAsDialog().save();
    ok &= shoot (*editor, folder, "dialog-save-as-refused");
    topBar.getSaveAsDialog().setVisible (false);

    topBar.getConfirmDialog().showDeletePreset (processor->presetFolder.getChildFile ("User/My Tone.xml").getFullPathName());
    ok &= shoot (*editor, folder, "dialog-confirm-delete");
    topBar.getConfirmDialog().setVisible (false);

    topBar.getPresetBox().showPopup();
    ok &= shootPopups (*editor, folder, "preset-menu");
    topBar.getPresetBox().hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    pump();

    if (auto* stageButton = topBar.findButton ("STAGE MODE"))
        stageButton->triggerClick();
    ok &= shoot (*editor, folder, "overlay-stage-mode");

    editor.reset();
    processor.reset();
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    if (home.empty())
        return 1;
    ::setenv ("HOME", home.c_str(), 1);
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
        ::unsetenv (name);

    internWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "editor-screenshots");
        result = run (folder);
    }

    juce::File (home).deleteRecursively();
    return result;
}
