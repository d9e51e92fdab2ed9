#include "dsp/ZeCabConvolution.h"

#include "VardoResources.h"
#include "support/AllocationCounter.h"
#include "support/OddImpulseResponses.h"
#include "support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vardo-cab-test", {}, false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    const juce::File folder;
};

// Decaying noise, different for every seed.
std::vector<float> decayingNoise (int length, unsigned seed, float decayPerSample = 0.9995f)
{
    std::vector<float> out ((size_t) length);
    juce::Random random ((juce::int64) seed);
    float envelope = 0.8f;
    for (auto& x : out)
    {
        x = (random.nextFloat() * 2.0f - 1.0f) * envelope;
        envelope *= decayPerSample;
    }
    return out;
}

// A mono WAV file; 32 bits means float samples, so the file holds the values exactly.
juce::File writeWav (const juce::File& file, const std::vector<float>& samples, double rate, int bits = 32)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    stream.release(); // the writer owns it now
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    return file;
}

std::vector<float> decode (const void* data, size_t size)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

std::vector<float> factoryResponse()
{
    return decode (VardoResources::TKS_AmericanClassic_wav, (size_t) VardoResources::TKS_AmericanClassic_wavSize);
}

// The engine scales every response so that its energy is 1/64 (0.125 in amplitude).
std::vector<float> expectedOutput (const std::vector<float>& response, float gain, int length)
{
    double energy = 0.0;
    for (auto x : response)
        energy += (double) x * x;
    const double scale = 0.125 / std::sqrt (energy) * gain;

    std::vector<float> out ((size_t) length, 0.0f);
    for (size_t i = 0; i < response.size() && i < out.size(); ++i)
        out[i] = (float) (response[i] * scale);
    return out;
}

// Runs a signal through the stage in blocks, on one channel, in place (allocates nothing).
void renderInPlace (ZeCabConvolution& cab, std::vector<float>& signal, int blockSize)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        float* channel = signal.data() + start;
        juce::AudioBuffer<float> view (&channel, 1, (int) juce::jmin ((size_t) blockSize, signal.size() - start));
        cab.process (view);
    }
}

std::vector<float> render (ZeCabConvolution& cab, std::vector<float> signal, int blockSize)
{
    renderInPlace (cab, signal, blockSize);
    return signal;
}

void expectSignalsEqual (const std::vector<float>& actual, const std::vector<float>& expected)
{
    testsignals::expectNearReference (actual, std::vector<double> (expected.begin(), expected.end()), 1e-4);
}

// Runs silence until the engine has swapped to a response of the given length and finished its
// 50 ms crossfade; counts allocations on this thread meanwhile. False if it never arrives within a
// minute or more (only a broken build takes that long, whatever else the machine runs).
bool waitForResponse (ZeCabConvolution& cab, int length, double rate, int blockSize, int& allocationsSeen)
{
    std::vector<float> silence ((size_t) blockSize, 0.0f);
    allocations::Scope scope;
    bool arrived = false;
    for (int attempt = 0; attempt < 12000 && ! arrived; ++attempt)
    {
        std::fill (silence.begin(), silence.end(), 0.0f);
        renderInPlace (cab, silence, blockSize);
        arrived = cab.currentImpulseResponseLength() == length;
        if (! arrived)
            juce::Thread::sleep (5);
    }
    for (int done = 0; done < (int) (0.06 * rate); done += blockSize)
    {
        std::fill (silence.begin(), silence.end(), 0.0f);
        renderInPlace (cab, silence, blockSize);
    }
    allocationsSeen = scope.count();
    return arrived;
}
} // namespace

TEST (CabConvolution, StartsWithTheFactoryResponseRatherThanPassingTheDrySignal)
{
    ZeCabConvolution cab;
    cab.prepare (48000.0, 256);
    const auto response = factoryResponse();
    const int length = (int) response.size() + 500;
    expectSignalsEqual (render (cab, testsignals::impulse (length), 256), expectedOutput (response, 2.8f, length));
}

