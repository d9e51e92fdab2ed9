#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// The test fault: bytes written before it strikes, and its error number (0: none).
std::atomic<size_t> faultAfterBytes { 0 };
std::atomic<int> faultError { 0 };

juce::Result failure (int error) { return juce::Result::fail (ZeFileWrite::reasonFor (error)); }

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// Creates the new file beside the target under a name no other writer uses, with the mode a new
// file gets (the user's umask applies), never following a link someone put there. The name has a
// length of its own, so a target whose name is as long as the file system allows still gets one;
// no list of presets or responses shows a file of this ending.
int openFileBeside (const juce::File& target, juce::File& created)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        created = target.getSiblingFile (".vardo-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part");
        const int fd = ::open (created.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// All of it, as far as the disk (or the test fault) lets it, then made durable: a power cut must
// not leave an empty file. 0, or the error number of the step that failed.
int writeWhole (int fd, const char* data, size_t size)
{
    const int fault = faultError.load();
    const size_t faultAt = faultAfterBytes.load();

    size_t written = 0;
    while (written < size)
    {
        size_t chunk = size - written;
        if (fault != 0)
        {
            if (written >= faultAt)
                return fault;
            chunk = std::min (chunk, faultAt - written);
        }

        const auto n = ::write (fd, data + written, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing and reports nothing would repeat for ever.
        if (n == 0)
            return EIO;
        written += (size_t) n;
    }

    return ::fsync (fd) != 0 ? errno : 0;
}
#endif
} // namespace

juce::String ZeFileWrite::reasonFor (int error)
{
    switch (error)
    {
        case ENOSPC: return "THE DISK IS FULL";
       #ifdef EDQUOT
        case EDQUOT: return "THE DISK QUOTA IS USED UP";
       #endif
        case EACCES:
        case EPERM: return "NO PERMISSION TO WRITE THERE";
        case EROFS: return "THE DISK IS READ-ONLY";
        case EFBIG: return "THE FILE IS TOO LARGE FOR THE SYSTEM";
        default: return juce::String (std::strerror (error)).toUpperCase();
    }
}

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
        return failure (errno);

    int error = writeWhole (fd, static_cast<const char*> (data), size);
    // Some file systems (network ones above all) report a failed write only when the file closes.
    if (::close (fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return failure (error);
    }
    return juce::Result::ok();
#else
    if (faultError.load() != 0)
        return failure (faultError.load());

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

ZeFileWrite::ScopedFault::ScopedFault (size_t bytesBefore, int error)
{
    faultAfterBytes.store (bytesBefore);
    faultError.store (error);
}

ZeFileWrite::ScopedFault::~ScopedFault()
{
    faultError.store (0);
    faultAfterBytes.store (0);
}
