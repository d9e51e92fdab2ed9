// Preset blocks, host states and stage-mode files that no real one comes near: bigger than any can
// be, or built from the shapes that once took time in the square of their size (many attributes
// on one element, many unknown elements each followed by a repeated PARAM, an attribute value of
// many entities, many keys in one JSON object, a long name with a character beyond U+FFFF). Each
// is either refused as unreadable, exactly as a damaged one is, or read into exactly the state it
// holds. The sizes here are small enough to be quick even if reading were quadratic again; the
// benchmarks (bench/PresetStateBench.cpp) time the full sizes.
//
// And a pipe named like a preset, which opening would wait on for good: it is neither listed nor
// opened.

#include "ScopedHome.h"
#include "StageTestFiles.h"
#include "editor/EditorTestSupport.h"
#include "processor/ZePresetBlock.h"
#include "processor/ZeUserFolder.h"
#include "support/OddBlocks.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testhome::ScopedHome;
using testhome::valueOf;

namespace
{
// The value the odd blocks give "delayFeedback": a load that applies one is seen by it.
constexpr float storedFeedback = 0.75f;
constexpr float playingFeedback = 0.25f;

// The processor's own state holding storedFeedback, as the text of its block.
juce::String plainStateText (ZePluginAudioProcessor& processor)
{
    harness::setParameter (processor, "delayFeedback", storedFeedback);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    harness::setParameter (processor, "delayFeedback", playingFeedback);
    return oddblocks::textOf (block);
}

juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }

// `text` with the attribute name="value" added to its root.
juce::String withRootAttribute (const juce::String& text, const juce::String& name, const juce::String& value)
{
    const auto tag = juce::String ("<VARDO_STATE");
    return oddblocks::insertedAt (text, text.indexOf (tag) + tag.length(), " " + name + "=\"" + value + "\"");
}

// A block of exactly `size` bytes: the state with an attribute of plain letters filling it up.
juce::MemoryBlock blockOfSize (const juce::String& text, size_t size)
{
    const auto fill = (int) size - 9 - (int) text.getNumBytesAsUTF8() - (int) std::strlen (" fill=\"\"");
    return oddblocks::blockOf (withRootAttribute (text, "fill", repeated ("f", fill)));
}

std::unique_ptr<juce::XmlElement> savedState (ZePluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return ZePresetBlock::read (block.getData(), block.getSize());
}

int countChildren (const juce::XmlElement& state, const char* tag, const char* id = nullptr)
{
    int n = 0;
    for (const auto* child : state.getChildWithTagNameIterator (tag))
        if (id == nullptr || child->getStringAttribute ("id") == id)
            ++n;
    return n;
}

// The default StageMode.json with `insertion` put in before its last brace.
juce::String stageModeWith (const juce::String& insertion)
{
    const auto text = juce::String::fromUTF8 (StageModeFile::getDefaultFileData(), StageModeFile::getDefaultFileSize());
    return oddblocks::insertedAt (text, text.lastIndexOfChar ('}'), insertion);
}

