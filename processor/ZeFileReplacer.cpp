#include "processor/ZeFileReplacer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
// The test fault: bytes written before it strikes, and its error number (0: none).
std::atomic<size_t> faultAfterBytes { 0 };
std::atomic<int> faultError { 0 };

#if ! JUCE_WINDOWS
// Writes all of it, as far as the disk (or the test fault) lets it; 0 or the error number.
int writeAll (int fd, const char* data, size_t size)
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
        // A write that takes nothing makes no progress; the disk has no room for more.
        if (n == 0)
            return ENOSPC;
        written += (size_t) n;
    }
    return 0;
}
#endif
} // namespace

int ZeFileReplacer::replace (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return ENOENT;
    if (target.isDirectory())
        return EISDIR;

#if JUCE_WINDOWS
    // JUCE's own replacement (a hidden file renamed over the target) reports no reason.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (faultError.load() != 0)
        return faultError.load();
    if (! temporary.getFile().replaceWithData (data, size) || ! temporary.overwriteTargetFileWithTemporary())
        return EIO;
    return 0;
#else
    // A name of its own length, so a target whose name is as long as the file system allows still
    // gets one; no list of presets or responses shows a file of this ending.
    const auto hiddenName = ".vardo-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part";
    const auto temporary = target.getParentDirectory().getChildFile (hiddenName).getFullPathName();

    // New, never an existing file followed through a link; the mode the umask allows, as any
    // other file the player saves.
    const int fd = ::open (temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;

    int error = writeAll (fd, static_cast<const char*> (data), size);

    // Some file systems (network ones above all) tell a full disk only when the data is flushed:
    // the old file is replaced only once the new one is known to be whole on the disk.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename (temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
        ::unlink (temporary.toRawUTF8());
    return error;
#endif
}

juce::String ZeFileReplacer::describe (int error)
{
    switch (error)
    {
        case ENOSPC:
       #ifdef EDQUOT
        case EDQUOT:
       #endif
            return "THE DISK IS FULL";

        case EACCES:
        case EPERM:
        case EROFS:
            return "NO PERMISSION TO WRITE THERE";

        default:
            return "IT COULD NOT BE WRITTEN";
    }
}

ZeFileReplacer::ScopedFault::ScopedFault (size_t bytesBefore, int error)
{
    faultAfterBytes.store (bytesBefore);
    faultError.store (error);
}

ZeFileReplacer::ScopedFault::~ScopedFault()
{
    faultError.store (0);
    faultAfterBytes.store (0);
}
