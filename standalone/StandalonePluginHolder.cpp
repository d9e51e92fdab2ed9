/*
 * Owns the standalone program's processor, the audio device manager and player that run it, and
 * the settings that carry its state from one run to the next. The constructor creates the
 * processor, opens the audio device from the stored settings, restores the processor's state,
 * hands the processor to the player and starts the device watch, which reopens a lost device and
 * reports on it through the processor's player notices. Audio arrives through this holder's device
 * callback, which swaps in silent input while muted and splits each device block into pieces no
 * longer than the size the device announced at start. A stored set-up that failed to open is kept,
 * so that saving and the watch hand it back instead of the manager's state.
 */
#include "standalone/StandalonePluginHolder.h"

#include "processor/ZePluginAudioProcessor.h"
#include "standalone/ZeFilterStateText.h"

#include <limits>

namespace juce
{
namespace
{
// Turns a suffix into a file-chooser wildcard: "xml" and ".xml" both give "*.xml", and an empty
// suffix gives no pattern.
String filePatternFor (const String& suffix)
{
    if (suffix.isEmpty())
        return {};
    return suffix.startsWithChar ('.') ? "*" + suffix : "*." + suffix;
}

// Every word to the player about the audio device is one notice: each replaces the one before,
// and it goes once a device plays or the player chose none (ZePlayerNotices).
const String audioDeviceNoticeKey { "audio device" };

// The notice covers the top bar, Audio Settings' gear included: it says to close it first.
const String gear { "Audio Settings (the gear at the top right)" };

// The device manager's error text (which may run over several lines) as one sentence.
String asSentence (const String& error)
{
    // Lines are trimmed and blank ones dropped before joining, so "Error opening\n  device\n"
    // becomes "Error opening device.".
    auto lines = StringArray::fromLines (error);
    lines.trim();
    lines.removeEmptyStrings();
    auto sentence = lines.joinIntoString (" ");
    if (! sentence.endsWithChar ('.') && ! sentence.endsWithChar ('!'))
        sentence << '.';
    return sentence;
}

String nameOf (const AudioIODevice& device)
{
    return device.getTypeName() + ": " + device.getName();
}
} // namespace

//==================================================================================================
// The Options menu's device dialog: JUCE's own device selector with the mute switch above it.
class StandalonePluginHolder::SettingsDialogContent : public Component
{
public:
    // The selector offers from zero up to the given channel counts, shows the MIDI inputs, shows a
    // MIDI output choice only for a processor that produces MIDI, and pairs channels as stereo.
    SettingsDialogContent (StandalonePluginHolder& h, int maxInputs, int maxOutputs)
        : holder (h),
          selector (h.deviceManager, 0, maxInputs, 0, maxOutputs, true,
                    h.processor != nullptr && h.processor->producesMidi(), true, false),
          muteLabel ("Feedback Loop:", "Feedback Loop:"),
          muteToggle ("Mute audio input")
    {
        setOpaque (true);
        muteToggle.setClickingTogglesState (true);
        // The toggle shares the holder's Value, so a click mutes the input at once through the
        // holder's valueChanged, and a change made elsewhere shows here.
        muteToggle.getToggleStateValue().referTo (holder.shouldMuteInput);
        addAndMakeVisible (selector);

        // The mute switch and its label appear only when the processor has both inputs and
        // outputs; resized and fitToSelector make room for them under the same test.
        if (holder.getProcessorHasPotentialFeedbackLoop())
        {
            addAndMakeVisible (muteToggle);
            addAndMakeVisible (muteLabel);
            muteLabel.attachToComponent (&muteToggle, true);
        }
    }