TEST (CabConvolution, ImpulseComesOutAsTheNormalisedResponseTimesTheGain)
{
    TempFolder temp;
    const auto response = decayingNoise (3000, 7);
    const auto file = writeWav (temp.file ("cab.wav"), response, 48000.0);

    ZeCabConvolution cab;
    cab.setImpulseResponseFile (file.getFullPathName());
    cab.prepare (48000.0, 128);
    EXPECT_FALSE (cab.isLoadPending());
    EXPECT_EQ (cab.currentImpulseResponseLength(), 3000);

    // Blocks smaller than, equal to and larger than the 512-sample head.
    for (int block : { 100, 128 })
    {
        cab.reset();
        expectSignalsEqual (render (cab, testsignals::impulse (4000), block), expectedOutput (response, 2.8f, 4000));
    }
}

TEST (CabConvolution, ResetClearsTheTail)
{
    TempFolder temp;
    const auto file = writeWav (temp.file ("cab.wav"), decayingNoise (3000, 3), 48000.0);
    ZeCabConvolution cab;
    cab.setImpulseResponseFile (file.getFullPathName());
    cab.prepare (48000.0, 256);

    render (cab, testsignals::impulse (256), 256);
    cab.reset();
    const auto after = render (cab, std::vector<float> (4096, 0.0f), 256);
    EXPECT_EQ (testsignals::peak (after.data(), (int) after.size()), 0.0f);
}

//==================================================================================================
// The stage gain follows the sample rate. Each response is scaled to the same energy at the rate it
// runs at, so at a rate r it has r / 48000 times as many samples for that energy and its gain in the
// guitar's band grows as the root of r; the stage gain, 2.8 at 48 kHz, falls by the same root.
struct CabGainCase
{
    double rate;
    float gain;
};

void PrintTo (const CabGainCase& c, std::ostream* out) { *out << c.rate << " Hz"; }

class CabConvolutionGain : public ::testing::TestWithParam<CabGainCase>
{
};

