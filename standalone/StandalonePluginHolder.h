#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "processor/ZePlayerNotices.h"
#include "standalone/ZeAudioDeviceWatch.h"
#include "standalone/ZeFilterStateAutosave.h"

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
// Creates the processor of the standalone program and plays it through the computer's audio and
// MIDI devices. The device set-up, the input-mute switch and the processor's state live in the
// program's settings (keys "audioSetup", "shouldMuteInput", "filterState", "lastStateFile").
// The processor's state is stored on a quit, and also a few seconds after each change while the
// program runs (ZeFilterStateAutosave), so that a killed program does not lose it. When no audio
// device opens at start, the player is told in the editor's dialog and the stored set-up stays.
// When the device that played stops or goes away (a JACK server that quits), the player is told
// at once and the meters show it; the stored set-up opens again by itself as soon as its device
// is back (ZeAudioDeviceWatch), and also at start when it could not be opened then. What the
// player is told about the device is one message, replaced as the device's state changes and
// withdrawn once a device plays again or the player chose none: it is true when it is read.
//
// Threads: everything runs on the message thread except the audio callback, which reads the mute
// switch through an atomic and never allocates.
class StandalonePluginHolder : private AudioIODeviceCallback,
                               private Timer,
                               private Value::Listener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    // The settings (may be null) take precedence over the preferred device name and set-up. An
    // empty channel list means the processor's main buses decide the channel counts.
    StandalonePluginHolder (PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings = true,
                            const String& preferredDefaultDeviceName = {},
                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const Array<PluginInOuts>& channels = {},
                            bool shouldAutoOpenMidiDevices = false);

    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    Value& getMuteInputValue() { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }

    // State files chosen by the user (the Options menu).
    File getLastFile() const;
    void setLastFile (const FileChooser& chooser);
    void askUserToSaveState (const String& fileSuffix = {});
    void askUserToLoadState (const String& fileSuffix = {});

    void startPlaying();
    void stopPlaying();

    // JUCE's device dialog with a "Mute audio input" toggle (the Options menu).
    void showAudioSettingsDialog();

    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput, const String& preferredDefaultDeviceName,
                                 const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    void savePluginState();
    void reloadPluginState();

    // Tells the player that a device, rate or buffer size chosen in Audio Settings could not be
    // opened (the device manager's error text), and what plays now.
    void tellAudioDeviceRefused (const String& error);

    //==============================================================================================
    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;
    AudioDeviceManager deviceManager;
    AudioProcessorPlayer player;
    Array<PluginInOuts> channelConfiguration;

    // Input and output together could feed the speakers back into the guitar input: muted until
    // the player says otherwise.
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    Value shouldMuteInput;
    bool autoOpenMidiDevices = false;

    std::unique_ptr<AudioDeviceManager::AudioDeviceSetup> options;
    Array<MidiDeviceInfo> lastMidiDevices;
    std::unique_ptr<FileChooser> stateFileChooser;

private:
    class SettingsDialogContent;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const String& errorMessage) override;

    void valueChanged (Value& value) override;
    void timerCallback() override;

    void setupAudioDevices (bool enableAudioInput, const String& preferredDefaultDeviceName,
                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void shutDownAudioDevices();
    void watchAudioDevice();
    // Opens a stored set-up again with the channels of the start; the MIDI inputs stay as they are.
    void reopenAudioDevice (const XmlElement& setUp);
    // The processor's queue of notices; null without the product's processor.
    ZePlayerNotices* playerNotices() const;
    // The one notice about the audio device, replacing whatever was said of it before.
    void tellAboutAudioDevice (const String& heading, const String& detail);

    // Audio-thread storage, sized when the device starts. The player never sees a block longer
    // than the device announced, so a device that delivers more is cut into such blocks.
    AudioBuffer<float> silentInput;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int maximumBlockSize = 0;

    // Reads the processor and writes the settings: the destructor ends it before either goes.
    std::unique_ptr<ZeFilterStateAutosave> autosave;

    // The stored device set-up when it opened no device at start: kept for the next start (a JACK
    // server not running yet, an interface unplugged) until a device starts during the run. The
    // device manager would otherwise store the empty set-up it fell back to, and a MIDI input it
    // reopens from the stored set-up is enough to make it do so.
    std::unique_ptr<XmlElement> unopenedAudioSetup;
    std::atomic<bool> audioDeviceStarted { false };
    int audioInputsNeeded = 0, audioOutputsNeeded = 0;

    // Made before the devices open (the audio thread may report an error at once), started after.
    ZeAudioDeviceWatch deviceWatch { deviceManager };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};
} // namespace juce
