#include "dsp/ZeTunerCascade.h"
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Chebyshev low-passes of the tuner's kind: odd orders end in a first-order section.
std::vector<Coefficients::Ptr> designs (double rate, float transition)
{
    auto list = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev1Method (3000.0f, rate, transition, -0.05f, -150.0f);
    std::vector<Coefficients::Ptr> out;
    for (auto& c : list)
        out.push_back (c);
    return out;
}

ZeTunerCascade::Coefficients toSection (const Coefficients& c)
{
    const float* raw = c.getRawCoefficients();
    ZeTunerCascade::Coefficients s;
    if (c.getFilterOrder() == 1)
    {
        s.b0 = raw[0];
        s.b1 = raw[1];
        s.a1 = raw[2];
    }
    else
    {
        s.b0 = raw[0];
        s.b1 = raw[1];
        s.b2 = raw[2];
        s.a1 = raw[3];
        s.a2 = raw[4];
    }
    return s;
}

// The tuner's cascade at a rate, as the tuner designs it below 96 kHz.
std::vector<ZeTunerCascade::Coefficients> sectionsFor (double rate)
{
    std::vector<ZeTunerCascade::Coefficients> sections;
    for (auto& d : designs (rate, 0.03f))
        sections.push_back (toSection (*d));
    return sections;
}

// The same numbers as floats, NaN matching NaN.
bool sameBits (float a, float b)
{
    if (std::isnan (a) && std::isnan (b))
        return true;
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct CascadeCase
{
    int sections; // taken in turn from a pool of second- and first-order sections
    std::vector<int> stretches;
};

void PrintTo (const CascadeCase& c, std::ostream* os) { *os << c.sections << " sections, " << c.stretches.size() << " stretch lengths"; }

class ZeTunerCascadeCases : public ::testing::TestWithParam<CascadeCase> {};

// The skewed SIMD cascade against a chain of JUCE's own IIR filters run over the same stretches:
// every output sample and the states carried from stretch to stretch (snapping included) must
// agree to the last bit, through a tone, noise, a fade to silence (states decaying into the snap
// range) and a NaN, which both clear from their states at the end of its stretch.
TEST_P (ZeTunerCascadeCases, MatchesAChainOfJuceFiltersToTheLastBit)
{
    const auto& c = GetParam();

    std::vector<Coefficients::Ptr> pool;
    for (auto& d : designs (48000.0, 0.03f))
        pool.push_back (d);
    for (auto& d : designs (96000.0, 0.03f))
        pool.push_back (d);
    // A first-order section, so that odd sections sit in every lane position.
    pool.push_back (Coefficients::makeFirstOrderLowPass (48000.0, 2500.0f));

    std::vector<ZeTunerCascade::Coefficients> sections;
    std::vector<juce::dsp::IIR::Filter<float>> reference;
    for (int k = 0; k < c.sections; ++k)
    {
        auto& coefficients = pool[(size_t) ((k * 7) % (int) pool.size())];
        sections.push_back (toSection (*coefficients));
        reference.emplace_back (coefficients);
    }

    ZeTunerCascade cascade;
    cascade.setSections (sections);
    EXPECT_EQ (cascade.numSections(), c.sections);

    // A tone and noise, a fade to silence long enough for the states to reach the snap range,
    // then a NaN followed by quieter noise.
    const int length = 30000;
    auto signal = testsignals::sine (440.0, 48000.0, length, 0.5f);
    const auto noise = testsignals::noise (length, 0.3f, 11u);
    for (int i = 0; i < length; ++i)
    {
        const float fade = i < 8000 ? 1.0f : (i < 10000 ? (float) (10000 - i) / 2000.0f : 0.0f);
        signal[(size_t) i] = (signal[(size_t) i] + noise[(size_t) i]) * fade;
    }
    signal[25000] = std::numeric_limits<float>::quiet_NaN();
    for (int i = 25001; i < length; ++i)
        signal[(size_t) i] = 0.25f * noise[(size_t) i];

    std::vector<float> expected (signal), actual ((size_t) length);
    int start = 0;
    size_t which = 0;
    int mismatches = 0;
    while (start < length && mismatches == 0)
    {
        const int count = std::min (c.stretches[which++ % c.stretches.size()], length - start);

        float* e = expected.data() + start;
        for (auto& filter : reference)
        {
            juce::dsp::AudioBlock<float> block (&e, 1, (size_t) count);
            filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        cascade.process (signal.data() + start, actual.data() + start, count);

        for (int i = start; i < start + count; ++i)
            if (! sameBits (expected[(size_t) i], actual[(size_t) i]) && mismatches++ == 0)
                ADD_FAILURE() << "sample " << i << ": " << actual[(size_t) i] << " against " << expected[(size_t) i];
        start += count;
    }
    EXPECT_EQ (mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, ZeTunerCascadeCases, ::testing::Values (
    CascadeCase { 1, { 128 } },
    CascadeCase { 2, { 1, 2, 3 } },
    CascadeCase { 4, { 128, 5 } },
    CascadeCase { 5, { 7, 64, 1 } },
    CascadeCase { 6, { 128 } },
    CascadeCase { 10, { 128 } },
    CascadeCase { 10, { 1, 13, 37, 512, 2 } },
    CascadeCase { 10, { 8192 } },
    CascadeCase { 13, { 100, 3 } },
    CascadeCase { 16, { 128, 11 } },
    CascadeCase { 17, { 9, 256 } },
    CascadeCase { 33, { 128, 1, 40 } }));

// Output may overwrite the input, as the tuner's own use does.
TEST (ZeTunerCascade, FiltersInPlaceAsOutOfPlace)
{
    const auto sections = sectionsFor (44100.0);
    ZeTunerCascade a, b;
    a.setSections (sections);
    b.setSections (sections);

    auto signal = testsignals::noise (4000, 0.5f, 3u);
    std::vector<float> separate (signal.size());
    for (int start = 0; start < 4000; start += 100)
    {
        a.process (signal.data() + start, separate.data() + start, 100);
        b.process (signal.data() + start, signal.data() + start, 100);
    }
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_TRUE (sameBits (signal[i], separate[i])) << "sample " << i;
}

// clear() starts the cascade afresh: the same input then gives the same output as a new cascade.
TEST (ZeTunerCascade, ClearForgetsTheStates)
{
    const auto sections = sectionsFor (48000.0);
    ZeTunerCascade used, fresh;
    used.setSections (sections);
    fresh.setSections (sections);

    const auto signal = testsignals::noise (1000, 0.5f, 5u);
    std::vector<float> first (1000), second (1000);
    used.process (signal.data(), first.data(), 1000);
    used.clear();
    used.process (signal.data(), first.data(), 1000);
    fresh.process (signal.data(), second.data(), 1000);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE (sameBits (first[i], second[i])) << "sample " << i;
}
} // namespace
