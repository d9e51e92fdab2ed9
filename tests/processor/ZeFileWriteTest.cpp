// Replacing a file's content: a write that fails at any point (a read-only mark, a writer stopped
// part way as on a full disk) leaves the old file whole and nothing else in its folder, and says
// why in the player's words. A write through a symbolic link lands where the link leads and the
// link stays. What interrupted writes left behind is cleared once no save can still be using it.

#include "processor/ZeFileWrite.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
juce::MemoryBlock patternOf (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    return names;
}

juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("writes");
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

struct FailingWrite
{
    const char* name;
    // Puts the fault in place for as long as what it returns lives.
    std::function<std::shared_ptr<void> (const juce::File& target)> fault;
    const char* reason;
};

void PrintTo (const FailingWrite& write, std::ostream* os) { *os << write.name; }

class ZeFileWriteFailure : public testing::TestWithParam<FailingWrite>
{
};
} // namespace

TEST (ZeFileWrite, ReplacesTheWholeContentAndCreatesTheFolder)
{
    const auto folder = freshFolder().getChildFile ("new");
    const auto target = folder.getChildFile ("file.txt");
    const auto first = patternOf (30000, 1), second = patternOf (100, 2);

    ASSERT_TRUE (ZeFileWrite::replace (target, first.getData(), first.getSize()).wasOk());
    EXPECT_EQ (bytesOf (target), first);
    ASSERT_TRUE (ZeFileWrite::replace (target, second.getData(), second.getSize()).wasOk());
    EXPECT_EQ (bytesOf (target), second) << "a shorter content leaves nothing of the longer one";
    EXPECT_EQ (namesIn (folder), juce::StringArray ("file.txt"));
}

TEST_P (ZeFileWriteFailure, LeavesTheOldFileWholeAndSaysWhy)
{
    const auto folder = freshFolder();
    const auto target = folder.getChildFile ("file.txt");
    const auto old = patternOf (10000, 3), replacement = patternOf (40000, 4);
    ASSERT_TRUE (target.replaceWithData (old.getData(), old.getSize()));

    {
        const auto fault = GetParam().fault (target);
        const auto result = ZeFileWrite::replace (target, replacement.getData(), replacement.getSize());
        ASSERT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), GetParam().reason);
    }
    folder.setReadOnly (false, true);

    EXPECT_EQ (bytesOf (target), old) << "the old file is whole";
    EXPECT_EQ (namesIn (folder), juce::StringArray ("file.txt")) << "no part-written file is left beside it";

    // Once the fault has gone, the same write goes through.
    ASSERT_TRUE (ZeFileWrite::replace (target, replacement.getData(), replacement.getSize()).wasOk());
    EXPECT_EQ (bytesOf (target), replacement);
}

INSTANTIATE_TEST_SUITE_P (
    Faults, ZeFileWriteFailure,
    testing::Values (
        FailingWrite { "folderMarkedReadOnly",
                       [] (const juce::File& target)
                       {
                           target.getParentDirectory().setReadOnly (true);
                           return std::shared_ptr<void>();
                       },
                       "THE FOLDER IS MARKED READ-ONLY" },
        FailingWrite { "fileMarkedReadOnly",
                       [] (const juce::File& target)
                       {
                           target.setReadOnly (true);
                           return std::shared_ptr<void>();
                       },
                       "THE FILE IS MARKED READ-ONLY" },
        // The writer gets a quarter of the new content out, then the system stops it.
        FailingWrite { "stoppedPartWay",
                       [] (const juce::File&) { return std::make_shared<testsupport::ScopedFileSizeLimit> (10000); },
                       "THE FILE IS TOO LARGE FOR THE SYSTEM" }),
    [] (const testing::TestParamInfo<FailingWrite>& info) { return std::string (info.param.name); });

//==================================================================================================
namespace
{
// The folder of the link (as Presets) and the folder it leads into (as a synced folder).
struct LinkFolders
{
    juce::File root = freshFolder();
    juce::File links = root.getChildFile ("links");
    juce::File synced = root.getChildFile ("synced");

