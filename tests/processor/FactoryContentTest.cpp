// The user folder: what a first start installs, which factory files a later start restores (the
// cut-off date in the machine's time zone), that the player's own files stay untouched, what a
// start on a full disk leaves and tells, and that a start clears what interrupted saves left.

#include "ScopedHome.h"
#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZeUserFolder.h"
#include "processor/ZeUserManual.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <VardoManual.h>

#include <cerrno>
#include <ctime>
#include <memory>

using namespace testhome;

namespace
{
// One file a start should install: where it goes and the exact bytes and length it must hold.
struct Entry
{
    juce::File file;
    const char* data;
    std::uint64_t size;
};

// The fifteen files of a complete installation.
std::vector<Entry> factoryEntries (const ScopedHome& home)
{
    // Factory presets first, then the impulse responses, then StageMode.json; the count of 15
    // checked at first start comes out of these three sources together.
    std::vector<Entry> entries;
    for (size_t i = 0; i < factoryPresetFiles.size(); ++i)
        entries.push_back ({ home.presets().getChildFile (juce::String (factoryPresetFiles[i])), factoryPresetData[i], factoryPresetSizes[i] });
    for (size_t j = 0; j < factoryIrFiles.size(); ++j)
        entries.push_back ({ home.irs().getChildFile (juce::String (factoryIrFiles[j])), factoryIrData[j], factoryIrSizes[j] });
    // StageMode.json sits in the presets folder, and its bytes come from StageModeFile's built-in
    // default rather than the factory tables.
    entries.push_back ({ home.presets().getChildFile ("StageMode.json"), StageModeFile::getDefaultFileData(),
                         (std::uint64_t) StageModeFile::getDefaultFileSize() });
    return entries;
}

// The same, and the manual's page and pictures.
std::vector<Entry> everythingInstalled (const ScopedHome& home)
{
    // Adds one entry per named resource of the manual, each under the manual folder with its
    // original file name.
    auto entries = factoryEntries (home);
    for (int i = 0; i < VardoManual::namedResourceListSize; ++i)
    {
        int size = 0;
        // getNamedResource returns the bytes and writes their length into size; that length
        // becomes the entry's expected length.
        const auto* data = VardoManual::getNamedResource (VardoManual::namedResourceList[i], size);
        entries.push_back ({ home.root().getChildFile (ZeUserManual::folderName).getChildFile (VardoManual::originalFilenames[i]), data,
                             (std::uint64_t) size });
    }
    return entries;
}

// Drains the processor's notice queue, so a second call right after returns nothing; notices whose
// heading does not start with "FACTORY CONTENT" are taken too and dropped.
std::vector<ZePlayerNotices::Notice> factoryNotices (ZePluginAudioProcessor& processor)
{
    std::vector<ZePlayerNotices::Notice> notices;
    while (auto notice = processor.playerNotices.takeNext())
        if (notice->heading.startsWith ("FACTORY CONTENT"))
            notices.push_back (*notice);
    return notices;
}

bool holdsFactoryData (const Entry& e)
{
    // A missing path or a directory of that name counts as not holding the data, so the bytes are
    // only compared for a regular file.
    return e.file.existsAsFile() && sameBytes (bytesOf (e.file), e.data, (size_t) e.size);
}

// Creates the parent folder first so nested paths such as "Sub/..." or "User/..." work, and sets
// the modification time after writing because the write itself stamps the current time.
juce::File writeText (const juce::File& file, const juce::String& text, juce::int64 modifiedMs)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    file.setLastModificationTime (juce::Time (modifiedMs));
    return file;
}

// 1 March 2020, long before the cut-off in any zone.
constexpr juce::int64 longAgo = 1583020800000;

// Pins the C library's time zone for as long as it lives.
class ScopedTimeZone
{
public:
    // Remembers the previous TZ, installs the given one and calls tzset so the C library's
    // local-time conversions pick it up at once.
    explicit ScopedTimeZone (const char* zone)
    {
        const char* current = std::getenv ("TZ");
        hadZone = current != nullptr;
        // The value is copied into a std::string because the pointer getenv returns may not stay
        // valid once setenv changes the variable.
        previous = hadZone ? current : "";
        ::setenv ("TZ", zone, 1);
        ::tzset();
    }