    void paint (Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        // layingOut stays true while the selector's bounds are set here, so childBoundsChanged
        // ignores this change and reacts only when the selector resizes itself.
        const ScopedValueSetter<bool> laying (layingOut, true);
        auto area = getLocalBounds();
        const int row = selector.getItemHeight();

        if (holder.getProcessorHasPotentialFeedbackLoop())
        {
            const auto top = area.removeFromTop (row);
            // The toggle starts 35% in from the left, leaving room for the label attached on its
            // left, and sits half a row down; half a row more is skipped below it. With a 24-pixel
            // row and a width of 500: x 175, y 12, width 300.
            muteToggle.setBounds (top.proportionOfWidth (0.35f), row / 2, top.proportionOfWidth (0.6f), row);
            area.removeFromTop (row / 2);
        }

        selector.setBounds (area);
    }

    void childBoundsChanged (Component* child) override
    {
        // When the selector changes its own size, the dialog's height follows it.
        if (! layingOut && child == &selector)
            fitToSelector();
    }

    void fitToSelector()
    {
        const int row = selector.getItemHeight();
        // The extra height is the toggle's row plus the half-row gap, as in resized: with a
        // 24-pixel row, 36 pixels above the selector.
        const int extra = holder.getProcessorHasPotentialFeedbackLoop() ? row + row / 2 : 0;
        setSize (getWidth(), selector.getHeight() + extra);
    }

private:
    StandalonePluginHolder& holder;
    AudioDeviceSelectorComponent selector;
    Label muteLabel;
    ToggleButton muteToggle;
    bool layingOut = false;
};

//==================================================================================================
StandalonePluginHolder::StandalonePluginHolder (PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                                const String& preferredDefaultDeviceName,
                                                const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const Array<PluginInOuts>& channels,
                                                bool shouldAutoOpenMidiDevices)
    : settings (settingsToUse, takeOwnershipOfSettings),
      channelConfiguration (channels),
      autoOpenMidiDevices (shouldAutoOpenMidiDevices)
{
    // Listening before the assignment lets the default muted state reach muteInput through
    // valueChanged; reloadAudioDeviceState then replaces it with the stored choice.
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    // The processor must exist before the device opens, because the channel counts asked of the
    // device come from it.
    createPlugin();

    if (preferredSetupOptions != nullptr)
        options = std::make_unique<AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    // Desktop systems ask for no recording permission, so the input is always opened here.
    const bool wantsInput = getNumInputChannels() > 0;
    setupAudioDevices (wantsInput, preferredDefaultDeviceName, options.get());
    // State is restored before startPlaying hands the processor to the player, so the first blocks
    // already run with the stored state.
    reloadPluginState();
    startPlaying();
    watchAudioDevice();

    if (settings != nullptr)
    {
        // The autosave reads the processor's state through this callback; the destructor resets it
        // first, so it cannot call in after the processor is gone.
        autosave = std::make_unique<ZeFilterStateAutosave> (*settings, [this] (MemoryBlock& state)
        {
            if (processor != nullptr)
                processor->getStateInformation (state);
        });
        autosave->start();
    }

    if (autoOpenMidiDevices)
        startTimer (500);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // Order matters here: the autosave goes before the processor it reads, the timer stops before
    // it can touch the device manager again, and the processor is detached from the player and
    // deleted before the device callbacks are removed and the device state is saved.
    autosave.reset();
    stopTimer();
    deletePlugin();
    shutDownAudioDevices();
}

void StandalonePluginHolder::createPlugin()
{
    // The processor asks which wrapper made it (mono input and output limiter in the standalone
    // program), so the wrapper type is set for the duration of its construction.
    PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Standalone);
    processor.reset (::createPluginFilter());
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
    jassert (processor != nullptr);

    // Only the main buses stay active, which are the ones the channel counts read; the processor
    // gets a rate and block size before any device reports its own.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    // A processor with both inputs and outputs can feed the speakers back into the input, and this
    // flag decides whether the mute switch is offered.
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    processor.reset();
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;
    // A non-empty channel configuration overrides the processor's buses, and its first entry alone
    // gives the counts; with no processor the count is zero.
    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                          : (int) channelConfiguration.getReference (0).numIns;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;
    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                          : (int) channelConfiguration.getReference (0).numOuts;
}

