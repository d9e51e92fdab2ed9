// The host state: the preset block the host stores, its round trip, blocks that must change
// nothing, and paths in a state that must never name a file outside the user folder.

#include "ScopedHome.h"
#include "processor/ZeConstants.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <tuple>

using namespace testhome;

namespace
{
// Keeps only RangedAudioParameter instances, the ones with ids and ranges the state can store.
std::vector<juce::RangedAudioParameter*> parametersOf (ZePluginAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

// Moves every parameter away from its default; returns the values in their own ranges.
std::map<juce::String, float> changeEveryParameter (ZePluginAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : parametersOf (processor))
    {
        // Sets 0.73 when the normalised default is below half and 0.21 otherwise, so the value set
        // always lies on the other half of the range from the default.
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.73f : 0.21f);
        // Records the value as the processor reports it after setting, so steps and snapping are
        // already applied.
        values[p->paramID] = valueOf (processor, p->paramID);
    }
    return values;
}

juce::MemoryBlock stateOf (ZePluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (ZePluginAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int, the type setStateInformation takes.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A state of `processor`, edited as XML before it is written back as a block.
juce::MemoryBlock editedStateOf (ZePluginAudioProcessor& processor, const std::function<void (juce::XmlElement&)>& edit)
{
    // Round trip through XML, so an edit only changes what the callback touches and the rest keeps
    // the processor's own encoding; the parse result is dereferenced unchecked, relying on stateOf
    // giving a readable block.
    const auto block = stateOf (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    edit (*xml);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::XmlElement* paramElement (juce::XmlElement& state, const juce::String& id)
{
    // Returns the first PARAM with the id, or null; callers that dereference the result directly
    // need the id to be present.
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

juce::File writeFile (const juce::File& file, const void* data, size_t size)
{
    // Parent folders are created first, so nested paths like "User/Sub/Deep.xml" can be written.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

// A factory IR and a factory preset as content, so whether a path is taken depends on the path
// alone, never on a file that cannot be read.
juce::File writeWav (const juce::File& file) { return writeFile (file, factoryIrData[2], (size_t) factoryIrSizes[2]); }
juce::File writePreset (const juce::File& file) { return writeFile (file, factoryPresetData[3], (size_t) factoryPresetSizes[3]); }

float normalised (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    // Normalising lets one tolerance serve every range, e.g. a cut frequency in Hz and a level in
    // 0 to 1.
    return processor.apvts.getParameter (id)->convertTo0to1 (value);
}
} // namespace

TEST (HostState, RoundTripRestoresEveryParameterTheImpulseResponseThePresetAndTheWindow)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    const auto values = changeEveryParameter (source);
    // The processor exposes 85 ranged parameters; adding or removing one changes this count and
    // the one in BlockLayout.
    ASSERT_EQ (values.size(), 85u);

    const auto ir = home.irs().getChildFile ("TKS_BritClassic.wav");
    source.cabinet.setImpulseResponseFile (ir.getFullPathName());
    const auto preset = home.presets().getChildFile ("Factory/Jazz_Clean.xml");
    source.setActivePresetFile (preset, false, true);
    source.editorWidth.store (1040);
    source.editorHeight.store (800);

    const auto block = stateOf (source);

    ZePluginAudioProcessor target;
    // A slot set before the restore; the restore must clear it to -1.
    target.currentSlot.store (3);
    restore (target, block);

    for (const auto& [id, value] : values)
        EXPECT_NEAR (normalised (target, id, valueOf (target, id)), normalised (target, id, value), 1.0e-6f) << id;
    EXPECT_EQ (target.cabinet.getImpulseResponseFile(), ir.getFullPathName());
    EXPECT_EQ (target.getActivePresetFile(), preset);
    EXPECT_EQ (target.currentSlot.load(), -1);
    EXPECT_EQ (target.editorWidth.load(), 1040);
    EXPECT_EQ (target.editorHeight.load(), 800);
    // Modified because changeEveryParameter moved every value, so none match the preset's.
    EXPECT_TRUE (target.isPresetModified()) << "every parameter differs from Jazz_Clean";

    // The window and the active preset are the processor's, not the tree's.
    for (auto* attribute : { "windowWidth", "windowHeight", "activePreset" })
        EXPECT_FALSE (target.apvts.state.hasProperty (attribute)) << attribute;
    // Only the IR path stays as a tree property, holding the full path.
    EXPECT_EQ (target.apvts.state.getProperty ("cab_IRid").toString(), ir.getFullPathName());

    // The restore leaves the processor settling; waitUntilReady must see it become ready.
    EXPECT_FALSE (target.isPresetReady());
    EXPECT_TRUE (waitUntilReady (target));
}

TEST (HostState, BlockLayout)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    // Changed so at least one PARAM is sure to carry a value, which the last check relies on.
    harness::setParameter (processor, "reverbLevel", 0.2f);
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The same four bytes read as a little-endian int equal the constant that blockOfText writes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length leaves out the 8 header bytes and the terminating zero: a 5009-byte block holds
    // 5000 bytes of text.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (std::strlen (bytes + 8), block.getSize() - 9);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VARDO_STATE ")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // A fresh processor's state: window 910 by 700, the default IR as a full path, and an
    // activePreset attribute that is present but empty, with five root attributes in all.
    EXPECT_EQ (xml->getStringAttribute ("windowWidth"), "910");
    EXPECT_EQ (xml->getStringAttribute ("windowHeight"), "700");
    EXPECT_EQ (xml->getStringAttribute ("cab_IRid"), home.irs().getChildFile ("TKS_AmericanClassic.wav").getFullPathName());
    EXPECT_TRUE (xml->hasAttribute ("activePreset"));
    EXPECT_EQ (xml->getStringAttribute ("activePreset"), "");
    EXPECT_EQ (xml->getStringAttribute ("verId"), "1.3.4");
    EXPECT_EQ (xml->getNumAttributes(), 5);

    // One PARAM per parameter: with its value in its own range (a double of the float), or, for
    // a parameter the tree has not seen change, without one, which reads back as the default.
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        ids.add (id);
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // A PARAM without a value must read back as the default, so both forms are compared
        // against the processor's current value.
        const double expected = child->hasAttribute ("value") ? child->getDoubleAttribute ("value")
                                                              : (double) p->convertFrom0to1 (p->getDefaultValue());
        EXPECT_DOUBLE_EQ (expected, (double) valueOf (processor, id)) << id;
    }
    // One PARAM per parameter: the count matches and every parameter id appears.
    EXPECT_EQ (ids.size(), 85);
    for (auto* p : parametersOf (processor))
        EXPECT_TRUE (ids.contains (p->paramID)) << p->paramID;
    EXPECT_TRUE (paramElement (*xml, "reverbLevel")->hasAttribute ("value"));
}

TEST (HostState, StateTakesTheLatestParameterValues)
{
    // The tree itself only catches up on its timer; a host saving right after a change must
    // still get the new value.
    ScopedHome home;
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "odDrive", 0.9f);
    const auto block = stateOf (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // Compared as floats, since the stored text is a double written from the float.
    EXPECT_FLOAT_EQ ((float) paramElement (*xml, "odDrive")->getDoubleAttribute ("value"), valueOf (processor, "odDrive"));
}

//==================================================================================================
struct MalformedCase
{
    const char* name;
    // Builds the bad block from a valid one, so each case changes one thing of a realistic state.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
};

// Lets gtest print the case name instead of the function object.
void PrintTo (const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedState : public testing::TestWithParam<MalformedCase>
{
};

TEST_P (MalformedState, ChangesNothingAndSettlesAgain)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;

    // A state worth restoring, taken before the processor is moved elsewhere.
    harness::setParameter (processor, "odDrive", 0.1f);
    // Taken with odDrive at 0.1 before moving it to 0.8, so a block wrongly taken in part would
    // show as 0.1.
    const auto valid = stateOf (processor);

    harness::setParameter (processor, "odDrive", 0.8f);
    const auto ir = home.irs().getChildFile ("TKS_BritClassic.wav");
    processor.cabinet.setImpulseResponseFile (ir.getFullPathName());
    const auto preset = home.presets().getChildFile ("Default.xml");
    processor.setActivePresetFile (preset, false, false);
    processor.currentSlot.store (2);
    processor.editorWidth.store (1000);
    processor.editorHeight.store (769);
    // Every piece of state a restore touches is set away from what the valid block holds.
    processor.presetModified.store (true);

    const auto bad = GetParam().make (valid);
    processor.setStateInformation (bad.getData(), (int) bad.getSize());

    // A block refused is told; no block at all has nothing to tell.
    const auto told = processor.playerNotices.takeNext();
    // A notice comes exactly when the block is not empty; the empty case has none.
    ASSERT_EQ (told.has_value(), ! bad.isEmpty());
    if (told.has_value())
    {
        EXPECT_EQ (told->heading, "SAVED STATE UNREADABLE, NOTHING RESTORED");
        // The detail names the size, e.g. "(8 bytes)" for the eightBytes case.
        EXPECT_TRUE (told->detail.contains ("(" + juce::String (bad.getSize()) + " bytes)"));
    }

    EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), 0.8f);
    EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), ir.getFullPathName());
    EXPECT_EQ (processor.getActivePresetFile(), preset);
    EXPECT_EQ (processor.currentSlot.load(), 2);
    EXPECT_EQ (processor.editorWidth.load(), 1000);
    EXPECT_EQ (processor.editorHeight.load(), 769);
    EXPECT_TRUE (processor.isPresetModified());
    // The loading flag must be clear again after a refusal.
    EXPECT_FALSE (processor.isLoadingState.load());

    // Even a refused block leaves the processor settling, which must end.
    EXPECT_FALSE (processor.isPresetReady());
    EXPECT_TRUE (waitUntilReady (processor));
}

