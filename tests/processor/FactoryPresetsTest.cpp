/*
 * Checks each factory preset's embedded block against the processor and against a per-preset table
 * of expected values. Each case's file name is looked up in factoryPresetFiles, and that index
 * selects the matching entries of factoryPresetData and factoryPresetSizes. The fixture parses the
 * block once per case, and every test reads PARAM elements from that one parsed tree. The tests
 * cover five things: the block is byte for byte what copyXmlToBinary writes, the root carries only
 * the version and the IR, the ids follow the host order, the values match the table, and a load
 * into the parameter tree keeps every stored value. A last test ties the table to the file list,
 * so a preset without a case fails.
 */
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace
{
// What each factory preset must say; the values the table leaves open are the preset script's.
// The channel's volume is the preset's output level, chosen so the presets play equally loud:
// FactoryPresetLevelsTest checks what it is for.
struct PresetCase
{
    // Path below the preset folder, matched exactly against factoryPresetFiles; it also names the
    // test instance and is what PrintTo shows.
    const char* file;
    // Expected cab_IRid attribute; it must also be one of factoryIrFiles.
    const char* ir;
    // 0 or 1, compared with ch1orCh2; the per-channel ids take channel + 1 as suffix, so 0 reads
    // gain_1 and bass_1.
    int channel; // ch1orCh2
    float gain, bass, middle, treble;
    float lowCut, highCut;
    // Switches expected at 1; every other id in everySwitch, apart from the four always-on ones,
    // is expected at 0.
    std::set<std::string> switchedOn; // besides amp, cabinet and the two cuts
    // Further values by id, each compared within 1e-5.
    std::map<std::string, float> values;
    // Whether isRoomOn and roomLevel follow the host-order ids; the processor has no such
    // parameters, so a load keeps them only as children of the tree.
    bool hasRoomParameters;
};

// Lets gtest print a case as its file name instead of the struct's raw bytes.
void PrintTo (const PresetCase& c, std::ostream* out) { *out << c.file; }

const std::vector<PresetCase>& presetCases()
{
    // A function-local static is built once, so the instantiation and EveryPresetIsCovered read
    // the same vector.
    static const std::vector<PresetCase> cases {
        { "Default.xml", "TKS_AmericanClassic.wav", 0, 0.5f, 0, 0, 0, 70, 10972, {}, {}, false },
        { "Factory/Funky_Clean.xml", "TKS_TweedClassic.wav", 0, 0.3f, -0.5f, -3, 2, 110, 12037,
          { "isCompOn", "isReverbOn" }, { { "reverbLevel", 0.15f } }, true },
        { "Factory/Jazz_Clean.xml", "TKS_AmericanModern.wav", 0, 0.0f, 0, -0.5f, -1.5f, 120, 6000,
          { "isReverbOn" }, { { "reverbLevel", 0.11f } }, true },
        { "Factory/Dynamic_Overdrive.xml", "TKS_AmericanClassic.wav", 0, 0.6f, -3.5f, -2.5f, 3, 90, 9966,
          { "isDelayOn", "isReverbOn" }, { { "delayLevel", 0.36f }, { "delayFeedback", 0.3f }, { "reverbLevel", 0.44f } }, false },
        { "Factory/Hard_Rock_Rhythm.xml", "TKS_BritClassic.wav", 1, 0.65f, -1, 1, 1, 75, 8041,
          { "isGateOn", "isReverbOn" }, { { "gateThreshold", -80.5f }, { "reverbLevel", 0.1f } }, true },
        { "Factory/Hard_Rock_Lead.xml", "TKS_AmericanModern.wav", 1, 0.7f, -1.5f, 0, -1.5f, 84, 7968,
          { "isGateOn", "isDelayOn", "isReverbOn" },
          { { "gateThreshold", -80.5f }, { "delayLevel", 0.26f }, { "delayFeedback", 0.25f }, { "reverbLevel", 0.24f } }, true },
        { "Factory/Heavy_Crunch.xml", "TKS_AmericanModern.wav", 1, 0.75f, -1, 1.5f, 1.5f, 85, 8989,
          { "isGateOn", "isOverdriveOn", "isReverbOn" },
          { { "gateThreshold", -85 }, { "odDrive", 0.5f }, { "odTone", 0.7f }, { "odLevel", 1 }, { "reverbLevel", 0.05f } }, true },
        { "Factory/Modern_Metal.xml", "TKS_AmericanModern.wav", 1, 0.85f, -1.5f, 2, 2.5f, 90, 9485,
          { "isGateOn", "isOverdriveOn", "isReverbOn" },
          { { "gateThreshold", -85 }, { "odDrive", 0.6f }, { "odTone", 1 }, { "odLevel", 1 }, { "reverbLevel", 0.08f } }, true },
        { "Factory/Rhytm_and_Lead.xml", "TKS_AmericanModern.wav", 1, 0.6f, -1.5f, 1, 1.5f, 84, 7968,
          { "isGateOn", "isOverdriveOn", "isChorusOn", "isDelayOn", "isReverbOn",
            "isDynOn_2", "isDynOn_3", "isDynOn_5", "isDynOn_6", "isDynOn_8", "isDynOn_9" },
          { { "gateThreshold", -80 }, { "odDrive", 0.5f }, { "odTone", 0.75f }, { "odLevel", 0.4f },
            { "isChorusMonoStereo", 2 }, { "delayLevel", 0.1f }, { "delayFeedback", 0.31f }, { "reverbLevel", 0.1f },
            { "dynBal", 0.3f }, { "dynSmooth", 0.3f } },
          true },
    };
    return cases;
}

// All switch ids that ValuesOfTheFactoryTable checks; a switch missing here would go unchecked.
const char* const everySwitch[] = { "isLowCutOn", "isHighCutOn", "isGateOn", "isCompOn", "isOverdriveOn", "isAmpOn",
                                    "isCabOn", "isChorusOn", "isPhaserOn", "isDelayOn", "isReverbOn",
                                    "isDynOn_0", "isDynOn_1", "isDynOn_2", "isDynOn_3", "isDynOn_4",
                                    "isDynOn_5", "isDynOn_6", "isDynOn_7", "isDynOn_8", "isDynOn_9" };

// Yields factoryPresetFiles.size() when the name is absent, which the ASSERT_LT in SetUp turns
// into a failure before any index is used.
size_t indexOf (const char* file)
{
    const auto it = std::find (factoryPresetFiles.begin(), factoryPresetFiles.end(), std::string (file));
    return (size_t) std::distance (factoryPresetFiles.begin(), it);
}

class FactoryPreset : public ::testing::TestWithParam<PresetCase>
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so the bodies may dereference
        // xml.
        index = indexOf (GetParam().file);
        ASSERT_LT (index, factoryPresetFiles.size());
        data = factoryPresetData[index];
        size = factoryPresetSizes[index];
        // Yields null for a block it cannot read, which stops the test here.
        xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
        ASSERT_NE (xml, nullptr);
    }

    // Linear search that returns the first PARAM with the id, or null when none has it.
    const juce::XmlElement* param (const juce::String& id) const
    {
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;
        return nullptr;
    }

    // A missing element or value attribute records a failure but returns 0, so one test reports
    // every bad id instead of stopping at the first.
    float valueOf (const juce::String& id) const
    {
        const auto* p = param (id);
        EXPECT_NE (p, nullptr) << id;
        EXPECT_TRUE (p != nullptr && p->hasAttribute ("value")) << id;
        return p != nullptr ? (float) p->getDoubleAttribute ("value") : 0.0f;
    }

    size_t index = 0;
    const char* data = nullptr;
    std::uint64_t size = 0;
    std::unique_ptr<juce::XmlElement> xml;
};
} // namespace

