#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

#include "dsp/ZeAmp.h"
#include "dsp/ZeCabConvolution.h"
#include "dsp/ZeChorus_I.h"
#include "dsp/ZeComp_I.h"
#include "dsp/ZeDelay_I.h"
#include "dsp/ZeDynamicControl_I.h"
#include "dsp/ZeNoiseGate_I.h"
#include "dsp/ZeOverdrive_I.h"
#include "dsp/ZePeakLimiter.h"
#include "dsp/ZePhaser_I.h"
#include "dsp/ZePrePostEQ_I.h"
#include "dsp/ZeRequestFlag.h"
#include "dsp/ZeReverb_I.h"
#include "dsp/ZeTuner.h"
#include "processor/StageMidiMap.h"
#include "processor/StageModeFile.h"
#include "processor/ZeFileStamp.h"
#include "processor/ZeMessageThreadCaller.h"
#include "processor/ZeMidiHandoff.h"
#include "processor/ZeOscHandoff.h"
#include "processor/ZeOscReceiver.h"
#include "processor/ZePlayerNotices.h"
#include "processor/ZeProgramQueue.h"

// The one audio processor of every deliverable: buses, parameters, the fixed signal chain, state,
// presets, stage mode and remote control.
//
// Threads: processBlock runs on the audio thread and never allocates, locks or touches files.
// Values shared with other threads are atomics; changes that touch several fields are requested
// from other threads and carried out by the audio thread at its next block. Every call into the
// editor or the stage-mode listeners goes through `messageThread`.
class ZePluginAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::Timer,
                               public juce::AsyncUpdater
{
public:
    class StageModeListener
    {
    public:
        virtual ~StageModeListener() = default;
        virtual void stageModeChanged() = 0;
    };

    ZePluginAudioProcessor();
    ~ZePluginAudioProcessor() override;

    // The UDP port remote control listens on; 0 leaves it closed. Read at construction: programs
    // that run many processors side by side (the tests) set it before constructing any.
    static inline std::atomic<int> remoteControlPort { 9093 };

    //==============================================================================================
    const juce::String getName() const override { return "VARDO"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // While the host bypasses the plug-in (JUCE's VST3 wrapper calls it in place of processBlock):
    // the audio passes as the framework passes it, and MIDI and programs work as in any block.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 21; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================================
    // Audio path.
    void resetDspState() noexcept;
    void resetEffectTails() noexcept;
    // From threads other than the audio thread: the full reset happens at the start of the next
    // block (or at the next prepare).
    void requestDspReset() noexcept { dspResetRequest.request(); }
    void updateMeterLevel (const float* samples, int count, int meterIndex) noexcept;
    float getMeterLevel (int index) const noexcept { return meterLevels[(size_t) index].load (std::memory_order_relaxed); }
    // Set by the standalone program while no audio device plays (none could be opened, or the one
    // that played stopped or went away): the meters say so instead of holding the last levels,
    // which are cleared. Never set in the plug-ins, where the host runs the audio.
    void setAudioDeviceOffline (bool offline) noexcept;
    bool isAudioDeviceOffline() const noexcept { return audioDeviceOffline.load (std::memory_order_relaxed); }
    int getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    // True while the delay's tempo follows the host: Sync is on and the host has reported a tempo
    // (plug-ins only). Meanwhile "delayBpm" is the host's and never marks the preset modified.
    bool isFollowingHostTempo() const noexcept;

    // Parameters.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // Once, at construction.
    void bindParameters();
    // After a state or preset load: the page shown is the restored "fxVisible" (any thread).
    void followRestoredPage();
    // After a state or preset load: what the host reads of each parameter is the loaded value.
    void publishRestoredValues();
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Presets.
    // The active preset is set from the message thread and from the host's state thread.
    juce::File getActivePresetFile() const
    {
        const std::lock_guard<std::mutex> lock (activePresetLock);
        return activePresetFile;
    }
    juce::File getDefaultPresetFile() const { return defaultPresetFile; }
    // Loading (loadNow, or loadActivePreset) refuses a file that holds no readable preset block:
    // it returns false and changes nothing, neither the active preset nor the slot, the sound or
    // the modified marker, and tells onPresetUnreadable.
    bool setActivePresetFile (const juce::File& file, bool loadNow, bool clearSlot);
    // The same as loading `file` at once, for a preset block already read from it.
    void setActivePresetFile (const juce::File& file, juce::XmlElement& state, bool clearSlot);
    bool loadActivePreset();
    // Writes the current state as a preset block. When the file cannot be written, or the block
    // would be one the reader refuses (ZePresetBlock::isWithinBounds), the old file is left as it
    // was, the preset counts as modified as before, and the result's message is the player's
    // reason.
    juce::Result savePresetFile (const juce::File& target);
    juce::Result saveActivePreset();
    // The current state as a preset file holds it: the impulse response's path below the IRs
    // folder, this version's verId. None when the tree cannot be copied.
    std::unique_ptr<juce::XmlElement> makePresetState();
    bool isStateEqualToActivePreset();
    void markPresetModified();
    bool isPresetModified() const noexcept { return presetModified.load(); }
    bool isPresetReady() const noexcept { return presetReady.load(); }
    void timerCallback() override;

    // Stage mode (message thread). Scene and slot changes tell the stage-mode listeners; edits
    // and MIDI learn write StageMode.json at once. A save that fails leaves the file as it was
    // and tells the player, once until a save succeeds again. A save that would take the file
    // past the bounds it is read within (StageModeFile) writes nothing and is told each time.
    //
    // Other instances (plug-ins, the standalone program) share the file. Each edit and each
    // learned message is made on the file as it is at that moment, under a lock all of them take
    // (ZeFileLock), so no instance undoes what another saved; an edit that could not be saved is
    // made again with the next one. Scene changes, slot selections and MIDI take up what others
    // saved meanwhile, as does the stage-mode panel whenever the player looks.
    bool saveStageModeFile();
    // Takes up what another instance saved since this one last read or wrote the file: true when
    // the set-up (and with it the remote-control tables) was read anew. Costs one look at the
    // file's entry when nothing changed. A file that cannot be read is left to the next edit.
    bool followStageModeFile();
    // Reads StageMode.json (construction does it first) and rebuilds the OSC and MIDI tables.
    void loadStageModeFile();
    // The load's last step: the OSC addresses, command texts and MIDI map from stageModeData.
    void buildRemoteControlTables();
    void nextScene();
    void previousScene();
    void selectSlot (int slot);
    // Edits of the current scene. Names longer than StageModeFile::maximumNameLength are cut to
    // it. False when the edit was refused because the file would be too large (the scene keeps
    // what it held, the player is told) or names no slot; an edit kept while its file cannot be
    // written counts as made.
    bool setSlotPreset (const juce::String& name, int slot);
    bool setSceneName (const juce::String& name);
    bool setSlotName (const juce::String& name, int slot);
    void addStageModeListener (StageModeListener* listener);
    void removeStageModeListener (StageModeListener* listener);

    // Stage actions. Called from any thread other than the audio thread, an action is handed to
    // the message thread and performed there.
    void performStageAction (int index);
    void setParameterValueWithGesture (const juce::String& parameterId, float normalisedValue);

    // Remote control (message thread). A message's address picks the action; its arguments are
    // never read.
    void oscAddressReceived (const juce::String& address);
    // Performs what the receiving thread queued (pendingOsc), all of it, and tells the player
    // once about actions dropped meanwhile.
    void handleRemoteActions();
    // The UDP port this instance listens on, or waits for; 0 when remote control is off.
    int getRemoteControlPort() const noexcept { return oscPort; }
    // True while another program holds the port and this instance waits for it.
    bool isRemoteControlPortTaken() const noexcept { return oscReceiver.isWaitingForPort(); }
    void oscMessageReceived (const juce::OSCMessage& message);
    void handleAsyncUpdate() override;
    void assignLearnedMidi (const juce::MidiMessage& message, int index);

    // True in the standalone program only.
    static bool isStandalone() noexcept { return juce::JUCEApplicationBase::isStandaloneApp(); }

    // Queues a notice for the editor's dialog (ZePlayerNotices), now or whenever an editor opens;
    // from any thread but the audio thread.
    void tellPlayer (const juce::String& heading, const juce::String& detail);

    //==============================================================================================
    std::atomic<int> editorWidth { 910 };
    std::atomic<int> editorHeight { 700 };

    std::atomic<float>* rawInputGaindB = nullptr;
    std::atomic<float> inputGainLinear { 1.0f };
    std::atomic<float>* rawOutputGaindB = nullptr;
    std::atomic<float> outputGainLinear { 1.0f };
    std::atomic<int> visibleFxTab { 1 };
    std::atomic<int> hostBpm { 80 };
    // Set once the host has reported a tempo: until then 80 is no tempo of the host's.
    std::atomic<bool> hasHostTempo { false };

    juce::StringArray presetParameterIds;
    juce::AudioProcessorValueTreeState apvts;

    std::function<void()> onPresetStateChanged;
    // Set by the editor's top bar for as long as it lives; called on the message thread with a
    // preset file that was to be loaded (chosen, stepped to, named by a slot) but cannot be read.
    std::function<void (const juce::File&)> onPresetUnreadable;

    ZeTuner tuner;
    ZeDynamicControl_I dynamicControl;
    ZePrePostEQ_I prePostEq;
    ZeNoiseGate_I noiseGate;
    ZeComp_I compressor;
    ZeOverdrive_I overdrive;
    ZeChorus_I chorus;
    ZePhaser_I phaser;
    ZeAmp amp;
    ZeCabConvolution cabinet;
    ZeDelay_I delay;
    ZeReverb_I reverb;

    std::array<std::atomic<float>, 4> meterLevels {};
    std::atomic<bool> audioDeviceOffline { false };

    double lastSampleRate = 48000.0;
    int lastBlockSize = 1;
    std::atomic<bool> isLoadingState { false };

    juce::File rootFolder, irFolder, presetFolder, stageModeFile;
    juce::var stageModeData;
    std::atomic<int> currentScene { 0 };
    std::atomic<int> currentSlot { -1 };
    juce::StringArray oscAddresses, oscCommandTexts;
    StageMidiMap midiMap;
    juce::StringArray stageActionKeys, stageActionNames;
    juce::ListenerList<StageModeListener> stageModeListeners;
    // The tap-tempo clock in milliseconds (the high-resolution counter); tests replace it.
    std::function<double()> tapTempoClock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    // The clock that host program changes and restores are timed by (milliseconds, any thread,
    // the audio thread included); tests replace it.
    std::function<juce::uint32()> programClock { [] { return juce::Time::getMillisecondCounter(); } };

    ZeMidiHandoff pendingMidi;
    // The actions OSC messages picked, on their way from the receiving thread.
    ZeOscHandoff pendingOsc;
    std::atomic<int> midiLearnActionIndex { -1 };

    std::atomic<bool> presetReady { true };
    // Set once a host state has been restored or a preset loaded: from then on the parameters are
    // the user's, and opening the editor must not replace them with the default preset.
    std::atomic<bool> hasLoadedState { false };
    std::atomic<bool> presetModified { false };
    juce::File defaultPresetFile;
    juce::File activePresetFile;

    ZePeakLimiter outputLimiter;
    bool wasPlaying = false;
    juce::AudioPlayHead::PositionInfo lastPositionInfo;

    const juce::StringArray presetExcludedParameterIds { "inputGaindB", "outputGaindB", "fxVisible",
                                                         "isTunerMuted", "tunerPitch" };

    // Calls into the editor and the listeners, always on the message thread.
    ZeMessageThreadCaller messageThread;
    // What the player is still to be told (message thread).
    ZePlayerNotices playerNotices;

    // The remote-control port. Declared after messageThread and pendingOsc, which its thread
    // hands actions to: it stops first. Only a notification bit is set per datagram, never a
    // message posted.
    ZeOscReceiver oscReceiver { [this] (int action)
                                {
                                    if (pendingOsc.offer (action))
                                        messageThread.notifyLater (oscNotification);
                                } };

private:
    static BusesProperties makeBusesProperties();

    // Parameter blocks, in host order.
    static void addTunerParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
    static void addDynamicControlParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addCutFilterParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addGateParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addCompressorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addOverdriveParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addAmpParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addChorusParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addPhaserParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addDelayParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);
    static void addReverbParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, juce::StringArray& ids);

    void prepareModules (double sampleRate, int hostBlockSize);
    void resetForPlayback() noexcept;
    // The start of every block, bypassed or not: its MIDI and the programs waiting for it.
    void takeBlockEvents (const juce::MidiBuffer& midi) noexcept;
    void processChain (juce::AudioBuffer<float>& buffer) noexcept;
    void readHostPosition() noexcept;
    // The tempo "delayBpm" takes while following the host: the host's, within the knob's range.
    float followedTempo() const noexcept;
    bool tempoNeedsFollowing() const noexcept;
    // Message thread: sets "delayBpm" to the host's tempo when it follows and differs.
    void followHostTempo();
    static void applyGain (juce::AudioBuffer<float>& buffer, float gain) noexcept;

    void installFactoryContent();
    juce::var readStageModeFile();
    enum class StageModeSave
    {
        saved,
        notWritten,
        tooLarge
    };
    // Writes the set-up whole; a failed `refusal` is told as the reason it was not written.
    StageModeSave storeStageModeData (const juce::Result& refusal = juce::Result::ok());
    // One edit of the set-up, made on the file as it is now (see saveStageModeFile). `makeEdits`
    // runs once the file is read, on the set-up and tables as read.
    StageModeSave changeStageMode (const std::function<StageModeFile::Edits()>& makeEdits);
    // The set-up read from the file, with this session's unsaved edits on top, becomes the session's.
    void adoptStageModeData (juce::var data);
    // Moves a StageMode.json that cannot be read out of the way, where a link leads when it is one;
    // none when it stays where it is.
    juce::File setStageModeFileAside();
    bool setSceneMember (const juce::Identifier& key, const juce::String& text);
    void connectRemoteControl();
    juce::File findSlotPresetFile (const juce::String& name) const;
    // The impulse response a preset names (cab_IRid), where it is found on this machine.
    juce::File presetImpulseResponse (const juce::XmlElement& preset) const;
    // After the cabinet was given `named`, the response that a preset or a host state names by
    // `storedPath`: true when it plays the default instead. The player is then told which file,
    // once, unless the data named none.
    bool tellImpulseResponseFallBack (const juce::String& storedPath, const juce::File& named);
    // The preset block of a file; none when it cannot be read.
    static std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file);
    void reportUnreadablePreset (const juce::File& file);
    // Loads a preset block that was read from the active preset file.
    void applyPreset (juce::XmlElement& state);
    // The file becomes the active preset (and the slot is cleared when asked); nothing is loaded.
    // The one place the active preset is set: only a regular ".xml" file inside the Presets
    // folder, links followed, becomes it; any other file leaves no active preset.
    void makeActivePresetFile (const juce::File& file, bool clearSlot);
    void notifyStageModeListeners();
    void repaintEditor();
    void switchParameter (const juce::String& parameterId);
    void switchTunerPage();
    void tapTempo();
    void handlePendingPrograms();

    // Every load makes the preset settle for 300 ms. The timer starts on the message thread; a
    // start still on its way there keeps the preset unsettled even if an earlier timer fires.
    void startSettleTimer();
    std::atomic<int> settleStartsPending { 0 };
    mutable std::mutex activePresetLock;

    bool hasBeenPrepared = false;
    ZeRequestFlag dspResetRequest;

    // Host program changes may arrive on any thread, the audio thread included; their stage
    // actions run on the message thread in arrival order.
    ZeProgramQueue programQueue { [this] { return programClock(); } };
    int programNotification = -1;
    int midiNotification = -1;
    int oscNotification = -1;
    int presetModifiedNotification = -1;
    int tempoNotification = -1;
    std::atomic<float>* rawDelaySyncOn = nullptr;
    std::atomic<float>* rawDelayBpm = nullptr;

    // Set once the player has heard that a host state was saved without the parts this version
    // does not read (getStateInformation, any thread).
    std::atomic<bool> stateTrimmingTold { false };

    // Set when a StageMode.json that could not be read could not be moved aside either: the
    // session then runs on the defaults and never writes over the user's file.
    bool stageModeFileLocked = false;
    // Set while the saves of StageMode.json fail: the player has been told.
    bool stageModeSaveFailing = false;
    // Edits not in the file yet (its saves failed), one per member, oldest first.
    StageModeFile::Edits unsavedStageModeEdits;
    // StageMode.json as this instance last read or wrote it.
    ZeFileStamp stageModeFileStamp;

    int oscPort = 0;
    // Copies of one action that came together, as many times as their number requires.
    void performRemoteAction (int action, int copies);
    // OSC actions dropped and not yet told, and when the last such notice went (message thread).
    juce::uint32 oscDropsUntold = 0;
    juce::uint32 lastOscDropNoticeMs = 0;
    bool oscDropsTold = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZePluginAudioProcessor)
};
