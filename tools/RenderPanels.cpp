// Renders every editor panel at the size the editor gives it at 910 x 700, with its effect on and
// off, to PNG files, so a change to a panel can be looked at without a host:
//
//     vardo_render_panels <output folder>
//
// Each panel is drawn over the background the editor paints behind it. With a display (for example
// under xvfb-run) the panels are also put in a real window first, so the pictures come from the
// same peer and fonts a user sees. The program runs with a temporary HOME of its own, so the
// processor it makes never touches the user's files.

#include "editor/AmpComponent.h"
#include "editor/CabComponent.h"
#include "editor/ChorusComponent.h"
#include "editor/CompComponent.h"
#include "editor/DelayComponent.h"
#include "editor/DynControlComponent.h"
#include "editor/OverdriveComponent.h"
#include "editor/PhaserComponent.h"
#include "editor/ReverbComponent.h"
#include "editor/TunerComponent.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"
#include "tools/PrivateHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace
{
// Editor geometry at 910 x 700.
constexpr int editorWidth = 910;
constexpr float margin = 0.011538f * (float) editorWidth;
const juce::Colour editorBackground { 0xff2b2b2c };
const juce::Colour panelOffColour { 0xff282829 };

void setParameter (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The panel on a backdrop: the editor's background, the panel's rounded fill (darker while the
// effect is off) with a border of one margin around it.
class Backdrop : public juce::Component
{
public:
    Backdrop (juce::Component& panelToShow, std::function<void (juce::Graphics&, juce::Rectangle<float>)> fill)
        : panel (panelToShow), fillBackground (std::move (fill))
    {
        const int border = (int) margin;
        setSize (panel.getWidth() + 2 * border, panel.getHeight() + 2 * border);
        panel.setTopLeftPosition (border, border);
        addAndMakeVisible (panel);
    }

    ~Backdrop() override { removeChildComponent (&panel); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (editorBackground);
        fillBackground (g, panel.getBounds().toFloat());
    }

private:
    juce::Component& panel;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> fillBackground;
};

std::function<void (juce::Graphics&, juce::Rectangle<float>)> roundedFill (juce::Colour colour)
{
    return [colour] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, margin);
    };
}

// What the editor paints behind the amplifier: two halves and the discs under its toggles.
void ampFill (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float a = area.getWidth();
    const float p = area.getHeight();
    const float hw = (float) (int) (0.492f * a);
    g.setColour (panelColour);
    g.fillRoundedRectangle (area.withWidth (hw), margin);
    g.fillRoundedRectangle (area.withTrimmedLeft (a - hw), margin);

    const float channelDisc = 0.0787f * a;
    const float powerDisc = 0.0433f * a;
    g.setColour (shadowColour);
    g.fillEllipse (area.getX() + (a - channelDisc) * 0.5f, area.getY() + 0.4468f * p + 4.0f, channelDisc, channelDisc);
    g.setColour (panelColour);
    g.fillEllipse (area.getX() + (a - channelDisc) * 0.5f, area.getY() + 0.4468f * p, channelDisc, channelDisc);
    g.fillEllipse (area.getX() + (a - powerDisc) * 0.5f, area.getY() + 0.0638f * p, powerDisc, powerDisc);
}

bool writePng (juce::Component& component, const juce::File& file)
{
    const bool onScreen = juce::Desktop::getInstance().getDisplays().displays.size() > 0;
    if (onScreen)
    {
        component.setOpaque (true);
        component.addToDesktop (0);
        component.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

    if (onScreen)
        component.removeFromDesktop();

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
    return written;
}

struct PanelRender
{
    juce::String name;
    juce::Rectangle<int> bounds;
    juce::String powerId;
    std::function<std::unique_ptr<juce::Component> (ZePluginAudioProcessor&)> make;
};

template <typename Panel>
std::function<std::unique_ptr<juce::Component> (ZePluginAudioProcessor&)> maker()
{
    return [] (ZePluginAudioProcessor& p) { return std::make_unique<Panel> (p); };
}

int renderAll (const juce::File& folder)
{
    ZePluginAudioProcessor processor;

    // What the editor sets on the default look-and-feel: its ordinary text typeface and colours.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLook.setDefaultSansSerifTypeface (textTypeface());
    defaultLook.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    defaultLook.setColour (juce::ScrollBar::thumbColourId, textColour);

    // Factory-like content for the cabinet's list.
    processor.irFolder.createDirectory();
    for (int i = 0; i < numFactoryIrs; ++i)
        processor.irFolder.getChildFile (factoryIrFiles[(size_t) i])
            .replaceWithData (factoryIrData[(size_t) i], (size_t) factoryIrSizes[(size_t) i]);
    const auto defaultIr = processor.irFolder.getChildFile (factoryIrFiles[0]).getFullPathName();
    processor.cabinet.setDefaultImpulseResponseFile (defaultIr);
    processor.cabinet.setImpulseResponseFile (defaultIr);

    const std::vector<PanelRender> panels {
        { "comp", { 210, 154 }, "isCompOn", maker<CompComponent>() },
        { "overdrive", { 450, 154 }, "isOverdriveOn", maker<OverdriveComponent>() },
        { "cab", { 210, 154 }, "isCabOn", maker<CabComponent>() },
        { "chorus", { 437, 154 }, "isChorusOn", maker<ChorusComponent>() },
        { "phaser", { 437, 154 }, "isPhaserOn", maker<PhaserComponent>() },
        { "delay", { 670, 154 }, "isDelayOn", maker<DelayComponent>() },
        { "reverb", { 210, 154 }, "isReverbOn", maker<ReverbComponent>() },
    };

    int failures = 0;

    for (bool on : { true, false })
    {
        const juce::String state = on ? "on" : "off";

        for (const auto& render : panels)
        {
            setParameter (processor, render.powerId, on ? 1.0f : 0.0f);
            auto panel = render.make (processor);
            panel->setSize (render.bounds.getWidth(), render.bounds.getHeight());
            Backdrop backdrop (*panel, roundedFill (on ? panelColour : panelOffColour));
            failures += writePng (backdrop, folder.getChildFile (render.name + "-" + state + ".png")) ? 0 : 1;
        }

        for (bool channel2 : { false, true })
        {
            setParameter (processor, "isAmpOn", on ? 1.0f : 0.0f);
            setParameter (processor, "ch1orCh2", channel2 ? 1.0f : 0.0f);
            AmpComponent amp (processor);
            amp.setSize (890, 329);
            Backdrop backdrop (amp, ampFill);
            failures += writePng (backdrop, folder.getChildFile ("amp-ch" + juce::String (channel2 ? 2 : 1) + "-" + state + ".png")) ? 0 : 1;
        }

        setParameter (processor, "isDynControlOn", on ? 1.0f : 0.0f);
        for (int n : { 0, 3, 4, 8, 9 })
            setParameter (processor, "isDynOn_" + juce::String (n), 1.0f);
        {
            DynControlComponent dynControl (processor);
            dynControl.setSize (890, 404);
            Backdrop backdrop (dynControl, roundedFill (editorBackground));
            failures += writePng (backdrop, folder.getChildFile ("dyncontrol-" + state + ".png")) ? 0 : 1;
        }
    }

    // The tuner in tune, out of tune and with nothing to show.
    const std::vector<std::pair<juce::String, double>> notes { { "in-tune", 440.5 }, { "sharp", 452.0 },
                                                              { "flat", 107.0 }, { "silent", 1.0 } };
    for (const auto& [name, frequency] : notes)
    {
        TunerComponent tuner (processor);
        tuner.setSize (890, 154);
        Backdrop backdrop (tuner, roundedFill (panelColour));
        // Shown, the panel polls the detector, which has heard nothing here.
        tuner.stopTimer();
        tuner.showFrequency (frequency);
        failures += writePng (backdrop, folder.getChildFile ("tuner-" + name + ".png")) ? 0 : 1;
    }

    return failures;
}

juce::JUCEApplicationBase* noApplication() { return nullptr; }

// JUCE installs its forgiving X error handlers only in a program it takes for a standalone
// application; without them a bare X server (no window manager, as under xvfb-run) ends the
// program at the first window. The flag is raised only while JUCE starts, so the processor and
// panels below still behave as in the plug-ins.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> startJuce()
{
    const auto previous = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = &noApplication;
    auto juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::Desktop::getInstance().getDisplays(); // connects to the X server
    juce::JUCEApplicationBase::createInstance = previous;
    return juce;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vardo_render_panels <output folder>" << std::endl;
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! output.createDirectory())
    {
        std::cerr << "cannot create " << output.getFullPathName() << std::endl;
        return 1;
    }

    const auto home = privatehome::makeTemporaryFolder ("vardo-render-home");
    if (home.empty())
        return 1;
    privatehome::useAsHome (home);

    int failures = 0;
    {
        const auto juce = startJuce();
        failures = renderAll (output);
    }

    juce::File (home).deleteRecursively();
    return failures == 0 ? 0 : 1;
}
