// Reading preset blocks that the product never writes. Found by fuzzing: the framework's XML
// parser, given such a text unchecked, read past the end of a text that is not UTF-8 (a lead byte
// right before the end makes it step over the terminator), ran out of stack on deeply nested
// elements, and kept both copies of a repeated attribute (the parameter took one, the next save
// wrote the other).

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

namespace
{
struct XmlCase
{
    const char* name;
    std::string text;
    bool readable;
};

class PresetBlockXml : public testing::TestWithParam<XmlCase> {};

std::string nested (int depth)
{
    std::string text = "<VARDO_STATE>";
    for (int i = 0; i < depth - 1; ++i)
        text += "<a>";
    for (int i = 0; i < depth - 1; ++i)
        text += "</a>";
    return text + "</VARDO_STATE>";
}

const XmlCase xmlCases[] = {
    { "AsTheProductWritesIt", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<VARDO_STATE a=\"1\">\n  <PARAM id=\"x\" value=\"0.5\"/>\n</VARDO_STATE>\n", true },
    { "CommentsCdataEntitiesAndText", "<!-- c --><VARDO_STATE a='&lt;&amp;&#60;&#x3C;&quot;&apos;&gt;'><!-- <a> --><![CDATA[<b>]]>text &amp; more<X/></VARDO_STATE >", true },
    { "SixtyFourLevels", nested (64), true },
    { "WhatFollowsTheRootIsNotRead", "<VARDO_STATE/><<<", true },

    { "SixtyFiveLevels", nested (65), false },
    { "TwentyThousandLevels", nested (20000), false },
    { "DocumentType", "<?xml version=\"1.0\"?><!DOCTYPE VARDO_STATE [<!ENTITY a \"<b>\">]><VARDO_STATE>&a;</VARDO_STATE>", false },
    { "UnknownEntity", "<VARDO_STATE a=\"&b;\"/>", false },
    { "EmptyCharacterReference", "<VARDO_STATE>&#;</VARDO_STATE>", false },
    { "LessThanInAttribute", "<VARDO_STATE a=\"<\"/>", false },
    { "UnquotedAttribute", "<VARDO_STATE a=1/>", false },
    { "CommentInsideATag", "<VARDO_STATE <!-- c --> a=\"1\"/>", false },
    { "BlankAfterLessThan", "< VARDO_STATE/>", false },
    { "NameNotAscii", "<VARDO_STATE><P\xc3\xa9/></VARDO_STATE>", false },
    { "EndTagOfAnotherElement", "<VARDO_STATE><a></b></VARDO_STATE>", false },
    { "UnterminatedComment", "<VARDO_STATE><!-- </VARDO_STATE>", false },
    { "InstructionInContent", "<VARDO_STATE><?pi x?></VARDO_STATE>", false },
    { "NoRoot", "<?xml version=\"1.0\"?>", false },
};

INSTANTIATE_TEST_SUITE_P (Documents, PresetBlockXml, testing::ValuesIn (xmlCases),
                          [] (const testing::TestParamInfo<XmlCase>& info) { return std::string (info.param.name); });
} // namespace

TEST_P (PresetBlockXml, OnlyPlainXmlIsRead)
{
    const auto& c = GetParam();
    const auto block = blockOf (c.text);
    EXPECT_EQ (ZePresetBlock::read (block.getData(), block.getSize()) != nullptr, c.readable);
}

TEST (PresetBlock, RepeatedAttributeIsNotRead)
{
    for (const std::string text : { "<VARDO_STATE><PARAM id=\"delayFeedback\" value=\"0.31\" value=\"7.0\"/></VARDO_STATE>",
                                    "<VARDO_STATE a=\"1\" b=\"2\" a=\"1\"/>" })
    {
        const auto block = blockOf (text);
        EXPECT_EQ (ZePresetBlock::read (block.getData(), block.getSize()), nullptr) << text;
    }
}

// The index that loads and comparisons use in place of one findParameter per parameter answers
// exactly as findParameter does: the first PARAM of an id, nothing for an id without one, and
// ids compared in full and by case.
TEST (PresetBlock, ParameterIndexFindsWhatFindParameterFinds)
{
    const auto state = juce::parseXML ("<VARDO_STATE>"
                                       "<PARAM id=\"gain_1\" value=\"0.1\"/>"
                                       "<OTHER id=\"delayBpm\"/>"
                                       "<PARAM id=\"delayBpm\" value=\"90\"/>"
                                       "<PARAM id=\"gain_1\" value=\"0.9\"/>"
                                       "<PARAM value=\"3\"/>"
                                       "<PARAM id=\"Gain_1\" value=\"0.5\"/>"
                                       "<PARAM id=\"\" value=\"4\"/>"
                                       "</VARDO_STATE>");
    ASSERT_NE (state, nullptr);

    const ZePresetBlock::ParameterIndex index (*state);
    for (const char* id : { "gain_1", "Gain_1", "delayBpm", "", "gain", "gain_10", "reverbLevel" })
    {
        EXPECT_EQ (index.find (id), ZePresetBlock::findParameter (*state, id)) << id;
    }
    EXPECT_EQ (index.find ("gain_1")->getStringAttribute ("value"), "0.1");
    EXPECT_EQ (index.find ("reverbLevel"), nullptr);
}
