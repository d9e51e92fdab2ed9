/*
 * Checks what ZePluginAudioProcessor reports to a host: its name, MIDI flags, tail, editor and
 * preset flags, the bus layouts it accepts per deliverable, the 21-entry program list, the
 * editor's size and the factory function. The VST3 and other plug-in instances are compared on the
 * same layout table, then a standalone instance is checked on it under harness::ScopedStandalone.
 * ScopedWrapperType must wrap only the construction it is meant for, because its destructor resets
 * the type for every later processor.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using Set = juce::AudioChannelSet;

namespace
{
// Buses are added in list order, so an empty list gives a layout with no bus of that direction, as
// the "no input bus" and "no output bus" cases need.
juce::AudioProcessor::BusesLayout layout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout l;
    for (auto& s : inputs)
        l.inputBuses.add (s);
    for (auto& s : outputs)
        l.outputBuses.add (s);
    return l;
}

// Each flag is the expected checkBusesLayoutSupported result for one deliverable: VST3, another
// plug-in wrapper, and the standalone program.
struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool vst3;
    bool otherPlugin;
    bool standalone;
};

// The processors made while it lives report the given wrapper, as a plug-in wrapper's do.
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
    // Resets to wrapperType_Undefined so processors built after the scope do not report the
    // wrapper too.
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};
} // namespace

TEST (ProcessorHost, AnswersTheHost)
{
    ZePluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "VARDO");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_TRUE (processor.isPresetReady());
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

// The VST3 plug-in takes a stereo input only: a host that announces a mono input for a mono track
// may still hand over both channels, which the VST3 wrapper answers with a silent block.
TEST (ProcessorHost, BusLayoutsByDeliverable)
{
    const LayoutCase cases[] = {
        { "mono in, stereo out", layout ({ Set::mono() }, { Set::stereo() }), false, true, true },
        { "stereo in, stereo out", layout ({ Set::stereo() }, { Set::stereo() }), true, true, false },
        { "three in", layout ({ Set::createLCR() }, { Set::stereo() }), false, false, false },
        { "mono out", layout ({ Set::mono() }, { Set::mono() }), false, false, false },
        { "stereo in, mono out", layout ({ Set::stereo() }, { Set::mono() }), false, false, false },
        { "no input bus", layout ({}, { Set::stereo() }), false, false, false },
        { "no output bus", layout ({ Set::mono() }, {}), false, false, false },
        { "quad out", layout ({ Set::mono() }, { Set::quadraphonic() }), false, false, false },
    };

    // Built inside its own scope so the VST3 type is reset before otherPlugin is constructed;
    // otherPlugin therefore reports the undefined wrapper.
    std::unique_ptr<ZePluginAudioProcessor> vst3;
    {
        const ScopedWrapperType type (juce::AudioProcessor::wrapperType_VST3);
        vst3 = std::make_unique<ZePluginAudioProcessor>();
    }
    ZePluginAudioProcessor otherPlugin;
    for (auto* plugin : { vst3.get(), &otherPlugin })
    {
        // Outside the standalone, both instances start with a stereo input and a stereo output.
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
        EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    }
    for (const auto& c : cases)
    {
        EXPECT_EQ (vst3->checkBusesLayoutSupported (c.layout), c.vst3) << "VST3: " << c.name;
        EXPECT_EQ (otherPlugin.checkBusesLayoutSupported (c.layout), c.otherPlugin) << "other plug-in: " << c.name;
    }

    // Comes after the plug-in checks so that only the program built below is standalone; it starts
    // with a single input channel.
    harness::ScopedStandalone standalone;
    ZePluginAudioProcessor program;
    EXPECT_EQ (program.getTotalNumInputChannels(), 1);
    for (const auto& c : cases)
        EXPECT_EQ (program.checkBusesLayoutSupported (c.layout), c.standalone) << "standalone: " << c.name;
}

TEST (ProcessorHost, ProgramsNameTheStageActions)
{
    ZePluginAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 21);

    const char* names[] = { "Default", "Next Scene", "Prev Scene", "Slot 1", "Slot 2", "Slot 3", "Slot 4",
                            "Slot 5", "Slot 6", "Next Slot", "Prev Slot", "Tuner", "Compressor", "Overdrive",
                            "Amp Ch", "Delay", "Reverb", "Chorus", "Phaser", "Dyn Control", "Tap Tempo" };
    // Index 0 is "Default" and indexes 1 to 20 are the stage actions, so the count is 21.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (processor.getProgramName (i), juce::String (names[i])) << i;

    // Indexes outside 0..20 give an empty name instead of failing.
    EXPECT_EQ (processor.getProgramName (21), juce::String());
    EXPECT_EQ (processor.getProgramName (-1), juce::String());

    // Whatever is chosen, including 3 and the out-of-range 99, getCurrentProgram still answers 0.
    processor.setCurrentProgram (3);
    processor.setCurrentProgram (0);
    processor.setCurrentProgram (99);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorHost, CreatesItsEditorAtTheStoredSize)
{
    ZePluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 910);
    EXPECT_EQ (editor->getHeight(), 700);
}

TEST (ProcessorHost, FactoryFunctionMakesTheProcessor)
{
    // createPluginFilter is the factory a wrapper calls; the dynamic_cast checks that it returns
    // this processor's own class.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<ZePluginAudioProcessor*> (processor.get()), nullptr);
}
