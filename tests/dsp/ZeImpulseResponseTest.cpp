#include "dsp/ZeImpulseResponse.h"

#include "support/AllocationCounter.h"
#include "support/OddImpulseResponses.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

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

// A file of `total` bytes whose first bytes are `head` and the rest silence, read from nowhere:
// it counts what is read of the rest.
class LongFile : public juce::InputStream
{
public:
    LongFile (juce::MemoryBlock headToUse, juce::int64 totalToUse, juce::int64& readBeyondHeadToUse)
        : head (std::move (headToUse)), total (totalToUse), readBeyondHead (readBeyondHeadToUse)
    {
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, total, newPosition);
        return true;
    }

    int read (void* destination, int bytes) override
    {
        const int n = (int) std::min ((juce::int64) juce::jmax (0, bytes), total - position);
        auto* out = static_cast<char*> (destination);
        for (int i = 0; i < n; ++i, ++position)
        {
            out[i] = position < (juce::int64) head.getSize() ? static_cast<const char*> (head.getData())[position] : 0;
            if (position >= (juce::int64) head.getSize())
                ++readBeyondHead;
        }
        return n;
    }

private:
    const juce::MemoryBlock head;
    const juce::int64 total;
    juce::int64& readBeyondHead;
    juce::int64 position = 0;
};

// What the cabinet refuses for its headers alone is refused by the judgement of the headers, which
// takes everything the reader takes: only a file whose samples are the fault passes it and is
// refused when read. The judgement reads nothing of the data, however long the file says it is.
TEST (ImpulseResponse, TheHeadersAreJudgedAsTheReaderJudgesThemWithoutReadingTheData)
{
    using namespace oddresponses;
    const std::set<std::string> refusedForTheirSamples { "NotANumber", "Infinity", "HugeSample", "OnlyZeros" };
    std::vector<std::pair<std::string, juce::MemoryBlock>> files;
    for (const auto& odd : table())
        if (! odd.isPipe)
            files.emplace_back (odd.name, odd.bytes);
    for (auto& format : formats())
        files.emplace_back (format.name, std::move (format.bytes));

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const bool readable = ZeImpulseResponse().read (std::make_unique<juce::MemoryInputStream> (bytes, false));
        EXPECT_EQ (ZeImpulseResponse::hasUsableHeaders (std::make_unique<juce::MemoryInputStream> (bytes, false)),
                   readable || refusedForTheirSamples.count (name) > 0);
    }

    // Takes of a recorder (48 kHz, two channels of 24 bits) as long as the file says, and one of
    // 20 seconds at the same rate, which passes and is then read through to find only silence.
    const struct
    {
        const char* name;
        juce::int64 bytes;
        bool passes;
    } takes[] = {
        { "1.5 GB", 1500000000, false },
        { "1.0 GB", 1000000000, false },
        { "20 seconds", 44 + 20 * 48000 * 6, true },
        { "a frame more", 44 + 20 * 48000 * 6 + 6, false },
    };
    for (const auto& take : takes)
    {
        SCOPED_TRACE (take.name);
        juce::MemoryOutputStream head;
        head.write ("RIFF", 4);
        head.writeInt ((int) (take.bytes - 8));
        head.write ("WAVE", 4);
        head << fmtChunk (1, 2, 48000, 24);
        head.write ("data", 4);
        head.writeInt ((int) (take.bytes - 44));

        juce::int64 readOfTheData = 0;
        EXPECT_EQ (ZeImpulseResponse::hasUsableHeaders (std::make_unique<LongFile> (head.getMemoryBlock(), take.bytes, readOfTheData)),
                   take.passes);
        EXPECT_EQ (readOfTheData, 0);

        EXPECT_FALSE (ZeImpulseResponse().read (std::make_unique<LongFile> (head.getMemoryBlock(), take.bytes, readOfTheData)));
        EXPECT_EQ (readOfTheData, take.passes ? take.bytes - 44 : 0);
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