    ~ScopedTimeZone()
    {
        // An unset TZ is unset again rather than set to an empty string, which the C library would
        // read differently; tzset then reloads the restored zone.
        if (hadZone)
            ::setenv ("TZ", previous.c_str(), 1);
        else
            ::unsetenv ("TZ");
        ::tzset();
    }

private:
    bool hadZone = false;
    std::string previous;
};
} // namespace

// The processor constructor does the installing: constructing one in an empty home must build the
// whole folder tree and every factory file.
TEST (FactoryContent, FirstStartInstallsEveryFileByteForByte)
{
    ScopedHome home;
    // The documents folder must not exist yet, so everything found below was created by the
    // constructor.
    ASSERT_FALSE (home.documents().exists());
    ZePluginAudioProcessor processor;

    for (auto* folder : { "IRs", "Presets", "Presets/Factory", "Presets/User" })
        EXPECT_TRUE (home.root().getChildFile (folder).isDirectory()) << folder;

    const auto entries = factoryEntries (home);
    ASSERT_EQ (entries.size(), 15u);
    for (const auto& e : entries)
        EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName();

    // The User folder starts empty, while Factory and IRs hold only the installed files, so
    // nothing extra was written beside them.
    EXPECT_EQ (home.presets().getChildFile ("User").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (home.presets().getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 8);
    EXPECT_EQ (home.irs().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);

    EXPECT_EQ (processor.rootFolder, home.root());
    EXPECT_EQ (processor.irFolder, home.irs());
    EXPECT_EQ (processor.presetFolder, home.presets());
    EXPECT_EQ (processor.stageModeFile, home.presets().getChildFile ("StageMode.json"));
    EXPECT_EQ (processor.getDefaultPresetFile(), home.presets().getChildFile ("Default.xml"));
    // On a first start no preset is active, so the active preset file is the default-constructed
    // empty File.
    EXPECT_EQ (processor.getActivePresetFile(), juce::File());

    // The cabinet's default and current impulse response are both the installed
    // TKS_AmericanClassic.wav, given as a full path.
    const auto defaultIr = home.irs().getChildFile ("TKS_AmericanClassic.wav").getFullPathName();
    EXPECT_EQ (processor.cabinet.getDefaultImpulseResponseFile(), defaultIr);
    EXPECT_EQ (processor.cabinet.getImpulseResponseFile(), defaultIr);
}

TEST (FactoryContent, DeletedFactoryFilesComeBackAndUserFilesStayUntouched)
{
    ScopedHome home;
    // Constructing and destroying a processor performs the first install, so the files deleted and
    // written below replace an installation that existed.
    std::make_unique<ZePluginAudioProcessor>().reset();

    const auto entries = factoryEntries (home);
    for (const auto& e : entries)
        e.file.deleteFile();

    // The player's own files, all older than the cut-off, and an edited stage-mode file.
    const juce::File user[] = {
        writeText (home.presets().getChildFile ("User/Mine.xml"), "mine", longAgo),
        writeText (home.presets().getChildFile ("Factory/Custom.xml"), "custom", longAgo),
        writeText (home.presets().getChildFile ("Other.xml"), "other", longAgo),
        writeText (home.irs().getChildFile ("Mine.wav"), "wav", longAgo),
        writeText (home.irs().getChildFile ("Sub/TKS_BritClassic.wav"), "sub", longAgo),
    };
    auto edited = StageModeFile::makeDefault();
    StageModeFile::getScene (edited, 0)->setProperty ("name", "Edited");
    const auto editedText = StageModeFile::toText (edited);
    const auto stageMode = writeText (home.presets().getChildFile ("StageMode.json"), editedText, longAgo);

    ZePluginAudioProcessor processor;

    // The edited StageMode.json is skipped because it is expected to keep the player's text, not
    // the factory bytes.
    for (const auto& e : entries)
        if (e.file != stageMode)
            EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName();

    for (const auto& file : user)
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        // An unchanged modification time shows the start neither rewrote nor touched these old
        // files, although they are older than the cut-off.
        EXPECT_EQ (file.getLastModificationTime().toMilliseconds(), longAgo) << file.getFullPathName();
    }
    EXPECT_EQ (user[0].loadFileAsString(), "mine");
    // A factory name inside an IR subfolder is left alone; only the paths listed by the factory
    // entries are restored.
    EXPECT_EQ (user[4].loadFileAsString(), "sub");
    EXPECT_EQ (stageMode.loadFileAsString(), editedText) << "kept whatever its age";
}

