#include "processor/ZePluginAudioProcessor.h"

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/StageAction.h"

#include "VardoResources.h"

juce::AudioProcessor::BusesProperties ZePluginAudioProcessor::makeBusesProperties()
{
    // The standalone program takes exactly one input channel; the plug-ins one or two.
    const auto input = ZePluginAudioProcessor::isStandalone() ? juce::AudioChannelSet::mono()
                                                              : juce::AudioChannelSet::stereo();
    return BusesProperties()
        .withInput ("Input", input, true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ZePluginAudioProcessor::ZePluginAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      apvts (*this, nullptr, "STATE", createParameterLayout()),
      amp ({ VardoResources::VARDO_CH_1_json, (size_t) VardoResources::VARDO_CH_1_jsonSize },
           { VardoResources::VARDO_CH_2_json, (size_t) VardoResources::VARDO_CH_2_jsonSize })
{
    for (int i = 0; i < StageAction::count; ++i)
    {
        stageActionKeys.add (StageAction::keys[i]);
        stageActionNames.add (StageAction::displayNames[i]);
    }

    outputLimiter.samplesPerMs = 48.0f;

    programNotification = messageThread.addNotification ([this] { handlePendingPrograms(); });
    midiNotification = messageThread.addNotification ([this] { handleAsyncUpdate(); });
    oscNotification = messageThread.addNotification ([this] { handleRemoteActions(); });
    // The echo stages' switches may change on the audio thread under automation; their tails
    // are then followed on the message thread without a message posted from there.
    const int delayTail = messageThread.addNotification ([this] { delay.followSwitchChange(); });
    const int reverbTail = messageThread.addNotification ([this] { reverb.followSwitchChange(); });
    delay.setWakeUp ([this, delayTail] { messageThread.notify (delayTail); });
    reverb.setWakeUp ([this, reverbTail] { messageThread.notify (reverbTail); });
    presetModifiedNotification = messageThread.addNotification ([this]
    {
        if (onPresetStateChanged != nullptr && getActiveEditor() != nullptr)
            onPresetStateChanged();
    });

    // The delay follows the host's tempo whether or not an editor is open: the audio thread sees
    // the tempo and asks the message thread to set the parameter, as a host or the panel would.
    tempoNotification = messageThread.addNotification ([this] { followHostTempo(); });

    installFactoryContent();
    loadStageModeFile();

    apvts.replaceState (juce::ValueTree ("VARDO_STATE"));
    bindParameters();

    for (const auto& id : presetParameterIds)
        apvts.addParameterListener (id, this);
    apvts.addParameterListener ("inputGaindB", this);
    apvts.addParameterListener ("outputGaindB", this);

    dynamicControl.setParameterTree (apvts);

    // Remote actions read the bound parameters, so OSC starts only now.
    connectRemoteControl();
}

ZePluginAudioProcessor::~ZePluginAudioProcessor()
{
    oscReceiver.disconnect();
    cancelPendingUpdate();
}

juce::AudioProcessorEditor* ZePluginAudioProcessor::createEditor()
{
    return new ZePluginAudioProcessorEditor (*this);
}

void ZePluginAudioProcessor::tellPlayer (const juce::String& heading, const juce::String& detail)
{
    messageThread.call ([this, heading, detail] { playerNotices.post ({ heading, detail }); });
}

bool ZePluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();

    // The VST3 plug-in keeps a stereo input. A host that puts it on a mono track may announce a
    // mono input and still hand over both channels of the bus (Ardour 7.3 does); the framework's
    // VST3 wrapper then gives the plug-in a silent block. With the input kept stereo the host feeds
    // the track's one channel in, and the chain reads the first channel either way.
    bool inputOk = inputs == 1 || inputs == 2;
    if (isStandalone())
        inputOk = inputs == 1;
    else if (wrapperType == wrapperType_VST3)
        inputOk = inputs == 2;

    return inputOk && outputs == 2 && inputs <= outputs;
}

const juce::String ZePluginAudioProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Default";
    if (index >= 1 && index <= StageAction::count)
        return stageActionNames[index - 1];
    return {};
}

void ZePluginAudioProcessor::setCurrentProgram (int index)
{
    // A host may change programs on any thread, the audio thread included; the action itself
    // loads files and calls the editor, so it runs on the message thread. There it waits for the
    // next turn of the loop: a host that restores a state sends the program in the same go, and
    // the restore drops it (ZeProgramQueue says which programs count as part of a restore).
    if (index < 1 || index > StageAction::count)
        return;

    if (programQueue.push (index - 1))
        messageThread.notifyLater (programNotification);
}

void ZePluginAudioProcessor::handlePendingPrograms()
{
    for (int action = programQueue.pop(); action >= 0; action = programQueue.pop())
        performStageAction (action);

    // Programs held for a first block that may never come (a host that prepares an instance and
    // never runs it) are looked at again until their time is up.
    if (programQueue.isWaiting())
        messageThread.notifyAtNextPoll (programNotification);
}

void ZePluginAudioProcessor::markPresetModified()
{
    if (! presetReady.load())
        return;

    messageThread.notify (presetModifiedNotification);
    presetModified.store (true);
}

void ZePluginAudioProcessor::timerCallback()
{
    stopTimer();

    // A load on another thread whose timer start has not arrived yet keeps the preset unsettled;
    // checking again after the store closes the gap with a load that starts in between.
    if (settleStartsPending.load() == 0)
    {
        presetReady.store (true);
        if (settleStartsPending.load() != 0)
            presetReady.store (false);
    }
}

void ZePluginAudioProcessor::addStageModeListener (StageModeListener* listener)
{
    if (listener != nullptr)
        stageModeListeners.add (listener);
}

void ZePluginAudioProcessor::removeStageModeListener (StageModeListener* listener)
{
    stageModeListeners.remove (listener);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZePluginAudioProcessor();
}
