// Preset files: loading keeps the player's setup, saving replaces files safely, comparing the
// state with the active preset, the settle window and the modified marker.

#include "ScopedHome.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

using namespace testhome;

namespace
{
// Tests how ZePluginAudioProcessor loads, compares and saves preset files. Each test makes a
// ScopedHome, drives the processor through parameters, setActivePresetFile, loadActivePreset,
// savePresetFile and the host state calls, then checks parameter values, the cabinet's
// impulse-response path, the modified marker, the ready state and any notices or callbacks. Preset
// files come from the embedded factory blocks, and writePresetWith can edit their XML to make
// partial, duplicated or broken presets. The parameterised suites cover every factory preset, the
// equality cases, stored IR paths and failed saves. setupIds lists the five parameters a load must
// leave alone and the comparison must ignore.
const char* const setupIds[] = { "inputGaindB", "outputGaindB", "fxVisible", "isTunerMuted", "tunerPitch" };

// Checks the ID against setupIds by exact string equality, so an ID that differs only in case is
// not setup.
bool isSetup (const juce::String& id)
{
    return std::any_of (std::begin (setupIds), std::end (setupIds), [&] (const char* s) { return id == s; });
}

// Keeps only the parameters that are RangedAudioParameter, in getParameters() order, so tests can
// use their normalised ranges and defaults; any other parameter kind is skipped.
std::vector<juce::RangedAudioParameter*> parametersOf (ZePluginAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

// Setup values none of the factory presets holds.
void setSetup (ZePluginAudioProcessor& processor)
{
    // Values are in the parameters' own units; expectSetupKept checks these exact numbers, so the
    // two functions must change together.
    harness::setParameter (processor, "inputGaindB", 6.0f);
    harness::setParameter (processor, "outputGaindB", -3.0f);
    harness::setParameter (processor, "fxVisible", 2.0f);
    harness::setParameter (processor, "isTunerMuted", 0.0f);
    harness::setParameter (processor, "tunerPitch", 443.0f);
}

// EXPECT_FLOAT_EQ allows only a few ULPs, so a setup value that went through a preset and came
// back rounded would fail here.
void expectSetupKept (ZePluginAudioProcessor& processor)
{
    EXPECT_FLOAT_EQ (valueOf (processor, "inputGaindB"), 6.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "outputGaindB"), -3.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "fxVisible"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "isTunerMuted"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "tunerPitch"), 443.0f);
}

// Converts a plain value to 0..1 through the APVTS parameter's range; getParameter's result is
// used without a null check, so id must name an existing parameter.
float normalised (ZePluginAudioProcessor& processor, const juce::String& id, float value)
{
    return processor.apvts.getParameter (id)->convertTo0to1 (value);
}

// Decodes the embedded factory preset from JUCE's binary XML form; index is not range-checked and
// must be below numFactoryPresets.
std::unique_ptr<juce::XmlElement> factoryXml (size_t index)
{
    return juce::AudioProcessor::getXmlFromBinary (factoryPresetData[index], (int) factoryPresetSizes[index]);
}

// Returns the first PARAM child whose id matches, or null. Children with other tags and later
// duplicates are never returned, which is the reading OnlyTheFirstParamOfAParameterCounts expects
// of the processor.
juce::XmlElement* paramElement (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

// Factory preset `index` changed by `edit`, written as a preset file.
juce::File writePresetWith (const juce::File& file, size_t index, const std::function<void (juce::XmlElement&)>& edit)
{
    // The factory tree is edited in place and then encoded again with copyXmlToBinary, so the file
    // has the same binary form as a factory preset and differs only by the edit.
    auto xml = factoryXml (index);
    edit (*xml);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    // Creating the parent first lets callers name a file in a folder that may not exist yet, such
    // as User/.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

// Writes the embedded IR at index 3 as a readable WAV wherever a test needs a real response,
// creating the folder first.
juce::File writeWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (factoryIrData[3], (size_t) factoryIrSizes[3]);
    return file;
}

// An editor for as long as it lives, so the processor calls the top bar's handler.
struct ScopedEditor
{
    // The destructor body runs before the members are destroyed, so editorBeingDeleted is called
    // while the editor still exists, and the unique_ptr frees it afterwards.
    explicit ScopedEditor (ZePluginAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded()) {}
    ~ScopedEditor() { processor.editorBeingDeleted (editor.get()); }
    ZePluginAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Counts direct children, files and folders alike, without recursion; the save tests compare
// counts before and after to catch files left beside the target.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}
} // namespace

//==================================================================================================
class FactoryPresetLoad : public testing::TestWithParam<size_t>
{
};

TEST_P (FactoryPresetLoad, SetsEveryParameterButTheSetupAndItsImpulseResponse)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    // Moves every parameter off its default (0.61 when the default is below 0.5, else 0.33) before
    // the setup values are set. A parameter the load failed to set, or a setup value it overwrote,
    // then shows up in the checks.
    for (auto* p : parametersOf (processor))
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.61f : 0.33f);
    setSetup (processor);

    const auto index = GetParam();
    // The factory file is named below the presets folder that ScopedHome prepares.
    processor.setActivePresetFile (home.presets().getChildFile (juce::String (factoryPresetFiles[index])), true, true);

    expectSetupKept (processor);

    const auto xml = factoryXml (index);
    for (auto* p : parametersOf (processor))
    {
        // Setup parameters are skipped here because expectSetupKept has already checked that they
        // kept the setup values.
        if (isSetup (p->paramID))
            continue;

        const auto* element = paramElement (*xml, p->paramID);
        ASSERT_NE (element, nullptr) << p->paramID;
        // A PARAM without a value attribute must load as the parameter's default. Both sides are
        // compared in normalised units so every range shares the 1e-6 tolerance.
        const float expected = element->hasAttribute ("value") ? p->convertTo0to1 ((float) element->getDoubleAttribute ("value"))
                                                               : p->getDefaultValue();
        EXPECT_NEAR (p->convertTo0to1 (valueOf (processor, p->paramID)), expected, 1.0e-6f) << p->paramID;
    }

    // cab_IRid holds a name relative to the IR folder, and the cabinet must get the full path
    // below home.irs().
    EXPECT_EQ (processor.cabinet.getImpulseResponseFile(),
               home.irs().getChildFile (xml->getStringAttribute ("cab_IRid")).getFullPathName());
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_TRUE (processor.isStateEqualToActivePreset());

    // The order matters: right after a load the preset is not ready yet, and waitUntilReady then
    // waits for the settle window to end.
    EXPECT_FALSE (processor.isPresetReady());
    EXPECT_TRUE (waitUntilReady (processor));
}

