/*
 * Checks when the cabinet stage picks up an impulse-response file. A file set while the cabinet is
 * off stays pending through blocks and through a prepare with the same settings, until the cabinet
 * is switched on or a prepare arrives at a new rate. It also checks that the stage's output gain
 * depends on the prepared rate. Finally, files from the odd-response table, named by a preset or
 * by a host state, are taken only when readable. Before each test the fixture writes a short mono
 * WAV into a fresh temporary folder, and it deletes the folder afterwards.
 */
#include "support/OddImpulseResponses.h"
#include "support/ProcessorHarness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
class CabinetPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name that does not exist yet, so a folder left by an
        // earlier run is never reused.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vardo-cabinet", {}, false);
        folder.createDirectory();
        irFile = folder.getChildFile ("room.wav");

        auto stream = irFile.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Once the writer is created it owns the stream, so the unique_ptr gives it up only after
        // the null check; if creation fails, the unique_ptr still deletes the stream.
        stream.release();
        juce::AudioBuffer<float> samples (1, 600);
        // This is a decaying impulse with alternating sign: 0.5 at sample 0, shrinking by 0.99 per
        // sample to about 0.0012 at sample 599. The file is complete once the writer is destroyed
        // at the end of SetUp.
        for (int i = 0; i < 600; ++i)
            samples.setSample (0, i, 0.5f * std::pow (0.99f, (float) i) * (i % 2 == 0 ? 1.0f : -1.0f));
        writer->writeFromAudioSampleBuffer (samples, 0, 600);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Feeds silent stereo blocks of 256 samples; only the cabinet's load state is checked, so the
    // content does not matter.
    void runBlocks (ZePluginAudioProcessor& processor, int count)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            harness::processBlock (processor, buffer);
        }
    }

    juce::File folder, irFile;
};
} // namespace

TEST_F (CabinetPath, NewFileWaitsWhileTheCabinetIsOffAndLoadsWhenItIsSwitchedOn)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isCabOn", 0.0f);
    processor.prepareToPlay (48000.0, 256);
    runBlocks (processor, 2);

    processor.cabinet.setImpulseResponseFile (irFile.getFullPathName());
    // Setting the file only queues it; the load is taken later on the processing path.
    ASSERT_TRUE (processor.cabinet.isLoadPending());

    // Four blocks with the cabinet off do not take the pending file.
    runBlocks (processor, 4);
    EXPECT_TRUE (processor.cabinet.isLoadPending());

    // A prepare that changes neither rate nor block size only resets: still pending.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.cabinet.isLoadPending());

    harness::setParameter (processor, "isCabOn", 1.0f);
    // A single block after switching the cabinet on is enough to take the file.
    runBlocks (processor, 1);
    EXPECT_FALSE (processor.cabinet.isLoadPending());
    EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), irFile.getFullPathName());
}

TEST_F (CabinetPath, PrepareWithANewRateTakesAPendingFile)
{
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "isCabOn", 0.0f);
    processor.prepareToPlay (48000.0, 256);

    processor.cabinet.setImpulseResponseFile (irFile.getFullPathName());
    ASSERT_TRUE (processor.cabinet.isLoadPending());

    // A prepare at a different rate loads the pending file even though the cabinet is off.
    // Resampling 600 samples from 48 kHz to 44.1 kHz gives 600 × 44100 / 48000 = 551.25, which
    // becomes 551.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (processor.cabinet.isLoadPending());
    // Resampled from 48 kHz to the new rate.
    EXPECT_EQ (processor.cabinet.currentImpulseResponseLength(), 551);
}

TEST_F (CabinetPath, StageGainFollowsThePreparedRate)
{
    ZePluginAudioProcessor processor;
    processor.prepareToPlay (96000.0, 256);
    // At twice the 48 kHz rate the gain is 2.8 / √2, about 1.980.
    EXPECT_NEAR (processor.cabinet.getOutputGain(), 2.8f / std::sqrt (2.0f), 1e-5f);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_FLOAT_EQ (processor.cabinet.getOutputGain(), 2.8f);
}

// The odd files of the shared table named by a preset (by its path below the IRs folder) and by a
// host state (by its full path): the cabinet takes the ones it can read; for the others it plays
// the default, and the preset shows as modified, as for a file that is missing.
TEST (CabinetPathOddFiles, APresetOrAHostStateNamingOneGetsTheDefaultUnlessTheCabinetCanReadIt)
{
    ZePluginAudioProcessor processor;
    const auto defaultIr = processor.cabinet.getDefaultImpulseResponseFile();
    // Another file is set before each check, so a failed load cannot pass by leaving the file from
    // the previous table entry in place.
    const auto other = processor.irFolder.getChildFile ("TKS_BritClassic.wav").getFullPathName();
    const auto presetFile = processor.presetFolder.getChildFile ("User/Odd.xml");
    presetFile.getParentDirectory().createDirectory();

    // Copies the current parameter tree, replaces the cab_IRid attribute and packs it in the
    // processor's binary XML format. The same bytes serve as a preset file and as a host state.
    const auto stateNaming = [&] (const juce::String& impulseResponse)
    {
        auto xml = processor.apvts.copyState().createXml();
        xml->setAttribute ("cab_IRid", impulseResponse);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    };

    for (const auto& odd : oddresponses::table())
    {
        SCOPED_TRACE (odd.name);
        const auto file = odd.writeTo (processor.irFolder.getChildFile ("Odd"));
        const auto expected = odd.readable ? file.getFullPathName() : defaultIr;

        processor.cabinet.setImpulseResponseFile (other);
        // The preset names the file relative to the IR folder, while the host state below uses the
        // full path.
        const auto preset = stateNaming (juce::String ("Odd/") + odd.fileName);
        ASSERT_TRUE (presetFile.replaceWithData (preset.getData(), preset.getSize()));
        ASSERT_TRUE (processor.setActivePresetFile (presetFile, true, true));
        EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), expected);
        EXPECT_EQ (processor.isPresetModified(), ! odd.readable);

        processor.cabinet.setImpulseResponseFile (other);
        const auto state = stateNaming (file.getFullPathName());
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), expected);

        // Deleting the file leaves the Odd folder empty for the next table entry.
        file.deleteFile();
    }
}
