#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Replaces a file's whole content so that a write that fails at any point leaves the old file as
// it was: the bytes go to a new file beside it, every byte is checked as written and made
// durable, and only then is the new file renamed over the old one.
//
// JUCE's File::replaceWithData does not do that: it ignores whether the bytes reached the
// temporary file and renames it over the target anyway, and its buffered stream takes a short
// write (what a full disk, a quota or a file-size limit give) for a whole one. A disk that fills
// up during a save would leave the player a truncated file in place of a good one.
//
// Any thread; touches nothing but the two files (and the test fault below).
class ZeFileWrite
{
public:
    // OK when the file now holds exactly `size` bytes of `data`. Otherwise the target is as it
    // was and the result tells why, in capitals for the player's dialog: "THE DISK IS FULL",
    // "NO PERMISSION TO WRITE THERE", "THE FOLDER IS MARKED READ-ONLY" and the like. A missing
    // folder is created. A target or folder marked read-only is refused, also for a writer that
    // the marks would not stop (root, or a rename, which a file's own mode never stops).
    static juce::Result replace (const juce::File& target, const void* data, size_t size);

    // True when no one is meant to write the file or folder: none of its write bits is set.
    static bool isMarkedReadOnly (const juce::File& file);

    // The player's words for a system error number (errno); a rare one in the system's own words.
    static juce::String reasonFor (int error);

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