// Layout: 4 magic bytes, a 4-byte little-endian length, the text, and a terminating zero, so a
// 2000-byte text makes a 2009-byte block; 9 is the size with no text at all.
TEST_P (FactoryPreset, IsAPresetBlockAsJuceWritesIt)
{
    ASSERT_GE (size, 9u);
    EXPECT_EQ (std::memcmp (data, "VC2!", 4), 0);

    const auto length = juce::ByteOrder::littleEndianInt (data + 4);
    EXPECT_EQ ((std::uint64_t) length + 9, size);
    EXPECT_EQ (data[size - 1], 0);
    // strlen stops at the first zero, so any zero byte inside the text would make it shorter than
    // length.
    EXPECT_EQ (std::strlen (data + 8), (size_t) length);

    // One line: the declaration, a space, the root.
    const juce::String text = juce::String::fromUTF8 (data + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VARDO_STATE "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // Byte for byte what copyXmlToBinary writes for the same element.
    juce::MemoryBlock rewritten;
    // Rewriting the parsed tree must give the same bytes; any difference in spacing, attribute
    // order or number formatting fails here.
    juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);
    EXPECT_EQ (rewritten, juce::MemoryBlock (data, (size_t) size));
}

TEST_P (FactoryPreset, RootAndImpulseResponse)
{
    const auto& c = GetParam();
    EXPECT_EQ (xml->getTagName(), "VARDO_STATE");
    EXPECT_EQ (xml->getStringAttribute ("verId"), "1.3.3");
    const auto ir = xml->getStringAttribute ("cab_IRid");
    EXPECT_EQ (ir, c.ir);
    EXPECT_NE (std::find (factoryIrFiles.begin(), factoryIrFiles.end(), ir.toStdString()), factoryIrFiles.end());
    // Two attributes only: verId and cab_IRid, with no window size or active preset, which a host
    // state carries.
    EXPECT_EQ (xml->getNumAttributes(), 2);
}