juce::MemoryBlock bytesOfText (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

int countKeys (const juce::var& value)
{
    int n = 0;
    if (auto* object = value.getDynamicObject())
        for (const auto& member : object->getProperties())
            n += 1 + countKeys (member.value);
    return n;
}

// The default file with keys of its own at the top level, up to `total` keys in all.
juce::MemoryBlock stageModeWithKeys (int total)
{
    const auto keys = countKeys (StageModeFile::makeDefault());
    return bytesOfText (oddblocks::withExtraTopLevelKeys (stagefiles::defaultBytes().toString(), total - keys));
}

// A stage-mode file of exactly `size` bytes: the default one with a member of plain letters.
juce::MemoryBlock stageModeOfSize (size_t size)
{
    const auto plain = stageModeWith (",\r\n  \"fill\": \"\"\r\n");
    return bytesOfText (stageModeWith (",\r\n  \"fill\": \"" + repeated ("f", (int) (size - plain.getNumBytesAsUTF8())) + "\"\r\n"));
}

enum class Reader
{
    presetBlock,  // as a host state and as a preset file
    stageModeFile // as StageMode.json at construction
};

struct OddFile
{
    const char* name;
    Reader reader;
    std::function<juce::MemoryBlock (ZePluginAudioProcessor&)> bytes;
    bool readable;
    // For a readable preset block: what its state saves as (it reads again, and keeps what the
    // block held beyond the parameters). For a stage-mode file: the session that read it.
    std::function<void (ZePluginAudioProcessor&)> check;
};

void PrintTo (const OddFile& c, std::ostream* out) { *out << c.name; }

// The scene name of the long-name row: plain letters, then a character beyond U+FFFF, which the
// file stores as two escapes.
const juce::String longSceneName = repeated ("n", 10000) + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");

const OddFile oddFiles[] = {
    // Its host state restores: it keeps the attribute this version does not read while it fits,
    // and leaves it out once the active preset's path takes it past the bound.
    { "BlockAtTheSizeBound", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p) { return blockOfSize (plainStateText (p), ZePresetBlock::maximumSize); }, true,
      [] (ZePluginAudioProcessor& p)
      {
          juce::MemoryBlock block;
          p.getStateInformation (block);
          const auto saved = ZePresetBlock::read (block.getData(), block.getSize());
          ASSERT_NE (saved, nullptr);
          EXPECT_EQ (saved->hasAttribute ("fill"), p.getActivePresetFile() == juce::File());
          if (saved->hasAttribute ("fill"))
              EXPECT_GT (saved->getStringAttribute ("fill").length(), 1000000);
          EXPECT_GT (p.apvts.copyState().getProperty ("fill").toString().length(), 1000000) << "the session keeps it";
      } },
    { "BlockOneByteOverTheSizeBound", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p) { return blockOfSize (plainStateText (p), ZePresetBlock::maximumSize + 1); }, false, {} },

    // Names of its own on the root, kept and saved again (a later version's attributes).
    { "SixtyFourNamesOfItsOwn", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p) { return oddblocks::blockOf (oddblocks::withExtraRootAttributes (plainStateText (p), 64)); },
      true,
      [] (ZePluginAudioProcessor& p)
      {
          const auto saved = savedState (p);
          ASSERT_NE (saved, nullptr);
          EXPECT_TRUE (saved->hasAttribute ("x0"));
          EXPECT_TRUE (saved->hasAttribute ("x63"));
      } },
    // Many extra attributes (once 40,000 took seconds to read), at the first one too many.
    { "SixtyFiveNamesOfItsOwn", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p) { return oddblocks::blockOf (oddblocks::withExtraRootAttributes (plainStateText (p), 65)); },
      false, {} },

    // The first PARAM of a parameter counts; the unknown elements stay and are saved again.
    { "UnknownElementsEachFollowedByARepeatedParam", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p)
      { return oddblocks::blockOf (oddblocks::withUnknownElementsAndRepeatedParams (plainStateText (p), 2000, "delayFeedback", "0.25")); },
      true,
      [] (ZePluginAudioProcessor& p)
      {
          const auto saved = savedState (p);
          ASSERT_NE (saved, nullptr);
          EXPECT_EQ (countChildren (*saved, "UNKNOWN"), 2000);
          EXPECT_EQ (countChildren (*saved, "PARAM", "delayFeedback"), 1);
          EXPECT_EQ (countChildren (*saved, "PARAM"), p.getParameters().size());
      } },

    // Two paths of 4096 bytes of accented letters, each letter an entity as earlier versions
    // wrote it: the most a real state holds. They name no file, so no active preset.
    { "TwoLongestPathsAsEntities", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p)
      {
          auto state = juce::parseXML (plainStateText (p));
          const auto path = "/" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 2047);
          state->setAttribute ("activePreset", path);
          state->setAttribute ("cab_IRid", path);
          juce::MemoryBlock block;
          juce::AudioProcessor::copyXmlToBinary (*state, block);
          return block;
      },
      true, {} },
    // One value of more entities than a state can hold.
    { "ValueOfTooManyEntities", Reader::presetBlock,
      [] (ZePluginAudioProcessor& p) { return oddblocks::blockOf (withRootAttribute (plainStateText (p), "x", repeated ("&#233;", 20000))); },
      false, {} },

    { "StageModeAtTheSizeBound", Reader::stageModeFile,
      [] (ZePluginAudioProcessor&) { return stageModeOfSize (StageModeFile::maximumFileSize); }, true,
      [] (ZePluginAudioProcessor& p)
      { EXPECT_GT (StageModeFile::getText (p.stageModeData.getDynamicObject(), "fill").length(), 2000000); } },
    { "StageModeOneByteOverTheSizeBound", Reader::stageModeFile,
      [] (ZePluginAudioProcessor&) { return stageModeOfSize (StageModeFile::maximumFileSize + 1); }, false, {} },

    // Keys of its own at the top level, kept up to the bound; many more (once 100,000 took seconds
    // to read), at the first one too many.
    { "StageModeKeysUpToTheBound", Reader::stageModeFile,
      [] (ZePluginAudioProcessor&) { return stageModeWithKeys (StageModeFile::maximumKeys); }, true,
      [] (ZePluginAudioProcessor& p) { EXPECT_EQ (countKeys (p.stageModeData), StageModeFile::maximumKeys); } },
    { "StageModeOneKeyBeyondTheBound", Reader::stageModeFile,
      [] (ZePluginAudioProcessor&) { return stageModeWithKeys (StageModeFile::maximumKeys + 1); }, false, {} },

    { "StageModeLongNameBeyondU+FFFF", Reader::stageModeFile,
      [] (ZePluginAudioProcessor&)
      {
          auto data = StageModeFile::makeDefault();
          StageModeFile::getScene (data, 0)->setProperty ("name", longSceneName);
          return bytesOfText (StageModeFile::toText (data));
      },
      true,
      [] (ZePluginAudioProcessor& p) { EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (p.stageModeData, 0), "name"), longSceneName); } },
};

