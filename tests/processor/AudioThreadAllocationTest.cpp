// The audio thread allocates nothing: every processBlock call, with every stage on, counted on a
// thread of its own as a host's audio thread, across everything a session does between and during
// blocks: preset loads, stage actions, parameter moves from the message thread and from the audio
// thread itself, host state round trips, MIDI, program changes, a new cabinet response and the
// host's transport.

#include "processor/StageAction.h"
#include "processor/ZeConstants.h"
#include "support/AllModules.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// One thing that happens in a session: work on the message thread first, then blocks on the audio
// thread, each optionally preceded by what a host does on that thread (automation, a program
// change), run as the host runs them while it bypasses the plug-in when asked. Only the audio
// thread's part is counted.
struct Step
{
    juce::String name;
    std::function<void()> onMessageThread;
    std::function<void (int block)> beforeBlock;
    int blocks = 2;
    bool bypassed = false;
};

std::vector<juce::RangedAudioParameter*> rangedParameters (ZePluginAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

// A short response at another rate than the session's, so the engine's loader resamples it.
juce::File writeImpulseResponse (const juce::File& file, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> response (1, 2048);
    juce::Random random (99);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-i / 300.0f));

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 1, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    return file;
}

class AudioThreadAllocations : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (! allocations::isAvailable())
            GTEST_SKIP() << "allocations are not counted in this build";

        if (GetParam())
            standalone.emplace();

        processor = std::make_unique<ZePluginAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        if (! GetParam())
            processor->setPlayHead (&playHead);
        playHead.info.setBpm (120.0);
        harness::switchAllModulesOn (*processor);
        processor->prepareToPlay (sampleRate, blockSize);
        harness::skipAmpFadeIn (*processor);

        signal = testsignals::pluckedStrings (sampleRate, 8 * blockSize, 0.9f);
        buffer.setSize (2, blockSize);
    }

    void TearDown() override
    {
        processor.reset();
        standalone.reset();
    }

    // Runs the step and returns the allocations its blocks made on the audio thread.
    int run (const Step& step)
    {
        if (step.onMessageThread != nullptr)
            step.onMessageThread();
        harness::runMessageLoop (5);

        int counted = 0;
        std::thread audioThread ([&]
        {
            allocations::Scope scope;
            for (int b = 0; b < step.blocks; ++b)
            {
                if (step.beforeBlock != nullptr)
                    step.beforeBlock (b);

                const int offset = (position++ % 8) * blockSize;
                buffer.copyFrom (0, 0, signal.data() + offset, blockSize);
                buffer.copyFrom (1, 0, signal.data() + offset, blockSize);
                if (step.bypassed)
                    processor->processBlockBypassed (buffer, midi);
                else
                    processor->processBlock (buffer, midi);
            }
            counted = scope.count();
        });
        audioThread.join();

        // Whatever the blocks handed to the message thread is handled before the next step.
        harness::runMessageLoop (5);
        return counted;
    }

    void runAll (const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.name.toStdString());
            EXPECT_EQ (run (step), 0);
            ASSERT_TRUE (harness::allFinite (buffer));
        }
    }

    juce::File presetFolder() const { return processor->presetFolder; }

    std::optional<harness::ScopedStandalone> standalone;
    std::unique_ptr<ZePluginAudioProcessor> processor;
    TransportPlayHead playHead;
    std::vector<float> signal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
};
} // namespace

TEST_P (AudioThreadAllocations, SteadyPlayingAndPresetLoads)
{
    std::vector<Step> steps;
    steps.push_back ({ "steady playing", nullptr, nullptr, 8 });

    for (const auto& file : factoryPresetFiles)
    {
        const auto preset = presetFolder().getChildFile (juce::String (file));
        steps.push_back ({ "factory preset " + juce::String (file), [this, preset] { processor->setActivePresetFile (preset, true, true); }, nullptr, 3 });
        steps.push_back ({ "all on after " + juce::String (file), [this] { harness::switchAllModulesOn (*processor, true); }, nullptr, 2 });
    }

    const auto user = presetFolder().getChildFile ("User/Reliability.xml");
    steps.push_back ({ "user preset saved", [this, user]
    {
        harness::switchAllModulesOn (*processor);
        harness::setParameter (*processor, "delayFeedback", 0.9f);
        ASSERT_TRUE (processor->savePresetFile (user));
    }, nullptr, 2 });
    steps.push_back ({ "another preset", [this] { processor->setActivePresetFile (processor->getDefaultPresetFile(), true, true); }, nullptr, 2 });
    steps.push_back ({ "user preset loaded", [this, user] { processor->setActivePresetFile (user, true, true); }, nullptr, 3 });

    runAll (steps);
}