    LinkFolders()
    {
        links.createDirectory();
        synced.getChildFile ("deep").createDirectory();
    }
};

fs::path pathOf (const juce::File& file) { return fs::u8path (file.getFullPathName().toStdString()); }

void link (const juce::File& link, const juce::String& text) { fs::create_symlink (fs::u8path (text.toStdString()), pathOf (link)); }

// links/StageMode.json, leading to `text`: the link a save writes to.
juce::File saveLink (const LinkFolders& f, const juce::String& text)
{
    const auto saved = f.links.getChildFile ("StageMode.json");
    link (saved, text);
    return saved;
}

// links/1 leading to links/2 and so on; the last of `length` links leads to synced/StageMode.json.
juce::File linkChain (const LinkFolders& f, int length)
{
    f.synced.getChildFile ("StageMode.json").replaceWithText ("old");
    link (f.links.getChildFile (juce::String (length)), "../synced/StageMode.json");
    for (int i = length - 1; i >= 1; --i)
        link (f.links.getChildFile (juce::String (i)), juce::String (i + 1));
    return f.links.getChildFile ("1");
}

juce::String linkText (const juce::File& link)
{
    std::error_code error;
    return fs::is_symlink (fs::symlink_status (pathOf (link), error)) ? juce::String (fs::read_symlink (pathOf (link)).u8string()) : juce::String();
}

// Every entry below `folder` with its link text or a file's size, so a test sees anything made,
// moved or changed.
juce::StringArray everythingBelow (const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries.add (f.getRelativePathFrom (folder)
                     + (f.isSymbolicLink() ? " -> " + linkText (f) : f.isDirectory() ? juce::String (" folder") : " " + juce::String (f.getSize())));
    entries.sort (false);
    return entries;
}

struct LinkCase
{
    const char* name;
    // Makes the links; returns the link a save writes to.
    std::function<juce::File (const LinkFolders&)> make;
    // Where the content must land, below the root.
    const char* lands;
};

void PrintTo (const LinkCase& c, std::ostream* os) { *os << c.name; }

class ZeFileWriteThroughALink : public testing::TestWithParam<LinkCase>
{
};
} // namespace

TEST_P (ZeFileWriteThroughALink, WritesWhereTheLinkLeadsAndKeepsTheLink)
{
    const LinkFolders folders;
    const auto saved = GetParam().make (folders);
    const auto lands = folders.root.getChildFile (GetParam().lands);
    const auto textBefore = linkText (saved);
    ASSERT_TRUE (textBefore.isNotEmpty());

    const auto content = patternOf (5000, 5);
    const auto result = ZeFileWrite::replace (saved, content.getData(), content.getSize());
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (bytesOf (lands), content);
    EXPECT_EQ (linkText (saved), textBefore) << "the link stays, and leads where it led";
    EXPECT_EQ (bytesOf (saved), content) << "read through the link, the save is there";
    for (const auto& entry : everythingBelow (folders.root))
        EXPECT_FALSE (entry.contains (".part")) << entry;
}

INSTANTIATE_TEST_SUITE_P (
    Links, ZeFileWriteThroughALink,
    testing::Values (
        LinkCase { "relative",
                   [] (const LinkFolders& f)
                   {
                       f.synced.getChildFile ("StageMode.json").replaceWithText ("old");
                       return saveLink (f, "../synced/StageMode.json");
                   },
                   "synced/StageMode.json" },
        LinkCase { "absolute",
                   [] (const LinkFolders& f)
                   {
                       f.synced.getChildFile ("StageMode.json").replaceWithText ("old");
                       return saveLink (f, f.synced.getChildFile ("StageMode.json").getFullPathName());
                   },
                   "synced/StageMode.json" },
        // Relative, absolute, relative again, each counted from the folder of its own link.
        LinkCase { "chain",
                   [] (const LinkFolders& f)
                   {
                       f.synced.getChildFile ("deep/StageMode.json").replaceWithText ("old");
                       link (f.synced.getChildFile ("middle"), "deep/StageMode.json");
                       link (f.links.getChildFile ("hop"), f.synced.getChildFile ("middle").getFullPathName());
                       return saveLink (f, "hop");
                   },
                   "synced/deep/StageMode.json" },
        // A link reached through a linked folder: its "../" climbs from the folder it really lies
        // in (synced/deep), not from the path it was named by (links/sub).
        LinkCase { "relativeInsideALinkedFolder",
                   [] (const LinkFolders& f)
                   {
                       f.synced.getChildFile ("StageMode.json").replaceWithText ("old");
                       link (f.links.getChildFile ("sub"), "../synced/deep");
                       link (f.synced.getChildFile ("deep/StageMode.json"), "../StageMode.json");
                       return f.links.getChildFile ("sub/StageMode.json");
                   },
                   "synced/StageMode.json" },
        LinkCase { "longestChainTheSystemFollows",
                   [] (const LinkFolders& f) { return linkChain (f, 40); },
                   "synced/StageMode.json" },
        // The synced copy was deleted: the save makes it again, as any program writing through
        // the link does.
        LinkCase { "toAMissingFileInAnExistingFolder",
                   [] (const LinkFolders& f) { return saveLink (f, "../synced/StageMode.json"); },
                   "synced/StageMode.json" }),
    [] (const testing::TestParamInfo<LinkCase>& info) { return std::string (info.param.name); });

