#include "standalone/ZeFilterStateText.h"

namespace
{
// The value of one character of JUCE's base-64 alphabet, or -1 for any other character.
int filterStateDigitValue (juce::juce_wchar c)
{
    if (c == '.')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1 + (int) (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (int) (c - 'a');
    if (c >= '0' && c <= '9')
        return 53 + (int) (c - '0');
    if (c == '+')
        return 63;
    return -1;
}
} // namespace

std::optional<juce::MemoryBlock> ZeFilterStateText::decode (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0)
        return std::nullopt;

    // Every byte takes more than one character, so a size above the number of characters is
    // damaged; checking that while reading the digits also keeps the count from overflowing.
    const size_t numChars = (size_t) (text.length() - dot - 1);
    size_t size = 0;

    auto p = text.getCharPointer();
    for (int i = 0; i < dot; ++i, ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            return std::nullopt;
        size = size * 10 + (size_t) (c - '0');
        if (size > numChars)
            return std::nullopt;
    }

    if (size == 0 || numChars != (size * 8 + 5) / 6)
        return std::nullopt;

    juce::MemoryBlock block (size, true);
    size_t bit = 0;

    for (++p; ! p.isEmpty(); ++p)
    {
        const int value = filterStateDigitValue (*p);
        if (value < 0)
            return std::nullopt;
        block.setBitRange (bit, 6, value);
        bit += 6;
    }

    return block;
}