// The block is taken by value, so the caller's copy is untouched; only the length field at offset
// 4 changes, with text and total size kept.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    auto* bytes = static_cast<char*> (block.getData());
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (bytes + 4, &le, 4);
    return block;
}

// Writes the magic as a little-endian int, then the UTF-8 byte count, the text and a terminating
// zero, so any text, even one that is not XML, gets a well-formed header.
juce::MemoryBlock blockOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}

// Cases cover the header (empty, header only, a length of zero, a length read as negative, a
// length past the block, a changed magic byte), the text (not XML, cut after 60 bytes inside the
// root's opening tag, wrong root, root differing only in case) and hostile content.
INSTANTIATE_TEST_SUITE_P (
    HostState, MalformedState,
    testing::Values (
        MalformedCase { "empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
        MalformedCase { "eightBytes", [] (const juce::MemoryBlock& v) { return juce::MemoryBlock (v.getData(), 8); } },
        MalformedCase { "zeroLength", [] (const juce::MemoryBlock& v) { return withLength (v, 0); } },
        MalformedCase { "lengthWithTopBitSet", [] (const juce::MemoryBlock& v) { return withLength (v, 0x80000000u + (juce::uint32) v.getSize()); } },
        MalformedCase { "hugeLength", [] (const juce::MemoryBlock& v) { return withLength (v, 0xffffffffu); } },
        MalformedCase { "badMagic", [] (const juce::MemoryBlock& v) { auto b = v; static_cast<char*> (b.getData())[2] = '3'; return b; } },
        MalformedCase { "notXml", [] (const juce::MemoryBlock&) { return blockOfText ("{\"VARDO_STATE\": 1}"); } },
        MalformedCase { "cutInsideTheDocument", [] (const juce::MemoryBlock& v) { return withLength (v, 60); } },
        MalformedCase { "wrongRoot", [] (const juce::MemoryBlock& v) {
            // Skips the 8 header bytes and leaves out the terminating zero.
            auto text = juce::String::fromUTF8 (static_cast<const char*> (v.getData()) + 8, (int) v.getSize() - 9);
            return blockOfText (text.replace ("VARDO_STATE", "OTHER_STATE")); } },
        MalformedCase { "rootOnlyDiffersInCase", [] (const juce::MemoryBlock& v) {
            // The root name must match with its case, so the lower-case form is refused.
            auto text = juce::String::fromUTF8 (static_cast<const char*> (v.getData()) + 8, (int) v.getSize() - 9);
            return blockOfText (text.replace ("VARDO_STATE", "vardo_state")); } },
        MalformedCase { "textNotUtf8", [] (const juce::MemoryBlock& v) {
            // A lead byte as the last character (found by fuzzing: the framework's parser read
            // past the end of the text).
            auto text = std::string (static_cast<const char*> (v.getData()) + 8, v.getSize() - 9);
            // Inserts an unclosed element whose attribute opens with a 0xF0 byte before the first
            // PARAM.
            text.insert (text.find ("<PARAM"), "<A b=\"\xf0");
            // Cuts everything after that byte, so the text ends on it.
            text.resize (text.find ("\xf0") + 1);
            juce::MemoryBlock b;
            b.append ("VC2!", 4);
            // The length counts the text without its zero, which size() + 1 then appends from
            // std::string's terminated buffer.
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
            b.append (&length, 4);
            b.append (text.data(), text.size() + 1);
            return b; } },
        MalformedCase { "repeatedAttribute", [] (const juce::MemoryBlock& v) {
            // Found by fuzzing: the parameter took the first value, the next save wrote the second.
            auto text = juce::String::fromUTF8 (static_cast<const char*> (v.getData()) + 8, (int) v.getSize() - 9);
            // Inserts a second value attribute before the first, so the element carries two values
            // for odDrive and the whole block must be refused.
            return blockOfText (text.replace ("<PARAM id=\"odDrive\" value=", "<PARAM id=\"odDrive\" value=\"0.5\" value=")); } },
        MalformedCase { "deeplyNested", [] (const juce::MemoryBlock& v) {
            // Found by fuzzing: the framework's parser takes one call per level and ran out of stack.
            auto text = juce::String::fromUTF8 (static_cast<const char*> (v.getData()) + 8, (int) v.getSize() - 9);
            // 100000 nested elements placed just before the closing root tag.
            return blockOfText (text.replace ("</VARDO_STATE>", juce::String::repeatedString ("<a>", 100000)
                                                                    + juce::String::repeatedString ("</a>", 100000) + "</VARDO_STATE>")); } },
        MalformedCase { "randomBytes", [] (const juce::MemoryBlock&) {
            juce::MemoryBlock b (4096);
            // A fixed seed gives the same 4096 bytes on each run.
            juce::Random r (7);
            r.fillBitsRandomly (b.getData(), b.getSize());
            return b; } }),
    [] (const testing::TestParamInfo<MalformedCase>& info) { return std::string (info.param.name); });

TEST (HostState, NullDataAndNegativeSizeChangeNothing)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "odDrive", 0.8f);
    const auto valid = stateOf (processor);

    // Null data and a negative size must both be ignored, leaving odDrive at 0.8.
    processor.setStateInformation (nullptr, 4096);
    processor.setStateInformation (valid.getData(), -1);
    EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), 0.8f);
    EXPECT_TRUE (waitUntilReady (processor));
}

