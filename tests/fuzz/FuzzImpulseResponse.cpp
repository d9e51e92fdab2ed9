// Impulse-response files as the cabinet reads them. Whatever the bytes, reading either refuses
// them or gives a response that keeps every rule the stage relies on: a rate it accepts, frames no
// more than the bytes and the longest length allows, every sample finite and within bound, some
// energy; and the judgement of the headers alone takes every file the reader takes. Prepared for a stage's rate, a response is either nothing or finite, no longer than the
// cap and scaled to an energy of 1/64.
//
// While searching, an input is read from memory and prepared for 48 kHz, or, when that would give
// more than a second of samples, for its own rate: resampling the longest responses costs a hundred
// times their reading, and the search reaches them (inputs up to the 20 s of the lowest rate). Every
// input of the corpus afterwards (and ctest, and a reproduced failure) also goes the whole way:
// prepared for 48 kHz, written as a file and chosen for a cabinet stage prepared at 48 kHz, which
// must take exactly the files the reader takes and play them as finite sound, then at 44.1 and
// 96 kHz.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "dsp/ZeCabConvolution.h"
#include "dsp/ZeImpulseResponse.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
using fuzzsupport::require;

// Empty, or the rules of a prepared response hold.
bool requirePrepared (const ZeImpulseResponse& response, double rate)
{
    const auto prepared = response.preparedFor (rate);
    if (prepared.empty())
        return false;

    require ((int) prepared.size() <= ZeImpulseResponse::longestLength
                 && (double) prepared.size() <= std::floor (ZeImpulseResponse::longestSeconds * rate),
             "a prepared response beyond the longest length");
    double energy = 0.0;
    for (auto x : prepared)
    {
        require (std::isfinite (x), "a prepared sample that is not finite");
        energy += (double) x * x;
    }
    require (std::abs (energy * 64.0 - 1.0) < 0.01, "a prepared response of another energy than 1/64");
    return true;
}

void requireReadRules (const ZeImpulseResponse& response, std::size_t size)
{
    const auto& samples = response.getSamples();
    const double rate = response.getSampleRate();
    require (rate >= ZeImpulseResponse::lowestRate && rate <= ZeImpulseResponse::highestRate, "a response at a refused rate");
    require (! samples.empty() && samples.size() <= size, "a response of more frames than bytes");
    require ((double) samples.size() <= ZeImpulseResponse::longestSeconds * rate, "a response longer than the longest");

    double energy = 0.0;
    for (auto x : samples)
    {
        require (std::isfinite (x) && std::abs (x) <= ZeImpulseResponse::largestSample, "a sample that is not finite or beyond bound");
        energy += (double) x * x;
    }
    require (energy > 0.0, "a response without energy");
}

// A stage prepared at 48 kHz; its default file names nothing, so a fallback runs the factory
// response. Made once: building it reads and partitions that response.
ZeCabConvolution& stage()
{
    static auto* cabinet = []
    {
        auto* c = new ZeCabConvolution();
        c->prepare (48000.0, (juce::uint32) fuzzsupport::blockSize);
        return c;
    }();
    return *cabinet;
}

void requireFinitePlaying (ZeCabConvolution& cabinet)
{
    juce::AudioBuffer<float> block (1, fuzzsupport::blockSize);
    for (int i = 0; i < 4; ++i)
    {
        block.clear();
        if (i == 0)
            block.setSample (0, 0, 1.0f);
        cabinet.process (block);
        for (int n = 0; n < block.getNumSamples(); ++n)
            require (std::isfinite (block.getSample (0, n)), "the stage played a value that is not finite");
    }
}

void goTheWholeWay (const std::uint8_t* data, std::size_t size, bool takenAt48k)
{
    // A new name for every input: the stage takes a path it already has without reading it.
    static int inputs = 0;
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("response-" + juce::String (++inputs) + ".wav");
    require (file.replaceWithData (data, size) || size == 0, "cannot write the input as a file");

    auto& cabinet = stage();
    require (cabinet.setImpulseResponseFileIfReadable (file.getFullPathName()) == takenAt48k,
             "the stage and the reader disagree about a file");
    cabinet.prepare (48000.0, (juce::uint32) fuzzsupport::blockSize);
    requireFinitePlaying (cabinet);

    for (double rate : { 44100.0, 96000.0 })
    {
        cabinet.prepare (rate, (juce::uint32) fuzzsupport::blockSize);
        requireFinitePlaying (cabinet);
    }
    cabinet.prepare (48000.0, (juce::uint32) fuzzsupport::blockSize);
    file.deleteFile();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    // Unused here, but it makes sure JUCE shuts down in order at exit.
    fuzzsupport::processor();
    if (! fuzzsupport::isSearching())
        stage();
    return 0;
}

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: 162 ms searching, 4.9 s for the
// longest response (160 kB) with every check (prepared at four rates and played).
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 1.0, 10.0 }, { 1.0, 300.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    ZeImpulseResponse response;
    const bool readable = response.read (std::make_unique<juce::MemoryInputStream> (data, size, false));

    if (readable)
        requireReadRules (response, size);
    // Whoever judges a file by its headers before handing it on (the import) never turns away one
    // the reader takes.
    require (! readable || ZeImpulseResponse::hasUsableHeaders (std::make_unique<juce::MemoryInputStream> (data, size, false)),
             "the judgement of the headers refuses a file the reader takes");

    if (fuzzsupport::isSearching())
    {
        if (readable)
        {
            const bool resamplingIsCheap = (double) response.getSamples().size() * 48000.0 / response.getSampleRate() <= 48000.0;
            requirePrepared (response, resamplingIsCheap ? 48000.0 : response.getSampleRate());
        }
        return 0;
    }

    const bool takenAt48k = readable && requirePrepared (response, 48000.0);
    if (readable)
        for (double rate : { 44100.0, 96000.0, 192000.0 })
            requirePrepared (response, rate);
    goTheWholeWay (data, size, takenAt48k);

    return 0;
}
