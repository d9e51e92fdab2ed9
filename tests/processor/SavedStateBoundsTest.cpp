// Presets and host states the product saves are ones its reader takes: characters beyond ASCII
// are written as UTF-8, a preset that would be refused is not written (the player hears why), a
// host state too large to restore leaves out what this version does not read, and a restore that
// is refused is told.

#include "ScopedHome.h"
#include "processor/ZePresetBlock.h"
#include "support/OddBlocks.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testhome;

namespace
{
juce::MemoryBlock stateOf (ZePluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A factory preset as a newer version or another program may write it: an attribute of the root
// that this version does not know, its value written as the text stands (no entity for any
// character).
juce::File presetWithAttribute (const ScopedHome& home, const juce::String& rawValue, const juce::String& name = "Newer.xml")
{
    const auto factory = ZePresetBlock::read (home.presets().getChildFile ("Factory/Jazz_Clean.xml"));
    const auto text = oddblocks::textOf (ZePresetBlock::write (*factory));
    const auto at = text.indexOf ("<VARDO_STATE") + juce::String ("<VARDO_STATE").length();
    const auto block = oddblocks::blockOf (oddblocks::insertedAt (text, at, " future=\"" + rawValue + "\""));

    const auto file = home.presets().getChildFile ("User").getChildFile (name);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

juce::String accentedLetters (int count) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), count); }
} // namespace

// An attribute of 25,000 accented letters in UTF-8, as a newer version may keep: the preset loads,
// saves as about the size it was read at, and the saved preset and host state both read back
// with the attribute as it was.
TEST (SavedStateBounds, TextBeyondAsciiIsSavedAsUtf8AndReadsBack)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto letters = accentedLetters (25000);
    const auto loaded = presetWithAttribute (home, letters);
    ASSERT_TRUE (processor.setActivePresetFile (loaded, true, true));

    const auto saved = home.presets().getChildFile ("User/Saved.xml");
    ASSERT_TRUE (processor.savePresetFile (saved).wasOk());
    EXPECT_LT (saved.getSize(), loaded.getSize() + 100) << "each letter takes its two bytes, not an entity's six";
    const auto reread = ZePresetBlock::read (saved);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getStringAttribute ("future"), letters);

    const auto state = stateOf (processor);
    EXPECT_LT (state.getSize(), loaded.getSize() + 1000);
    ZePluginAudioProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (fresh.hasLoadedState.load());
    EXPECT_EQ (fresh.apvts.copyState().getProperty ("future").toString(), letters);
    EXPECT_TRUE (harness::takeNotices (processor).empty());
    EXPECT_TRUE (harness::takeNotices (fresh).empty());
}

// Texts that load but would save as a preset the reader refuses: too large once its characters
// are escaped, or holding more entities than a value may. Save writes nothing and says why; the
// host gets a state that restores, without the attribute, and the player hears that once.
TEST (SavedStateBounds, APresetTheReaderWouldRefuseIsNotSavedAndTheHostStateLeavesOutWhatThisVersionDoesNotRead)
{
    const struct
    {
        const char* name;
        juce::String value;
    } cases[] = {
        { "a quarter of a megabyte of '>', each saved as \"&gt;\"", juce::String::repeatedString (">", 300000) },
        { "30,000 tabs, each saved as an entity", juce::String::repeatedString ("\t", 30000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedHome home;
        ZePluginAudioProcessor processor;
        const auto loaded = presetWithAttribute (home, c.value);
        ASSERT_TRUE (processor.setActivePresetFile (loaded, true, true));
        harness::setParameter (processor, "odDrive", 0.42f);

        const auto before = bytesOf (loaded);
        const auto saved = processor.saveActivePreset();
        EXPECT_TRUE (saved.failed());
        EXPECT_EQ (saved.getErrorMessage(), "IT WOULD BE TOO LARGE TO READ BACK");
        EXPECT_TRUE (sameBytes (bytesOf (loaded), before.getData(), before.getSize()));
        EXPECT_FALSE (home.presets().getChildFile ("User/Other.xml").existsAsFile());

        for (int save = 0; save < 2; ++save)
        {
            const auto state = stateOf (processor);
            ZePluginAudioProcessor fresh;
            fresh.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_TRUE (fresh.hasLoadedState.load());
            EXPECT_FLOAT_EQ (valueOf (fresh, "odDrive"), 0.42f);
            EXPECT_EQ (fresh.getActivePresetFile(), loaded);
            EXPECT_FALSE (fresh.apvts.copyState().hasProperty ("future"));
        }

        const auto told = harness::takeNotices (processor);
        ASSERT_EQ (told.size(), 1u) << "once, not at every save of the host";
        EXPECT_EQ (told[0].heading, "SESSION SAVED WITHOUT THE DATA THIS VERSION DOES NOT USE");
    }
}

// A preset of 1,048,388 bytes, near the most a block may be: it loads and saves again as a
// preset; its host state, with the full paths (its file's name is long) and the window size,
// would be beyond the bound, so the elements this version does not know are left out of it and
// the session restores.
TEST (SavedStateBounds, APresetNearTheBoundGivesAHostStateThatRestores)
{
    ScopedHome home;
    ZePluginAudioProcessor processor;
    const auto factory = ZePresetBlock::read (home.presets().getChildFile ("Factory/Jazz_Clean.xml"));
    const auto text = oddblocks::textOf (ZePresetBlock::write (*factory));
    const juce::String element ("<UNKNOWN/>");
    const auto end = text.lastIndexOf ("</VARDO_STATE>");
    const auto fill = (1048388 - 9 - (int) text.getNumBytesAsUTF8()) / element.length();
    auto filled = oddblocks::insertedAt (text, end, juce::String::repeatedString (element, fill));
    filled = oddblocks::insertedAt (filled, end, juce::String::repeatedString (" ", 1048388 - 9 - (int) filled.getNumBytesAsUTF8()));
    const auto block = oddblocks::blockOf (filled);
    ASSERT_EQ (block.getSize(), 1048388u);

    const auto file = home.presets().getChildFile ("User/" + juce::String::repeatedString ("Large ", 30) + ".xml");
    file.replaceWithData (block.getData(), block.getSize());
    ASSERT_TRUE (processor.setActivePresetFile (file, true, true));
    harness::setParameter (processor, "reverbLevel", 0.3f);
    EXPECT_TRUE (processor.saveActivePreset().wasOk());

    const auto state = stateOf (processor);
    EXPECT_LE (state.getSize(), ZePresetBlock::maximumSize);
    ZePluginAudioProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (fresh.hasLoadedState.load());
    EXPECT_FLOAT_EQ (valueOf (fresh, "reverbLevel"), 0.3f);
    EXPECT_EQ (fresh.getActivePresetFile(), file);
    EXPECT_FALSE (fresh.isPresetModified()) << "the restored sound is the saved preset's";
    EXPECT_TRUE (harness::takeNotices (fresh).empty());
    EXPECT_EQ (harness::takeNotices (processor).size(), 1u);
}
