/*
 * Builds and keeps current the settings page for one audio device type: device drop-downs,
 * per-channel tick lists, sample-rate and buffer-size drop-downs, and control-panel and reset
 * buttons. Every change broadcast by the device manager runs updateAllControls, which creates,
 * refills or destroys each control from the manager's current device and set-up, then lays
 * everything out again in resized. A player's choice goes through updateConfig, which applies it
 * to the manager and, when the device had been playing, goes back to the previous set-up if the
 * choice fails. ChannelSelectorListBox reads and writes the manager's channel bits directly, one
 * tick per channel name.
 */
#include "standalone/ZeAudioDeviceSettingsPanel.h"

#include "processor/ZeConstants.h"
#include "standalone/ZeAudioDeviceWatch.h"

#include <cmath>

namespace
{
// Item text for the "no device" entry, whose item id is -1. updateConfig reads that id as an empty
// device name.
const juce::String noDeviceText { "<< NONE >>" };
// Appended to a stopped device's name. The resulting text matches no item, so the combo's selected
// id reads 0.
const juce::String stoppedText { " (stopped)" };

// Only these rates get an item, whatever else the device reports. Rates arrive here already
// rounded to int.
bool isOfferedSampleRate (int rate)
{
    return rate == 44100 || rate == 48000 || rate == 96000;
}

// Accepts powers of two from 32 to 1024. For 64, log2 is 6.0, so ceil equals floor and it passes.
// For 96, log2 is about 6.58, ceil 7 differs from floor 6, and it fails. 16 and 2048 never reach
// the log because of the range test.
bool isOfferedBufferSize (int size)
{
    // The lower bound of 17 is what leaves out 16 and every smaller power of two.
    if (size < 17 || size > 1024)
        return false;
    const float exponent = std::log2 ((float) size);
    return juce::approximatelyEqual (std::ceil (exponent), std::floor (exponent));
}
} // namespace

void drawTextLayout (juce::Graphics& g, juce::Component& owner, const juce::String& text,
                     juce::Rectangle<int> bounds, bool enabled)
{
    // The colour is looked up through the parent chain, so a colour set on the owner's
    // look-and-feel applies here too.
    auto colour = owner.findColour (juce::ListBox::textColourId, true);
    const float alphaScale = enabled ? 1.0f : 0.5f;
    // Scales the existing alpha rather than replacing it. A full 255 becomes round(127.5) = 128
    // when disabled; jmin keeps the result in byte range.
    colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * alphaScale)));

    juce::AttributedString line;
    line.setJustification (juce::Justification::centredLeft);
    line.setWordWrap (juce::AttributedString::none);
    // The font size follows the row, so a 30 px row gets 18 px text.
    line.append (text, juce::Font (0.6f * (float) bounds.getHeight()), colour);

    juce::TextLayout layout;
    layout.createLayout (line, (float) bounds.getWidth(), (float) bounds.getHeight());
    layout.draw (g, bounds.toFloat());
}

void setUpSwitchList (juce::ListBox& list, juce::LookAndFeel& lookAndFeel)
{
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setLookAndFeel (&lookAndFeel);

    // These colours are written into the passed look-and-feel, which is shared by every component
    // that uses it, not just this list.
    for (const int id : std::initializer_list<int> { juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId,
                          juce::ScrollBar::thumbColourId, juce::ListBox::textColourId })
        lookAndFeel.setColour (id, textColour);
}

void drawSwitchRow (juce::Graphics& g, juce::ListBox& owner, const juce::String& text, int tickX,
                    int width, int height, bool enabled)
{
    // The tick box is a square of 0.75 of the row height, placed so it ends at tickX and is
    // centred vertically. For a 24 px row it is 18 px, at y = 3.
    const float tick = 0.75f * (float) height;
    // `enabled` is passed as the ticked state, while the box itself is always drawn enabled and
    // highlighted. An inactive channel therefore shows an empty box beside half-alpha text.
    owner.getLookAndFeel().drawTickBox (g, owner, (float) tickX - tick, ((float) height - tick) / 2.0f, tick, tick,
                                        enabled, true, true, false);
    // The text starts 5 px right of the tick and takes the rest of the width.
    drawTextLayout (g, owner, text, { tickX + 5, 0, width - tickX - 5, height }, enabled);
}