INSTANTIATE_TEST_SUITE_P (PresetFiles, FactoryPresetLoad, testing::Range<size_t> (0, (size_t) numFactoryPresets),
                          [] (const testing::TestParamInfo<size_t>& info)
                          {
                              // GoogleTest names may hold only letters, digits and underscores.
                              // The name is made legal, cut before the first dot to drop the
                              // extension, and has "Factory" removed.
                              return juce::File::createLegalFileName (juce::String (factoryPresetFiles[info.param]))
                                  .upToFirstOccurrenceOf (".", false, false).replace ("Factory", "").toStdString();
                          });

TEST (PresetFiles, SaveThenLoadReproducesEveryParameter)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    // The values differ from FactoryPresetLoad's, and each parameter lands on the other side of
    // 0.5 from its default, so no value can match a fresh processor's by chance.
    for (auto* p : parametersOf (source))
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.77f : 0.18f);
    const auto ir = home.irs().getChildFile ("TKS_VocsClassic.wav");
    source.cabinet.setImpulseResponseFile (ir.getFullPathName());
    // The marker is set directly so the test can show that a successful save clears it.
    source.presetModified.store (true);

    const auto file = home.presets().getChildFile ("User/Mine.xml");
    // savePresetFile returns a result that tests true on success; FailedSave uses failed() and
    // getErrorMessage() on the same result.
    ASSERT_TRUE (source.savePresetFile (file));
    EXPECT_FALSE (source.isPresetModified());
    EXPECT_EQ (source.getActivePresetFile(), juce::File()) << "saving does not change the active preset";

    // The file: a preset block with the bare IR name, this version, and the setup values.
    const auto bytes = bytesOf (file);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VARDO_STATE");
    EXPECT_EQ (xml->getStringAttribute ("cab_IRid"), "TKS_VocsClassic.wav");
    EXPECT_EQ (xml->getStringAttribute ("verId"), "1.3.4");
    // Setup values are written into the file even though a load keeps the current setup instead of
    // reading them.
    for (auto* id : setupIds)
        EXPECT_FLOAT_EQ ((float) paramElement (*xml, id)->getDoubleAttribute ("value"), valueOf (source, id)) << id;

    ZePluginAudioProcessor target;
    // A fresh processor has only defaults, so every non-setup value that matches the source must
    // have come from the file.
    target.setActivePresetFile (file, true, true);
    for (auto* p : parametersOf (target))
        if (! isSetup (p->paramID))
            EXPECT_NEAR (normalised (target, p->paramID, valueOf (target, p->paramID)),
                         normalised (source, p->paramID, valueOf (source, p->paramID)), 1.0e-6f) << p->paramID;
    EXPECT_EQ (target.cabinet.getImpulseResponseFile(), ir.getFullPathName());
    EXPECT_TRUE (target.isStateEqualToActivePreset());
}

TEST (PresetFiles, ImpulseResponseInASubfolderIsStoredBelowTheIrFolder)
{
    ScopedHome home;
    ZePluginAudioProcessor source;
    // A readable WAV in a subfolder of the IR folder, so the load has a real file to find.
    const auto ir = writeWav (home.irs().getChildFile ("Sub/Mine.wav"));
    source.cabinet.setImpulseResponseFile (ir.getFullPathName());
    const auto file = home.presets().getChildFile ("User/Sub.xml");
    ASSERT_TRUE (source.savePresetFile (file));

    const auto bytes = bytesOf (file);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    // The stored name keeps the subfolder relative to the IR folder, written with a forward slash.
    EXPECT_EQ (xml->getStringAttribute ("cab_IRid"), "Sub/Mine.wav");

    ZePluginAudioProcessor target;
    target.setActivePresetFile (file, true, true);
    EXPECT_EQ (target.cabinet.getImpulseResponseFile(), ir.getFullPathName());
}

//==================================================================================================
struct EqualityCase
{
    // Case label, used for the test name and by PrintTo.
    const char* name;
    // Applied after the factory preset has settled.
    std::function<void (ZePluginAudioProcessor&, const ScopedHome&)> change;
    // The expected result of isStateEqualToActivePreset, and the inverse of the restored
    // processor's marker.
    bool equal;
};