//==================================================================================================
struct ZoneCase
{
    const char* name;
    const char* zone;
    juce::int64 cutOffSeconds; // 16 June 2024 00:00 in that zone
};

// Gives the parameterised tests readable case names in gtest's failure output instead of a byte
// dump.
void PrintTo (const ZoneCase& c, std::ostream* out) { *out << c.name; }

class FactoryCutOff : public testing::TestWithParam<ZoneCase>
{
};

TEST_P (FactoryCutOff, FilesBeforeMidnightOfTheSixteenthAreReplacedFromItOnKept)
{
    const ScopedTimeZone zone (GetParam().zone);
    // The table holds seconds; the file times and factoryCutOffMillis are in milliseconds.
    const auto cutOff = GetParam().cutOffSeconds * 1000;
    // The cut-off is computed in whatever zone the C library now uses, so each case checks it
    // against that zone's own midnight.
    EXPECT_EQ (ZeUserFolder::factoryCutOffMillis(), cutOff);

    ScopedHome home;
    struct Case
    {
        juce::String path;
        juce::int64 modified;
        bool replaced;
    };
    // The boundary is exclusive: a file stamped exactly at the cut-off is kept, one stamped a
    // second earlier is replaced, and a stamp near the epoch counts as old.
    const Case cases[] = {
        { "Presets/Default.xml", cutOff - 60 * 1000, true },               // 15 June, 23:59
        { "Presets/Factory/Funky_Clean.xml", cutOff, false },              // 16 June, 00:00
        { "Presets/Factory/Jazz_Clean.xml", cutOff - 1000, true },
        { "Presets/Factory/Heavy_Crunch.xml", cutOff + 1000, false },
        { "IRs/TKS_BritClassic.wav", cutOff - 1000, true },
        { "IRs/TKS_VocsClassic.wav", cutOff, false },
        { "IRs/TKS_TweedClassic.wav", 1000, true },
    };
    for (const auto& c : cases)
        writeText (home.root().getChildFile (c.path), "edited", c.modified);

    ZePluginAudioProcessor processor;

    for (const auto& c : cases)
    {
        const auto file = home.root().getChildFile (c.path);
        if (c.replaced)
            EXPECT_NE (file.loadFileAsString(), "edited") << c.path;
        else
            EXPECT_EQ (file.loadFileAsString(), "edited") << c.path;
    }
    // Factory files not edited above must also be installed whole; those still reading "edited"
    // were kept on purpose and are skipped.
    for (const auto& e : factoryEntries (home))
        if (e.file.loadFileAsString() != "edited")
            EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName();
}

// Each cut-off is the UTC value shifted by the zone's offset on that day: Tokyo at +9 h gives
// 1718496000 - 32400 = 1718463600, New York on daylight time at -4 h gives 1718496000 + 14400 =
// 1718510400, Auckland on standard time at +12 h gives 1718496000 - 43200 = 1718452800.
INSTANTIATE_TEST_SUITE_P (FactoryContent, FactoryCutOff,
                          testing::Values (ZoneCase { "utc", "UTC0", 1718496000 },
                                           ZoneCase { "newYorkSummer", "EST5EDT,M3.2.0,M11.1.0", 1718510400 },
                                           ZoneCase { "tokyo", "JST-9", 1718463600 },
                                           ZoneCase { "aucklandWinter", "NZST-12NZDT,M9.5.0,M4.1.0/3", 1718452800 }),
                          [] (const testing::TestParamInfo<ZoneCase>& info) { return std::string (info.param.name); });