TEST (HostState, LengthBeyondTheBytesPresentReadsTheBytesPresent)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    harness::setParameter (source, "odDrive", 0.9f);
    // 0x7fffffff claims far more text than the block holds; the restore must read what is there
    // and take odDrive from it.
    const auto block = withLength (stateOf (source), 0x7fffffffu);

    ZePluginAudioProcessor target;
    restore (target, block);
    EXPECT_FLOAT_EQ (valueOf (target, "odDrive"), valueOf (source, "odDrive"));
}

//==================================================================================================
TEST (HostState, WithoutWindowSizeTheCurrentSizeStaysWithinTheEditorLimits)
{
    struct Case
    {
        int currentWidth, currentHeight;
        // The height stored beside it is always the case's expected height.
        const char* storedWidth; // null: no attribute
        int width, height;
    };
    // Without stored size, the current size is kept within limits that these numbers put at 806 by
    // 620 and 1560 by 1200, e.g. 500 by 385 becomes 806 by 620. A stored width of 0 or -40 is
    // ignored and the current 910 by 700 kept; 1300 with height 1000 is taken.
    const Case cases[] = {
        { 910, 700, nullptr, 910, 700 },
        { 1006, 774, nullptr, 1006, 774 },
        { 500, 385, nullptr, 806, 620 },
        { 2000, 1538, nullptr, 1560, 1200 },
        { 0, 0, nullptr, 806, 620 },
        { 910, 700, "0", 910, 700 },
        { 910, 700, "-40", 910, 700 },
        { 910, 700, "1300", 1300, 1000 },
    };

    ScopedHome home;
    ZePluginAudioProcessor source;
    // Reused across cases; each case sets the target's current size before its restore.
    ZePluginAudioProcessor target;

    for (const auto& c : cases)
    {
        const auto block = editedStateOf (source, [&] (juce::XmlElement& xml)
        {
            if (c.storedWidth == nullptr)
            {
                xml.removeAttribute ("windowWidth");
                xml.removeAttribute ("windowHeight");
            }
            else
            {
                xml.setAttribute ("windowWidth", c.storedWidth);
                xml.setAttribute ("windowHeight", juce::String (c.height));
            }
        });

        target.editorWidth.store (c.currentWidth);
        target.editorHeight.store (c.currentHeight);
        restore (target, block);
        EXPECT_EQ (target.editorWidth.load(), c.width) << c.currentWidth << " " << (c.storedWidth ? c.storedWidth : "-");
        EXPECT_EQ (target.editorHeight.load(), c.height) << c.currentWidth << " " << (c.storedWidth ? c.storedWidth : "-");
    }
}

