#include "processor/ZeFileWrite.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// The player's words for what the system reports; anything rarer in the system's own words.
juce::Result fileWriteFailure (int error)
{
    switch (error)
    {
        case ENOSPC: return juce::Result::fail ("THE DISK IS FULL");
        case EDQUOT: return juce::Result::fail ("THE DISK QUOTA IS USED UP");
        case EACCES:
        case EPERM: return juce::Result::fail ("NO PERMISSION TO WRITE THERE");
        case EROFS: return juce::Result::fail ("THE DISK IS READ-ONLY");
        case EFBIG: return juce::Result::fail ("THE FILE IS TOO LARGE FOR THE SYSTEM");
        default: return juce::Result::fail (juce::String (std::strerror (error)).toUpperCase());
    }
}

// Creates the new file beside the target under a name no other writer uses, with the mode a new
// file gets (the user's umask applies), never following a link someone put there.
int openFileBeside (const juce::File& target, juce::File& created)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        created = target.getSiblingFile ("." + target.getFileName() + ".saving-"
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        const int fd = ::open (created.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

juce::Result writeWhole (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return fileWriteFailure (errno);
        }
        // A write that takes nothing and reports nothing would repeat for ever.
        if (written == 0)
            return fileWriteFailure (EIO);
        bytes += written;
        size -= (size_t) written;
    }

    // Durable before it takes the old file's place: a power cut must not leave an empty file.
    if (::fsync (fd) != 0)
        return fileWriteFailure (errno);
    return juce::Result::ok();
}
#endif
} // namespace

bool ZeFileWrite::isMarkedReadOnly (const juce::File& file)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // The mode bits rather than access(): root passes every access check, and a rename replaces a
    // file whatever its own mode says.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#else
    return file.exists() && ! file.hasWriteAccess();
#endif
}

juce::Result ZeFileWrite::replace (const juce::File& target, const void* data, size_t size)
{
    if (target.getFullPathName().isEmpty())
        return juce::Result::fail ("THE FILE HAS NO NAME");
    if (target.isDirectory())
        return juce::Result::fail ("THERE IS A FOLDER OF THAT NAME");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("THE FOLDER CANNOT BE CREATED: " + made.getErrorMessage().toUpperCase());
    }

    if (isMarkedReadOnly (folder))
        return juce::Result::fail ("THE FOLDER IS MARKED READ-ONLY");
    if (isMarkedReadOnly (target))
        return juce::Result::fail ("THE FILE IS MARKED READ-ONLY");

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    juce::File temporary;
    const int fd = openFileBeside (target, temporary);
    if (fd < 0)
        return fileWriteFailure (errno);

    auto result = writeWhole (fd, data, size);
    // Some file systems (network ones above all) report a failed write only when the file closes.
    if (::close (fd) != 0 && result.wasOk())
        result = fileWriteFailure (errno);

    if (result.wasOk() && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        result = fileWriteFailure (errno);

    if (result.failed())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    return result;
#else
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return juce::Result::fail (out.getStatus().getErrorMessage().toUpperCase());
        out.write (data, size);
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail (out.getStatus().getErrorMessage().toUpperCase());
    }
    // The stream takes a short write for a whole one; the file's size does not.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return juce::Result::fail ("THE FILE COULD NOT BE WRITTEN WHOLE");
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("THE FILE COULD NOT BE REPLACED");
    return juce::Result::ok();
#endif
}