//==================================================================================================
TEST (FactoryContent, FolderInPlaceOfAFactoryFileGoesOnlyWhenEmpty)
{
    ScopedHome home;
    // An empty directory sits where a factory impulse response belongs; it is expected to be
    // removed and replaced by the file.
    const auto emptyFolder = home.irs().getChildFile ("TKS_VocsClassic.wav");
    emptyFolder.createDirectory();
    // Both folders are stamped long ago, so their age alone would not protect them; only the
    // contents decide.
    emptyFolder.setLastModificationTime (juce::Time (longAgo));

    const auto fullFolder = home.presets().getChildFile ("Factory/Jazz_Clean.xml");
    writeText (fullFolder.getChildFile ("keep.txt"), "keep", longAgo);
    fullFolder.setLastModificationTime (juce::Time (longAgo));

    ZePluginAudioProcessor processor;

    EXPECT_TRUE (emptyFolder.existsAsFile());
    // The check relies on entry 4 of the factory IR tables holding TKS_VocsClassic.wav's bytes.
    EXPECT_TRUE (sameBytes (bytesOf (emptyFolder), factoryIrData[4], (size_t) factoryIrSizes[4]));
    // A non-empty folder in a factory file's place survives with its contents, and the file is
    // simply not installed there.
    EXPECT_TRUE (fullFolder.isDirectory());
    EXPECT_EQ (fullFolder.getChildFile ("keep.txt").loadFileAsString(), "keep");

    // The rest of the installation went on.
    EXPECT_TRUE (home.presets().getChildFile ("Factory/Modern_Metal.xml").existsAsFile());
}

//==================================================================================================
struct UnusableCase
{
    const char* name;
    std::function<void (const ScopedHome&)> prepare;
};

void PrintTo (const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableUserFolder : public testing::TestWithParam<UnusableCase>
{
};

// Each case damages the user folder a different way before construction; the processor must still
// build, process audio and round-trip its state.
TEST_P (UnusableUserFolder, ConstructionCompletesAndTheCabinetKeepsItsDefault)
{
    ScopedHome home;
    GetParam().prepare (home);

    auto processor = std::make_unique<ZePluginAudioProcessor>();

    // Even when nothing could be installed, the cabinet still names the default impulse response
    // path under the home.
    const auto defaultIr = home.irs().getChildFile ("TKS_AmericanClassic.wav").getFullPathName();
    EXPECT_EQ (processor->cabinet.getDefaultImpulseResponseFile(), defaultIr);
    EXPECT_EQ (processor->cabinet.getImpulseResponseFile(), defaultIr);

    // The processor works: a block goes through, the state goes round.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // A one-sample impulse on the left channel is pushed through a block to show processing works
    // without a usable folder.
    harness::processBlock (*processor, buffer);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Saving and restoring the state must leave the cabinet on the default path rather than
    // clearing or changing it.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor->cabinet.getImpulseResponseFile(), defaultIr);
}

INSTANTIATE_TEST_SUITE_P (
    FactoryContent, UnusableUserFolder,
    testing::Values (
        UnusableCase { "documentsMissing", [] (const ScopedHome&) {} },
        UnusableCase { "documentsReadOnly", [] (const ScopedHome& h)
                       {
                           h.documents().createDirectory();
                           // A read-only documents folder lets the path exist while every write
                           // below it fails.
                           h.documents().setReadOnly (true);
                       } },
        UnusableCase { "documentsIsAFile", [] (const ScopedHome& h) { h.documents().replaceWithText ("not a folder"); } },
        UnusableCase { "vardoIsAFile", [] (const ScopedHome& h)
                       {
                           h.documents().createDirectory();
                           h.root().replaceWithText ("not a folder");
                       } },
        UnusableCase { "presetsAndIrsAreFiles", [] (const ScopedHome& h)
                       {
                           h.root().createDirectory();
                           h.presets().replaceWithText ("not a folder");
                           h.irs().replaceWithText ("not a folder");
                       } }),
    [] (const testing::TestParamInfo<UnusableCase>& info) { return std::string (info.param.name); });

// When Documents is a plain file the start must not delete or overwrite it to make room for a
// folder.
TEST (FactoryContent, DocumentsFolderThatIsAFileIsLeftAlone)
{
    ScopedHome home;
    home.documents().replaceWithText ("not a folder");
    ZePluginAudioProcessor processor;
    EXPECT_EQ (home.documents().loadFileAsString(), "not a folder");
}

TEST (FactoryContent, WithoutAUsableHomeNothingIsWrittenAndNoPathIsTaken)
{
    // An empty HOME, the filesystem root and a missing folder each leave no place for the user
    // folder.
    for (const char* badHome : { "", "/", "/nonexistent-vardo-home" })
    {
        ScopedHome home; // restores HOME afterwards
        ::setenv ("HOME", badHome, 1);
        // Existence is recorded before construction, so the checks below test that the start
        // created nothing rather than what the machine already had.
        const bool rootHadDocuments = juce::File ("/Documents").exists();
        const bool badHomeExisted = juce::File ("/nonexistent-vardo-home").exists();

        auto processor = std::make_unique<ZePluginAudioProcessor>();

        // Without a usable home no root folder is taken and the cabinet names no impulse response
        // file at all.
        EXPECT_EQ (processor->rootFolder, juce::File()) << badHome;
        EXPECT_EQ (processor->cabinet.getImpulseResponseFile(), "") << badHome;
        EXPECT_EQ (juce::File ("/Documents").exists(), rootHadDocuments) << badHome;
        EXPECT_EQ (juce::File ("/nonexistent-vardo-home").exists(), badHomeExisted) << badHome;

        // A state naming files by path takes none of them.
        ::setenv ("HOME", home.folder().getFullPathName().toRawUTF8(), 1);
        const auto wav = home.folder().getChildFile ("x.wav");
        wav.replaceWithData (factoryIrData[1], (size_t) factoryIrSizes[1]);
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        // cab_IRid carries the cabinet's impulse response path in the saved XML; activePreset
        // carries the active preset's path.
        xml->setAttribute ("cab_IRid", wav.getFullPathName());
        xml->setAttribute ("activePreset", home.folder().getChildFile ("x.xml").getFullPathName());
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor->cabinet.getImpulseResponseFile(), "");
        EXPECT_EQ (processor->getActivePresetFile(), juce::File());
    }
}