TEST_P (FactoryPreset, HoldsEveryParameterInHostOrder)
{
    // Constructed only to read its two id lists.
    ZePluginAudioProcessor processor;
    juce::StringArray expected (processor.presetExcludedParameterIds);
    // Expected order: the excluded ids first, then the preset ids, then the two room ids where the
    // case has them.
    expected.addArray (processor.presetParameterIds);
    if (GetParam().hasRoomParameters)
        expected.addArray ({ "isRoomOn", "roomLevel" });

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }
    // StringArray comparison is ordered, so the same ids in another order fail.
    EXPECT_EQ (ids, expected);
}

TEST_P (FactoryPreset, ValuesOfTheFactoryTable)
{
    const auto& c = GetParam();
    // E.g. channel 1 gives "2", so the checks read gain_2, bass_2, middle_2 and treble_2.
    const auto ch = juce::String (c.channel + 1);

    for (auto* id : { "isAmpOn", "isCabOn", "isLowCutOn", "isHighCutOn" })
        EXPECT_EQ (valueOf (id), 1.0f) << id;
    // Every switch not in the always-on four must match switchedOn: 1 when listed, 0 otherwise.
    for (auto* id : everySwitch)
        if (! juce::StringArray { "isAmpOn", "isCabOn", "isLowCutOn", "isHighCutOn" }.contains (id))
            EXPECT_EQ (valueOf (id), c.switchedOn.count (id) ? 1.0f : 0.0f) << id;

    EXPECT_EQ (valueOf ("ch1orCh2"), (float) c.channel);
    EXPECT_NEAR (valueOf ("gain_" + ch), c.gain, 1e-6f);
    EXPECT_NEAR (valueOf ("bass_" + ch), c.bass, 1e-5f);
    EXPECT_NEAR (valueOf ("middle_" + ch), c.middle, 1e-5f);
    EXPECT_NEAR (valueOf ("treble_" + ch), c.treble, 1e-5f);
    // The cut frequencies are compared within 1e-3 rather than 1e-5.
    EXPECT_NEAR (valueOf ("lowCutFreq"), c.lowCut, 1e-3f);
    EXPECT_NEAR (valueOf ("highCutFreq"), c.highCut, 1e-3f);
    for (const auto& [id, value] : c.values)
        EXPECT_NEAR (valueOf (id), value, 1e-5f) << id;

    // The same in every preset: tempo 120, and division 7 or 8.
    EXPECT_EQ (valueOf ("delayBpm"), 120.0f);
    const auto division = valueOf ("delayTimeDivision");
    EXPECT_TRUE (division == 7.0f || division == 8.0f) << division;

    // The setup parameters as saved; a load keeps the current ones anyway.
    EXPECT_NEAR (valueOf ("inputGaindB"), -4.5e-7f, 1e-7f);
    EXPECT_NEAR (valueOf ("outputGaindB"), -4.5e-7f, 1e-7f);
    EXPECT_EQ (valueOf ("fxVisible"), 1.0f);
    EXPECT_EQ (valueOf ("isTunerMuted"), 1.0f);
    EXPECT_EQ (valueOf ("tunerPitch"), 440.0f);
}

