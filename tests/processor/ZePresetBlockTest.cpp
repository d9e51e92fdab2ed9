// Reading preset blocks whose text is not UTF-8. Found by fuzzing: the framework's XML parser,
// given such a text unchecked, read past the end of it (a lead byte right before the end makes it
// step over the terminator).

#include "processor/ZePresetBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
juce::MemoryBlock blockOf (const std::string& text, juce::uint32 statedLength)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) statedLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockOf (const std::string& text) { return blockOf (text, (juce::uint32) text.size() + 1); }

struct Case
{
    const char* name;
    std::string attribute;
    bool readable;
};

class PresetBlockText : public testing::TestWithParam<Case> {};

const Case cases[] = {
    { "Ascii", "Clean", true },
    { "TwoThreeAndFourByteCharacters", "Sc\xc3\xa8ne \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
    { "EncodedSurrogate", "a\xed\xb0\x80z", true },
    { "ContinuationByteAlone", "a\xaf", false },
    { "LeadByteAtTheEnd", "abc\xff", false },
    { "SequenceCutShort", "\xe2\x82z", false },
    { "OverlongForm", "\xc0\xaf", false },
    { "BeyondTheLastCodePoint", "\xf4\x90\x80\x80", false },
    { "FiveByteForm", "\xf8\x88\x80\x80\x80", false },
};

INSTANTIATE_TEST_SUITE_P (Texts, PresetBlockText, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
} // namespace

TEST_P (PresetBlockText, OnlyUtf8IsRead)
{
    const auto& c = GetParam();
    const auto block = blockOf ("<VARDO_STATE name=\"" + c.attribute + "\"/>");
    const auto state = ZePresetBlock::read (block.getData(), block.getSize());

    ASSERT_EQ (state != nullptr, c.readable);
    if (state != nullptr)
        EXPECT_EQ (state->getStringAttribute ("name").toStdString(), c.attribute);
}

TEST (PresetBlock, TextCutByItsLengthInsideACharacterIsNotRead)
{
    // The input the fuzzer found: a stated length that ends the text inside a run of 0xff bytes.
    const std::string text = "<VARDO_STATE name=\"" + std::string (41, '\xff') + "\"/>";
    const auto block = blockOf (text, (juce::uint32) (19 + 41));
    EXPECT_EQ (ZePresetBlock::read (block.getData(), block.getSize()), nullptr);
}

TEST (PresetBlock, OnlyTheTextUpToTheFirstZeroByteCounts)
{
    // What follows the terminator inside the stated length is never read as text.
    auto text = std::string ("<VARDO_STATE/>") + '\0' + "\xff\xff";
    const auto block = blockOf (text);
    EXPECT_NE (ZePresetBlock::read (block.getData(), block.getSize()), nullptr);
}