// Lets GoogleTest print the case by its name instead of dumping the struct's bytes in failure
// messages.
void PrintTo (const EqualityCase& c, std::ostream* out) { *out << c.name; }

class PresetEquality : public testing::TestWithParam<EqualityCase>
{
};

TEST_P (PresetEquality, ComparesValuesAndTheImpulseResponse)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    processor.setActivePresetFile (home.presets().getChildFile ("Factory/Rhytm_and_Lead.xml"), true, true);
    // The preset has to settle first, or the change below would fall inside the settle window and
    // not mark the preset.
    ASSERT_TRUE (waitUntilReady (processor));

    GetParam().change (processor, home);
    EXPECT_EQ (processor.isStateEqualToActivePreset(), GetParam().equal);

    // The same answer for a host that saves now and restores later.
    juce::MemoryBlock state;
    // Round-trips the state into a second processor. The restored marker must be the inverse of
    // the equality, so a host restore agrees with the live comparison.
    processor.getStateInformation (state);
    ZePluginAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.isPresetModified(), ! GetParam().equal);
}

// Setup changes count as equal because the comparison ignores setupIds. The impulse-response case
// shows that the cabinet path is compared along with parameter values.
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, PresetEquality,
    testing::Values (
        EqualityCase { "unchanged", [] (ZePluginAudioProcessor&, const ScopedHome&) {}, true },
        EqualityCase { "oneParameter", [] (ZePluginAudioProcessor& p, const ScopedHome&) { harness::setParameter (p, "odDrive", 0.9f); }, false },
        EqualityCase { "oneSwitch", [] (ZePluginAudioProcessor& p, const ScopedHome&) { harness::setParameter (p, "isPhaserOn", 1.0f); }, false },
        EqualityCase { "parameterWithoutValueInTheFile", [] (ZePluginAudioProcessor& p, const ScopedHome&) { harness::setParameter (p, "compCompression", 0.95f); }, false },
        EqualityCase { "parameterChangedAndBack", [] (ZePluginAudioProcessor& p, const ScopedHome&)
                       {
                           // Restoring the exact earlier value must count as equal again: the
                           // comparison looks at values, not at whether anything was touched.
                           const float before = valueOf (p, "reverbLevel");
                           harness::setParameter (p, "reverbLevel", 0.9f);
                           harness::setParameter (p, "reverbLevel", before);
                       },
                       true },
        EqualityCase { "impulseResponse", [] (ZePluginAudioProcessor& p, const ScopedHome& h)
                       { p.cabinet.setImpulseResponseFile (h.irs().getChildFile ("TKS_BritClassic.wav").getFullPathName()); },
                       false },
        EqualityCase { "setupParameter", [] (ZePluginAudioProcessor& p, const ScopedHome&) { harness::setParameter (p, "inputGaindB", 5.0f); }, true },
        EqualityCase { "everySetupParameter", [] (ZePluginAudioProcessor& p, const ScopedHome&) { setSetup (p); }, true }),
    [] (const testing::TestParamInfo<EqualityCase>& info) { return std::string (info.param.name); });

TEST (PresetFiles, WithoutAReadablePresetTheStateCountsAsEqual)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    harness::setParameter (processor, "odDrive", 0.9f);
    const auto junk = home.presets().getChildFile ("User/Junk.xml");
    // The right root tag but no parameters, which is not a readable preset.
    junk.replaceWithText ("<VARDO_STATE/>");

    // An empty File, a missing file, the junk file and a folder. With none of them readable, the
    // comparison reports equal even though odDrive was changed.
    for (const auto& file : { juce::File(), home.presets().getChildFile ("User/Missing.xml"), junk, home.presets() })
    {
        // The return value is ignored because only the comparison is under test here.
        processor.setActivePresetFile (file, false, false);
        EXPECT_TRUE (processor.isStateEqualToActivePreset()) << file.getFullPathName();
    }
}

//==================================================================================================
TEST (PresetFiles, ChangesWhileThePresetSettlesDoNotMarkIt)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    // Without an editor the processor would not call onPresetStateChanged, and calls would stay 0
    // whatever the marker does.
    ScopedEditor editor (processor);
    int calls = 0;
    processor.onPresetStateChanged = [&] { ++calls; };

    processor.setActivePresetFile (home.presets().getChildFile ("Factory/Jazz_Clean.xml"), true, true);
    EXPECT_FALSE (processor.isPresetReady());
    // A change inside the settle window neither marks the preset nor calls back.
    harness::setParameter (processor, "odDrive", 0.9f);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (calls, 0);

    ASSERT_TRUE (waitUntilReady (processor));
    // After settling, the first change marks the preset and calls back exactly once.
    harness::setParameter (processor, "odDrive", 0.1f);
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_EQ (calls, 1);

    // Every load starts the window again and clears the marker.
    processor.loadActivePreset();
    // Checked straight after the call, before the new settle window ends.
    EXPECT_FALSE (processor.isPresetReady());
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_TRUE (waitUntilReady (processor));
}

