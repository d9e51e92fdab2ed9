#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
// The test fault: bytes written before it strikes, and its error number (0: none).
std::atomic<size_t> faultAfterBytes { 0 };
std::atomic<int> faultError { 0 };

constexpr const char* newFilePrefix = ".vardo-";
constexpr const char* newFileSuffix = ".part";

// As the system follows links when it opens a path (Linux stops at 40).
constexpr int maximumLinks = 40;

juce::Result failure (int error) { return juce::Result::fail (ZeFileWrite::reasonFor (error)); }

fs::path toPath (const juce::File& file) { return fs::u8path (file.getFullPathName().toStdString()); }
juce::File toFile (const fs::path& path) { return juce::File (juce::String::fromUTF8 (path.u8string().c_str())); }

// A name no other writer uses, of a length of its own, so that a target whose name is as long as
// the file system allows still gets one; no list of presets or responses shows a file of this
// ending.
juce::File newFileBeside (const juce::File& target)
{
    return target.getSiblingFile (newFilePrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + newFileSuffix);
}

// The file a write to `target` lands in: `target` itself unless it is a symbolic link; else the
// end of its chain of links, spelt through its folder's real path. Each relative link counts from
// the real folder of the link itself, as the system reads it (not from the path as written, whose
// ".." may lead elsewhere once a folder on the way is a link).
juce::Result findFinalTarget (const juce::File& target, juce::File& destination)
{
    destination = target;

    std::error_code error;
    auto path = toPath (target);
    if (! fs::is_symlink (fs::symlink_status (path, error)))
        return juce::Result::ok();

    std::vector<fs::path> followed;
    for (;;)
    {
        // `path` is a link, so its folder exists.
        const auto folder = fs::canonical (path.parent_path(), error);
        if (error)
            return failure (error.value());

        const auto link = folder / path.filename();
        if (std::find (followed.begin(), followed.end(), link) != followed.end())
            return juce::Result::fail ("THE LINK LEADS IN A CIRCLE");
        if ((int) followed.size() == maximumLinks)
            return juce::Result::fail ("THE LINK LEADS THROUGH TOO MANY LINKS");
        followed.push_back (link);

        const auto linked = fs::read_symlink (link, error);
        if (error)
            return failure (error.value());

        path = linked.is_absolute() ? linked : folder / linked;
        const auto name = path.filename();
        if (name.empty() || name == "." || name == "..")
            return juce::Result::fail ("THE LINK LEADS TO A FOLDER");

        if (fs::is_symlink (fs::symlink_status (path, error)))
            continue;

        const auto finalFolder = fs::canonical (path.parent_path(), error);
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return juce::Result::fail ("THE LINK LEADS INTO A FOLDER THAT IS MISSING");
        if (error)
            return failure (error.value());

        destination = toFile (finalFolder / name);
        return juce::Result::ok();
    }
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// Creates the new file beside the target, with the mode a new file gets (the user's umask
// applies), never following a link someone put there.
int openFileBeside (const juce::File& target, juce::File& created)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        created = newFileBeside (target);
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

juce::Result ZeFileWrite::replace (const juce::File& linkOrTarget, const void* data, size_t size)
{
    if (linkOrTarget.getFullPathName().isEmpty())
        return juce::Result::fail ("THE FILE HAS NO NAME");

    juce::File target;
    if (const auto found = findFinalTarget (linkOrTarget, target); found.failed())
        return found;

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

    juce::TemporaryFile temporary (target, newFileBeside (target));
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

bool ZeFileWrite::isLeftoverName (const juce::String& fileName)
{
    if (! fileName.startsWith (newFilePrefix) || ! fileName.endsWith (newFileSuffix))
        return false;

    const auto digits = fileName.substring (juce::String (newFilePrefix).length(), fileName.length() - juce::String (newFileSuffix).length());
    return digits.length() >= 1 && digits.length() <= 16 && digits.containsOnly ("0123456789abcdef");
}

int ZeFileWrite::removeLeftovers (const juce::File& folder, bool withSubFolders)
{
    if (folder.getFullPathName().isEmpty())
        return 0;

    const auto oldest = fs::file_time_type::clock::now() - std::chrono::seconds (leftoverAgeSeconds);
    int removed = 0;

    // Names are judged first, from the folder listing alone: a folder of thousands of responses
    // costs one listing, and only a file of the writer's own name is looked at more closely.
    const auto consider = [&] (const fs::directory_entry& entry)
    {
        if (! isLeftoverName (juce::String::fromUTF8 (entry.path().filename().u8string().c_str())))
            return;

        std::error_code error;
        if (! fs::is_regular_file (entry.symlink_status (error)) || error)
            return;
        const auto written = fs::last_write_time (entry.path(), error);
        if (! error && written <= oldest && fs::remove (entry.path(), error) && ! error)
            ++removed;
    };

    // A folder that cannot be listed (missing, no permission) or changes meanwhile ends the search
    // there; what was not reached is tried again at the next start.
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    if (withSubFolders)
    {
        for (fs::recursive_directory_iterator it (toPath (folder), options, error), end; ! error && it != end; it.increment (error))
            consider (*it);
    }
    else
    {
        for (fs::directory_iterator it (toPath (folder), options, error), end; ! error && it != end; it.increment (error))
            consider (*it);
    }
    return removed;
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