//==================================================================================================
namespace
{
struct RefusedLink
{
    const char* name;
    std::function<juce::File (const LinkFolders&)> make;
    const char* reason;
};

void PrintTo (const RefusedLink& c, std::ostream* os) { *os << c.name; }

class ZeFileWriteRefusedLink : public testing::TestWithParam<RefusedLink>
{
};
} // namespace

TEST_P (ZeFileWriteRefusedLink, ChangesNothingAndSaysWhy)
{
    const LinkFolders folders;
    const auto saved = GetParam().make (folders);
    const auto before = everythingBelow (folders.root);

    const auto content = patternOf (5000, 6);
    const auto result = ZeFileWrite::replace (saved, content.getData(), content.getSize());
    ASSERT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), GetParam().reason);
    EXPECT_EQ (everythingBelow (folders.root), before) << "no file made, no link replaced, no folder made";
}

INSTANTIATE_TEST_SUITE_P (
    Links, ZeFileWriteRefusedLink,
    testing::Values (
        // A synced or removable disk that is not there now: a folder made in its place would take
        // the saves the player looks for on that disk.
        RefusedLink { "intoAMissingFolder",
                      [] (const LinkFolders& f)
                      {
                          return saveLink (f, "../unmounted/VARDO/StageMode.json");
                      },
                      "THE LINK LEADS INTO A FOLDER THAT IS MISSING" },
        RefusedLink { "loop",
                      [] (const LinkFolders& f)
                      {
                          link (f.links.getChildFile ("StageMode.json"), "../synced/back");
                          link (f.synced.getChildFile ("back"), f.links.getChildFile ("StageMode.json").getFullPathName());
                          return f.links.getChildFile ("StageMode.json");
                      },
                      "THE LINK LEADS IN A CIRCLE" },
        RefusedLink { "toItself",
                      [] (const LinkFolders& f)
                      {
                          return saveLink (f, "StageMode.json");
                      },
                      "THE LINK LEADS IN A CIRCLE" },
        RefusedLink { "longerThanTheSystemFollows",
                      [] (const LinkFolders& f) { return linkChain (f, 41); },
                      "THE LINK LEADS THROUGH TOO MANY LINKS" },
        RefusedLink { "toAFolder",
                      [] (const LinkFolders& f)
                      {
                          return saveLink (f, "../synced/deep");
                      },
                      "THERE IS A FOLDER OF THAT NAME" },
        RefusedLink { "toTheFolderItLiesIn",
                      [] (const LinkFolders& f)
                      {
                          return saveLink (f, "..");
                      },
                      "THE LINK LEADS TO A FOLDER" }),
    [] (const testing::TestParamInfo<RefusedLink>& info) { return std::string (info.param.name); });