//==================================================================================================
struct FullDisk
{
    const char* name;
    // Puts the fault in place for as long as what it returns lives.
    std::function<std::shared_ptr<void>()> fault;
    const char* reason;
};

void PrintTo (const FullDisk& c, std::ostream* out) { *out << c.name; }

class FactoryContentOnAFullDisk : public testing::TestWithParam<FullDisk>
{
};

TEST_P (FactoryContentOnAFullDisk, LeavesNoEmptyOrCutFileTellsOnceAndTheNextStartRestoresAll)
{
    ScopedHome home;
    const auto entries = everythingInstalled (home);

    std::vector<ZePlayerNotices::Notice> notices;
    {
        // The fault lasts only through construction; it is dropped before the notices are read and
        // before the next processor starts.
        auto fault = GetParam().fault();
        ZePluginAudioProcessor processor;
        fault.reset();
        notices = factoryNotices (processor);
    }

    juce::StringArray missing;
    for (const auto& e : entries)
    {
        if (e.file.exists())
            EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName() << " is there but not whole";
        else
            missing.add (e.file.getRelativePathFrom (home.root()));
    }
    // The fault must actually stop at least one file, or the test would prove nothing about a full
    // disk.
    ASSERT_FALSE (missing.isEmpty());

    // Every file that fails during one start is reported in one notice, not one notice per file.
    ASSERT_EQ (notices.size(), 1u) << "one notice for the whole start";
    EXPECT_EQ (notices[0].heading, juce::String ("FACTORY CONTENT CANNOT BE INSTALLED: ") + GetParam().reason);
    for (const auto& path : missing)
        EXPECT_TRUE (notices[0].detail.contains (path)) << path << " is not named in: " << notices[0].detail;
    // Files that were written must not be listed; the path is checked followed by a comma.
    for (const auto& e : entries)
        if (e.file.existsAsFile())
            EXPECT_FALSE (notices[0].detail.contains (e.file.getRelativePathFrom (home.root()) + ",")) << e.file.getFullPathName();

    // A second start with the fault gone must install every missing file and raise no factory
    // notice.
    ZePluginAudioProcessor withRoom;
    for (const auto& e : entries)
        EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName();
    EXPECT_TRUE (factoryNotices (withRoom).empty());
}