//==================================================================================================
ZeAudioDeviceSettingsPanel::ZeAudioDeviceSettingsPanel (juce::AudioIODeviceType& t, const AudioDeviceSetupDetails& s)
    : type (t), setup (s)
{
    // Every method dereferences setup.manager without checking it, so it must be set before the
    // panel is built.
    jassert (setup.manager != nullptr);

    for (auto* caption : captions)
    {
        caption->setJustificationType (juce::Justification::centredLeft);
        caption->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (caption);
    }

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, backgroundColour.brighter (0.1f));

    // Scanning comes before the first update, so that addNamesToDeviceBox finds device names to
    // list.
    type.scanForDevices();
    // Registers for the manager's change broadcasts; the destructor removes this before anything
    // else is torn down.
    setup.manager->addChangeListener (this);
    updateAllControls();
}

ZeAudioDeviceSettingsPanel::~ZeAudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener (this);

    // Clears the look-and-feel pointer each existing combo and button holds to this panel's
    // member, before the members themselves are destroyed.
    for (auto* combo : { outputDeviceDropDown.get(), inputDeviceDropDown.get(), sampleRateDropDown.get(), bufferSizeDropDown.get() })
        if (combo != nullptr)
            combo->setLookAndFeel (nullptr);

    for (auto* button : { showUIButton.get(), resetDeviceButton.get() })
        if (button != nullptr)
            button->setLookAndFeel (nullptr);
}

std::unique_ptr<juce::ComboBox> ZeAudioDeviceSettingsPanel::makeComboBox()
{
    // The caller adds the combo as a child and attaches its onChange; sample-rate and buffer
    // combos get onChange only after they are filled.
    auto combo = std::make_unique<juce::ComboBox>();
    combo->setLookAndFeel (&lookAndFeel);
    combo->setJustificationType (juce::Justification::centred);
    combo->setWantsKeyboardFocus (false);
    combo->setComponentID ("setcb");
    return combo;
}

std::unique_ptr<juce::TextButton> ZeAudioDeviceSettingsPanel::makeButton (const juce::String& text, const juce::String& tooltip)
{
    auto button = std::make_unique<juce::TextButton> (text, tooltip);
    button->setLookAndFeel (&lookAndFeel);
    button->setColour (juce::TextButton::textColourOffId, textColour);
    button->setColour (juce::TextButton::textColourOnId, textColour.darker (0.05f));
    button->setWantsKeyboardFocus (false);
    button->setComponentID ("stxt");
    // Unlike makeComboBox, the button is made visible here, but its bounds come only from the next
    // resized.
    addAndMakeVisible (*button);
    return button;
}

void ZeAudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

