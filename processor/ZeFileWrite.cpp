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

juce::Result failure (int error) { return juce::Result::fail (ZeFileWrite::reasonFor (error)); }

fs::path toPath (const juce::File& file) { return fs::u8path (file.getFullPathName().toStdString()); }

// A name no other writer uses, of a length of its own, so that a target whose name is as long as
// the file system allows still gets one; no list of presets or responses shows a file of this
// ending.
juce::File newFileBeside (const juce::File& target)
{
    return target.getSiblingFile (newFilePrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + newFileSuffix);
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// Creates the new file beside the target, never following a link someone put there. A new file
// gets the mode any new file gets (the user's umask applies). One that replaces a file takes that
// file's owner, group and mode, as far as the system lets this user give them, before a byte is
// in it: a 0600 preset stays private, a 0664 one in a folder a group shares stays the group's to
// save. Until then it is the writer's alone, so no one can open it meanwhile and read what comes.
int openFileBeside (const juce::File& target, const struct stat* replaced, juce::File& created)
{
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        created = newFileBeside (target);
        fd = ::open (created.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     replaced != nullptr ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
    {
        errno = EEXIST;
        return -1;
    }

    if (replaced != nullptr)
    {
        // The owner only root may give; the group any member of it. What the system refuses stays
        // the writer's. The owner goes first: changing it clears the set-ID bits of the mode.
        if (::fchown (fd, replaced->st_uid, replaced->st_gid) != 0)
            (void) ::fchown (fd, (uid_t) -1, replaced->st_gid);
        (void) ::fchmod (fd, replaced->st_mode & 07777);
    }
    return fd;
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

juce::Result ZeFileWrite::replace (const juce::File& name, const void* data, size_t size)
{
    return replace (name, data, size, ZePlayerFile::Writer::player);
}

juce::Result ZeFileWrite::replace (const juce::File& name, const void* data, size_t size, ZePlayerFile::Writer writer)
{
    juce::File target;
    if (const auto lands = ZePlayerFile::findWhereWriteLands (name, writer, target); lands.failed())
        return lands;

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
    struct stat replaced;
    const bool replacing = ::stat (target.getFullPathName().toRawUTF8(), &replaced) == 0 && S_ISREG (replaced.st_mode);

    juce::File temporary;
    const int fd = openFileBeside (target, replacing ? &replaced : nullptr, temporary);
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

int ZeFileWrite::removeLeftoversWhereSavesLand (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return 0;

    // The folder itself (a link to it is followed, as a save into it is), and the folder at the end
    // of every link in it to a file, or to where a file may be made: a save through such a link
    // writes its new file there.
    std::vector<fs::path> folders;
    const auto add = [&folders] (const juce::File& f)
    {
        std::error_code error;
        const auto real = fs::canonical (toPath (f), error);
        if (! error && std::find (folders.begin(), folders.end(), real) == folders.end())
            folders.push_back (real);
    };
    add (folder);

    std::error_code error;
    for (fs::directory_iterator it (toPath (folder), fs::directory_options::skip_permission_denied, error), end; ! error && it != end;
         it.increment (error))
    {
        std::error_code linkError;
        if (! it->is_symlink (linkError) || linkError)
            continue;

        const auto destination = ZePlayerFile::follow (juce::File (juce::String::fromUTF8 (it->path().u8string().c_str())));
        if (destination.problem.wasOk() && ! destination.end.isDirectory())
            add (destination.end.getParentDirectory());
    }

    int removed = 0;
    for (const auto& f : folders)
        removed += removeLeftovers (juce::File (juce::String::fromUTF8 (f.u8string().c_str())), false);
    return removed;
}

int ZeFileWrite::removeLeftoversFor (const juce::File& savedName)
{
    if (savedName.getFullPathName().isEmpty())
        return 0;

    int removed = removeLeftovers (savedName.getParentDirectory(), false);
    const auto destination = ZePlayerFile::follow (savedName);
    if (destination.isLink && destination.problem.wasOk()
        && ! ZePlayerFile::isSameFile (destination.end.getParentDirectory(), savedName.getParentDirectory()))
        removed += removeLeftovers (destination.end.getParentDirectory(), false);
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