// These two must be present as PARAMs but hold no value attribute.
TEST_P (FactoryPreset, ParametersWithoutValueTakeTheirDefaults)
{
    for (auto* id : { "compCompression", "isDynControlOn" })
    {
        const auto* p = param (id);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_FALSE (p->hasAttribute ("value")) << id;
    }

    // The rhythm and lead values of every target that is not switched on carry none.
    for (int n = 0; n < 10; ++n)
    {
        const auto suffix = juce::String (n);
        // A target whose switch is on may carry values; e.g. Rhytm_and_Lead skips 2, 3, 5, 6, 8
        // and 9.
        if (valueOf ("isDynOn_" + suffix) != 0.0f)
            continue;
        for (auto prefix : { "dynRhytmVal_", "dynLeadVal_" })
        {
            const auto* p = param (prefix + suffix);
            ASSERT_NE (p, nullptr) << prefix << n;
            EXPECT_FALSE (p->hasAttribute ("value")) << prefix << n;
        }
    }
}

TEST_P (FactoryPreset, LoadingChangesNoStoredValue)
{
    ZePluginAudioProcessor processor;
    // Loads the parsed tree as it stands, without going through setStateInformation.
    processor.apvts.replaceState (juce::ValueTree::fromXml (*xml));

    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        // The cast yields null for ids the processor does not have, such as the room ids, and
        // those are skipped together with the excluded setup ids.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (id));
        if (parameter == nullptr || processor.presetExcludedParameterIds.contains (id))
            continue;

        // The raw value is in the parameter's own range, not normalised.
        const float held = processor.apvts.getRawParameterValue (id)->load();
        if (! child->hasAttribute ("value"))
        {
            // A PARAM without a value must leave the parameter at its default, converted into its
            // range.
            EXPECT_EQ (held, parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
            continue;
        }

        const auto text = child->getStringAttribute ("value");
        // Exact float equality: the text parsed as a double and narrowed must be exactly the held
        // value.
        EXPECT_EQ (held, (float) text.getDoubleValue()) << id << " = " << text;
        // Written as JUCE writes the value a parameter holds.
        EXPECT_EQ (juce::var ((double) held).toString(), text) << id;
    }

    // Unknown parameters stay in the tree and come out again with it.
    const auto state = processor.apvts.copyState();
    // A case without room parameters must not gain them from the load.
    EXPECT_EQ (state.getChildWithProperty ("id", "isRoomOn").isValid(), GetParam().hasRoomParameters);
}

INSTANTIATE_TEST_SUITE_P (Presets, FactoryPreset, ::testing::ValuesIn (presetCases()),
                          [] (const auto& info)
                          {
                              // A "/" is prepended so a bare name parses as a path; the name
                              // without folder or extension names the instance, e.g.
                              // "Factory/Jazz_Clean.xml" becomes Jazz_Clean, so names must stay
                              // unique across folders.
                              return juce::File::createFileWithoutCheckingPath (juce::String ("/") + info.param.file)
                                  .getFileNameWithoutExtension()
                                  .toStdString();
                          });

TEST (FactoryPresets, EveryPresetIsCovered)
{
    std::set<std::string> covered;
    for (const auto& c : presetCases())
        covered.insert (c.file);
    // Compared as sets both ways: a file with no case fails, and so does a case naming a file not
    // in the list.
    EXPECT_EQ (covered, std::set<std::string> (factoryPresetFiles.begin(), factoryPresetFiles.end()));
}