TEST_P (AudioThreadAllocations, StageActionsAndProgramChanges)
{
    std::vector<Step> steps;

    // Twice round, so every switch goes both ways and the slots load their presets.
    for (int round = 0; round < 2; ++round)
        for (int action = 0; action < StageAction::count; ++action)
            steps.push_back ({ juce::String ("stage action ") + StageAction::keys[action],
                               [this, action] { processor->performStageAction (action); }, nullptr, 2 });

    steps.push_back ({ "all on again", [this] { harness::switchAllModulesOn (*processor); }, nullptr, 2 });

    // A host may change programs on its audio thread.
    for (int program = 1; program <= StageAction::count; ++program)
        steps.push_back ({ "program " + juce::String (program), nullptr,
                           [this, program] (int b) { if (b == 0) processor->setCurrentProgram (program); }, 2 });

    // The host bypasses the plug-in from the first block after a prepare: the programs that waited
    // for that block, and one on the audio thread meanwhile.
    steps.push_back ({ "programs while the host bypasses", [this]
    {
        processor->prepareToPlay (sampleRate, blockSize);
        processor->setCurrentProgram (14);
    }, [this] (int b) { if (b == 1) processor->setCurrentProgram (13); }, 3, true });
    steps.push_back ({ "all on after the bypass", [this] { harness::switchAllModulesOn (*processor); }, nullptr, 2 });

    runAll (steps);
}

TEST_P (AudioThreadAllocations, EveryParameterMovedFromEitherThread)
{
    std::vector<Step> steps;
    const auto parameters = rangedParameters (*processor);

    // From the message thread, between blocks: each parameter to both ends and back.
    for (auto* p : parameters)
    {
        const float start = p->getValue();
        for (const float v : { 0.0f, 1.0f, 0.37f, start })
            steps.push_back ({ p->paramID + " to " + juce::String (v), [p, v] { p->setValueNotifyingHost (v); }, nullptr, 1 });
    }

    // From the audio thread, as a host's automation: every parameter moves before every block.
    steps.push_back ({ "automation on the audio thread", nullptr, [parameters] (int b)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            auto* p = parameters[i];
            const float v = std::fmod (0.21f + 0.37f * (float) (b + (int) i), 1.0f);
            p->beginChangeGesture();
            p->setValueNotifyingHost (v);
            p->endChangeGesture();
        }
    }, 6 });

    steps.push_back ({ "all on again", [this] { harness::switchAllModulesOn (*processor); }, nullptr, 2 });
    steps.push_back ({ "automation back to the defaults", nullptr, [parameters] (int)
    {
        for (auto* p : parameters)
            p->setValueNotifyingHost (p->getDefaultValue());
    }, 2 });

    runAll (steps);
}

TEST_P (AudioThreadAllocations, HostStateMidiCabinetAndTransport)
{
    std::vector<Step> steps;

    juce::MemoryBlock allOn;
    processor->getStateInformation (allOn);

    steps.push_back ({ "state saved and restored", [this]
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }, nullptr, 3 });
    steps.push_back ({ "default preset then the saved state", [this, allOn]
    {
        processor->setActivePresetFile (processor->getDefaultPresetFile(), true, true);
        processor->setStateInformation (allOn.getData(), (int) allOn.getSize());
    }, nullptr, 3 });

    // MIDI in the block: the mapped program changes and the tap-tempo controller, and events no
    // action maps. The buffers are filled before the audio thread runs.
    steps.push_back ({ "program changes in the MIDI", [this]
    {
        midi.clear();
        for (int program = 0; program < 21; ++program)
            midi.addEvent (juce::MidiMessage::programChange (1, program), program);
    }, nullptr, 2 });
    steps.push_back ({ "controllers in the MIDI", [this]
    {
        midi.clear();
        for (int i = 0; i < 8; ++i)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 10 * i);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 10 * i + 5);
            midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, i), 10 * i + 6);
        }
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200);
    }, nullptr, 3 });
    steps.push_back ({ "a full MIDI buffer", [this]
    {
        midi.clear();
        for (int i = 0; i < 2 * ZeMidiHandoff::capacity; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i % 128), i % blockSize);
    }, nullptr, 2 });
    steps.push_back ({ "no MIDI", [this] { midi.clear(); harness::switchAllModulesOn (*processor); }, nullptr, 2 });

    // New cabinet responses: the factory files, and files at other rates that the engine's loader
    // resamples. The engine takes a response over some blocks after its loader has built it.
    const auto irFolder = processor->irFolder;
    for (const auto& file : factoryIrFiles)
    {
        const auto path = irFolder.getChildFile (juce::String (file)).getFullPathName();
        steps.push_back ({ "cabinet " + juce::String (file), [this, path] { processor->cabinet.setImpulseResponseFile (path); }, nullptr, 2 });
        steps.push_back ({ "cabinet taking over", [] { juce::Thread::sleep (30); }, nullptr, 4 });
    }
    for (const double rate : { 48000.0, 96000.0, 22050.0 })
    {
        const auto path = writeImpulseResponse (irFolder.getChildFile ("Reliability_" + juce::String ((int) rate) + ".wav"), rate).getFullPathName();
        steps.push_back ({ "cabinet at " + juce::String (rate), [this, path] { processor->cabinet.setImpulseResponseFile (path); }, nullptr, 2 });
        steps.push_back ({ "cabinet taking over", [] { juce::Thread::sleep (30); }, nullptr, 4 });
    }

    // The host's transport starts and stops (starting clears the effect tails), and its tempo moves.
    for (int i = 0; i < 4; ++i)
        steps.push_back ({ "transport " + juce::String (i % 2 == 0 ? "starts" : "stops"), [this, i]
        {
            playHead.info.setIsPlaying (i % 2 == 0);
            playHead.info.setBpm (90.0 + 20.0 * i);
        }, nullptr, 2 });

    runAll (steps);
}

INSTANTIATE_TEST_SUITE_P (Deliverables, AudioThreadAllocations, testing::Values (false, true),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "Standalone" : "PlugIn"; });