// Found by fuzzing: a value of "nan" passed every range check and reached the delay line, whose
// read position it made negative (an out-of-bounds read on the audio thread).
TEST (HostState, ValuesThatAreNoFiniteFloatGiveTheDefault)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    // Six texts for six ids: the first block pairs them by index, and the loop below then gives
    // all ids each text in turn.
    const char* const texts[] = { "nan", "-nan", "inf", "-inf", "1e39", "-1e300" };
    const char* const ids[] = { "delayBpm", "delayTimeDivision", "isDelayOn", "lowCutFreq", "gain_1", "chorusRate" };
    const auto block = editedStateOf (source, [&] (juce::XmlElement& xml)
    {
        for (size_t i = 0; i < std::size (ids); ++i)
            paramElement (xml, ids[i])->setAttribute ("value", texts[i % std::size (texts)]);
        // reverbLevel carries NaN as well, so the stage run below also meets it.
        paramElement (xml, "reverbLevel")->setAttribute ("value", "nan");
    });

    for (const auto& text : texts)
    {
        ZePluginAudioProcessor target;
        for (const auto* id : ids)
            harness::setParameter (target, id, target.apvts.getParameter (id)->getNormalisableRange().end);

        auto edited = editedStateOf (source, [&] (juce::XmlElement& xml)
        {
            for (const auto* id : ids)
                paramElement (xml, id)->setAttribute ("value", text);
        });
        restore (target, edited);

        for (const auto* id : ids)
        {
            auto* p = target.apvts.getParameter (id);
            // Each non-finite or out-of-float text must give the parameter's default.
            EXPECT_FLOAT_EQ (valueOf (target, id), p->convertFrom0to1 (p->getDefaultValue())) << id << " = " << text;
        }
    }

    // Every stage runs on what such a state leaves, and the output stays finite.
    ZePluginAudioProcessor target;
    // The state with mixed bad values is restored, and the stages reading those ids are switched
    // on so they all run.
    restore (target, block);
    for (const auto* id : { "isDelayOn", "isReverbOn", "isChorusOn", "isPhaserOn", "isCompOn", "isOverdriveOn", "isLowCutOn" })
        harness::setParameter (target, id, 1.0f);
    target.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.3f * std::sin (0.05f * (float) (block * 256 + i)));
        buffer.copyFrom (1, 0, buffer, 0, 0, 256);
        harness::processBlock (target, buffer);
    }
    // Only the last of the 20 blocks, on its first channel, is checked.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// Found by fuzzing: the parameter tree takes every child that names a parameter, whatever its tag
