/*
 * Builds the program's device page and keeps it in step with the device manager. The constructor
 * makes the driver combo only when there is more than one driver, then adds the captions, the MIDI
 * list and the no-device line, and registers for the manager's changes. Each change reruns
 * updateAllControls, which picks the driver to show, rebuilds the settings panel only when that
 * driver changes, re-reads the MIDI inputs and lays the page out again. A choice in the combo goes
 * through updateDeviceType, which rescans the driver, switches to it and falls back on
 * openDefaultDevices when nothing plays; open errors go to the tell callback.
 */
#include "standalone/ZeAudioDeviceSelectorComponent.h"

#include "processor/ZeConstants.h"
#include "standalone/ZeAudioDeviceWatch.h"

#include <utility>

namespace
{
// True as soon as any driver lists an output (false) or input (true) device name; an empty type
// list gives false, which shows the no-device line.
bool anyDriverHasADevice (const juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    for (auto* type : types)
        if (! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty())
            return true;
    return false;
}
} // namespace

ZeAudioDeviceSelectorComponent::ZeAudioDeviceSelectorComponent (juce::AudioDeviceManager& manager,
                                                                std::function<void (const juce::String& error)> tell)
    : deviceManager (manager), tellError (std::move (tell))
{
    // The combo's pop-up uses the page's own background, a little lighter for the highlighted
    // item.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, backgroundColour.brighter (0.1f));

    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With a single driver there is no choice: the combo stays null, the caption takes its place,
    // and every later use checks for null.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();

        // Item IDs follow the type list; a type without a name gets no item but keeps its number.
        for (int i = 0; i < types.size(); ++i)
            if (const auto name = types.getUnchecked (i)->getTypeName(); name.isNotEmpty())
                deviceTypeDropDown->addItem (name, i + 1);

        deviceTypeDropDown->setLookAndFeel (&lookAndFeel);
        deviceTypeDropDown->setJustificationType (juce::Justification::centred);
        deviceTypeDropDown->setWantsKeyboardFocus (false);
        deviceTypeDropDown->setComponentID ("setcb");
        // Only a choice by the player reaches updateDeviceType: updateAllControls sets the combo
        // with dontSendNotification, so it does not re-enter here.
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };
    }

    audioDriverLabel.setJustificationType (juce::Justification::centredLeft);
    deviceTypeLabel.setJustificationType (juce::Justification::centred);
    midiInputLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* caption : captions)
    {
        caption->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (caption);
    }

    // The bracketed text is drawn across the list when no MIDI input exists.
    midiInputsList = std::make_unique<ZeMidiInputSelectorComponentListBox> (
        deviceManager, "(" + TRANS ("No MIDI inputs available") + ")");

    noDeviceLabel.setText (TRANS ("No audio device found"), juce::dontSendNotification);
    noDeviceLabel.setJustificationType (juce::Justification::centred);
    noDeviceLabel.setColour (juce::Label::textColourId, textColour);
    // Added hidden; updateAllControls shows it only while no driver has any device.
    addChildComponent (noDeviceLabel);

    deviceManager.addChangeListener (this);
    // The first fill builds the settings panel and lays everything out before the combo and the
    // list are shown.
    updateAllControls();

    if (deviceTypeDropDown != nullptr)
        addAndMakeVisible (*deviceTypeDropDown);
    addAndMakeVisible (*midiInputsList);
}

ZeAudioDeviceSelectorComponent::~ZeAudioDeviceSelectorComponent()
{
    // Unregistered first, so that the manager does not call back into a page being destroyed.
    deviceManager.removeChangeListener (this);

    // Detaches the combo from the page's look-and-feel before either is destroyed.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setLookAndFeel (nullptr);
}

void ZeAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void ZeAudioDeviceSelectorComponent::updateAllControls()
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    auto currentType = deviceManager.getCurrentAudioDeviceType();

    // With no device on any driver the device manager chooses no type and works with the first;
    // the page shows that one rather than an empty driver box and no settings at all.
    if (currentType.isEmpty() && ! types.isEmpty())
        currentType = types.getFirst()->getTypeName();

    if (deviceTypeDropDown != nullptr)
    {
        // While no device of the driver plays, its name shows dimmed with no item chosen: choosing
        // it (JACK, started after the program) is then a change, which opens its devices.
        if (ZeAudioDeviceWatch::plays (deviceManager.getCurrentAudioDevice()))
        {
            deviceTypeDropDown->setText (currentType, juce::dontSendNotification);
        }
        else
        {
            deviceTypeDropDown->setTextWhenNothingSelected (currentType);
            deviceTypeDropDown->setSelectedId (0, juce::dontSendNotification);
        }
    }

    // The panel is rebuilt only when none exists or the driver shown has changed; otherwise the
    // existing panel is kept.
    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != currentType)
    {
        audioDeviceSettingsCompType = currentType;
        audioDeviceSettingsComp.reset();

        // Without the combo the first type is used whatever currentType says. With it, the type
        // whose name equals currentType is used, and no panel is made when no name matches. For
        // example, with types ALSA and JACK and currentType "JACK", the JACK panel is made.
        juce::AudioIODeviceType* type = deviceTypeDropDown != nullptr ? nullptr : types.getFirst();
        for (auto* candidate : types)
            if (deviceTypeDropDown != nullptr && candidate->getTypeName() == currentType)
                type = candidate;

        if (type != nullptr)
        {
            // The panel gets the page's fixed limits (one input, two outputs, no stereo pairs) and
            // the same error callback.
            const AudioDeviceSetupDetails details { &deviceManager, minInputChannels, maxInputChannels,
                                                    minOutputChannels, maxOutputChannels, showChannelsAsStereoPairs,
                                                    tellError };
            audioDeviceSettingsComp = std::make_unique<ZeAudioDeviceSettingsPanel> (*type, details);
            // Inserted at z-order 0, beneath the captions, the combo and the MIDI list, since
            // resized gives it the whole page.
            addAndMakeVisible (*audioDeviceSettingsComp, 0);
        }
    }

    // The input snapshot is re-read before the list asks again for its row count.
    midiInputsList->updateDevices();
    midiInputsList->updateContent();
    midiInputsList->repaint();

    noDeviceLabel.setVisible (! anyDriverHasADevice (types));

    resized();
}

void ZeAudioDeviceSelectorComponent::updateDeviceType()
{
    if (deviceTypeDropDown == nullptr)
        return;

    // The selected ID minus one is the type's index. ID 0 (nothing chosen) gives index -1, for
    // which OwnedArray's operator[] returns null, so nothing happens.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // With the panel gone, updateAllControls builds a fresh one even when the same driver was
        // chosen again.
        audioDeviceSettingsComp.reset();

        // Listed anew: a JACK server started after the program is there now. A device that
        // stopped goes right after the scan, not before (ZeAudioDeviceWatch::recover).
        type->scanForDevices();
        if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && ! ZeAudioDeviceWatch::plays (device))
            deviceManager.closeAudioDevice();
        // Passing true takes the new type as chosen by the player, so the manager stores it with
        // its set-up once a device opens.
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);

        // The same driver chosen again, or one whose last devices are gone, opens nothing by
        // itself: its default devices open, as at a first start.
        if (! ZeAudioDeviceWatch::plays (deviceManager.getCurrentAudioDevice()))
            openDefaultDevices (*type);

        updateAllControls();
    }
}

void ZeAudioDeviceSelectorComponent::openDefaultDevices (juce::AudioIODeviceType& type)
{
    // The default index is clamped into the name list: with 3 names and a default of 5 it gives
    // index 2, and -1 gives 0. An empty list yields an empty name.
    const auto defaultName = [&type] (bool input)
    {
        const auto names = type.getDeviceNames (input);
        return names[juce::jlimit (0, juce::jmax (0, names.size() - 1), type.getDefaultDeviceIndex (input))];
    };

    auto config = deviceManager.getAudioDeviceSetup();
    config.outputDeviceName = defaultName (false);
    // A driver without separate inputs and outputs uses one device name for both.
    config.inputDeviceName = type.hasSeparateInputsAndOutputs() ? defaultName (true) : config.outputDeviceName;
    // Nothing to open when the driver lists no device at all; the current state stays as it is.
    if (config.outputDeviceName.isEmpty() && config.inputDeviceName.isEmpty())
        return;

    // Channels come from the device manager's defaults, not from the channel sets copied with the
    // old set-up.
    config.useDefaultInputChannels = config.useDefaultOutputChannels = true;
    // One that cannot play would be taken for the same set-up and kept.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        deviceManager.closeAudioDevice();

    // Passing true marks the set-up as chosen by the player, so it is stored if it opens.
    if (const auto error = deviceManager.setAudioDeviceSetup (config, true); error.isNotEmpty() && tellError != nullptr)
        tellError (error);
}

void ZeAudioDeviceSelectorComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xb2));
    // A translucent backing behind the MIDI list only; its corner radius grows with the page
    // height.
    g.fillRoundedRectangle (midiArea, 0.035f * (float) getHeight());
}

void ZeAudioDeviceSelectorComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = (int) (columnShare * (float) w);
    const int m = (int) ((float) w * marginShare / 3.0f);
    // The sizes follow the page height: at h = 500 the gap g is 16, the row r is 35 and the
    // caption font is 24.5.
    const int g = (int) (0.033f * (float) h);
    const int r = (int) (0.07f * (float) h);
    const int b = (int) (0.5f * (float) c);
    const juce::Font captionFont (0.7f * (float) r);

    audioDriverLabel.setBounds (m, 0, c, r);
    // The driver caption or combo fills the right half of the left column's first row.
    deviceTypeLabel.setBounds (m + c - b, 0, b, r);
    // The MIDI caption starts halfway down, in the right column.
    midiInputLabel.setBounds (w - m - c, (int) (0.5f * (float) h), c, r);
    for (auto* caption : captions)
        caption->setFont (captionFont);

    // With a choice of drivers the combo replaces the caption naming the only one.
    deviceTypeLabel.setVisible (deviceTypeDropDown == nullptr);
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setBounds (deviceTypeLabel.getBounds());

    if (audioDeviceSettingsComp != nullptr)
    {
        // Called explicitly because setBounds does not trigger resized when the size stays the
        // same, so a new panel would otherwise not be laid out.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (0, 0, w, h);
    }

    // The MIDI area starts below its caption after one gap and is half the page minus two rows and
    // three gaps high. At h = 500 its top is 250 + 35 + 16 = 301 and its height is 250 - 70 - 48 =
    // 132.
    midiArea = { (float) midiInputLabel.getX(), (float) (midiInputLabel.getBottom() + g), (float) c,
                 0.5f * (float) h - 2.0f * (float) r - 3.0f * (float) g };
    repaint();

    // About five and a half rows fit, with 24 px as the least. For example, 132 / 5.6 = 23.6
    // truncates to 23 and is raised to 24.
    midiInputsList->setRowHeight (juce::jmax (24, (int) (midiArea.getHeight() / 5.6f)));
    // Inset by 5 px inside the rounded backing.
    midiInputsList->setBounds (midiArea.toNearestInt().reduced (5));

    // The last row of the page, below both columns, is free whatever the driver shows.
    noDeviceLabel.setBounds (m, h - r, w - 2 * m, r);
    noDeviceLabel.setFont (captionFont);
}

//==================================================================================================
ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::ZeMidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItems)
    : juce::ListBox ({}, nullptr), deviceManager (manager), noItemsMessage (noItems)
{
    // The items are read before the model is set, so the first getNumRows already sees them.
    updateDevices();
    setModel (this);
    setUpSwitchList (*this, lookAndFeel);
}

ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::~ZeMidiInputSelectorComponentListBox()
{
    // Members go before the ListBox base, so the base must drop its pointer to lookAndFeel here.
    setLookAndFeel (nullptr);
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::updateDevices()
{
    // A snapshot that does not refresh by itself; updateAllControls calls this on each change of
    // the manager.
    items = juce::MidiInput::getAvailableDevices();
}

int ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                            int width, int height, bool)
{
    // A row outside the snapshot draws nothing.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto& device = items.getReference (row);
    drawSwitchRow (g, *this, device.name, getTickX(), width, height,
                   deviceManager.isMidiInputDeviceEnabled (device.identifier));
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // A single click toggles only on the tick, left of getTickX (one row height); anywhere else it
    // just selects.
    if (e.x < getTickX())
        flipEnablement (row);
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto identifier = items.getReference (row).identifier;
    // Flips the input's state; the manager's change message then reruns updateAllControls, which
    // repaints the list.
    deviceManager.setMidiInputDeviceEnabled (identifier, ! deviceManager.isMidiInputDeviceEnabled (identifier));
}

void ZeAudioDeviceSelectorComponent::ZeMidiInputSelectorComponentListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    // With no inputs, the message fills the whole box in a font one row high.
    if (items.isEmpty())
    {
        g.setColour (textColour);
        g.setFont ((float) getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight(), juce::Justification::centred, true);
    }
}