// A file that holds no readable preset is refused, whoever asks: the active preset, the slot, the
// parameters, the impulse response, the marker and the settled state all stay, and the top bar
// (here its callback) is told which file it was.
TEST (PresetFiles, AnUnreadablePresetIsRefusedAndChangesNothing)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto active = home.presets().getChildFile ("Factory/Jazz_Clean.xml");
    // The active preset has to load, settle and then be changed so that the marker, slot and ready
    // state all hold values a refused load could wrongly reset.
    ASSERT_TRUE (processor.setActivePresetFile (active, true, true));
    ASSERT_TRUE (waitUntilReady (processor));
    harness::setParameter (processor, "odDrive", 0.9f);
    const auto ir = home.irs().getChildFile ("TKS_BritClassic.wav").getFullPathName();
    processor.cabinet.setImpulseResponseFile (ir);
    // The slot is stored directly so the test can show that a refused load leaves it alone.
    processor.currentSlot.store (2);
    ASSERT_TRUE (processor.isPresetModified());

    juce::Array<juce::File> told;
    // The test runs on the message thread, so this check fails if the processor calls the callback
    // from any other thread.
    processor.onPresetUnreadable = [&] (const juce::File& file)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        told.add (file);
    };

    const auto text = home.presets().getChildFile ("User/Text.xml");
    // A text XML file rather than a binary block; it is refused even though its root tag is right.
    text.replaceWithText ("<?xml version=\"1.0\"?>\n<VARDO_STATE cab_IRid=\"TKS_VocsClassic.wav\"/>\n");
    // A valid binary block from factory preset 1, whose root tag is renamed.
    const auto otherRoot = writePresetWith (home.presets().getChildFile ("User/Other.xml"), 1,
                                            [] (juce::XmlElement& xml) { xml.setTagName ("OTHER_STATE"); });
    const auto empty = home.presets().getChildFile ("User/Empty.xml");
    // A zero-byte file.
    empty.create();
    const auto missing = home.presets().getChildFile ("User/Missing.xml");

    // Checks every piece of state the refusal must keep, plus exactly one unreadable call naming
    // file. It then clears told so the next file starts from zero.
    const auto expectUnchanged = [&] (const juce::File& file, const char* how)
    {
        SCOPED_TRACE (file.getFileName() + " " + how);
        EXPECT_EQ (processor.getActivePresetFile(), active);
        EXPECT_EQ (processor.currentSlot.load(), 2);
        EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), 0.9f);
        EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), ir);
        EXPECT_TRUE (processor.isPresetModified());
        EXPECT_TRUE (processor.isPresetReady());
        ASSERT_EQ (told.size(), 1);
        EXPECT_EQ (told.getFirst(), file);
        told.clear();
    };

    // Missing file, text XML, wrong root, empty file and a folder: each load returns false and
    // reports the file once.
    for (const auto& file : { missing, text, otherRoot, empty, home.presets() })
    {
        EXPECT_FALSE (processor.setActivePresetFile (file, true, true));
        expectUnchanged (file, "chosen");
    }

    // The active file itself, damaged since it was loaded: loading it again changes nothing either.
    const auto damaged = home.presets().getChildFile ("User/Damaged.xml");
    // The copy becomes the active preset while it is still valid, and is damaged only after it has
    // settled and been changed.
    active.copyFileTo (damaged);
    ASSERT_TRUE (processor.setActivePresetFile (damaged, true, false));
    ASSERT_TRUE (waitUntilReady (processor));
    harness::setParameter (processor, "odDrive", 0.9f);
    processor.cabinet.setImpulseResponseFile (ir);
    damaged.replaceWithText ("garbage");
    // Loading the active file again returns false, keeps the changed odDrive and the marker, and
    // reports the damaged file.
    EXPECT_FALSE (processor.loadActivePreset());
    EXPECT_EQ (processor.getActivePresetFile(), damaged);
    EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), 0.9f);
    EXPECT_TRUE (processor.isPresetModified());
    ASSERT_EQ (told.size(), 1);
    EXPECT_EQ (told.getFirst(), damaged);

    // No file at all names nothing to tell about.
    told.clear();
    // An empty File is refused, but since it names no file, no unreadable call is made.
    EXPECT_FALSE (processor.setActivePresetFile (juce::File(), true, true));
    EXPECT_EQ (processor.getActivePresetFile(), damaged);
    EXPECT_TRUE (told.isEmpty());
}

TEST (PresetFiles, PresetWithoutSomeParametersKeepsTheSetupAndDefaultsTheRest)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    // Setup values and odDrive are set first, so the test can tell values that were kept apart
    // from values that were defaulted.
    setSetup (processor);
    harness::setParameter (processor, "odDrive", 0.9f);

    const auto file = writePresetWith (home.presets().getChildFile ("User/Partial.xml"), 0, [] (juce::XmlElement& xml)
    {
        // Two setup PARAMs and one ordinary PARAM are removed from factory preset 0.
        for (auto* id : { "inputGaindB", "tunerPitch", "odDrive" })
            xml.removeChildElement (paramElement (xml, id), true);
    });
    processor.setActivePresetFile (file, true, true);

    expectSetupKept (processor);
    auto* drive = processor.apvts.getParameter ("odDrive");
    // odDrive is absent from the file, so it falls back to its default rather than keeping 0.9.
    // The removed setup parameters keep the setup values, which expectSetupKept has just checked.
    EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), drive->convertFrom0to1 (drive->getDefaultValue()));
    // The comparison must treat an absent PARAM as the load did, or a freshly loaded preset would
    // count as changed.
    EXPECT_TRUE (processor.isStateEqualToActivePreset());
}

