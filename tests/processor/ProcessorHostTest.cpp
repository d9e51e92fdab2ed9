#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using Set = juce::AudioChannelSet;

namespace
{
juce::AudioProcessor::BusesLayout layout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    juce::AudioProcessor::BusesLayout l;
    for (auto& s : inputs)
        l.inputBuses.add (s);
    for (auto& s : outputs)
        l.outputBuses.add (s);
    return l;
}

struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool plugin;
    bool standalone;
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

TEST (ProcessorHost, BusLayoutsByDeliverable)
{
    const LayoutCase cases[] = {
        { "mono in, stereo out", layout ({ Set::mono() }, { Set::stereo() }), true, true },
        { "stereo in, stereo out", layout ({ Set::stereo() }, { Set::stereo() }), true, false },
        { "three in", layout ({ Set::createLCR() }, { Set::stereo() }), false, false },
        { "mono out", layout ({ Set::mono() }, { Set::mono() }), false, false },
        { "no input bus", layout ({}, { Set::stereo() }), false, false },
        { "no output bus", layout ({ Set::mono() }, {}), false, false },
        { "quad out", layout ({ Set::mono() }, { Set::quadraphonic() }), false, false },
    };

    ZePluginAudioProcessor plugin;
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Output");
    for (const auto& c : cases)
        EXPECT_EQ (plugin.checkBusesLayoutSupported (c.layout), c.plugin) << "plug-in: " << c.name;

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
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (processor.getProgramName (i), juce::String (names[i])) << i;

    EXPECT_EQ (processor.getProgramName (21), juce::String());
    EXPECT_EQ (processor.getProgramName (-1), juce::String());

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
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<ZePluginAudioProcessor*> (processor.get()), nullptr);
}
