/*
 * Test helpers that work a processor from outside. They swap the application factory for the life
 * of a guard, set parameters in their own units and pump the message loop. They also ask the
 * system for a free UDP port, run one block with a copy of the MIDI, and empty the player notice
 * queue.
 */
#include "support/ProcessorHarness.h"

namespace harness
{
namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

ScopedStandalone::ScopedStandalone() : previous (juce::JUCEApplicationBase::createInstance)
{
    // The destructor puts back the saved factory, so nested guards must end in the reverse order
    // of their creation.
    juce::JUCEApplicationBase::createInstance = &noApplication;
}

ScopedStandalone::~ScopedStandalone()
{
    juce::JUCEApplicationBase::createInstance = previous;
}

void setParameter (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    // convertTo0to1 maps the value from the parameter's own range onto the normalised 0..1 that
    // setValueNotifyingHost expects.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    // Port 0 lets the system choose, and a failed bind gives 0. The probe closes on return, so the
    // port is only known free at that moment.
    if (! probe.bindToPort (0))
        return 0;
    return probe.getBoundPort();
}

void processBlock (ZePluginAudioProcessor& processor, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // processBlock takes a mutable MIDI buffer, so the copy leaves the caller's const buffer
    // untouched.
    juce::MidiBuffer copy (midi);
    processor.processBlock (buffer, copy);
}

std::vector<ZePlayerNotices::Notice> takeNotices (ZePluginAudioProcessor& processor)
{
    std::vector<ZePlayerNotices::Notice> notices;
    // The loop ends when takeNext yields an empty result.
    while (auto notice = processor.playerNotices.takeNext())
        notices.push_back (*notice);
    return notices;
}
} // namespace harness