//==================================================================================================
File StandalonePluginHolder::getLastFile() const
{
    File last;
    if (settings != nullptr)
        last = File (settings->getValue ("lastStateFile"));
    // The stored path is used, or the documents folder when nothing usable is stored or there are
    // no settings.
    return last == File() ? File::getSpecialLocation (File::userDocumentsDirectory) : last;
}

void StandalonePluginHolder::setLastFile (const FileChooser& chooser)
{
    if (settings != nullptr)
        settings->setValue ("lastStateFile", chooser.getResult().getFullPathName());
}

void StandalonePluginHolder::askUserToSaveState (const String& fileSuffix)
{
    // The chooser is kept in a member so that it lives while the asynchronous dialog is open; a
    // second request replaces it.
    stateFileChooser = std::make_unique<FileChooser> (TRANS ("Save current state"), getLastFile(),
                                                      filePatternFor (fileSuffix));
    const int flags = FileBrowserComponent::saveMode | FileBrowserComponent::canSelectFiles
                    | FileBrowserComponent::warnAboutOverwriting;

    stateFileChooser->launchAsync (flags, [this] (const FileChooser& chooser)
    {
        const auto target = chooser.getResult();
        // A cancelled dialog gives an empty File, and the processor may be gone by the time the
        // dialog closes; either ends the save without remembering the folder.
        if (target == File() || processor == nullptr)
            return;

        setLastFile (chooser);
        MemoryBlock state;
        processor->getStateInformation (state);

        // A failed write shows a warning asynchronously, and the chosen file is still remembered
        // as the last one.
        if (! target.replaceWithData (state.getData(), state.getSize()))
            AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Error whilst saving"),
                                              TRANS ("Couldn't write to the specified file!"));
    });
}

void StandalonePluginHolder::askUserToLoadState (const String& fileSuffix)
{
    stateFileChooser = std::make_unique<FileChooser> (TRANS ("Load a saved state"), getLastFile(),
                                                      filePatternFor (fileSuffix));
    const int flags = FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles;

    stateFileChooser->launchAsync (flags, [this] (const FileChooser& chooser)
    {
        const auto source = chooser.getResult();
        if (source == File() || processor == nullptr)
            return;

        setLastFile (chooser);
        MemoryBlock state;

        // A file that can be read is handed whole to the processor, which decides whether its
        // content is usable.
        if (source.loadFileAsData (state))
            processor->setStateInformation (state.getData(), (int) state.getSize());
        else
            AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                                              TRANS ("Couldn't read from the specified file!"));
    });
}

//==================================================================================================
void StandalonePluginHolder::startPlaying()
{
    // The player calls the processor from the device's callbacks; stopPlaying detaches it with
    // nullptr, which has to happen before the processor is deleted.
    player.setProcessor (processor.get());
}

void StandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    // The limits come first from the configuration and then from the processor's main bus default
    // layouts, which win where the buses exist: a configuration of 2 inputs with an input bus that
    // defaults to mono offers 1 input.
    int maxInputs = 0, maxOutputs = 0;

    if (! channelConfiguration.isEmpty())
    {
        maxInputs = jmax (0, (int) channelConfiguration.getReference (0).numIns);
        maxOutputs = jmax (0, (int) channelConfiguration.getReference (0).numOuts);
    }

    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus (true, 0))
            maxInputs = jmax (0, bus->getDefaultLayout().size());
        if (auto* bus = processor->getBus (false, 0))
            maxOutputs = jmax (0, bus->getDefaultLayout().size());
    }

    auto content = std::make_unique<SettingsDialogContent> (*this, maxInputs, maxOutputs);
    // The width stays 500; fitToSelector replaces the height of 550 with the selector's height
    // plus the mute row.
    content->setSize (500, 550);
    content->fitToSelector();

    DialogWindow::LaunchOptions launch;
    launch.dialogBackgroundColour = content->getLookAndFeel().findColour (ResizableWindow::backgroundColourId);
    // The dialog takes ownership of the content, so release() leaves it with no second owner.
    launch.content.setOwned (content.release());
    launch.dialogTitle = TRANS ("Audio/MIDI Settings");
    launch.escapeKeyTriggersCloseButton = true;
    launch.useNativeTitleBar = true;
    launch.resizable = false;
    launch.launchAsync();
}

