#pragma once

#include <juce_core/juce_core.h>

// What the system tells of a file without opening it, links followed: which file the path names
// (device and inode number), its size and the times its content and its entry last changed.
// A file written or replaced since the last look gives another stamp, so a look costs one stat()
// and the file is read only when it changed. Nothing names no file.
struct ZeFileStamp
{
    static ZeFileStamp of (const juce::File& file);

    bool operator== (const ZeFileStamp& other) const noexcept;
    bool operator!= (const ZeFileStamp& other) const noexcept { return ! operator== (other); }

    bool exists = false;
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0;
    // Nanoseconds since 1970, as precise as the file system keeps them.
    juce::int64 modified = 0, changed = 0;
};
