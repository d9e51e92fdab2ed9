/*
 * Checks that ZeFilterStateText::decode gives back exactly what
 * juce::MemoryBlock::toBase64Encoding writes, and gives no value for damaged text. Random blocks
 * of several sizes go through a round trip, then one worked string is checked. Each damaged text
 * is one parameter of a single test, printed by its description and text.
 */
#include "standalone/ZeFilterStateText.h"

#include <gtest/gtest.h>

namespace
{
// The caller's seed makes the bytes the same on every run, so a failure can be repeated.
juce::MemoryBlock randomBlock (size_t size, juce::int64 seed)
{
    juce::Random random (seed);
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}

// The description shows in test output; the text is passed to decode as UTF-8.
struct DamagedText
{
    const char* what;
    const char* text;
};

// gtest calls this to show a failing parameter as its description and quoted text rather than as
// raw bytes.
void PrintTo (const DamagedText& damaged, std::ostream* out)
{
    *out << damaged.what << " \"" << damaged.text << "\"";
}

class ZeFilterStateTextDamaged : public ::testing::TestWithParam<DamagedText>
{
};
} // namespace

TEST (ZeFilterStateText, ReadsWhatTheProgramWrites)
{
    // Every remainder of 8 x size / 6, and a block the size of a real processor state.
    for (const size_t size : { 1, 2, 3, 4, 5, 6, 7, 64, 1000, 40000 })
    {
        // The seed is the size, so the size printed with a failure is enough to rebuild the block.
        const auto block = randomBlock (size, (juce::int64) size);
        const auto decoded = ZeFilterStateText::decode (block.toBase64Encoding());
        // ASSERT ends the test at the first failed decode, because the next line dereferences the
        // result.
        ASSERT_TRUE (decoded.has_value()) << size;
        EXPECT_EQ (*decoded, block) << size;
    }

    // Worked out from the format: the 32 bits of "VC2!" (0x21324356 read little-endian), six at a
    // time from the lowest, as indices into ".A-Za-z0-9+": 22 13 36 12 33 0.
    const auto decoded = ZeFilterStateText::decode ("4.VMjLg.");
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (decoded->toString(), "VC2!");
}

TEST_P (ZeFilterStateTextDamaged, IsIgnored)
{
    EXPECT_FALSE (ZeFilterStateText::decode (juce::String::fromUTF8 (GetParam().text)).has_value());
}

// Each test is named by its index, since the descriptions hold spaces and signs that gtest does
// not accept in test names.
INSTANTIATE_TEST_SUITE_P (
    ZeFilterStateText, ZeFilterStateTextDamaged,
    ::testing::Values (DamagedText { "negative", "-1.AAAA" },
                       DamagedText { "above the int range", "3000000000.AAAA" },
                       DamagedText { "above every integer type", "99999999999999999999999999.AAAA" },
                       DamagedText { "2^64 + 4, which wraps to 4", "18446744073709551620.VMjLg." },
                       DamagedText { "longer than the text", "10.AAAA" },
                       DamagedText { "one character short", "4.VMjLg" },
                       DamagedText { "one character too many", "4.VMjLg.A" },
                       DamagedText { "not base 64", "4.VM!Lg." },
                       DamagedText { "RFC 4648 padding", "4.VMjLg.==" },
                       DamagedText { "beyond ASCII", "4.VMjLg\xc3\xa9" },
                       DamagedText { "a sign", "+4.VMjLg." },
                       DamagedText { "a space", " 4.VMjLg." },
                       DamagedText { "hexadecimal size", "0x4.VMjLg." },
                       DamagedText { "no size", ".VMjLg." },
                       DamagedText { "no dot", "4" },
                       DamagedText { "size only", "4." },
                       DamagedText { "empty block", "0." },
                       DamagedText { "empty", "" },
                       DamagedText { "text", "not base 64" }),
    [] (const ::testing::TestParamInfo<DamagedText>& info) { return "Case" + std::to_string (info.index); });