//==================================================================================================
void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    auto state = deviceManager.createStateXml();
    // While a stored set-up has failed to open and no device has started, that set-up is saved
    // instead of the manager's state, so the player's choice survives a run in which the device
    // was missing.
    if (unopenedAudioSetup != nullptr && ! audioDeviceStarted.load())
        state = std::make_unique<XmlElement> (*unopenedAudioSetup);
    settings->setValue ("audioSetup", state.get());
    settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput, const String& preferredDefaultDeviceName,
                                                     const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<XmlElement> stored;

    if (settings != nullptr)
    {
        stored = settings->getXmlValue ("audioSetup");
        // The mute switch defaults to on when nothing is stored.
        shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
    }

    const int inputs = enableAudioInput ? getNumInputChannels() : 0;
    int outputs = getNumOutputChannels();

    // A MIDI-only processor still needs an output for the device to call it.
    if (inputs == 0 && outputs == 0 && processor != nullptr && processor->isMidiEffect())
        outputs = 1;

    // These are reset before initialise because opening a device can call audioDeviceAboutToStart,
    // which sets audioDeviceStarted; the channel counts are kept for reopenAudioDevice.
    unopenedAudioSetup.reset();
    audioDeviceStarted = false;
    audioInputsNeeded = inputs;
    audioOutputsNeeded = outputs;
    // The true asks the manager to fall back to a default device when the stored one cannot be
    // opened.
    deviceManager.initialise (inputs, outputs, stored.get(), true, preferredDefaultDeviceName, preferredSetupOptions);

    // An open device ends any earlier device notice and leaves no unopened set-up behind.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
    {
        if (auto* notices = playerNotices())
            notices->withdraw (audioDeviceNoticeKey);
        return;
    }

    // What the device manager reads as a set-up; anything else it ignored, and so is it here.
    if (stored != nullptr && stored->getTagName() != "DEVICESETUP")
        stored.reset();

    // A stored set-up that names no device is the player's own choice of silence; anything else
    // is said where the player looks, with the way to another device, in the words of its case:
    // nothing chosen ever (a first start), the chosen device not there (yet), or there but shut.
    if (! ZeAudioDeviceWatch::isChoiceOfNoDevice (stored.get()))
    {
        const auto device = ZeAudioDeviceWatch::nameOf (stored.get());
        String detail;
        if (device.isEmpty())
            detail = "None was chosen before. Press OK, then choose one in " + gear + ".";
        else if (ZeAudioDeviceWatch::mayAppear (deviceManager, *stored))
            detail = device + " is not there. It opens by itself when it appears. Or press OK, then choose another in "
                     + gear + ".";
        else
            detail = device + " did not open. Press OK, then choose a device in " + gear + ".";
        tellAboutAudioDevice ("NO AUDIO DEVICE COULD BE OPENED", detail);
    }

    // Whatever is left of the stored set-up is kept here, so saveAudioDeviceState and the watch's
    // storedSetUp hand it back until a device starts.
    unopenedAudioSetup = std::move (stored);
}

ZePlayerNotices* StandalonePluginHolder::playerNotices() const
{
    // Notices exist only on this program's processor type; for any other processor there are none,
    // and the notice calls do nothing.
    auto* vardo = dynamic_cast<ZePluginAudioProcessor*> (processor.get());
    return vardo != nullptr ? &vardo->playerNotices : nullptr;
}

void StandalonePluginHolder::tellAboutAudioDevice (const String& heading, const String& detail)
{
    if (auto* notices = playerNotices())
        notices->post ({ heading, detail }, audioDeviceNoticeKey);
}