TEST_P (CabConvolutionGain, FollowsTheSampleRate)
{
    const auto [rate, gain] = GetParam();
    TempFolder temp;
    // A unit impulse recorded at the stage's own rate: nothing is resampled, and the stage scales
    // it to 0.125.
    const auto file = writeWav (temp.file ("unit.wav"), testsignals::impulse (64), rate);

    ZeCabConvolution cab;
    cab.setImpulseResponseFile (file.getFullPathName());
    cab.prepare (rate, 512);
    EXPECT_NEAR (cab.getOutputGain(), gain, 1e-4f);

    const auto out = render (cab, testsignals::impulse (512, 0.5f), 512);
    EXPECT_NEAR (out[0], 0.5f * 0.125f * gain, 1e-5f);
    EXPECT_NEAR (testsignals::peak (out.data() + 1, 511), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P (Rates, CabConvolutionGain,
                          ::testing::Values (CabGainCase { 44100.0, 2.9212f }, CabGainCase { 48000.0, 2.8f },
                                             CabGainCase { 88200.0, 2.0656f }, CabGainCase { 96000.0, 1.9799f },
                                             CabGainCase { 176400.0, 1.4606f }, CabGainCase { 192000.0, 1.4f }));

// What a player hears: the same playing through the factory cabinet comes out at the same level at
// every rate (within 0.5 dB of 48 kHz, which keeps its level). The signal is plucked strings,
// whose energy lies below a few kHz at every rate, as a guitar's does. White noise would not show
// the fault: it spreads its power up to each rate's Nyquist frequency, where a cabinet passes
// nothing, and through a response scaled to a fixed energy it measures the same at every rate.
TEST (CabConvolution, LevelIsTheSameAtEveryRate)
{
    auto levelAt = [] (double rate)
    {
        ZeCabConvolution cab;
        cab.prepare (rate, 256);
        const auto out = render (cab, testsignals::pluckedStrings (rate, (int) (1.25 * rate), 0.5f), 256);
        // The first 0.25 s are left out: the response fills in there.
        const int skip = (int) (0.25 * rate);
        return 20.0 * std::log10 (testsignals::rms (out.data() + skip, (int) out.size() - skip));
    };

    const double reference = levelAt (48000.0);
    for (double rate : { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const double level = levelAt (rate);
        std::printf ("%.0f Hz: %.2f dBFS RMS (48 kHz: %.2f)\n", rate, level, reference);
        EXPECT_NEAR (level, reference, 0.5) << rate << " Hz: " << level << " dBFS RMS against " << reference << " at 48 kHz";
        RecordProperty ("level_" + std::to_string ((int) rate), std::to_string (level));
    }
    RecordProperty ("level_48000", std::to_string (reference));
}

//==================================================================================================
// Which file a request selects. The stage has the default file D and currently uses C.
enum class Request
{
    sameAsCurrent,
    otherReadableFile,
    missingFile,
    emptyPath,
    folder,
    textFile,
    zeroLengthFile,
    wavWithoutFrames,
    relativePath,
    truncatedWav,
};

struct SelectionCase
{
    const char* name;
    Request request;
    bool selectsRequested; // else the default
    bool raisesPending;
};

void PrintTo (const SelectionCase& c, std::ostream* out) { *out << c.name; }

class CabConvolutionSelection : public ::testing::TestWithParam<SelectionCase>
{
};

juce::String makeRequest (Request request, const TempFolder& temp, const juce::File& current)
{
    switch (request)
    {
        case Request::sameAsCurrent:
            return current.getFullPathName();
        case Request::otherReadableFile:
            return writeWav (temp.file ("other.wav"), decayingNoise (900, 5), 48000.0).getFullPathName();
        case Request::missingFile:
            return temp.file ("nothing-here.wav").getFullPathName();
        case Request::emptyPath:
            return {};
        case Request::folder:
            return temp.folder.getFullPathName();
        case Request::textFile:
        {
            const auto f = temp.file ("notes.wav");
            f.replaceWithText ("this is not a sound file, whatever its name says");
            return f.getFullPathName();
        }
        case Request::zeroLengthFile:
        {
            const auto f = temp.file ("empty.wav");
            f.create();
            return f.getFullPathName();
        }
        case Request::wavWithoutFrames:
            return writeWav (temp.file ("silent.wav"), {}, 48000.0, 24).getFullPathName();
        case Request::relativePath:
            return "other.wav";
        case Request::truncatedWav:
        {
            // Its header promises frames that are not there, as in a download cut short.
            const auto whole = writeWav (temp.file ("whole.wav"), decayingNoise (900, 6), 48000.0);
            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            const auto f = temp.file ("cut.wav");
            f.replaceWithData (bytes.getData(), 60);
            return f.getFullPathName();
        }
    }
    return {};
}

TEST_P (CabConvolutionSelection, PicksTheRequestedOrTheDefaultFile)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto defaultFile = writeWav (temp.file ("default.wav"), decayingNoise (800, 1), 48000.0);
    const auto current = writeWav (temp.file ("current.wav"), decayingNoise (700, 2), 48000.0);

    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile.getFullPathName());
    cab.setImpulseResponseFile (current.getFullPathName());
    cab.prepare (48000.0, 256);
    ASSERT_FALSE (cab.isLoadPending());

    const auto requested = makeRequest (c.request, temp, current);
    cab.setImpulseResponseFile (requested);

    EXPECT_EQ (cab.getImpulseResponseFile(), c.selectsRequested ? requested : defaultFile.getFullPathName());
    EXPECT_EQ (cab.isLoadPending(), c.raisesPending);
    EXPECT_EQ (cab.getDefaultImpulseResponseFile(), defaultFile.getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (
    Requests, CabConvolutionSelection,
    ::testing::Values (SelectionCase { "SameFileNeitherReloadsNorRaisesPending", Request::sameAsCurrent, true, false },
                       SelectionCase { "ReadableFile", Request::otherReadableFile, true, true },
                       SelectionCase { "MissingFile", Request::missingFile, false, true },
                       SelectionCase { "EmptyPath", Request::emptyPath, false, true },
                       SelectionCase { "Folder", Request::folder, false, true },
                       SelectionCase { "FileThatIsNotAudio", Request::textFile, false, true },
                       SelectionCase { "ZeroLengthFile", Request::zeroLengthFile, false, true },
                       SelectionCase { "WavWithoutFrames", Request::wavWithoutFrames, false, true },
                       SelectionCase { "RelativePath", Request::relativePath, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CabConvolution, MissingFileReloadsTheDefaultEvenWhenItIsAlreadyInUse)
{
    TempFolder temp;
    const auto defaultFile = writeWav (temp.file ("default.wav"), decayingNoise (800, 1), 48000.0);
    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile.getFullPathName());
    cab.setImpulseResponseFile (defaultFile.getFullPathName());
    cab.prepare (48000.0, 256);
    ASSERT_FALSE (cab.isLoadPending());

    cab.setImpulseResponseFile (temp.file ("gone.wav").getFullPathName());
    EXPECT_EQ (cab.getImpulseResponseFile(), defaultFile.getFullPathName());
    EXPECT_TRUE (cab.isLoadPending());
}

//==================================================================================================
// What the engine runs after a bad request: the default file's response, or the factory response
// when the default file is unusable too.
struct FallbackCase
{
    const char* name;
    Request request;
    bool defaultUsable;
};

void PrintTo (const FallbackCase& c, std::ostream* out) { *out << c.name; }

class CabConvolutionFallback : public ::testing::TestWithParam<FallbackCase>
{
};

TEST_P (CabConvolutionFallback, RunsTheDefaultOrTheFactoryResponse)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto defaultResponse = decayingNoise (1200, 11);
    juce::File defaultFile = temp.file ("default.wav");
    if (c.defaultUsable)
        writeWav (defaultFile, defaultResponse, 48000.0);
    else
        defaultFile.replaceWithText ("no audio in here");

    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile.getFullPathName());
    cab.setImpulseResponseFile (makeRequest (c.request, temp, {}));
    cab.prepare (48000.0, 256);

    const auto& expectedResponse = c.defaultUsable ? defaultResponse : factoryResponse();
    const int length = (int) expectedResponse.size() + 300;
    expectSignalsEqual (render (cab, testsignals::impulse (length), 256), expectedOutput (expectedResponse, 2.8f, length));
}

INSTANTIATE_TEST_SUITE_P (
    Requests, CabConvolutionFallback,
    ::testing::Values (FallbackCase { "FileThatIsNotAudio", Request::textFile, true },
                       FallbackCase { "ZeroLengthFile", Request::zeroLengthFile, true },
                       FallbackCase { "MissingFile", Request::missingFile, true },
                       FallbackCase { "MissingFileAndUnreadableDefault", Request::missingFile, false },
                       FallbackCase { "ZeroLengthFileAndUnreadableDefault", Request::zeroLengthFile, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
// The player's own choice of a file (the cabinet panel): one that cannot be decoded is refused, and
// the response that runs stays, rather than the default taking its place under the chosen name.
struct ChoiceCase
{
    const char* name;
    Request request;
    bool readable;
};

void PrintTo (const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class CabConvolutionChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P (CabConvolutionChoice, AnUnreadableFileIsRefusedAndTheRunningResponseStays)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto defaultFile = writeWav (temp.file ("default.wav"), decayingNoise (800, 1), 48000.0);
    const auto currentResponse = decayingNoise (700, 2);
    const auto current = writeWav (temp.file ("current.wav"), currentResponse, 48000.0);

    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile.getFullPathName());
    cab.setImpulseResponseFile (current.getFullPathName());
    cab.prepare (48000.0, 256);

    const auto requested = makeRequest (c.request, temp, current);
    EXPECT_EQ (ZeCabConvolution::isReadableImpulseResponse (requested), c.readable);
    EXPECT_EQ (cab.setImpulseResponseFileIfReadable (requested), c.readable);

    if (c.readable)
    {
        EXPECT_EQ (cab.getImpulseResponseFile(), requested);
        return;
    }

    EXPECT_EQ (cab.getImpulseResponseFile(), current.getFullPathName());
    EXPECT_FALSE (cab.isLoadPending());
    const int length = (int) currentResponse.size() + 300;
    expectSignalsEqual (render (cab, testsignals::impulse (length), 256), expectedOutput (currentResponse, 2.8f, length));
}

INSTANTIATE_TEST_SUITE_P (
    Requests, CabConvolutionChoice,
    ::testing::Values (ChoiceCase { "ReadableFile", Request::otherReadableFile, true },
                       ChoiceCase { "FileThatIsNotAudio", Request::textFile, false },
                       ChoiceCase { "ZeroLengthFile", Request::zeroLengthFile, false },
                       ChoiceCase { "WavWithoutFrames", Request::wavWithoutFrames, false },
                       ChoiceCase { "TruncatedWav", Request::truncatedWav, false },
                       ChoiceCase { "MissingFile", Request::missingFile, false },
                       ChoiceCase { "Folder", Request::folder, false },
                       ChoiceCase { "RelativePath", Request::relativePath, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
// Files no real response is are unreadable on every way a file reaches the stage, and cost no more
// memory than their own bytes to refuse: the player's choice (and the import's question) is
// refused and the response that runs stays; a preset or a restored state gets the default. The odd
// files that real responses are (the extreme rates, the longest response, unnormalised floating
// point, a name in capitals) are taken and play normalised.
class CabConvolutionOddFile : public ::testing::TestWithParam<oddresponses::OddResponse>
{
};

TEST_P (CabConvolutionOddFile, IsReadOnlyWhenARealResponseCouldBeIt)
{
    const auto& odd = GetParam();
    TempFolder temp;
    const auto defaultResponse = decayingNoise (800, 1);
    const auto defaultFile = writeWav (temp.file ("default.wav"), defaultResponse, 48000.0);
    const auto current = writeWav (temp.file ("current.wav"), decayingNoise (700, 2), 48000.0);
    const auto file = odd.writeTo (temp.folder.getChildFile ("odd"));
    const auto path = file.getFullPathName();

    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile.getFullPathName());
    cab.setImpulseResponseFile (current.getFullPathName());
    cab.prepare (48000.0, 256);

    {
        allocations::Scope scope;
        EXPECT_EQ (ZeCabConvolution::isReadableImpulseResponse (path), odd.readable);
        if (allocations::isAvailable())
            EXPECT_LE (scope.largest(), 4 * (size_t) file.getSize() + 65536) << "bytes in one block, for a file of " << file.getSize();
    }

    if (! odd.readable)
    {
        allocations::Scope scope;
        EXPECT_FALSE (cab.setImpulseResponseFileIfReadable (path));
        if (allocations::isAvailable())
            EXPECT_LE (scope.largest(), 4 * (size_t) file.getSize() + 65536) << "bytes in one block, for a file of " << file.getSize();
        EXPECT_EQ (cab.getImpulseResponseFile(), current.getFullPathName());
        EXPECT_FALSE (cab.isLoadPending());
    }
    else
    {
        EXPECT_TRUE (cab.setImpulseResponseFileIfReadable (path));
        EXPECT_EQ (cab.getImpulseResponseFile(), path);
        cab.setImpulseResponseFile (current.getFullPathName());
    }

    // As a preset or a restored state names it; the next prepare runs what was chosen at once.
    cab.setImpulseResponseFile (path);
    EXPECT_EQ (cab.getImpulseResponseFile(), odd.readable ? path : defaultFile.getFullPathName());
    cab.prepare (48000.0, 256);

    const int length = cab.currentImpulseResponseLength() + 300;
    const auto out = render (cab, testsignals::impulse (length), 256);
    if (! odd.readable)
    {
        expectSignalsEqual (out, expectedOutput (defaultResponse, 2.8f, length));
        return;
    }

    // Every response plays at the energy the stage scales it to.
    double energy = 0.0;
    for (auto x : out)
    {
        ASSERT_TRUE (std::isfinite (x));
        energy += (double) x * x;
    }
    EXPECT_NEAR (std::sqrt (energy), 0.125 * 2.8, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (Files, CabConvolutionOddFile, ::testing::ValuesIn (oddresponses::table()),
                          [] (const auto& info) { return std::string (info.param.name); });

// A file that holds a response at its own rate, all of it above what the stage's rate carries (a
// whisper at the file's highest frequency): chosen, it is refused like an unreadable file, since
// it would play as silence; one running already when the stage changes to such a rate gives way
// to the factory response.
TEST (CabConvolution, AResponseWithNothingLeftAtTheStageRateIsNotRun)
{
    TempFolder temp;
    std::vector<float> whisper (2000);
    for (size_t i = 0; i < whisper.size(); ++i)
        whisper[i] = i % 2 == 0 ? 1.0e-5f : -1.0e-5f;
    const auto file = writeWav (temp.file ("whisper.wav"), whisper, 96000.0).getFullPathName();
    const auto defaultFile = writeWav (temp.file ("default.wav"), decayingNoise (800, 1), 48000.0).getFullPathName();
    ASSERT_TRUE (ZeCabConvolution::isReadableImpulseResponse (file));

    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (defaultFile);
    cab.setImpulseResponseFile (defaultFile);
    cab.prepare (48000.0, 256);
    EXPECT_FALSE (cab.setImpulseResponseFileIfReadable (file));
    EXPECT_EQ (cab.getImpulseResponseFile(), defaultFile);

    ZeCabConvolution running;
    running.setImpulseResponseFile (file);
    running.prepare (96000.0, 256);
    EXPECT_EQ (running.currentImpulseResponseLength(), 2000);
    running.prepare (48000.0, 256);
    const auto response = factoryResponse();
    const int length = (int) response.size() + 300;
    expectSignalsEqual (render (running, testsignals::impulse (length), 256), expectedOutput (response, 2.8f, length));
}

TEST (CabConvolution, MissingDefaultFileGivesTheFactoryResponse)
{
    TempFolder temp;
    ZeCabConvolution cab;
    cab.setDefaultImpulseResponseFile (temp.file ("IRs/TKS_AmericanClassic.wav").getFullPathName());
    cab.setImpulseResponseFile (temp.file ("IRs/TKS_AmericanClassic.wav").getFullPathName());
    cab.prepare (48000.0, 512);

    const auto response = factoryResponse();
    const int length = (int) response.size() + 300;
    expectSignalsEqual (render (cab, testsignals::impulse (length), 512), expectedOutput (response, 2.8f, length));
}

//==================================================================================================
// A file set while audio runs reaches the engine at the next cabinet stage, without allocating on
// the audio thread, and the engine swaps to it by itself.
TEST (CabConvolution, HandsANewFileToTheRunningEngineWithoutAllocating)
{
    TempFolder temp;
    const auto response = decayingNoise (2000, 21);
    const auto file = writeWav (temp.file ("new.wav"), response, 48000.0);

    ZeCabConvolution cab;
    cab.prepare (48000.0, 128);
    render (cab, decayingNoise (1024, 4), 128);

    cab.setImpulseResponseFile (file.getFullPathName());
    ASSERT_TRUE (cab.isLoadPending());

    int handOverAllocations = 0;
    {
        std::vector<float> block (128, 0.0f);
        allocations::Scope scope;
        renderInPlace (cab, block, 128);
        handOverAllocations = scope.count();
    }
    EXPECT_FALSE (cab.isLoadPending());

    int swapAllocations = 0;
    ASSERT_TRUE (waitForResponse (cab, 2000, 48000.0, 128, swapAllocations));

    if (allocations::isAvailable())
    {
        // The counter itself sees an allocation on this thread.
        int control = 0;
        {
            allocations::Scope scope;
            const auto text = juce::String ("made at run time: ") + juce::String (juce::Random::getSystemRandom().nextInt (100));
            control = scope.count();
            EXPECT_FALSE (text.isEmpty());
        }
        EXPECT_GT (control, 0);

        EXPECT_EQ (handOverAllocations, 0);
        EXPECT_EQ (swapAllocations, 0);
    }

    cab.reset();
    expectSignalsEqual (render (cab, testsignals::impulse (2500), 128), expectedOutput (response, 2.8f, 2500));
}

TEST (CabConvolution, ResponseRecordedAtAnotherRateIsResampled)
{
    TempFolder temp;
    // A single impulse at 48 kHz played at 96 kHz keeps its energy spread over about twice the
    // samples; the engine normalises after resampling, so the output energy stays (0.125 x gain)^2.
    const auto file = writeWav (temp.file ("unit48k.wav"), testsignals::impulse (480), 48000.0);
    ZeCabConvolution cab;
    cab.setImpulseResponseFile (file.getFullPathName());
    cab.prepare (96000.0, 256);
    EXPECT_EQ (cab.currentImpulseResponseLength(), 960);

    const auto out = render (cab, testsignals::impulse (1024), 256);
    double energy = 0.0;
    for (auto x : out)
        energy += (double) x * x;
    EXPECT_NEAR (std::sqrt (energy), 0.125 * 2.8 / std::sqrt (2.0), 1e-3);
}

// Files set from another thread while audio runs and the state code reads the path: the audio
// thread always hands over a whole response, and the last file set is the one that ends up running.
TEST (CabConvolution, FilesSetFromOtherThreadsWhileAudioRuns)
{
    TempFolder temp;
    const auto last = decayingNoise (1900, 33);
    const juce::String paths[] = { writeWav (temp.file ("a.wav"), decayingNoise (1500, 31), 48000.0).getFullPathName(),
                                   writeWav (temp.file ("b.wav"), decayingNoise (1700, 32), 48000.0).getFullPathName(),
                                   writeWav (temp.file ("c.wav"), last, 48000.0).getFullPathName() };

    ZeCabConvolution cab;
    cab.prepare (48000.0, 64);

    std::atomic<bool> done { false };
    std::thread setter ([&]
                        {
                            for (int i = 0; i < 60; ++i)
                            {
                                cab.setImpulseResponseFile (paths[i % 2]);
                                juce::Thread::sleep (1);
                            }
                            // Only the last request names c.wav, so its response running means
                            // every earlier one has been and gone.
                            cab.setImpulseResponseFile (paths[2]);
                            done = true;
                        });
    std::thread stateReader ([&]
                             {
                                 while (! done)
                                 {
                                     const auto path = cab.getImpulseResponseFile();
                                     EXPECT_TRUE (path == paths[0] || path == paths[1] || path == paths[2] || path.isEmpty()) << path;
                                 }
                             });

    std::vector<float> block (64);
    while (! done)
    {
        std::fill (block.begin(), block.end(), 0.25f);
        renderInPlace (cab, block, 64);
    }
    setter.join();
    stateReader.join();

    EXPECT_EQ (cab.getImpulseResponseFile(), paths[2]);
    int allocationsSeen = 0;
    ASSERT_TRUE (waitForResponse (cab, 1900, 48000.0, 64, allocationsSeen));
    cab.reset();
    expectSignalsEqual (render (cab, testsignals::impulse (2200), 64), expectedOutput (last, 2.8f, 2200));
}

//==================================================================================================
// A response handed over while the signal runs: the running response fades out over 50 ms while
// the new one, which starts from the hand-over with no history, fades in; the whole run, hand-over
// and fade included, allocates nothing on the audio thread.
namespace
{
// The convolution of `input` from sample `from` on (silence before it) with the response
// normalised as the stage does and times the gain, in double precision.
std::vector<double> convolvedFrom (const std::vector<float>& input, const std::vector<float>& response, float gain, size_t from)
{
    double energy = 0.0;
    for (auto x : response)
        energy += (double) x * x;
    const double scale = 0.125 / std::sqrt (energy) * gain;

    std::vector<double> out (input.size(), 0.0);
    for (size_t i = from; i < input.size(); ++i)
        for (size_t k = 0; k < response.size() && i + k < out.size(); ++k)
            out[i + k] += (double) input[i] * response[k] * scale;
    return out;
}
} // namespace

class CabConvolutionHandOver : public ::testing::TestWithParam<int>
{
};

TEST_P (CabConvolutionHandOver, FadesFromTheOldResponseToTheNewWithoutAllocating)
{
    const int block = GetParam();
    const double rate = 48000.0;
    TempFolder temp;
    const auto oldResponse = decayingNoise (1500, 41, 0.998f);
    const auto newResponse = decayingNoise (2500, 42, 0.998f);
    const auto oldFile = writeWav (temp.file ("old.wav"), oldResponse, rate);
    const auto newFile = writeWav (temp.file ("new.wav"), newResponse, rate);

    ZeCabConvolution cab;
    cab.setImpulseResponseFile (oldFile.getFullPathName());
    cab.prepare (rate, (juce::uint32) block);

    const int fade = 2400; // 50 ms
    const auto input = testsignals::noise (12000, 0.5f, 17u);
    std::vector<float> out = input;

    // The new file arrives while the signal runs; the stage takes it at its next block.
    const int handOverBlock = 3000 / block + 1;
    const size_t handOver = (size_t) handOverBlock * (size_t) block;
    size_t start = 0;
    int allocationsSeen = 0;
    for (int index = 0; start < out.size(); ++index)
    {
        if (index == handOverBlock)
            cab.setImpulseResponseFile (newFile.getFullPathName());

        const int n = (int) std::min ((size_t) block, out.size() - start);
        float* channel = out.data() + start;
        juce::AudioBuffer<float> view (&channel, 1, n);
        allocations::Scope scope;
        cab.process (view);
        allocationsSeen += scope.count();
        start += (size_t) n;
    }
    EXPECT_FALSE (cab.isLoadPending());
    if (allocations::isAvailable())
        EXPECT_EQ (allocationsSeen, 0);

    const auto before = convolvedFrom (input, oldResponse, 2.8f, 0);
    const auto after = convolvedFrom (input, newResponse, 2.8f, handOver);
    std::vector<double> expected (input.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        double oldShare = 1.0;
        if (i >= handOver)
            oldShare = std::max (0.0, 1.0 - (double) (i - handOver + 1) / fade);
        expected[i] = before[i] * oldShare + after[i] * (1.0 - oldShare);
    }

    testsignals::expectNearReference (out, expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (Blocks, CabConvolutionHandOver, ::testing::Values (1, 64, 441, 1024, 8192));

// Prepared again at a smaller and then a larger block, and at other rates: nothing of the larger
// set-up outlives a smaller one (the sanitizers watch the buffers), and the output is the response
// at once. A block longer than announced is run too.
TEST (CabConvolution, PreparedAgainAtOtherSizesRunsTheResponseAtOnce)
{
    TempFolder temp;
    const auto response = decayingNoise (3000, 51);
    const auto file = writeWav (temp.file ("cab.wav"), response, 48000.0);

    ZeCabConvolution cab;
    cab.setImpulseResponseFile (file.getFullPathName());

    struct Step
    {
        double rate;
        int prepared, played;
    };
    for (const auto& step : { Step { 48000.0, 8192, 8192 }, Step { 48000.0, 64, 64 }, Step { 48000.0, 1, 1 },
                              Step { 48000.0, 4096, 1000 }, Step { 48000.0, 64, 300 }, Step { 48000.0, 8192, 8192 } })
    {
        cab.prepare (step.rate, (juce::uint32) step.prepared);
        render (cab, testsignals::noise (9000, 0.5f, 3u), step.played);
        cab.reset();
        expectSignalsEqual (render (cab, testsignals::impulse (4000), step.played), expectedOutput (response, 2.8f, 4000));
    }
}
