// The lock every writer of a shared file takes: held on the file the path leads to, however the
// path reaches it, so that holders through different links exclude each other as two instances
// of one process do; taken on the new file when the old one was replaced while it waited.

#include "processor/ZeFileLock.h"
#include "processor/ZeFileWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace
{
using Outcome = ZeFileLock::Outcome;

juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("locks");
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void link (const juce::File& link, const juce::String& text)
{
    fs::create_symlink (fs::u8path (text.toStdString()), fs::u8path (link.getFullPathName().toStdString()));
}

const char* nameOf (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::held: return "held";
        case Outcome::missing: return "missing";
        case Outcome::busy: return "busy";
        case Outcome::unavailable: return "unavailable";
    }
    return "?";
}
} // namespace

// Each way of reaching one file excludes every other way, the plain path included.
TEST (ZeFileLock, HoldersThroughLinksExcludeEachOther)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("Sync/StageMode.json");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("{}"));

    link (folder.getChildFile ("linked.json"), file.getFullPathName());
    link (folder.getChildFile ("relative.json"), "Sync/StageMode.json");
    link (folder.getChildFile ("chain.json"), "linked.json");
    link (folder.getChildFile ("SyncLink"), "Sync");

    const juce::File ways[] = { file, folder.getChildFile ("linked.json"), folder.getChildFile ("relative.json"),
                                folder.getChildFile ("chain.json"), folder.getChildFile ("SyncLink/StageMode.json") };
    for (const auto& first : ways)
    {
        const ZeFileLock held (first, 0);
        ASSERT_EQ (nameOf (held.getOutcome()), nameOf (Outcome::held)) << first.getFullPathName();

        for (const auto& second : ways)
            EXPECT_EQ (nameOf (ZeFileLock (second, 0).getOutcome()), nameOf (Outcome::busy))
                << first.getFileName() << " then " << second.getFullPathName();
    }

    EXPECT_TRUE (ZeFileLock (file, 0).isHeld()) << "released with its holder";
    EXPECT_EQ (file.loadFileAsString(), "{}") << "a lock writes nothing";
}

TEST (ZeFileLock, APathLeadingToNoRegularFileHoldsNothing)
{
    const auto folder = freshFolder();
    link (folder.getChildFile ("dangling.json"), "Sync/none.json");
    link (folder.getChildFile ("loopA"), "loopB");
    link (folder.getChildFile ("loopB"), "loopA");
    folder.getChildFile ("folder.json").createDirectory();

    const struct
    {
        const char* path;
        Outcome outcome;
    } cases[] = {
        { "none.json", Outcome::missing },
        { "dangling.json", Outcome::missing },
        { "missingFolder/none.json", Outcome::missing },
        { "loopA", Outcome::unavailable },
        { "folder.json", Outcome::unavailable },
    };
    for (const auto& c : cases)
    {
        const ZeFileLock lock (folder.getChildFile (c.path), 0);
        EXPECT_EQ (nameOf (lock.getOutcome()), nameOf (c.outcome)) << c.path;
        EXPECT_FALSE (folder.getChildFile ("Sync").exists()) << "nothing is created";
    }
    EXPECT_EQ (nameOf (ZeFileLock (juce::File(), 0).getOutcome()), nameOf (Outcome::missing));
}

// A writer renames a new file over the old one while another waits on the old one: the waiter
// ends up holding the new file, which the path names, not the old one, which no one reads.
TEST (ZeFileLock, AWaiterHoldsTheFileThatReplacedTheOneItWaitedFor)
{
    const auto file = freshFolder().getChildFile ("StageMode.json");
    ASSERT_TRUE (file.replaceWithText ("old"));

    auto first = std::make_unique<ZeFileLock> (file, 0);
    ASSERT_TRUE (first->isHeld());

    std::atomic<bool> started { false };
    Outcome waited = Outcome::unavailable;
    std::thread waiter ([&]
    {
        started = true;
        // The wait only keeps a broken build from hanging; the holder lets go long before.
        const ZeFileLock second (file, 60000);
        waited = second.getOutcome();
        // Still held here: a third holder is kept out of the file the path names.
        if (waited == Outcome::held && ZeFileLock (file, 0).getOutcome() != Outcome::busy)
            waited = Outcome::unavailable;
    });
    while (! started)
        std::this_thread::yield();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    ASSERT_TRUE (ZeFileWrite::replace (file, "new", 3).wasOk());
    first.reset();
    waiter.join();

    EXPECT_EQ (nameOf (waited), nameOf (Outcome::held));
    EXPECT_EQ (file.loadFileAsString(), "new");
}
