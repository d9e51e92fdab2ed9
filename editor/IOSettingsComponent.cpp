/*
 * Hosts the standalone program's audio device page under a caption strip, with a close button in
 * the top-left corner. showAudioSettings finds the standalone window's plug-in holder and builds a
 * new device selector on the holder's device manager. It places the selector in deviceArea and
 * shows the panel. resized recomputes deviceArea and moves any selector there. The close button
 * only detaches the selector and hides the panel.
 */
#include "editor/IOSettingsComponent.h"

#include "processor/ZeConstants.h"
#include "standalone/StandaloneFilterWindow.h"

namespace
{
// Returns the plug-in holder of the first StandaloneFilterWindow among the desktop's top-level
// components. Returns null when the plug-in is not loaded as standalone or no such window exists.
juce::StandalonePluginHolder* findStandaloneHolder()
{
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getPluginHolder();

    return nullptr;
}
} // namespace

IOSettingsComponent::IOSettingsComponent()
{
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (caption);

    closeButton.setButtonText (ZeGlyph::delete_);
    closeButton.setLookAndFeel (&lookAndFeel);
    closeButton.setColour (juce::TextButton::textColourOnId, textColour.darker (0.05f));
    closeButton.setColour (juce::TextButton::textColourOffId, textColour);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.setComponentID ("icn");
    closeButton.setTooltip ("Close");
    addAndMakeVisible (closeButton);

    // The page stays owned until the next showing, so closing only takes it out of view.
    closeButton.onClick = [this]
    {
        // The page is removed as a child but stays owned, so the next showAudioSettings call
        // replaces it.
        if (deviceSelector != nullptr)
            removeChildComponent (deviceSelector.get());
        if (auto* parent = getParentComponent())
            parent->repaint();
        setVisible (false);
    };
}

IOSettingsComponent::~IOSettingsComponent()
{
    closeButton.setLookAndFeel (nullptr);
    deviceSelector.reset();
}

void IOSettingsComponent::showAudioSettings()
{
    // Outside the standalone program there is no device manager to show, so the panel stays as it
    // is.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    auto* holder = findStandaloneHolder();
    if (holder == nullptr)
        return;

    // The page works on the holder's device manager, so the holder outlives it.
    deviceSelector = std::make_unique<ZeAudioDeviceSelectorComponent> (
        holder->deviceManager, [holder] (const juce::String& error) { holder->tellAudioDeviceRefused (error); });
    addAndMakeVisible (*deviceSelector);
    // Uses the area from the last resized call, so the page fits even when it is built after the
    // panel was laid out.
    deviceSelector->setBounds (deviceArea.toNearestInt());
    setVisible (true);
}

void IOSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void IOSettingsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The caption strip is 14% of the height. For 500 px this gives c = 70, a 49 px font and a 35
    // px close button at (17, 17).
    const int c = (int) (0.14f * (float) h);

    caption.setBounds (0, 0, w, c);
    caption.setFont (juce::Font (0.7f * (float) c));

    // The device page takes everything below the caption strip.
    deviceArea = juce::Rectangle<int> (0, c, w, h - c).toFloat();
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (deviceArea.toNearestInt());

    const int quarter = (int) (0.25f * (float) c);
    const int half = (int) (0.5f * (float) c);
    closeButton.setBounds (quarter, quarter, half, half);
}