INSTANTIATE_TEST_SUITE_P (
    FactoryContent, FactoryContentOnAFullDisk,
    testing::Values (
        FullDisk { "fullFromTheFirstByte", [] { return std::make_shared<ZeFileWrite::ScopedFault> (0, ENOSPC); }, "THE DISK IS FULL" },
        // The presets fit; the responses, StageMode.json and the manual's larger files are stopped
        // part way, where an unchecked writer leaves them cut.
        FullDisk { "fillingUpPartWay", [] { return std::make_shared<testsupport::ScopedFileSizeLimit> (16 * 1024); },
                   "THE FILE IS TOO LARGE FOR THE SYSTEM" }),
    [] (const testing::TestParamInfo<FullDisk>& info) { return std::string (info.param.name); });

// Empty factory files stamped after the cut-off are rewritten, while a non-empty file saved after
// the cut-off and an old read-only file are kept.
TEST (FactoryContent, EmptyFactoryFilesAreWrittenAgainAndThePlayersOwnAreKept)
{
    ScopedHome home;
    std::make_unique<ZePluginAudioProcessor>().reset();

    // What an earlier version left on a full disk: every factory file empty, written after the
    // cut-off. Beside them a factory preset the player saved over, and an old one the player
    // marked read-only.
    const auto entries = everythingInstalled (home);
    for (const auto& e : entries)
    {
        e.file.deleteFile();
        // Each factory file is recreated empty, so its modification time is now, after the
        // cut-off.
        ASSERT_TRUE (e.file.create().wasOk());
    }
    const auto saved = writeText (home.presets().getChildFile ("Factory/Funky_Clean.xml"), "mine", juce::Time::currentTimeMillis());
    const auto locked = writeText (home.presets().getChildFile ("Factory/Jazz_Clean.xml"), "locked", longAgo);
    // Read-only makes an old file, which the cut-off rule would replace, impossible to overwrite;
    // the start must keep it without raising a notice.
    locked.setReadOnly (true);

    ZePluginAudioProcessor processor;

    // StageMode.json is excluded from the byte check; only the presets, impulse responses and
    // manual files are expected back whole.
    for (const auto& e : entries)
        if (e.file != saved && e.file != locked && e.file != processor.stageModeFile)
            EXPECT_TRUE (holdsFactoryData (e)) << e.file.getFullPathName();
    EXPECT_EQ (saved.loadFileAsString(), "mine");
    EXPECT_EQ (locked.loadFileAsString(), "locked");
    EXPECT_TRUE (factoryNotices (processor).empty());
}

TEST (FactoryContent, AStartRemovesWhatInterruptedSavesLeftInTheFoldersItWritesTo)
{
    ScopedHome home;
    // Sixty seconds beyond leftoverAgeSeconds puts these leftovers clearly past the age at which a
    // start may remove them.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (ZeFileWrite::leftoverAgeSeconds + 60);
    const auto put = [] (const juce::File& file, juce::Time modified)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        file.setLastModificationTime (modified);
        return file;
    };

    // Old .vardo-*.part files are removed from the presets, User, Factory and IRs folders, from
    // nested IR subfolders and from the Manual folder.
    const juce::File removed[] = {
        put (home.presets().getChildFile (".vardo-1a.part"), old),
        put (home.presets().getChildFile ("User/.vardo-2b.part"), old),
        put (home.presets().getChildFile ("Factory/.vardo-3c.part"), old),
        put (home.irs().getChildFile (".vardo-4d.part"), old),
        put (home.irs().getChildFile ("Pack/4x12/SM57/.vardo-5e.part"), old),
        put (home.root().getChildFile ("Manual/.vardo-6f.part"), old),
    };
    // Kept: a recent part file that may belong to a save in progress, a name that does not end in
    // .part, and a leftover in the documents folder, which the start does not write to.
    const juce::File kept[] = {
        put (home.presets().getChildFile ("User/.vardo-7a.part"), juce::Time::getCurrentTime()), // a save in progress
        put (home.irs().getChildFile ("Pack/.vardo-x.part.wav"), old),                          // the player's
        put (home.documents().getChildFile (".vardo-8b.part"), old),                            // not a folder VARDO writes to
    };

    ZePluginAudioProcessor processor;

    for (const auto& file : removed)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}
