/*
 * Maps each character to its capital form from two sorted tables. The first is runs, ranges in
 * which every stride-th character shifts by a fixed delta. The second is expansions, characters
 * that become several. Runs are tried first, then expansions, and otherwise the character is kept
 * unchanged.
 */
#include "editor/ZeCapitals.h"

#include "editor/ZeCapitalsTable.h"

#include <algorithm>
#include <iterator>

namespace
{
// The run that would hold `c`: the last one starting at or before it.
const ZeCapitalsTable::Run* runFor (char32_t c)
{
    const auto* begin = std::begin (ZeCapitalsTable::runs);
    const auto* end = std::end (ZeCapitalsTable::runs);
    const auto* next = std::upper_bound (begin, end, c, [] (char32_t value, const ZeCapitalsTable::Run& run)
                                         { return value < run.first; });
    // upper_bound finds the first run starting after c, so the one before it is the only
    // candidate. A c below every run gets nullptr, and this depends on the runs being sorted by
    // their first character.
    return next == begin ? nullptr : next - 1;
}

const ZeCapitalsTable::Expansion* expansionFor (char32_t c)
{
    const auto* begin = std::begin (ZeCapitalsTable::expansions);
    const auto* end = std::end (ZeCapitalsTable::expansions);
    const auto* found = std::lower_bound (begin, end, c, [] (const ZeCapitalsTable::Expansion& expansion, char32_t value)
                                          { return expansion.from < value; });
    return found != end && found->from == c ? found : nullptr;
}

void appendCapitalOf (juce::String& out, juce::juce_wchar character)
{
    const auto c = (char32_t) character;

    // c must lie inside the run and on its stride. For example, a run from 10 to 20 with stride 2
    // maps 10, 12 and so on, but passes 11 on to the expansions.
    if (const auto* run = runFor (c); run != nullptr && c <= run->last && (c - run->first) % run->stride == 0)
    {
        out += (juce::juce_wchar) ((int32_t) c + run->delta);
        return;
    }

    if (const auto* expansion = expansionFor (c))
    {
        // Zero entries in `to` are padding for expansions shorter than the array, and they are
        // skipped.
        for (const auto part : expansion->to)
            if (part != 0)
                out += (juce::juce_wchar) part;
        return;
    }

    out += character;
}
} // namespace

juce::String ZeCapitals::of (const juce::String& text)
{
    juce::String capitals;
    // The output can be longer than the input when expansions turn one letter into two or three,
    // so a few spare bytes are reserved.
    capitals.preallocateBytes (text.getNumBytesAsUTF8() + 8);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        appendCapitalOf (capitals, p.getAndAdvance());

    return capitals;
}