class OddBlocks : public testing::TestWithParam<OddFile>
{
};

void readAsPresetBlock (const OddFile& c, const ScopedHome& home, ZePluginAudioProcessor& p)
{
    const auto block = c.bytes (p);

    p.hasLoadedState.store (false);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.hasLoadedState.load(), c.readable) << "as a host state";
    EXPECT_FLOAT_EQ (valueOf (p, "delayFeedback"), c.readable ? storedFeedback : playingFeedback) << "as a host state";
    if (c.readable && c.check != nullptr)
        c.check (p);

    harness::setParameter (p, "delayFeedback", playingFeedback);
    const auto file = home.presets().getChildFile ("User/Odd.xml");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    EXPECT_EQ (p.setActivePresetFile (file, true, true), c.readable) << "as a preset file";
    EXPECT_FLOAT_EQ (valueOf (p, "delayFeedback"), c.readable ? storedFeedback : playingFeedback) << "as a preset file";
    if (c.readable && c.check != nullptr)
        c.check (p);
}

void readAsStageModeFile (const OddFile& c, ZePluginAudioProcessor& probe)
{
    using namespace stagefiles;
    clearUserFolder();
    const auto bytes = c.bytes (probe);
    ASSERT_TRUE (stageModeFile().replaceWithData (bytes.getData(), bytes.getSize()));

    ZePluginAudioProcessor p;
    const auto aside = presetFolder().getChildFile ("StageMode_unreadable.json");
    ASSERT_TRUE (StageModeFile::hasValidShape (p.stageModeData));
    if (! c.readable)
    {
        // As any file that cannot be read: kept aside as it was, the session on the defaults.
        ASSERT_TRUE (aside.existsAsFile());
        EXPECT_TRUE (sameBytes (bytesOf (aside), bytes));
        EXPECT_TRUE (sameBytes (bytesOf (stageModeFile()), defaultBytes()));
        return;
    }

    EXPECT_FALSE (aside.exists());
    c.check (p);

    // An edit writes the whole set-up back, and the file reads as it did.
    p.setSlotName ("Edited", 0);
    ZePluginAudioProcessor again;
    EXPECT_FALSE (aside.exists());
    EXPECT_EQ (StageModeFile::getText (StageModeFile::getScene (again.stageModeData, 0), "slot_1_name"), "Edited");
    c.check (again);
}
} // namespace

TEST_P (OddBlocks, AreRefusedOrReadIntoTheStateTheyHold)
{
    const auto& c = GetParam();
    ScopedHome home;
    ZePluginAudioProcessor processor;

    if (c.reader == Reader::presetBlock)
        readAsPresetBlock (c, home, processor);
    else
        readAsStageModeFile (c, processor);
}

