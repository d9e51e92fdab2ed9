#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's content in one step: the bytes go to a hidden file beside the target, are
// flushed to the disk, and only then take the target's name. A failure at any point (a full
// disk part way, a folder that takes no new file) leaves the old file whole and no hidden file
// behind.
//
// Failures are the system's own error numbers (errno), so the player can be told why: describe
// turns one into a short text.
//
// Any thread; nothing is shared but the test fault below.
class ZeFileReplacer
{
public:
    // 0 when `target` now holds exactly the `size` bytes at `data`; else the error number of the
    // step that failed. The folder must exist.
    static int replace (const juce::File& target, const void* data, size_t size);

    // The player's reason for an error number: "THE DISK IS FULL" (no space, or the user's quota
    // used up), "NO PERMISSION TO WRITE THERE" (the file, its folder or the whole disk is
    // write-protected), or "IT COULD NOT BE WRITTEN" for anything else.
    static juce::String describe (int error);

    // For tests: while one lives, every replace fails with `error` once `bytesBefore` bytes of the
    // content have gone to the disk, as a device that fills up part way does.
    class ScopedFault
    {
    public:
        ScopedFault (size_t bytesBefore, int error);
        ~ScopedFault();

        JUCE_DECLARE_NON_COPYABLE (ScopedFault)
    };
};