// The device combos and buttons come first, because they also depend on a device that exists but
// does not play. The channel lists and the rate and buffer combos need a playing device.
void ZeAudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    // A device that stopped (a JACK server that quit) has no channels, rate or buffer to show.
    if (auto* device = setup.manager->getCurrentAudioDevice(); ZeAudioDeviceWatch::plays (device))
    {
        // A list appears only when there is a choice: more channels than the minimum in use.
        if (setup.maxNumOutputChannels > 0 && setup.minNumOutputChannels < device->getOutputChannelNames().size())
        {
            // An existing list is kept and only refreshed, so its scroll position survives
            // updates.
            if (outputChanList == nullptr)
            {
                outputChanList = std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioOutputType,
                                                                           TRANS ("(no audio output channels found)"));
                addAndMakeVisible (*outputChanList);
            }
            outputChanList->refresh();
        }
        else
        {
            outputChanList.reset();
        }

        if (setup.maxNumInputChannels > 0 && setup.minNumInputChannels < device->getInputChannelNames().size())
        {
            if (inputChanList == nullptr)
            {
                inputChanList = std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioInputType,
                                                                          TRANS ("(no audio input channels found)"));
                addAndMakeVisible (*inputChanList);
            }
            inputChanList->refresh();
        }
        else
        {
            inputChanList.reset();
        }

        updateSampleRateComboBox (device);
        updateBufferSizeComboBox (device);
    }
    else
    {
        // All device-dependent controls are destroyed; resized skips null pointers, so nothing is
        // laid out for them.
        inputChanList.reset();
        outputChanList.reset();
        sampleRateDropDown.reset();
        bufferSizeDropDown.reset();

        // With no device and no name in the set-up, both device combos show the "no device" item.
        // A stopped device keeps the text that showCorrectDeviceName gave it.
        if (! isStopped())
        {
            if (outputDeviceDropDown != nullptr)
                outputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
            if (inputDeviceDropDown != nullptr)
                inputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
        }
    }

    // Newly created children pick up the panel's colours here, and resized then gives them bounds.
    sendLookAndFeelChange();
    resized();
}

void ZeAudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // With a combined input/output type this single combo chooses the whole device, even when no
    // outputs are wanted. Once created it is kept, and later calls only refill it.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = makeComboBox();
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (*outputDeviceDropDown);
        }
        // Refilling selects "no device"; the call right after restores the real selection.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void ZeAudioDeviceSettingsPanel::updateInputsComboBox()
{
    // An input combo exists only for types with separate inputs and outputs. Otherwise the output
    // combo sets both names in updateConfig.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = makeComboBox();
            inputDeviceDropDown->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (*inputDeviceDropDown);
        }
        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

// Item ids are the device index plus one, because id 0 means "nothing selected" in a ComboBox.
// Empty names are skipped without shifting the ids of the rest. For names "A", "", "B", the items
// get ids 1 and 3, and getIndexOfDevice's index 2 maps back to id 3.
void ZeAudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs)
{
    const auto names = type.getDeviceNames (isInputs);
    combo.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            combo.addItem (names[i], i + 1);

    combo.addItem (noDeviceText, -1);
    combo.setSelectedId (-1, juce::dontSendNotification);
}

// A null combo is a side that has no drop-down; callers pass the pointer as it stands.
void ZeAudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* combo, bool isInput)
{
    if (combo == nullptr)
        return;

    auto* device = setup.manager->getCurrentAudioDevice();
    if (isStopped())
    {
        // Shown with no item chosen, so that choosing the device again is a change, which opens it.
        const auto current = setup.manager->getAudioDeviceSetup();
        // With a combined type, the input combo would show the output name; in practice that combo
        // is never created for such a type.
        const auto name = isInput && type.hasSeparateInputsAndOutputs() ? current.inputDeviceName : current.outputDeviceName;
        if (name.isEmpty())
            combo->setSelectedId (-1, juce::dontSendNotification);
        else
            combo->setText (name + stoppedText, juce::dontSendNotification);
        return;
    }

    // Index 2 selects id 3. Any negative index selects the "no device" item.
    const int index = type.getIndexOfDevice (device, isInput);
    combo->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);
}

// Returns true in two cases: a device exists but does not play, or no device exists yet the set-up
// still names one. It returns false when no device exists and the set-up names none.
bool ZeAudioDeviceSettingsPanel::isStopped() const
{
    if (auto* device = setup.manager->getCurrentAudioDevice())
        return ! ZeAudioDeviceWatch::plays (device);

    // Closed since (ZeAudioDeviceWatch): the device manager still names it.
    const auto current = setup.manager->getAudioDeviceSetup();
    return current.inputDeviceName.isNotEmpty() || current.outputDeviceName.isNotEmpty();
}