// Found by fuzzing: such a value reached the stages as it was (a NaN passes every range check).
TEST (PresetFiles, ValuesThatAreNoFiniteFloatLoadAsTheDefaultAndLeaveThePresetUnmodified)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    // Both start away from their defaults, so a load that kept the old value is told apart from
    // one that set the default.
    harness::setParameter (processor, "delayBpm", 150.0f);
    harness::setParameter (processor, "odDrive", 0.9f);

    const auto file = writePresetWith (home.presets().getChildFile ("User/Broken.xml"), 0, [] (juce::XmlElement& xml)
    {
        // Attributes are stored as text, so "nan" and "-inf" reach the processor's parsing exactly
        // as written.
        paramElement (xml, "delayBpm")->setAttribute ("value", "nan");
        paramElement (xml, "odDrive")->setAttribute ("value", "-inf");
    });
    processor.setActivePresetFile (file, true, true);

    for (const auto* id : { "delayBpm", "odDrive" })
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_FLOAT_EQ (valueOf (processor, id), p->convertFrom0to1 (p->getDefaultValue())) << id;
    }
    // The comparison must read the bad values as defaults too, so the freshly loaded preset is not
    // counted as changed.
    EXPECT_TRUE (processor.isStateEqualToActivePreset());
}

// Found by fuzzing: the parameter tree takes every child that names a parameter, whatever its
// tag, and the last one wins, while the load keeps the setup values in the first PARAM and the
// comparison reads the first PARAM. A second element for a parameter must change nothing.
TEST (PresetFiles, OnlyTheFirstParamOfAParameterCounts)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    setSetup (processor);

    const auto file = writePresetWith (home.presets().getChildFile ("User/Doubled.xml"), 0, [] (juce::XmlElement& xml)
    {
        // The first PARAMs get values that differ from the duplicates', so it is clear which
        // element won.
        paramElement (xml, "delayBpm")->setAttribute ("value", 90.0);
        paramElement (xml, "odDrive")->setAttribute ("value", 0.25);
        for (const auto& [tag, id, value] : { std::tuple<const char*, const char*, const char*> { "PARAM", "outputGaindB", "12" },
                                              { "PARAM", "odDrive", "0.75" },
                                              { "OTHER", "inputGaindB", "-20" },
                                              { "PARAMS", "delayBpm", "nan" } })
        {
            auto* element = xml.createNewChildElement (tag);
            element->setAttribute ("id", id);
            element->setAttribute ("value", value);
        }
    });
    // If the last element won, outputGaindB would become 12, inputGaindB -20, odDrive 0.75 and
    // delayBpm NaN; the checks below expect none of these.
    processor.setActivePresetFile (file, true, true);

    expectSetupKept (processor);
    // 90 and 0.25 come from the first PARAM, not from the duplicates added after it.
    EXPECT_FLOAT_EQ (valueOf (processor, "delayBpm"), 90.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "odDrive"), 0.25f);
    EXPECT_TRUE (processor.isStateEqualToActivePreset());
    EXPECT_FALSE (processor.isPresetModified());
}