TEST (ZeFileWrite, ReadOnlyMarksCountWhereTheLinkLeads)
{
    struct Case
    {
        const char* name;
        std::function<void (const LinkFolders&)> mark;
        const char* reason; // empty: written
    };
    const Case cases[] = {
        { "the file it leads to", [] (const LinkFolders& f) { f.synced.getChildFile ("StageMode.json").setReadOnly (true); },
          "THE FILE IS MARKED READ-ONLY" },
        { "the folder it leads into", [] (const LinkFolders& f) { f.synced.setReadOnly (true); }, "THE FOLDER IS MARKED READ-ONLY" },
        // The save never writes in the link's own folder.
        { "the link's own folder", [] (const LinkFolders& f) { f.links.setReadOnly (true); }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const LinkFolders folders;
        const auto lands = folders.synced.getChildFile ("StageMode.json");
        lands.replaceWithText ("old");
        const auto saved = saveLink (folders, "../synced/StageMode.json");
        c.mark (folders);

        const auto content = patternOf (3000, 7);
        const auto result = ZeFileWrite::replace (saved, content.getData(), content.getSize());
        folders.root.setReadOnly (false, true);

        EXPECT_EQ (result.getErrorMessage(), c.reason);
        if (result.failed())
            EXPECT_EQ (lands.loadFileAsString(), "old");
        else
            EXPECT_EQ (bytesOf (lands), content);
        EXPECT_EQ (linkText (saved), "../synced/StageMode.json");
    }
}

TEST (ZeFileWrite, AFullDiskThroughALinkLeavesTheFileItLeadsToAndTheLinkAsTheyWere)
{
    const std::pair<const char*, std::function<std::shared_ptr<void>()>> faults[] = {
        { "stopped part way", [] { return std::make_shared<testsupport::ScopedFileSizeLimit> (4000); } },
        { "full from the first byte", [] { return std::make_shared<ZeFileWrite::ScopedFault> (0, ENOSPC); } },
    };

    for (const auto& [name, makeFault] : faults)
    {
        SCOPED_TRACE (name);
        const LinkFolders folders;
        const auto lands = folders.synced.getChildFile ("StageMode.json");
        const auto old = patternOf (3000, 8), replacement = patternOf (20000, 9);
        ASSERT_TRUE (lands.replaceWithData (old.getData(), old.getSize()));
        const auto saved = saveLink (folders, "../synced/StageMode.json");
        const auto before = everythingBelow (folders.root);

        {
            const auto fault = makeFault();
            EXPECT_TRUE (ZeFileWrite::replace (saved, replacement.getData(), replacement.getSize()).failed());
        }

        EXPECT_EQ (bytesOf (lands), old);
        EXPECT_EQ (everythingBelow (folders.root), before) << "the link intact, nothing left beside either";
    }
}

//==================================================================================================
TEST (ZeFileWrite, LeftoversOlderThanAnySaveInProgressGoAndNothingElse)
{
    const auto root = freshFolder();
    const auto folder = root.getChildFile ("IRs");
    const auto now = juce::Time::getCurrentTime();
    const auto aged = [&] (int seconds) { return now - juce::RelativeTime::seconds (seconds); };
    const auto old = aged (ZeFileWrite::leftoverAgeSeconds + 60);

    const auto put = [&] (const juce::String& path, juce::Time modified)
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        file.setLastModificationTime (modified);
        return file;
    };

    // The writer's own, long left: they go.
    const juce::String topLeftovers[] = { ".vardo-1f.part", ".vardo-0123456789abcdef.part" };
    const juce::String nestedLeftover = "Pack/4x12/SM57/.vardo-abc.part";
    for (const auto& name : topLeftovers)
        put (name, old);
    put (nestedLeftover, old);

    // A save in progress, and one just younger than the age: they stay.
    put (".vardo-2e.part", now);
    put ("Pack/.vardo-3d.part", aged (ZeFileWrite::leftoverAgeSeconds - 60));

    // Files that only look alike, however old: they stay.
    for (const auto* name : { ".vardo-x.part.wav", ".vardo-1f.part.wav", "vardo-1f.part", ".vardo-.part", ".vardo-ABC.part",
                              ".vardo-0123456789abcdef0.part", ".vardo-1f.partial", ".vardo-x.part" })
        put (name, old);
    put (".vardo-4c.part/inside.wav", old); // a folder of the writer's name
    folder.getChildFile (".vardo-4c.part").setLastModificationTime (old);
    const auto linkedFile = put ("target.wav", old);
    link (folder.getChildFile (".vardo-5b.part"), "target.wav"); // a link of the writer's name
    // A folder outside reached by a link: not searched.
    const auto outside = root.getChildFile ("Library/.vardo-6a.part");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("x");
    outside.setLastModificationTime (old);
    link (folder.getChildFile ("Library"), root.getChildFile ("Library").getFullPathName());

    auto expected = everythingBelow (folder);
    const auto remove = [&expected] (const juce::String& path) { expected.removeString (path + " 1"); };

    EXPECT_EQ (ZeFileWrite::removeLeftovers (folder, false), 2) << "the folder alone";
    for (const auto& name : topLeftovers)
        remove (name);
    EXPECT_EQ (everythingBelow (folder), expected);

    EXPECT_EQ (ZeFileWrite::removeLeftovers (folder, true), 1) << "with its sub-folders";
    remove (nestedLeftover);
    EXPECT_EQ (everythingBelow (folder), expected);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (linkedFile.existsAsFile());

    EXPECT_EQ (ZeFileWrite::removeLeftovers (root.getChildFile ("missing"), true), 0);
}