// (the last one wins), so a NaN in an element of another name reached the delay unchecked. Only
// the first PARAM of a parameter counts, as for preset files; it alone is written back.
TEST (HostState, OnlyTheFirstParamOfAParameterCounts)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    // The values the first PARAMs hold; the appended elements below must not displace them.
    harness::setParameter (source, "delayBpm", 90.0f);
    harness::setParameter (source, "gain_1", 0.25f);
    const auto block = editedStateOf (source, [] (juce::XmlElement& xml)
    {
        // With its PARAM removed, the only element naming reverbLevel is the OTHER one appended
        // below.
        xml.removeChildElement (paramElement (xml, "reverbLevel"), true);
        // Appended after the originals: a NaN under another tag, a second PARAM for gain_1, an
        // infinity under OTHER, and an unknown PARAM that must survive.
        for (const auto& [tag, id, value] : { std::tuple<const char*, const char*, const char*> { "PARAPARAM", "delayBpm", "nan" },
                                              { "PARAM", "gain_1", "0.75" },
                                              { "OTHER", "reverbLevel", "inf" },
                                              { "PARAM", "isRoomOn", "1" } })
        {
            auto* element = xml.createNewChildElement (tag);
            element->setAttribute ("id", id);
            element->setAttribute ("value", value);
        }
    });

    ZePluginAudioProcessor target;
    restore (target, block);

    auto* level = target.apvts.getParameter ("reverbLevel");
    EXPECT_FLOAT_EQ (valueOf (target, "delayBpm"), 90.0f);
    EXPECT_FLOAT_EQ (valueOf (target, "gain_1"), 0.25f);
    // reverbLevel has no PARAM, so it takes its default rather than the infinity.
    EXPECT_FLOAT_EQ (valueOf (target, "reverbLevel"), level->convertFrom0to1 (level->getDefaultValue()));

    const auto again = stateOf (target);
    auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    // A resave writes exactly one element per id, including the unknown isRoomOn.
    for (const char* id : { "delayBpm", "gain_1", "reverbLevel", "isRoomOn" })
    {
        int elements = 0;
        for (auto* child : xml->getChildIterator())
            elements += child->getStringAttribute ("id") == id ? 1 : 0;
        EXPECT_EQ (elements, 1) << id;
    }
}

TEST (HostState, ParameterWithoutValueGetsItsDefaultAndUnknownParametersSurvive)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    harness::setParameter (source, "odDrive", 0.9f);
    harness::setParameter (source, "reverbLevel", 0.9f);
    const auto block = editedStateOf (source, [] (juce::XmlElement& xml)
    {
        // Without a value, odDrive must take its default, not the 0.9 the source held.
        paramElement (xml, "odDrive")->removeAttribute ("value");
        // With no element at all, reverbLevel must also fall back to its default, even though the
        // target holds 0.6 beforehand.
        xml.removeChildElement (paramElement (xml, "reverbLevel"), true);
        auto* room = xml.createNewChildElement ("PARAM");
        room->setAttribute ("id", "isRoomOn");
        room->setAttribute ("value", 1.0);
        // An unknown root attribute, which a resave must keep.
        xml.setAttribute ("makerNote", "kept");
    });

    ZePluginAudioProcessor target;
    harness::setParameter (target, "reverbLevel", 0.6f);
    restore (target, block);

    const auto defaultOf = [&] (const char* id)
    {
        auto* p = target.apvts.getParameter (id);
        return p->convertFrom0to1 (p->getDefaultValue());
    };
    EXPECT_FLOAT_EQ (valueOf (target, "odDrive"), defaultOf ("odDrive"));
    EXPECT_FLOAT_EQ (valueOf (target, "reverbLevel"), defaultOf ("reverbLevel")) << "a state without the parameter gives its default";

    const auto again = stateOf (target);
    auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (paramElement (*xml, "isRoomOn"), nullptr);
    // The unknown value is written back as "1.0", as a double.
    EXPECT_EQ (paramElement (*xml, "isRoomOn")->getStringAttribute ("value"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("makerNote"), "kept");
}