//==================================================================================================
// Every load that gives the cabinet a response from stored data tells the player when it cannot
// be read: a preset chosen, chosen again, called up by a stage slot, the Default preset the first
// window loads, a host state (the standalone program's stored state is one). Once per load.
TEST (PresetFiles, AnImpulseResponseThatCannotBeReadIsToldAtEveryLoadNamingIt)
{
    ScopedHome home;
    // Held in an optional so that emplace can later replace it with a fresh processor to test the
    // first window's load.
    std::optional<ZePluginAudioProcessor> processor (std::in_place);
    const auto broken = home.irs().getChildFile ("Broken.wav");
    // Starts like a WAV but holds no audio, so the file exists yet cannot be read.
    broken.replaceWithText ("RIFF, but no sound");
    const auto named = [] (juce::XmlElement& xml) { xml.setAttribute ("cab_IRid", "Broken.wav"); };
    // Factory preset 2 with cab_IRid set to the broken file's bare name.
    const auto preset = writePresetWith (home.presets().getChildFile ("User/Broken.xml"), 2, named);

    // Each load must give exactly one notice naming the file by its full path, and the cabinet
    // must fall back to its default response.
    const auto expectToldOnce = [&] (const char* load)
    {
        const auto notices = harness::takeNotices (*processor);
        ASSERT_EQ (notices.size(), 1u) << load;
        // The heading shows the file's name without the extension, in capitals.
        EXPECT_EQ (notices[0].heading, "IR \"BROKEN\" CANNOT BE READ: THE CABINET PLAYS THE DEFAULT IR") << load;
        EXPECT_EQ (notices[0].detail, broken.getFullPathName()) << load;
        EXPECT_EQ (processor->cabinet.getImpulseResponseFile(), processor->cabinet.getDefaultImpulseResponseFile()) << load;
    };

    processor->setActivePresetFile (preset, true, true);
    expectToldOnce ("chosen");
    processor->setActivePresetFile (preset, true, true);
    expectToldOnce ("chosen again");

    // The slot gets the preset by its name, and the stage action then calls it up, which is a
    // third load path.
    ASSERT_TRUE (processor->setSlotPreset ("Broken", 0));
    processor->performStageAction (2);
    expectToldOnce ("a stage slot");

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // The host state stores the broken file's absolute path, which lies inside the IR folder,
    // rather than a bare name.
    xml->setAttribute ("cab_IRid", broken.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    expectToldOnce ("a host state");

    // Default.xml is placed in the presets folder, naming the broken response, before the new
    // processor is made.
    writePresetWith (home.presets().getChildFile ("Default.xml"), 2, named);
    // emplace destroys the old processor before it builds the new one.
    processor.emplace();
    {
        // Opening the editor is what loads Default.xml, as the assertion on the active file shows.
        ScopedEditor editor (*processor);
        ASSERT_EQ (processor->getActivePresetFile(), home.presets().getChildFile ("Default.xml"));
        expectToldOnce ("the first window");
    }
}

//==================================================================================================
struct IrPathCase
{
    const char* name;
    const char* stored;  // cab_IRid as the preset holds it; "@" stands for the test's HOME
    const char* loaded;  // path below IRs the cabinet gets; null: the default
    const char* told = nullptr; // what the player is told with the default: the IR's name, and
                                // "?" when it is there but cannot be read, "!" when it is not
};

// Prints the case name so failure messages show which path case failed.
void PrintTo (const IrPathCase& c, std::ostream* out) { *out << c.name; }

class PresetImpulseResponse : public testing::TestWithParam<IrPathCase>
{
};

TEST_P (PresetImpulseResponse, OnlyFilesNamedInsideTheIrFolderAreLoaded)
{
    ScopedHome home;
    // Copies outside the IR folder at several depths, a readable WAV in Sub, a damaged file, and
    // two symbolic links inside IRs that point out of it.
    const auto outside = writeWav (home.folder().getChildFile ("outside.wav"));
    writeWav (home.folder().getChildFile ("Elsewhere/outside.wav"));
    writeWav (home.root().getChildFile ("beside.wav"));
    writeWav (home.irs().getChildFile ("Sub/Mine.wav"));
    home.irs().getChildFile ("Broken.wav").replaceWithText ("RIFF, but no sound");
    outside.createSymbolicLink (home.irs().getChildFile ("link.wav"), true);
    home.folder().getChildFile ("Elsewhere").createSymbolicLink (home.irs().getChildFile ("linkedFolder"), true);

    ZePluginAudioProcessor processor;
    ScopedEditor editor (processor);
    int calls = 0;
    processor.onPresetStateChanged = [&] { ++calls; };
    int fileChanges = 0;
    processor.cabinet.onFileChanged = [&] { ++fileChanges; };
    // A starting response that differs from the factory preset's, so the load must actually set
    // one.
    processor.cabinet.setImpulseResponseFile (home.irs().getChildFile ("TKS_TweedClassic.wav").getFullPathName());

    const auto& c = GetParam();
    // "@" is replaced with the test home's path, so absolute cases point into the temporary home.
    const auto stored = juce::String (c.stored).replace ("@", home.folder().getFullPathName());
    const auto file = writePresetWith (home.presets().getChildFile ("User/Ir.xml"), 2,
                                       [&] (juce::XmlElement& xml) { xml.setAttribute ("cab_IRid", stored); });
    processor.setActivePresetFile (file, true, true);

    EXPECT_EQ (fileChanges, 1);
    // A null loaded value means the path must be refused and the cabinet must fall back to its
    // default.
    if (c.loaded != nullptr)
    {
        EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), home.irs().getChildFile (c.loaded).getFullPathName());
        EXPECT_EQ (calls, 0);
        EXPECT_FALSE (processor.isPresetReady());
        EXPECT_FALSE (processor.isPresetModified());
        EXPECT_TRUE (processor.isStateEqualToActivePreset());
    }
    else
    {
        // A missing response: the default plays, and the preset shows as modified at once and
        // stays so, also once it has settled.
        EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), home.irs().getChildFile ("TKS_AmericanClassic.wav").getFullPathName());
        // The fallback marks the preset right away: one callback, ready without waiting, modified,
        // and still modified once the window has passed.
        EXPECT_EQ (calls, 1);
        EXPECT_TRUE (processor.isPresetReady());
        EXPECT_TRUE (processor.isPresetModified());
        EXPECT_FALSE (processor.isStateEqualToActivePreset());
        ASSERT_TRUE (waitUntilReady (processor));
        EXPECT_TRUE (processor.isPresetModified());
    }

    // Told once, with the file's name and, when it is there, where; data naming no file asks
    // for the default.
    const auto notices = harness::takeNotices (processor);
    if (c.told == nullptr)
    {
        // GoogleTest evaluates the streamed message only when the check fails, so front() is read
        // only when notices is not empty.
        EXPECT_TRUE (notices.empty()) << notices.front().heading;
        return;
    }

    ASSERT_EQ (notices.size(), 1u);
    const juce::String told (c.told);
    // A trailing "?" means the file is there but cannot be read, so the detail is its full path
    // below IRs; "!" means it was not found, so the detail is the stored text. For "BROKEN?" the
    // heading is IR "BROKEN" CANNOT BE READ: THE CABINET PLAYS THE DEFAULT IR.
    const bool isThere = told.endsWith ("?");
    EXPECT_EQ (notices[0].heading, "IR \"" + told.dropLastCharacters (1) + "\""
                                       + (isThere ? " CANNOT BE READ" : " IS NOT IN THE IRS FOLDER") + ": THE CABINET PLAYS THE DEFAULT IR");
    EXPECT_EQ (notices[0].detail, isThere ? home.irs().getChildFile (stored).getFullPathName() : stored);
}

