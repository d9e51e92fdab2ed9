#include "dsp/ZeImpulseResponse.h"

#include "support/AllocationCounter.h"
#include "support/OddImpulseResponses.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The first channel as JUCE's own reader gives it, from a file without metadata.
std::vector<float> decodedByJuce (const juce::MemoryBlock& bytes, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// Every sample format and layout gives what JUCE's reader decodes from the plain file, to the last
// bit, whatever metadata lies before the data: XML nested deeper than JUCE's parser survives, cue
// labels that each read to the end of the file, and ordinary chunks.
TEST (ImpulseResponse, ReadsEveryFormatAsTheFrameworkDoesWhateverMetadataItHolds)
{
    using namespace oddresponses;
    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info << chunk ("INAM", juce::MemoryBlock ("Cab 4x12", 9));
    juce::MemoryOutputStream metadata;
    metadata << chunk ("bext", juce::MemoryBlock (602, true)) << chunk ("LIST", info.getMemoryBlock())
             << chunk ("iXML", nestedXml (300000)) << chunk ("axml", nestedXml (1000))
             << chunk ("LIST", labelsOfHugeLength (16000)) << chunk ("odd ", juce::MemoryBlock ("abc", 3));

    const auto plainFiles = formats();
    const auto withMetadataFiles = formats (metadata.getMemoryBlock());
    ASSERT_EQ (plainFiles.size(), withMetadataFiles.size());

    for (size_t i = 0; i < plainFiles.size(); ++i)
    {
        SCOPED_TRACE (plainFiles[i].name);
        double expectedRate = 0.0;
        const auto expected = decodedByJuce (plainFiles[i].bytes, expectedRate);
        ASSERT_FALSE (expected.empty());

        for (const auto* bytes : { &plainFiles[i].bytes, &withMetadataFiles[i].bytes })
        {
            ZeImpulseResponse response;
            ASSERT_TRUE (response.read (std::make_unique<juce::MemoryInputStream> (*bytes, false)));
            EXPECT_EQ (response.getSampleRate(), expectedRate);
            ASSERT_EQ (response.getSamples().size(), expected.size());
            EXPECT_EQ (std::memcmp (response.getSamples().data(), expected.data(), expected.size() * sizeof (float)), 0);
        }
    }
}

// The largest file a usable response can be is read as any other; a byte more and it is refused
// by its size, before anything of it is read or allocated.
TEST (ImpulseResponse, AFileLargerThanTheLargestUsableOneIsRefusedUnread)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vardo-ir-size", {}, false);
    ASSERT_TRUE (folder.createDirectory());

    for (const juce::int64 extra : { 0, 1 })
    {
        SCOPED_TRACE (extra);
        const auto file = oddresponses::writeSparseResponse (folder.getChildFile ("large.wav"), ZeImpulseResponse::largestFileBytes + extra);
        ASSERT_EQ (file.getSize(), ZeImpulseResponse::largestFileBytes + extra);

        ZeImpulseResponse response;
        allocations::Scope scope;
        EXPECT_EQ (response.readFile (file.getFullPathName()), extra == 0);
        if (allocations::isAvailable())
            EXPECT_LE (scope.largest(), (size_t) 65536);
        EXPECT_EQ (response.getSamples().size(), extra == 0 ? 400u : 0u);
    }
    folder.deleteRecursively();
}
} // namespace