void StandalonePluginHolder::tellAudioDeviceRefused (const String& error)
{
    const auto reason = asSentence (error);

    // The page keeps what played before when it can (ZeAudioDeviceSettingsPanel::updateConfig).
    if (auto* device = deviceManager.getCurrentAudioDevice(); ZeAudioDeviceWatch::plays (device))
    {
        tellAboutAudioDevice ("THE AUDIO DEVICE COULD NOT BE CHANGED", reason + " " + nameOf (*device) + " plays on as before.");
        return;
    }

    // With nothing playing, the message names the device the watch waits for; with none awaited it
    // ends only with "choose another device.".
    const auto awaited = deviceWatch.awaitedDevice();
    tellAboutAudioDevice ("THE AUDIO DEVICE COULD NOT BE OPENED: NO SOUND",
                          reason + (awaited.isEmpty() ? String() : " " + awaited + " plays again by itself when it is back. Or")
                              + " choose another device.");
}

void StandalonePluginHolder::watchAudioDevice()
{
    // The watch sees the same set-up that saveAudioDeviceState writes: the unopened stored one
    // until a device starts, and the manager's current state after that.
    deviceWatch.storedSetUp = [this]() -> std::unique_ptr<XmlElement>
    {
        if (unopenedAudioSetup != nullptr && ! audioDeviceStarted.load())
            return std::make_unique<XmlElement> (*unopenedAudioSetup);
        return deviceManager.createStateXml();
    };
    // The watch calls reopen when a device returns, and onPlayingChanged tells the processor
    // whether the device is offline.
    deviceWatch.reopen = [this] (const XmlElement& setUp) { reopenAudioDevice (setUp); };
    deviceWatch.onDeviceLost = [this] (const String& device)
    {
        tellAboutAudioDevice ("THE AUDIO DEVICE STOPPED: NO SOUND",
                              device + ". It plays again by itself when it is back. Or press OK, then choose a device in "
                                  + gear + ".");
    };
    deviceWatch.onNothingMissing = [this]
    {
        if (auto* notices = playerNotices())
            notices->withdraw (audioDeviceNoticeKey);
    };
    deviceWatch.onPlayingChanged = [this] (bool playing)
    {
        if (auto* vardo = dynamic_cast<ZePluginAudioProcessor*> (processor.get()))
            vardo->setAudioDeviceOffline (! playing);
    };
    deviceWatch.start();
}

void StandalonePluginHolder::reopenAudioDevice (const XmlElement& setUp)
{
    // The device manager reads the set-up's MIDI inputs too, and opens those alone: the ones on
    // now are what the player wants.
    Array<MidiDeviceInfo> midiInputsOn;
    const auto midiInputs = MidiInput::getAvailableDevices();
    for (const auto& input : midiInputs)
        if (deviceManager.isMidiInputDeviceEnabled (input.identifier))
            midiInputsOn.add (input);

    // The false keeps a set-up that cannot open from being replaced by a default device, so the
    // watch can try the same device again.
    deviceManager.initialise (audioInputsNeeded, audioOutputsNeeded, &setUp, false);

    // The MIDI inputs read from the set-up are overridden by the ones that were on before.
    for (const auto& input : midiInputs)
        deviceManager.setMidiInputDeviceEnabled (input.identifier, midiInputsOn.contains (input));
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    MemoryBlock state;
    processor->getStateInformation (state);
    // The state is stored as text under its own settings key, which reloadPluginState reads back.
    settings->setValue (ZeFilterStateText::settingsKey, ZeFilterStateText::encode (state));
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    // A damaged text is ignored: the processor keeps its defaults.
    const auto state = ZeFilterStateText::decode (settings->getValue (ZeFilterStateText::settingsKey));
    // The size check keeps the cast to int from overflowing.
    if (state.has_value() && state->getSize() <= (size_t) std::numeric_limits<int>::max())
        processor->setStateInformation (state->getData(), (int) state->getSize());
}

//==================================================================================================
void StandalonePluginHolder::setupAudioDevices (bool enableAudioInput, const String& preferredDefaultDeviceName,
                                                const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    // The holder is registered as the audio callback before the device opens, so the first start
    // reaches audioDeviceAboutToStart; the empty identifier sends MIDI from every enabled input to
    // the player.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, preferredSetupOptions);
}