// "empty" names no file and expects no notice. Paths ending below another user's IR folder are
// mapped into this one, and whatever follows IRs must still stay inside it after ".." is resolved.
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, PresetImpulseResponse,
    testing::Values (IrPathCase { "bareName", "TKS_BritClassic.wav", "TKS_BritClassic.wav" },
                     IrPathCase { "subfolder", "Sub/Mine.wav", "Sub/Mine.wav" },
                     IrPathCase { "subfolderWithBackslash", "Sub\\Mine.wav", "Sub/Mine.wav" },
                     IrPathCase { "dotDotStayingInside", "Sub/../TKS_BritClassic.wav", "TKS_BritClassic.wav" },
                     IrPathCase { "missing", "Nope.wav", nullptr, "NOPE!" },
                     IrPathCase { "damaged", "Broken.wav", nullptr, "BROKEN?" },
                     IrPathCase { "empty", "", nullptr },
                     IrPathCase { "folder", "Sub", nullptr, "SUB?" },
                     IrPathCase { "dotDotToTheVardoFolder", "../beside.wav", nullptr, "BESIDE!" },
                     IrPathCase { "dotDotOut", "../../../outside.wav", nullptr, "OUTSIDE!" },
                     IrPathCase { "backslashDotDotOut", "Sub\\..\\..\\beside.wav", nullptr, "BESIDE!" },
                     IrPathCase { "absolute", "@/outside.wav", nullptr, "OUTSIDE!" },
                     IrPathCase { "homeRelative", "~/outside.wav", nullptr, "OUTSIDE!" },
                     // Links below the IRs folder are followed: the path is judged as named.
                     IrPathCase { "linkToAFileElsewhere", "link.wav", "link.wav" },
                     IrPathCase { "throughALinkedFolder", "linkedFolder/outside.wav", "linkedFolder/outside.wav" },
                     IrPathCase { "throughALinkedFolderWithBackslash", "linkedFolder\\outside.wav", "linkedFolder/outside.wav" },
                     IrPathCase { "dotDotAfterALinkedFolder", "linkedFolder/../TKS_BritClassic.wav", "TKS_BritClassic.wav" },
                     IrPathCase { "dotDotOutThroughALinkedFolder", "linkedFolder/../../beside.wav", nullptr, "BESIDE!" },
                     IrPathCase { "linkedFolderItself", "linkedFolder", nullptr, "LINKEDFOLDER?" },
                     // A path from another user folder is found again below this one.
                     IrPathCase { "absoluteIntoTheFolder", "@/Documents/VARDO/IRs/TKS_BritClassic.wav", "TKS_BritClassic.wav" },
                     IrPathCase { "anotherUsersFolder", "/home/bob/Documents/VARDO/IRs/Sub/Mine.wav", "Sub/Mine.wav" },
                     IrPathCase { "anotherMachine", "C:\\Users\\bob\\Documents\\VARDO\\IRs\\Sub\\Mine.wav", "Sub/Mine.wav" },
                     IrPathCase { "anotherMachineButMissingHere", "C:\\Users\\bob\\Documents\\VARDO\\IRs\\Gone.wav", nullptr, "GONE!" },
                     IrPathCase { "anotherMachineClimbingOut", "C:\\Users\\bob\\Documents\\VARDO\\IRs\\..\\beside.wav", nullptr, "BESIDE!" },
                     IrPathCase { "notTheProductsFolder", "/home/bob/Documents/MYVARDO/IRs/TKS_BritClassic.wav", nullptr, "TKS_BRITCLASSIC!" },
                     IrPathCase { "absoluteOutsideAnyUserFolder", "/usr/share/sounds/TKS_BritClassic.wav", nullptr, "TKS_BRITCLASSIC!" }),
    [] (const testing::TestParamInfo<IrPathCase>& info) { return std::string (info.param.name); });

//==================================================================================================
struct FailedSaveCase
{
    // Case label, used for the test name and by PrintTo.
    const char* name;
    // Prepares the target below `user` and returns it; the old file, when there is one, holds "old".
    std::function<juce::File (const juce::File& user)> prepare;
    // What the player is told.
    const char* reason;
    // A fault of the disk for as long as the returned object lives; none when null.
    std::function<std::shared_ptr<void>()> fault = nullptr;
};

// Prints the case by name in failure messages.
void PrintTo (const FailedSaveCase& c, std::ostream* out) { *out << c.name; }

class FailedSave : public testing::TestWithParam<FailedSaveCase>
{
};

TEST_P (FailedSave, LeavesTheOldFileAndIsReported)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto user = home.presets().getChildFile ("User");
    const auto target = GetParam().prepare (user);
    // With no old file, before stays empty and the byte check below is skipped.
    const auto before = target.existsAsFile() ? bytesOf (target) : juce::MemoryBlock();
    // Counted before the save, so any temporary file a failed save leaves beside the target shows
    // up.
    const int entries = filesIn (user);

    // The marker is set so the test can show that a failed save leaves it set.
    processor.presetModified.store (true);
    {
        // The fault lives only within this block, so it is released before the checks that follow.
        const auto fault = GetParam().fault != nullptr ? GetParam().fault() : nullptr;
        const auto saved = processor.savePresetFile (target);
        EXPECT_TRUE (saved.failed());
        // Only the start of the message is checked, because some reasons, such as the folder one
        // ending in ": ", are followed by details.
        EXPECT_TRUE (saved.getErrorMessage().startsWith (GetParam().reason)) << saved.getErrorMessage();
    }
    EXPECT_TRUE (processor.isPresetModified()) << "the state is still not saved anywhere";

    // Clears read-only flags from prepare, recursively, so the old file can be read back and the
    // folder listed.
    user.setReadOnly (false, true);
    if (before.getSize() > 0)
        EXPECT_TRUE (sameBytes (bytesOf (target), before.getData(), before.getSize()));
    EXPECT_EQ (filesIn (user), entries) << "no file left behind";
}

