// The standalone program's reading of the processor state it keeps under "filterState" in its
// settings file: JUCE's MemoryBlock text form ("<size>.<characters>"), decoded before the holder
// hands the block to setStateInformation. Whatever the text, the decoder never gives more bytes
// than the text can hold (a size field alone once asked for gigabytes at every start), never hands
// on an empty block, and a state the program stored comes back exactly as it was stored.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "standalone/ZeFilterStateText.h"

#include <climits>

namespace
{
using fuzzsupport::require;

// The program stores what toBase64Encoding writes and reads it back with the decoder.
void requireStoredStateReadsBack (const juce::MemoryBlock& state)
{
    const auto decoded = ZeFilterStateText::decode (state.toBase64Encoding());
    require (decoded.has_value() && *decoded == state, "a stored state does not read back as stored");
}
} // namespace

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: 930 ms for a 1.4 MB text
// searching, 401 ms for 1 MB with every check.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 0.5, 7.0 }, { 0.5, 6.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) INT_MAX)
        return 0;

    // The settings file is XML, so the stored value is text.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
    {
        const auto text = juce::String::fromUTF8 (bytes, (int) size);
        if (const auto state = ZeFilterStateText::decode (text))
        {
            require (state->getSize() > 0, "an empty state is handed on");
            require (state->getSize() <= (size_t) text.getNumBytesAsUTF8(), "more bytes decoded than the text holds");
            requireStoredStateReadsBack (*state);
        }
    }

    // The input's bytes as a state the program stored.
    if (size > 0)
        requireStoredStateReadsBack (juce::MemoryBlock (data, size));

    return 0;
}