void ZeAudioDeviceSettingsPanel::updateControlPanelButton()
{
    if (showUIButton != nullptr)
        showUIButton->setLookAndFeel (nullptr);
    showUIButton.reset();

    auto* device = setup.manager->getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        showUIButton = makeButton (TRANS ("CONTROL PANEL"), TRANS ("Opens the device's own control panel"));
        showUIButton->onClick = [this] { showDeviceUIPanel(); };
    }

    // Called even without a new button, so a removed button's space is laid out again.
    resized();
}

void ZeAudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    // The reset button shares the control-panel button's condition, so the two always appear and
    // disappear together.
    if (device != nullptr && device->hasControlPanel())
    {
        if (resetDeviceButton == nullptr)
        {
            resetDeviceButton = makeButton (TRANS ("RESET DEVICE"),
                                            TRANS ("Resets the audio interface - sometimes needed after changing a "
                                                   "device's properties in its custom control panel"));
            resetDeviceButton->onClick = [this] { resetDevice(); };
            // resized runs only when the button is first created; while it exists, its bounds are
            // unchanged.
            resized();
        }
    }
    else
    {
        if (resetDeviceButton != nullptr)
            resetDeviceButton->setLookAndFeel (nullptr);
        resetDeviceButton.reset();
    }
}

void ZeAudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* currentDevice)
{
    if (sampleRateDropDown == nullptr)
    {
        sampleRateDropDown = makeComboBox();
        addAndMakeVisible (*sampleRateDropDown);
    }
    else
    {
        // onChange is detached while the items are rebuilt and reattached at the end, so only a
        // player's choice reaches updateConfig.
        sampleRateDropDown->clear (juce::dontSendNotification);
        sampleRateDropDown->onChange = nullptr;
    }

    for (const auto rate : currentDevice->getAvailableSampleRates())
    {
        // Item ids are the rounded rate in Hz: 44100.0 gives id 44100 and the text "44100 Hz".
        // updateConfig uses the selected id as the new rate.
        const int n = juce::roundToInt (rate);
        if (isOfferedSampleRate (n))
            sampleRateDropDown->addItem (juce::String (n) + " Hz", n);
    }

    // A rate that is not offered still shows as text, with no item selected.
    sampleRateDropDown->setText (juce::String (juce::roundToInt (currentDevice->getCurrentSampleRate())) + " Hz",
                                 juce::dontSendNotification);
    // An 88200 Hz device shows "88200 Hz" with selected id 0; updateConfig ignores ids that are
    // not positive, so nothing changes until a listed rate is picked.
    sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
}

void ZeAudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* currentDevice)
{
    if (bufferSizeDropDown == nullptr)
    {
        bufferSizeDropDown = makeComboBox();
        addAndMakeVisible (*bufferSizeDropDown);
    }
    else
    {
        bufferSizeDropDown->clear (juce::dontSendNotification);
        bufferSizeDropDown->onChange = nullptr;
    }

    // Ids are the size in samples, so updateConfig takes the selected id as the buffer size.
    for (const auto size : currentDevice->getAvailableBufferSizes())
        if (isOfferedBufferSize (size))
            bufferSizeDropDown->addItem (juce::String (size) + " samples", size);

    // A current size that is not offered, such as 480, matches no item id.
    bufferSizeDropDown->setSelectedId (currentDevice->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
}

void ZeAudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice,
                                               bool updateSampleRate, bool updateBufferSize)
{
    auto& manager = *setup.manager;
    // A copy of the set-up that is open now: the base for the change, and what gets restored if
    // the change fails.
    const auto lastWorking = manager.getAudioDeviceSetup();
    // Decides below whether a failure is rolled back. Without a playing device there is nothing
    // earlier to return to.
    const bool hadDevice = ZeAudioDeviceWatch::plays (manager.getCurrentAudioDevice());
    auto config = lastWorking;
    juce::String error;

    if (updateOutputDevice || updateInputDevice)
    {
        // An item chosen, "<< NONE >>", or (no item: a stopped device's name) the device as it is.
        const auto chosenName = [] (const juce::ComboBox& combo, const juce::String& current)
        {
            const int id = combo.getSelectedId();
            // A selected id of -1 (the "no device" item) gives an empty name. An id of 0 (a
            // stopped device's name shown as text) keeps the current name. Any other id takes the
            // item text.
            return id < 0 ? juce::String() : id == 0 ? current : combo.getText();
        };
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = chosenName (*outputDeviceDropDown, config.outputDeviceName);
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = chosenName (*inputDeviceDropDown, config.inputDeviceName);
        // With a combined type, one device serves both directions, so both names must match.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // Only the side that changed gets its default channels; the other side keeps its explicit
        // channel bits.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // A stopped device cannot start again, and the device manager takes the same set-up for no
        // change: the devices are listed anew, and it goes right after (ZeAudioDeviceWatch::recover).
        if (! hadDevice)
        {
            // The rescan picks up devices that came or went while nothing was playing. Closing
            // first makes the same set-up open again instead of being taken as no change.
            type.scanForDevices();
            if (manager.getCurrentAudioDevice() != nullptr)
                manager.closeAudioDevice();
        }

        error = manager.setAudioDeviceSetup (config, true);
        // A device that opened without error but without channels is still treated as a failure,
        // through findMissingChannels.
        if (error.isEmpty())
            error = findMissingChannels (config);
    }
    else if (updateSampleRate)
    {
        // Id 0, a rate shown only as text, does nothing; no error is raised either.
        if (sampleRateDropDown != nullptr && sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = manager.setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = manager.setAudioDeviceSetup (config, true);
        }
    }

    // JUCE's device manager closes the device that failed and, for a device that opened with no
    // channels, keeps and stores it as chosen: silence now and at every start. The set-up that
    // worked before is opened again instead, and is what the settings keep.
    if (error.isNotEmpty() && hadDevice)
        manager.setAudioDeviceSetup (lastWorking, true);

    if (updateOutputDevice || updateInputDevice)
    {
        // Back to the devices actually open, whatever was picked.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }

    // Only failed changes are reported; tellError may be null, in which case nothing is reported.
    if (error.isNotEmpty() && setup.tellError != nullptr)
        setup.tellError (error);
}

juce::String ZeAudioDeviceSettingsPanel::findMissingChannels (const juce::AudioDeviceManager::AudioDeviceSetup& chosen) const
{
    // A device that cannot be reached (an ALSA device of a card that is gone) opens without error
    // but with no channels at all.
    auto* device = setup.manager->getCurrentAudioDevice();

    // Outputs are checked first, so when both sides are empty only the output message is returned.
    // A side with a maximum of 0 channels is never checked.
    if (chosen.outputDeviceName.isNotEmpty() && setup.maxNumOutputChannels > 0
        && (device == nullptr || device->getActiveOutputChannels().isZero()))
        return chosen.outputDeviceName + ": " + TRANS ("no output channels could be opened");

    if (chosen.inputDeviceName.isNotEmpty() && setup.maxNumInputChannels > 0
        && (device == nullptr || device->getActiveInputChannels().isZero()))
        return chosen.inputDeviceName + ": " + TRANS ("no input channels could be opened");

    return {};
}

bool ZeAudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return false;

    // Blocks clicks on the program while the device's own panel is up.
    juce::Component blocker;
    // An opaque desktop component in a modal state holds the program's input while
    // showControlPanel blocks. Being local, it leaves the desktop when this method returns.
    blocker.setOpaque (true);
    blocker.addToDesktop (0);
    blocker.enterModalState();

    // The device's result decides whether showDeviceUIPanel reopens the device.
    return device->showControlPanel();
}

void ZeAudioDeviceSettingsPanel::showDeviceUIPanel()
{
    if (! showDeviceControlPanel())
        return;

    // Closing and reopening the last device applies whatever was changed in the device's own
    // panel.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();

    // Brings the program's window forward again, with focus, after the device's panel.
    if (auto* top = getTopLevelComponent())
        top->toFront (true);
}