void StandalonePluginHolder::shutDownAudioDevices()
{
    // The device state is saved while the manager still holds the open device.
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
}

void StandalonePluginHolder::valueChanged (Value& value)
{
    // The audio thread reads muteInput rather than the Value, which belongs to the message thread;
    // relaxed ordering is enough for a single flag.
    muteInput.store ((bool) value.getValue(), std::memory_order_relaxed);
}

void StandalonePluginHolder::timerCallback()
{
    const auto available = MidiInput::getAvailableDevices();
    // Nothing changes unless the list did: inputs that went away are disabled and new ones
    // enabled, while inputs that stayed keep whatever state the player gave them.
    if (available == lastMidiDevices)
        return;

    for (const auto& gone : lastMidiDevices)
        if (! available.contains (gone))
            deviceManager.setMidiInputDeviceEnabled (gone.identifier, false);

    for (const auto& added : available)
        if (! lastMidiDevices.contains (added))
            deviceManager.setMidiInputDeviceEnabled (added.identifier, true);

    lastMidiDevices = available;
}

//==================================================================================================
void StandalonePluginHolder::audioDeviceAboutToStart (AudioIODevice* device)
{
    // Runs before the first block: it sizes the silent buffer and the pointer arrays that the
    // callback fills, so the callback allocates nothing; the silent buffer keeps at least one
    // channel even with no inputs.
    audioDeviceStarted = true;
    maximumBlockSize = jmax (1, device->getCurrentBufferSizeSamples());
    const int inputs = device->getActiveInputChannels().countNumberOfSetBits();
    const int outputs = device->getActiveOutputChannels().countNumberOfSetBits();

    silentInput.setSize (jmax (1, inputs), maximumBlockSize);
    silentInput.clear();
    inputPointers.assign ((size_t) inputs, nullptr);
    outputPointers.assign ((size_t) outputs, nullptr);

    player.audioDeviceAboutToStart (device);
    // The player gets the default MIDI output for this run of the device; audioDeviceStopped takes
    // it back.
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    silentInput.setSize (0, 0);
    // A block size of zero tells the callback that no device is set up, and the callback then
    // writes silence.
    maximumBlockSize = 0;
}

void StandalonePluginHolder::audioDeviceError (const String&)
{
    // Errors only go on to the device watch; their text is dropped here.
    deviceWatch.reportError();
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                               float* const* outputChannelData, int numOutputChannels,
                                                               int numSamples, const AudioIODeviceCallbackContext& context)
{
    // Channel counts are capped at what the device announced at start, because the pointer arrays
    // were sized then.
    const int inputs = jmin (numInputChannels, (int) inputPointers.size());
    const int outputs = jmin (numOutputChannels, (int) outputPointers.size());

    // Channels the device did not announce at start get silence rather than stale data.
    for (int ch = outputs; ch < numOutputChannels; ++ch)
        if (outputChannelData[ch] != nullptr)
            FloatVectorOperations::clear (outputChannelData[ch], numSamples);

    if (maximumBlockSize <= 0)
    {
        for (int ch = 0; ch < outputs; ++ch)
            if (outputChannelData[ch] != nullptr)
                FloatVectorOperations::clear (outputChannelData[ch], numSamples);
        return;
    }

    const bool muted = muteInput.load (std::memory_order_relaxed);

    // A device block longer than the announced size is processed in pieces: with a maximum of 512
    // and 1200 samples, pieces of 512, 512 and 176 start at 0, 512 and 1024.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        const int length = jmin (maximumBlockSize, numSamples - start);

        for (int ch = 0; ch < inputs; ++ch)
            inputPointers[(size_t) ch] = muted ? silentInput.getReadPointer (ch) : inputChannelData[ch] + start;

        for (int ch = 0; ch < outputs; ++ch)
            outputPointers[(size_t) ch] = outputChannelData[ch] + start;

        player.audioDeviceIOCallbackWithContext (inputPointers.data(), inputs, outputPointers.data(), outputs,
                                                 length, context);
    }
}
} // namespace juce
