/*
 * Reads what the system says of a file into a stamp that equals another only when every field
 * matches. On Linux and BSD one stat() gives device, inode, size and nanosecond times; elsewhere
 * JUCE's existence, size and modification time.
 */
#include "processor/ZeFileStamp.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

ZeFileStamp ZeFileStamp::of (const juce::File& file)
{
    ZeFileStamp stamp;
    // An empty path gives the default stamp (exists false), which equals the stamp of any missing
    // file.
    if (file.getFullPathName().isEmpty())
        return stamp;

#if JUCE_LINUX || JUCE_BSD
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    // Seconds and nanoseconds make one count: 2 s and 500000000 ns give 2500000000.
    const auto nanoseconds = [] (const struct timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; };
    stamp.exists = true;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    stamp.modified = nanoseconds (info.st_mtim);
    stamp.changed = nanoseconds (info.st_ctim);
#else
    // Here device, inode and changed stay 0, and the time moves only in whole milliseconds.
    if (! file.exists())
        return stamp;

    stamp.exists = true;
    stamp.size = file.getSize();
    stamp.modified = file.getLastModificationTime().toMilliseconds() * 1000000;
#endif
    return stamp;
}

bool ZeFileStamp::operator== (const ZeFileStamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && modified == other.modified && changed == other.changed;
}