// Same reopen as after the control panel, but without showing the panel first.
void ZeAudioDeviceSettingsPanel::resetDevice()
{
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void ZeAudioDeviceSettingsPanel::paint (juce::Graphics& g)
{
    // The corner radius follows the panel height, so the rounded areas scale with the page.
    const float corner = 0.035f * (float) getHeight();
    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xb2));
    // Both areas come from resized and sit behind the two channel lists.
    g.fillRoundedRectangle (inputArea, corner);
    g.fillRoundedRectangle (outputArea, corner);
}

void ZeAudioDeviceSettingsPanel::resized()
{
    // For a 1000 x 600 panel: c = 450, m = 33, g = 19, r = 42, b = 225, half = 300.
    const int w = getWidth();
    const int h = getHeight();
    const int c = (int) (columnShare * (float) w);
    // m is a third of the margin share: 1000 x 0.1 / 3 gives 33, so the columns span x 33 to 483
    // and x 517 to 967.
    const int m = (int) ((float) w * marginShare / 3.0f);
    const int g = (int) (0.033f * (float) h);
    const int r = (int) (0.07f * (float) h);
    const int b = (int) (0.5f * (float) c);
    const int half = (int) (0.5f * (float) h);
    const juce::Font captionFont (0.7f * (float) r);

    // Each column has its caption on the left and its drop-down flush right in the remaining
    // half-column. In the example, inputLabel sits at y 61 and its combo at x 258.
    inputLabel.setBounds (m, r + g, c, r);
    outputLabel.setBounds (w - m - c, r + g, c, r);
    deviceLabel.setBounds (w - m - c, 0, c, r);
    sampleRateLabel.setBounds (m, half, c, r);
    bufferSizeLabel.setBounds (m, half + r + g, c, r);
    for (auto* caption : captions)
        caption->setFont (captionFont);

    // In the example, listTop = 61 + 42 + 19 = 122 and listHeight = 300 - 19 - 122 = 159, so the
    // lists end one gap above the middle.
    const int listTop = outputLabel.getBottom() + g;
    const int listHeight = (int) ((float) half - (float) g - (float) listTop);
    inputArea = juce::Rectangle<int> (m, listTop, c, listHeight).toFloat();
    outputArea = juce::Rectangle<int> (w - m - c, listTop, c, listHeight).toFloat();
    repaint();

    if (inputDeviceDropDown != nullptr)
        inputDeviceDropDown->setBounds (m + c - b, r + g, b, r);

    if (outputDeviceDropDown != nullptr)
    {
        // With a combined type, the single device combo moves to the top row next to the "AUDIO
        // DEVICE" caption. With separate types that caption is hidden and the output combo sits on
        // the output row.
        if (type.hasSeparateInputsAndOutputs())
        {
            deviceLabel.setVisible (false);
            outputDeviceDropDown->setBounds (w - m - b, r + g, b, r);
        }
        else
        {
            deviceLabel.setVisible (true);
            outputDeviceDropDown->setBounds (w - m - b, 0, b, r);
        }
    }

    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->setVisible (true);
        sampleRateDropDown->setBounds (m + c - b, half, b, r);
    }

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setVisible (true);
        bufferSizeDropDown->setBounds (m + c - b, bufferSizeLabel.getY(), b, r);
    }

    // Aims for about 5.6 rows in a list but never less than 24 px. In the example, 159 / 5.6 gives
    // 28.
    const int rowHeight = juce::jmax (24, (int) ((float) listHeight / 5.6f));
    if (outputChanList != nullptr)
    {
        outputChanList->setRowHeight (rowHeight);
        outputChanList->setBounds (outputArea.toNearestInt().reduced (5));
    }
    if (inputChanList != nullptr)
    {
        inputChanList->setRowHeight (rowHeight);
        inputChanList->setBounds (inputArea.toNearestInt().reduced (5));
    }

    // In the example the buttons are 202 x 36, with gap 11, and their top is 422, below the
    // buffer-size row ending at 403. Show UI sits at x 44 and reset at x 270, both inside the left
    // column.
    const int buttonWidth = (int) (0.45f * (float) c);
    const int buttonHeight = (int) (0.86f * (float) r);
    const int gap = (int) ((float) c * marginShare * 0.25f);
    const int buttonTop = bufferSizeLabel.getBottom() + g;

    if (showUIButton != nullptr)
    {
        showUIButton->setVisible (true);
        showUIButton->setBounds (m + gap, buttonTop, buttonWidth, buttonHeight);
    }
    if (resetDeviceButton != nullptr)
    {
        resetDeviceButton->setVisible (true);
        resetDeviceButton->setBounds (m + c - gap - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    }
}