INSTANTIATE_TEST_SUITE_P (Files, OddBlocks, testing::ValuesIn (oddFiles),
                          [] (const testing::TestParamInfo<OddFile>& info)
                          { return juce::String (info.param.name).replace ("+", "").toStdString(); });

//==================================================================================================
namespace
{
// A pipe at `file` while it lives, and a writer that keeps trying to open it without waiting:
// that succeeds only while something holds the pipe open for reading, and then lets a reader
// that waits in its open, or in a read, go on. So a product that opens the pipe never hangs the
// test, and is caught at it.
class WatchedPipe
{
public:
    explicit WatchedPipe (const juce::File& file) : path (file.getFullPathName().toStdString())
    {
        made = ::mkfifo (path.c_str(), 0644) == 0;
        watcher = std::thread ([this]
        {
            while (! done.load())
            {
                const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    opened.store (true);
                    ::close (fd);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~WatchedPipe()
    {
        done.store (true);
        watcher.join();
        ::unlink (path.c_str());
    }

    bool wasMade() const { return made; }
    bool wasOpened() const { return opened.load(); }

private:
    std::string path;
    bool made = false;
    std::atomic<bool> done { false }, opened { false };
    std::thread watcher;
};
} // namespace

// Wherever a preset file is taken from a folder or a name: the lists (and so Previous and Next),
// a chosen file, a slot, the top bar's first load of Default.xml, an import, the active preset a
// host state names.
TEST (OddFiles, APipeNamedLikeAPresetIsNeitherListedNorOpened)
{
    ScopedHome home;
    editortest::ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    const auto user = home.presets().getChildFile ("User");
    const auto outside = home.folder().getChildFile ("Elsewhere");
    outside.createDirectory();
    ASSERT_TRUE (home.presets().getChildFile ("Default.xml").deleteFile());

    WatchedPipe inUser (user.getChildFile ("Pipe.xml"));
    WatchedPipe asDefault (home.presets().getChildFile ("Default.xml"));
    WatchedPipe toImport (outside.getChildFile ("Pipe.xml"));
    ASSERT_TRUE (inUser.wasMade() && asDefault.wasMade() && toImport.wasMade());

    const auto pipe = user.getChildFile ("Pipe.xml");
    juce::Array<juce::File> told;
    processor.onPresetUnreadable = [&] (const juce::File& file) { told.add (file); };

    EXPECT_FALSE (ZeUserFolder::findPresetFiles (user).contains (pipe));
    EXPECT_FALSE (processor.setActivePresetFile (pipe, true, true));
    EXPECT_TRUE (told.size() == 1 && told.getFirst() == pipe) << "the player is told, as for any file that cannot be read";

    StageModeFile::getScene (processor.stageModeData, 0)->setProperty (StageModeFile::slotPresetKey (0), "Pipe");
    processor.selectSlot (0);
    EXPECT_EQ (processor.getActivePresetFile(), juce::File());

    {
        TopBarComponent bar (processor);
        EXPECT_EQ (bar.getUserPresets().size(), 0);
        EXPECT_EQ (processor.getActivePresetFile(), juce::File());

        bar.loadPresetFile ({ outside.getChildFile ("Pipe.xml") });
        EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFiles), 1) << "only the pipe";
        // Told through the editor's notices, after what the bar had to say as it opened.
        juce::StringArray headings;
        while (const auto notice = processor.playerNotices.takeNext())
            headings.add (notice->heading);
        EXPECT_EQ (headings[headings.size() - 1], "NOT IMPORTED: THIS FILE HOLDS NO READABLE PRESET") << headings.joinIntoString ("; ");
    }

    // A host state whose active preset is the pipe: the comparison with it reads nothing.
    auto state = juce::parseXML (plainStateText (processor));
    state->setAttribute ("activePreset", pipe.getFullPathName());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (processor.hasLoadedState.load());
    EXPECT_FALSE (processor.isPresetModified());

    EXPECT_FALSE (inUser.wasOpened());
    EXPECT_FALSE (asDefault.wasOpened());
    EXPECT_FALSE (toImport.wasOpened());
}