juce::File oldFile (const juce::File& file)
{
    // Makes the folder and an old file holding "old", so a failed save can be checked for leaving
    // it untouched.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("old");
    return file;
}

constexpr const char* noSpace = "THE DISK IS FULL";
constexpr const char* folderReadOnly = "THE FOLDER IS MARKED READ-ONLY";
constexpr const char* fileReadOnly = "THE FILE IS MARKED READ-ONLY";

INSTANTIATE_TEST_SUITE_P (
    PresetFiles, FailedSave,
    testing::Values (
        FailedSaveCase { "readOnlyFolder", [] (const juce::File& user)
                         {
                             const auto file = oldFile (user.getChildFile ("Mine.xml"));
                             // Only the folder is read-only; the old file inside stays writable.
                             user.setReadOnly (true);
                             return file;
                         }, folderReadOnly },
        FailedSaveCase { "readOnlyFile", [] (const juce::File& user)
                         {
                             const auto file = oldFile (user.getChildFile ("Mine.xml"));
                             // The folder stays writable, so only the file's own flag can stop the
                             // save.
                             file.setReadOnly (true);
                             return file;
                         }, fileReadOnly },
        // The folder goes missing while the program runs and a file has taken its name.
        FailedSaveCase { "folderCannotBeMade", [] (const juce::File& user)
                         {
                             // A plain file named Nowhere sits where the target's folder should
                             // be, so that folder cannot be created.
                             oldFile (user.getChildFile ("Nowhere"));
                             return user.getChildFile ("Nowhere/Mine.xml");
                         }, "THE FOLDER CANNOT BE CREATED: " },
        FailedSaveCase { "targetIsAFolder", [] (const juce::File& user)
                         {
                             // Mine.xml becomes a folder by holding a file, so the target name is
                             // taken by a folder that is not empty.
                             oldFile (user.getChildFile ("Mine.xml/keep.txt"));
                             return user.getChildFile ("Mine.xml");
                         }, "THERE IS A FOLDER OF THAT NAME" },
        FailedSaveCase { "noTarget", [] (const juce::File&) { return juce::File(); }, "THE FILE HAS NO NAME" },
        // A preset block is some kilobytes: both faults strike in the middle of it.
        FailedSaveCase { "diskFullPartWay", [] (const juce::File& user) { return oldFile (user.getChildFile ("Mine.xml")); },
                         noSpace, [] { return std::make_shared<ZeFileWrite::ScopedFault> (1000, ENOSPC); } },
        FailedSaveCase { "fileSizeLimitPartWay", [] (const juce::File& user) { return oldFile (user.getChildFile ("Mine.xml")); },
                         "THE FILE IS TOO LARGE FOR THE SYSTEM", [] { return std::make_shared<testsupport::ScopedFileSizeLimit> (1000); } }),
    [] (const testing::TestParamInfo<FailedSaveCase>& info) { return std::string (info.param.name); });

// The file beside the target that the save goes through first must not need a longer name than
// the target: a name at the file system's limit (255 bytes) is saved like any other.
TEST (PresetFiles, ANameAsLongAsAFileNameMayBeIsSaved)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto user = home.presets().getChildFile ("User");
    // 251 letters plus ".xml" make 255 bytes, the limit the comment above names.
    const auto target = user.getChildFile (juce::String::repeatedString ("a", 251) + ".xml");

    // The target is in User/, which is made during the save here.
    ASSERT_TRUE (processor.savePresetFile (target));
    EXPECT_TRUE (target.existsAsFile());
    // One entry: the temporary file beside the target is gone after the save.
    EXPECT_EQ (filesIn (user), 1);
}

TEST (PresetFiles, SaveReplacesTheOldFileAndLeavesNothingBehind)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto user = home.presets().getChildFile ("User");
    // The old file holds "old", which the save must replace.
    const auto target = oldFile (user.getChildFile ("Mine.xml"));

    harness::setParameter (processor, "odDrive", 0.42f);
    processor.presetModified.store (true);
    ASSERT_TRUE (processor.savePresetFile (target));
    EXPECT_FALSE (processor.isPresetModified());
    // Still one entry: the old file was replaced, not kept beside the new one.
    EXPECT_EQ (filesIn (user), 1);

    // Makes the saved file active so the state can be compared against it.
    processor.setActivePresetFile (target, false, false);
    EXPECT_TRUE (processor.isStateEqualToActivePreset());
    harness::setParameter (processor, "odDrive", 0.5f);
    EXPECT_FALSE (processor.isStateEqualToActivePreset());
    // saveActivePreset writes to the active file, after which the state matches it again.
    EXPECT_TRUE (processor.saveActivePreset());
    EXPECT_TRUE (processor.isStateEqualToActivePreset());
}