//==================================================================================================
ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& s, BoxType t,
                                                                            const juce::String& noItems)
    : juce::ListBox ({}, nullptr), setup (s), boxType (t), noItemsMessage (noItems)
{
    // Items are read before the model is attached, so the first row count already matches the
    // device.
    refresh();
    setModel (this);
    // The list's own look-and-feel gets the switch-list colours, leaving the panel's look-and-feel
    // untouched.
    setUpSwitchList (*this, lookAndFeel);
}

ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::~ChannelSelectorListBox()
{
    setLookAndFeel (nullptr);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    // With no current device the list is emptied, and paint then shows noItemsMessage.
    items.clear();

    if (auto* device = setup.manager->getCurrentAudioDevice())
        items = boxType == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

    updateContent();
    repaint();
}

int ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

bool ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::isChannelActive (int row) const
{
    // The bit is read from the manager's set-up on each call, so ticks always show what the
    // manager holds, not a local copy.
    const auto config = setup.manager->getAudioDeviceSetup();
    return boxType == audioInputType ? config.inputChannels[row] : config.outputChannels[row];
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // Fills the row with the list's background colour, which setUpSwitchList makes transparent.
    g.fillAll (findColour (juce::ListBox::backgroundColourId));

    drawSwitchRow (g, *this, items[row], getTickX(), width, height, isChannelActive (row));
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A click inside the tick area (left of tickX) only switches an inactive channel on; switching
    // off is left to the return key.
    selectRow (row);

    if (e.x < getTickX() && ! isChannelActive (row))
        flipEnablement (row);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Double-clicking anywhere on the row also only switches a channel on.
    if (! isChannelActive (row))
        flipEnablement (row);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    // The return key switches in both directions, within flipBit's limits.
    flipEnablement (row);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto config = setup.manager->getAudioDeviceSetup();

    if (boxType == audioInputType)
    {
        // Turning off the defaults makes the manager use the explicit bits changed below.
        config.useDefaultInputChannels = false;
        flipBit (config.inputChannels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
    }
    else
    {
        config.useDefaultOutputChannels = false;
        flipBit (config.outputChannels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
    }

    // Applied at once, with treatAsChosenDevice true, like the panel's other changes.
    setup.manager->setAudioDeviceSetup (config, true);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber)
{
    // Taking max 2 and min 1: with {0,1} and index 3, the set is full, the lowest bit is 0 and 3
    // is above it, so 0 is cleared, giving {1,3}. With {1,2} and index 0, 0 is not above 1, so the
    // highest bit 2 is cleared, giving {0,1}. Clearing from {1} stays {1}, since 1 is not above
    // the minimum.
    const int numActive = bits.countNumberOfSetBits();

    if (bits[index])
    {
        if (numActive > minNumber)
            bits.setBit (index, false);
        return;
    }

    if (numActive >= maxNumber && numActive > 0)
    {
        const int lowest = bits.findNextSetBit (0);
        bits.setBit (index > lowest ? lowest : bits.getHighestBit(), false);
    }

    bits.setBit (index, true);
}

void ZeAudioDeviceSettingsPanel::ChannelSelectorListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    // The message is drawn over the empty list at half the row height, centred and shrunk to fit
    // the width.
    if (items.isEmpty())
    {
        g.setColour (textColour);
        g.setFont (0.5f * (float) getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight(), juce::Justification::centred, true);
    }
}