TEST (HostState, RestoreFromAnotherThreadSettlesOnTheMessageThread)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    harness::setParameter (source, "delayLevel", 0.66f);
    const auto block = stateOf (source);

    ZePluginAudioProcessor target;
    // Restored from a thread other than the message thread, then joined before any check.
    std::thread host ([&] { restore (target, block); });
    host.join();

    // Parameter values are applied at once, even off the message thread.
    EXPECT_FLOAT_EQ (valueOf (target, "delayLevel"), valueOf (source, "delayLevel"));
    EXPECT_FALSE (target.isPresetReady());
    EXPECT_FALSE (target.isTimerRunning()) << "timers start on the message thread only";

    // An earlier load's timer firing now must not end the settling of this one.
    target.timerCallback();
    EXPECT_FALSE (target.isPresetReady());

    // The settling still ends once the message thread runs.
    EXPECT_TRUE (waitUntilReady (target));
}

//==================================================================================================
// Paths in a host state: an impulse response is taken when it is named inside the IRs folder, a
// preset when it is named inside the Presets folder and leads to a regular ".xml" file that is not
// the stage-mode file (a later save writes into it); links there are the player's and are
// followed. A path from another user folder is found again below this one.
struct PathCase
{
    const char* name;
    std::function<juce::String (const ScopedHome&)> irPath;     // full path stored as cab_IRid
    std::function<juce::String (const ScopedHome&)> presetPath; // full path stored as activePreset
    const char* irTaken;      // the file below IRs the cabinet gets; null: the default
    const char* presetTaken;  // the file below Presets that becomes active; null: none
};

// Lets gtest print the case name instead of the function objects.
void PrintTo (const PathCase& c, std::ostream* out) { *out << c.name; }

class HostStatePath : public testing::TestWithParam<PathCase>
{
};

TEST_P (HostStatePath, OnlyPathsInsideTheUserFolderAreTaken)
{
    ScopedHome home;
    ZePluginAudioProcessor source;

    // What a crafted state could point at: a good WAV and a good preset outside the folders, and
    // the player's links inside the folders that lead out.
    const auto outsideWav = writeWav (home.folder().getChildFile ("outside.wav"));
    const auto outsidePreset = writePreset (home.folder().getChildFile ("outside.xml"));
    writeWav (home.folder().getChildFile ("Elsewhere/outside.wav"));
    writePreset (home.folder().getChildFile ("Elsewhere/outside.xml"));
    writeWav (home.root().getChildFile ("beside.wav"));
    writePreset (home.root().getChildFile ("beside.xml"));
    writeWav (home.irs().getChildFile ("Sub/Mine.wav"));
    writePreset (home.presets().getChildFile ("User/Mine.xml"));
    writePreset (home.presets().getChildFile ("User/Sub/Deep.xml"));
    writePreset (home.presets().getChildFile ("User/Loud.XML"));
    writePreset (home.presets().getChildFile ("User/notes.txt"));
    home.presets().getChildFile ("User/Folder.xml").createDirectory();
    // Presets/User/stage.xml becomes a link to the stage-mode file, so a preset path can reach it
    // through a link.
    home.presets().getChildFile ("StageMode.json").createSymbolicLink (home.presets().getChildFile ("User/stage.xml"), true);
    // Kept to prove later that no save wrote into the stage-mode file.
    const auto stageModeBytes = bytesOf (home.presets().getChildFile ("StageMode.json"));
    // IRs/link.wav leads to outside.wav, and both linkedFolder entries lead to Elsewhere.
    outsideWav.createSymbolicLink (home.irs().getChildFile ("link.wav"), true);
    home.folder().getChildFile ("Elsewhere").createSymbolicLink (home.irs().getChildFile ("linkedFolder"), true);
    // Presets/User/link.xml leads to outside.xml.
    outsidePreset.createSymbolicLink (home.presets().getChildFile ("User/link.xml"), true);
    home.folder().getChildFile ("Elsewhere").createSymbolicLink (home.presets().getChildFile ("linkedFolder"), true);
    // Kept to prove later that outside.xml was not written.
    const auto outsideBytes = bytesOf (outsidePreset);

    const auto& c = GetParam();
    const auto block = editedStateOf (source, [&] (juce::XmlElement& xml)
    {
        xml.setAttribute ("cab_IRid", c.irPath (home));
        xml.setAttribute ("activePreset", c.presetPath (home));
    });

    ZePluginAudioProcessor target;
    // Default.xml is active before the restore, so a refused preset path must clear it, not leave
    // it.
    target.setActivePresetFile (home.presets().getChildFile ("Default.xml"), false, false);
    restore (target, block);

    const auto defaultIr = home.irs().getChildFile ("TKS_AmericanClassic.wav").getFullPathName();
    // An IR path not taken leaves the cabinet on the default IR.
    EXPECT_EQ (target.cabinet.getImpulseResponseFile(),
               c.irTaken != nullptr ? home.irs().getChildFile (c.irTaken).getFullPathName() : defaultIr);

    // An impulse response not taken is told, once.
    int irNotices = 0;
    for (const auto& notice : harness::takeNotices (target))
        irNotices += notice.heading.startsWith ("IR \"") && notice.heading.endsWith (": THE CABINET PLAYS THE DEFAULT IR") ? 1 : 0;
    // Exactly one IR notice when the path is refused, none when it is taken.
    EXPECT_EQ (irNotices, c.irTaken != nullptr ? 0 : 1);

    if (c.presetTaken != nullptr)
    {
        EXPECT_EQ (target.getActivePresetFile(), home.presets().getChildFile (c.presetTaken));
        return;
    }

    EXPECT_EQ (target.getActivePresetFile(), juce::File());
    EXPECT_FALSE (target.isPresetModified()) << "no active preset, nothing to differ from";

    // Nothing a later save does can reach the file outside, or the stage set-up.
    EXPECT_FALSE (target.saveActivePreset());
    EXPECT_TRUE (sameBytes (bytesOf (outsidePreset), outsideBytes.getData(), outsideBytes.getSize()));
    EXPECT_TRUE (outsideWav.existsAsFile());
    EXPECT_TRUE (sameBytes (bytesOf (home.presets().getChildFile ("StageMode.json")), stageModeBytes.getData(), stageModeBytes.getSize()));
}

