// Replacing a file's content: a write that fails at any point (a read-only mark, a writer stopped
// part way as on a full disk) leaves the old file whole and nothing else in its folder, and says
// why in the player's words.

#include "processor/ZeFileWrite.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