//==================================================================================================
namespace
{
struct FileIdentity
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
};

FileIdentity identityOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return { info.st_mode & 07777, info.st_uid, info.st_gid, info.st_nlink };
}

// The mode a new file gets from this process (0666 less the umask), read without changing it.
mode_t newFileMode()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto umask = status.fromFirstOccurrenceOf ("Umask:", false, false).trim().upToFirstOccurrenceOf ("\n", false, false);
    return 0666 & ~(mode_t) std::strtol (umask.toRawUTF8(), nullptr, 8);
}
} // namespace

// A save replaces the file by a new one, which takes the old one's mode, and its owner and group
// where the system lets this user give them (root: any; another user: a group of its own). So a
// private preset stays private, and one a group shares stays the group's to save. A new file gets
// the mode any new file gets.
TEST (ZeFileWrite, ASaveKeepsTheModeOwnerAndGroupOfTheFileItReplaces)
{
    const struct
    {
        const char* name;
        mode_t mode;
        bool throughALink;
    } cases[] = {
        { "private", 0600, false },
        { "shared by a group", 0664, false },
        { "readable by all", 0644, false },
        { "private, through a link", 0600, true },
        { "set-group-ID and sticky", 02770, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const LinkFolders folders;
        const auto file = folders.synced.getChildFile ("Live.xml");
        file.replaceWithText ("old");
        // Another owner and group where this user may give them (root); else the user's own.
        (void) ::chown (file.getFullPathName().toRawUTF8(), 65534, 65534);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);
        const auto before = identityOf (file);
        const auto saved = c.throughALink ? saveLink (folders, "../synced/Live.xml") : file;

        const auto content = patternOf (2000, 10);
        ASSERT_TRUE (ZeFileWrite::replace (saved, content.getData(), content.getSize()).wasOk());

        EXPECT_EQ (bytesOf (file), content);
        const auto after = identityOf (file);
        EXPECT_EQ (after.mode, before.mode);
        EXPECT_EQ (after.owner, before.owner);
        EXPECT_EQ (after.group, before.group);
    }

    const auto fresh = freshFolder().getChildFile ("New.xml");
    ASSERT_TRUE (ZeFileWrite::replace (fresh, "new", 3).wasOk());
    EXPECT_EQ (identityOf (fresh).mode, newFileMode());
}

// A file with several names (hard links): the name saved to gets the new content; the others keep
// the old content whole. A write in place would change them all, and cut them all when stopped
// part way; the hard links a backup tool makes would take the change into the backup.
TEST (ZeFileWrite, ASaveToOneNameOfAHardLinkedFileLeavesTheOtherNamesAsTheyWere)
{
    const auto folder = freshFolder();
    const auto saved = folder.getChildFile ("Live.xml"), backup = folder.getChildFile ("backup/Live.xml");
    const auto old = patternOf (3000, 11), content = patternOf (4000, 12);
    ASSERT_TRUE (saved.replaceWithData (old.getData(), old.getSize()));
    ASSERT_TRUE (backup.getParentDirectory().createDirectory());
    ASSERT_EQ (::link (saved.getFullPathName().toRawUTF8(), backup.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (identityOf (saved).links, 2u);

    ASSERT_TRUE (ZeFileWrite::replace (saved, content.getData(), content.getSize()).wasOk());

    EXPECT_EQ (bytesOf (saved), content);
    EXPECT_EQ (bytesOf (backup), old);
    EXPECT_EQ (identityOf (saved).links, 1u);
    EXPECT_EQ (identityOf (backup).links, 1u);
}