// Gives Windows-style separators to the same path.
juce::String backslashed (const juce::String& path) { return path.replaceCharacter ('/', '\\'); }

// For paths that do not depend on this home, written as fixed strings.
PathCase bothAs (const char* name, const char* ir, const char* preset, const char* irTaken, const char* presetTaken)
{
    return { name, [ir] (const ScopedHome&) { return juce::String (ir); }, [preset] (const ScopedHome&) { return juce::String (preset); },
             irTaken, presetTaken };
}

// A path from another user or machine is found again by its part below the product's IRs or
// Presets folder, e.g. C:\Users\x\Documents\VARDO\IRs\Sub\Mine.wav becomes Sub/Mine.wav here. It
// counts only when the file exists and does not climb out, and a MYVARDO folder is not matched.
INSTANTIATE_TEST_SUITE_P (
    HostState, HostStatePath,
    testing::Values (
        PathCase { "inside", [] (const ScopedHome& h) { return h.irs().getChildFile ("TKS_BritClassic.wav").getFullPathName(); },
                   [] (const ScopedHome& h) { return h.presets().getChildFile ("Factory/Jazz_Clean.xml").getFullPathName(); },
                   "TKS_BritClassic.wav", "Factory/Jazz_Clean.xml" },
        PathCase { "insideInASubfolder", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/Sub/Deep.xml"; }, "Sub/Mine.wav", "User/Sub/Deep.xml" },
        PathCase { "extensionInCapitals", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/Loud.XML"; }, "Sub/Mine.wav", "User/Loud.XML" },
        // Only a preset file there is: Save would write a preset into whatever is named.
        PathCase { "presetThatIsGone", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/Missing.xml"; }, "Sub/Mine.wav", nullptr },
        PathCase { "theStageModeFile", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/StageMode.json"; }, "Sub/Mine.wav", nullptr },
        PathCase { "aPresetLinkToTheStageModeFile", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/stage.xml"; }, "Sub/Mine.wav", nullptr },
        PathCase { "anotherKindOfFile", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/notes.txt"; }, "Sub/Mine.wav", nullptr },
        PathCase { "aFolderNamedLikeAPreset", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/Mine.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/Folder.xml"; }, "Sub/Mine.wav", nullptr },
        PathCase { "insideWithBackslashes", [] (const ScopedHome& h) { return backslashed (h.irs().getFullPathName() + "/Sub/Mine.wav"); },
                   [] (const ScopedHome& h) { return backslashed (h.presets().getFullPathName() + "/Default.xml"); }, "Sub/Mine.wav", "Default.xml" },
        PathCase { "insideAfterDotDot", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/Sub/../TKS_BritClassic.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/../Default.xml"; }, "TKS_BritClassic.wav", "Default.xml" },
        PathCase { "dotDotOut", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/../../../outside.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/../../../outside.xml"; }, nullptr, nullptr },
        PathCase { "dotDotToTheVardoFolder", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/../beside.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/../beside.xml"; }, nullptr, nullptr },
        PathCase { "backslashDotDotOut", [] (const ScopedHome& h) { return backslashed (h.irs().getFullPathName() + "/../../../outside.wav"); },
                   [] (const ScopedHome& h) { return backslashed (h.presets().getFullPathName() + "/../../../outside.xml"); }, nullptr, nullptr },
        PathCase { "absoluteOutside", [] (const ScopedHome& h) { return h.folder().getChildFile ("outside.wav").getFullPathName(); },
                   [] (const ScopedHome& h) { return h.folder().getChildFile ("outside.xml").getFullPathName(); }, nullptr, nullptr },
        bothAs ("homeRelative", "~/outside.wav", "~/outside.xml", nullptr, nullptr),
        // Read as another user's folder.
        bothAs ("homeRelativeIntoTheFolder", "~/Documents/VARDO/IRs/TKS_BritClassic.wav", "~/Documents/VARDO/Presets/Default.xml",
                "TKS_BritClassic.wav", "Default.xml"),
        bothAs ("relative", "TKS_BritClassic.wav", "Default.xml", nullptr, nullptr),
        // The player's links (a synced folder): followed for the impulse response, which is read,
        // and for the preset, which a save writes through them.
        PathCase { "linkLeadingOut", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/link.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/User/link.xml"; }, "link.wav", "User/link.xml" },
        PathCase { "throughALinkedFolder", [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/linkedFolder/outside.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/linkedFolder/outside.xml"; },
                   "linkedFolder/outside.wav", "linkedFolder/outside.xml" },
        // A ".." applies to the name as written, never to where a link on the way leads.
        PathCase { "dotDotAfterALinkedFolder",
                   [] (const ScopedHome& h) { return h.irs().getFullPathName() + "/linkedFolder/../TKS_BritClassic.wav"; },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName() + "/linkedFolder/../Default.xml"; },
                   "TKS_BritClassic.wav", "Default.xml" },
        PathCase { "theFolderItself", [] (const ScopedHome& h) { return h.irs().getFullPathName(); },
                   [] (const ScopedHome& h) { return h.presets().getFullPathName(); }, nullptr, nullptr },
        bothAs ("anotherMachine", "C:\\Users\\x\\Documents\\VARDO\\IRs\\Sub\\Mine.wav",
                "C:\\Users\\x\\Documents\\VARDO\\Presets\\User\\Mine.xml", "Sub/Mine.wav", "User/Mine.xml"),
        bothAs ("anotherUser", "/home/bob/Documents/VARDO/IRs/TKS_BritClassic.wav", "/home/bob/Documents/VARDO/Presets/Factory/Jazz_Clean.xml",
                "TKS_BritClassic.wav", "Factory/Jazz_Clean.xml"),
        bothAs ("anotherMachineButMissingHere", "C:\\Users\\x\\Documents\\VARDO\\IRs\\Gone.wav",
                "C:\\Users\\x\\Documents\\VARDO\\Presets\\User\\Gone.xml", nullptr, nullptr),
        bothAs ("anotherMachineClimbingOut", "C:\\Users\\x\\Documents\\VARDO\\IRs\\..\\beside.wav",
                "C:\\Users\\x\\Documents\\VARDO\\Presets\\..\\beside.xml", nullptr, nullptr),
        bothAs ("anotherUserIntoALinkOut", "/home/bob/Documents/VARDO/IRs/linkedFolder/outside.wav",
                "/home/bob/Documents/VARDO/Presets/linkedFolder/outside.xml", "linkedFolder/outside.wav", "linkedFolder/outside.xml"),
        bothAs ("notTheProductsFolder", "/home/bob/Documents/MYVARDO/IRs/TKS_BritClassic.wav",
                "/home/bob/Documents/MYVARDO/Presets/Default.xml", nullptr, nullptr)),
    [] (const testing::TestParamInfo<PathCase>& info) { return std::string (info.param.name); });

TEST (HostState, WithoutActivePresetTheRestoreIsUnmodified)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    // The source never has an active preset, so its state stores an empty one.
    harness::setParameter (source, "odDrive", 0.9f);
    const auto block = stateOf (source);

    ZePluginAudioProcessor target;
    // Set modified beforehand; a restore without an active preset must clear that too.
    target.presetModified.store (true);
    restore (target, block);
    EXPECT_EQ (target.getActivePresetFile(), juce::File());
    EXPECT_FALSE (target.isPresetModified());
}
