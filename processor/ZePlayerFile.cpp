/*
 * Judges and acts on names in the user folder without letting the system follow links on its own.
 * follow walks a chain of symbolic links one step at a time with std::filesystem: it resolves each
 * relative link from the canonical folder of the link itself, stops on a loop or after 40 links,
 * and returns either the final file or a reason. The small queries isLink, isFree, isSameFile and
 * findNamedBelow are built on the same path conversion. findPreset, findPresetsIn and
 * findWhyNotDeleted combine those queries with follow. On Linux, macOS and BSD, remove works
 * through lstat, unlink and rmdir inside Remover, so a link is deleted as itself; other platforms
 * use JUCE's file calls.
 */
#include "processor/ZePlayerFile.h"

#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <dirent.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
// As the system follows links when it opens a path (Linux stops at 40).
constexpr int mostLinksFollowed = 40;

// Both conversions go through UTF-8, so names outside ASCII come back unchanged when a path goes
// from JUCE to std::filesystem and back.
fs::path nativePathOf (const juce::File& file) { return fs::u8path (file.getFullPathName().toStdString()); }
juce::File juceFileOf (const fs::path& path) { return juce::File (juce::String::fromUTF8 (path.u8string().c_str())); }

juce::Result systemRefusal (int error) { return juce::Result::fail (ZeFileWrite::reasonFor (error)); }

bool hasPresetName (const juce::File& file)
{
    // Letter case is ignored, so "Song.XML" counts as a preset name as well as "song.xml".
    return file.getFileExtension().equalsIgnoreCase (".xml");
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// Removing an entry needs the right to write its folder; the system's own words otherwise, except
// for that right, which is not about writing here.
juce::String removalReasonFor (int error)
{
    return error == EACCES || error == EPERM ? juce::String ("NO PERMISSION TO DELETE THERE") : ZeFileWrite::reasonFor (error);
}

// Collects one Removal across the whole recursion: counts grow with every entry tried, and `note`
// keeps only the first failure reason.
struct Remover
{
    ZePlayerFile::Removal removal;

    void note (const juce::String& reason)
    {
        if (removal.result.wasOk())
            removal.result = juce::Result::fail (reason);
    }

    // Removes the entry at `path` (as lstat saw it in `info`); `folderMarked` tells that the
    // folder it lies in is marked read-only. True when it has gone.
    bool removeEntry (const std::string& path, const struct stat& info, bool folderMarked)
    {
        // lstat does not follow links, so a link, even one to a folder, takes this branch and is
        // removed and counted as a file.
        if (! S_ISDIR (info.st_mode))
        {
            ++removal.files;
            if (folderMarked)
            {
                ++removal.filesLeft;
                note ("THE FOLDER IS MARKED READ-ONLY");
                return false;
            }
            // ENOENT counts as removed: the entry went away between the listing and the unlink.
            if (::unlink (path.c_str()) != 0 && errno != ENOENT)
            {
                ++removal.filesLeft;
                note (removalReasonFor (errno));
                return false;
            }
            return true;
        }

        // A folder counts as marked only when no write bit is set. With mode 0555 its entries
        // stay; with 0755 they go. The mark is passed down to its children.
        const bool marked = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        bool emptied = true;
        if (auto* folder = ::opendir (path.c_str()))
        {
            // All names are read and the stream is closed before anything is deleted, so no unlink
            // happens while readdir is still walking the folder.
            std::vector<std::string> names;
            while (const auto* entry = ::readdir (folder))
                if (std::string name (entry->d_name); name != "." && name != "..")
                    names.push_back (std::move (name));
            ::closedir (folder);

            for (const auto& name : names)
            {
                const auto child = path + "/" + name;
                struct stat childInfo;
                // removeEntry is called before the `&&` reads `emptied`, so every child is still
                // tried and counted after an earlier one has failed.
                if (::lstat (child.c_str(), &childInfo) == 0)
                    emptied = removeEntry (child, childInfo, marked) && emptied;
                else if (errno != ENOENT)
                {
                    emptied = false;
                    note (removalReasonFor (errno));
                }
            }
        }
        else
        {
            emptied = false;
            note (removalReasonFor (errno));
        }

        // A folder is removed only once all its entries are gone, and a read-only mark on its
        // parent keeps it even when it is empty.
        if (! emptied)
            return false;
        if (folderMarked)
        {
            note ("THE FOLDER IS MARKED READ-ONLY");
            return false;
        }
        if (::rmdir (path.c_str()) != 0 && errno != ENOENT)
        {
            note (removalReasonFor (errno));
            return false;
        }
        return true;
    }
};
#endif
} // namespace

// When the name is not a link, or its status cannot be read, the name itself is the destination
// and no problem is set.
ZePlayerFile::Destination ZePlayerFile::follow (const juce::File& name)
{
    Destination destination;
    destination.end = name;

    std::error_code error;
    auto path = nativePathOf (name);
    if (! fs::is_symlink (fs::symlink_status (path, error)))
        return destination;

    destination.isLink = true;
    // The end is cleared at this point, so every early return of `problem` yields no file.
    destination.end = juce::File();

    const auto problem = [&destination] (juce::Result why)
    {
        destination.problem = why;
        return destination;
    };

    // Holds the canonical spelling of each link already passed. With a→b and b→a, the walk records
    // a, then b, and finds a again on the third step.
    std::vector<fs::path> followed;
    for (;;)
    {
        // `path` is a link, so its folder exists. Each relative link counts from the real folder
        // of the link itself, as the system reads it (not from the path as written, whose ".."
        // may lead elsewhere once a folder on the way is a link).
        const auto folder = fs::canonical (path.parent_path(), error);
        if (error)
            return problem (systemRefusal (error.value()));

        const auto link = folder / path.filename();
        if (std::find (followed.begin(), followed.end(), link) != followed.end())
            return problem (juce::Result::fail ("THE LINK LEADS IN A CIRCLE"));
        // After 40 recorded links, the 41st link is refused before it is read.
        if ((int) followed.size() == mostLinksFollowed)
            return problem (juce::Result::fail ("THE LINK LEADS THROUGH TOO MANY LINKS"));
        followed.push_back (link);

        const auto linked = fs::read_symlink (link, error);
        if (error)
            return problem (systemRefusal (error.value()));

        path = linked.is_absolute() ? linked : folder / linked;
        const auto fileName = path.filename();
        // A target ending in "/", ".", or ".." names a folder and not a file, so the chain stops
        // there.
        if (fileName.empty() || fileName == "." || fileName == "..")
            return problem (juce::Result::fail ("THE LINK LEADS TO A FOLDER"));

        if (fs::is_symlink (fs::symlink_status (path, error)))
            continue;

        // Only the folder has to exist. A link that leads to a missing file in an existing folder
        // still yields an end, where a write would create the file.
        const auto finalFolder = fs::canonical (path.parent_path(), error);
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return problem (juce::Result::fail ("THE LINK LEADS INTO A FOLDER THAT IS MISSING"));
        if (error)
            return problem (systemRefusal (error.value()));

        destination.end = juceFileOf (finalFolder / fileName);
        return destination;
    }
}

bool ZePlayerFile::isFree (const juce::File& name)
{
    // An empty name is never free. A status that cannot be read gives a type other than not_found,
    // so such a name also counts as taken.
    if (name.getFullPathName().isEmpty())
        return false;

    std::error_code error;
    return fs::symlink_status (nativePathOf (name), error).type() == fs::file_type::not_found;
}

bool ZePlayerFile::isLink (const juce::File& name)
{
    if (name.getFullPathName().isEmpty())
        return false;

    std::error_code error;
    return fs::is_symlink (fs::symlink_status (nativePathOf (name), error));
}

juce::Result ZePlayerFile::findWhereWriteLands (const juce::File& name, Writer writer, juce::File& lands)
{
    // `lands` is reset first, so a caller never sees a file left over from an earlier call when
    // the result fails.
    lands = juce::File();
    if (name.getFullPathName().isEmpty())
        return juce::Result::fail ("THE FILE HAS NO NAME");

    // Only the product is refused at a link; a player's write goes on to wherever the chain ends.
    if (writer == Writer::product && isLink (name))
        return juce::Result::fail ("A LINK OF THE PLAYER'S STANDS THERE");

    const auto destination = follow (name);
    if (destination.problem.failed())
        return destination.problem;

    lands = destination.end;
    return juce::Result::ok();
}

bool ZePlayerFile::mayProductWrite (const juce::File& name)
{
    return ! isLink (name);
}

// The checks run in order: a link always stays, a missing name or a folder is restored, a
// read-only mark stays. With a cut-off of 1000 ms, a file written at 999 is restored and one
// written at 1000 stays; an empty file is restored whatever its time.
bool ZePlayerFile::isFactoryFileToRestore (const juce::File& name, juce::int64 cutOffMillis)
{
    if (name.getFullPathName().isEmpty() || isLink (name))
        return false;
    if (! name.exists() || name.isDirectory())
        return true;

    // A file in place is the player's version when marked read-only, or written from the cut-off
    // on unless empty: an empty one is no copy of anything.
    if (ZeFileWrite::isMarkedReadOnly (name))
        return false;
    return name.getSize() == 0 || name.getLastModificationTime().toMilliseconds() < cutOffMillis;
}

bool ZePlayerFile::isSameFile (const juce::File& a, const juce::File& b)
{
    if (a.getFullPathName().isEmpty() || b.getFullPathName().isEmpty())
        return false;

    std::error_code error;
    // equivalent reports an error when either file is missing, so that case returns false.
    return fs::equivalent (nativePathOf (a), nativePathOf (b), error) && ! error;
}

juce::File ZePlayerFile::findNamedBelow (const juce::File& folder, const juce::File& file)
{
    if (folder.getFullPathName().isEmpty() || file.getFullPathName().isEmpty())
        return {};

    // The comparison is done on the text alone. With the folder /u/Presets,
    // "/u/Presets/a/../b.xml" gives "b.xml". "/u/Presets/../x.xml" gives "../x.xml", and the
    // folder itself gives ".", and both are refused.
    const auto relative = nativePathOf (file).lexically_normal().lexically_relative (nativePathOf (folder).lexically_normal());
    if (relative.empty() || relative == "." || *relative.begin() == ".." || relative.is_absolute())
        return {};

    // generic_u8string writes '/' separators, so getChildFile gets a single relative spelling on
    // every platform.
    return folder.getChildFile (juce::String::fromUTF8 (relative.generic_u8string().c_str()));
}

juce::File ZePlayerFile::stageModeFileIn (const juce::File& presetFolder)
{
    return presetFolder.getFullPathName().isEmpty() ? juce::File() : presetFolder.getChildFile ("StageMode.json");
}

juce::File ZePlayerFile::findPreset (const juce::File& presetFolder, const juce::File& file)
{
    const auto named = findNamedBelow (presetFolder, file);
    if (named == juce::File() || ! hasPresetName (named))
        return {};

    // What the name leads to is judged as well: a link named like a preset may lead to any file,
    // and Save would write a preset into it.
    const auto destination = follow (named);
    // The end of the chain must also carry an ".xml" name and be a regular file, so a preset-named
    // link to a folder or device is refused.
    if (destination.problem.failed() || ! hasPresetName (destination.end) || ! zeIsRegularFile (destination.end))
        return {};

    // Files are compared by identity here, so a hard link of the stage-mode file under a preset
    // name is refused as well.
    if (isSameFile (destination.end, stageModeFileIn (presetFolder)))
        return {};

    // The name is returned as spelt below the folder, not the end of the chain, so lists show the
    // link's name.
    return named;
}

juce::Array<juce::File> ZePlayerFile::findPresetsIn (const juce::File& presetFolder, const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    // A file stays only when findPreset gives back that same file; every name it rejects falls
    // out.
    files.removeIf ([&presetFolder] (const juce::File& file) { return findPreset (presetFolder, file) != file; });
    return files;
}

juce::String ZePlayerFile::findWhyNotDeleted (const juce::File& folder, const juce::File& name, std::initializer_list<juce::File> kept)
{
    const auto named = findNamedBelow (folder, name);
    // The message uses the folder's own name in capitals; a folder named Presets gives "IT LIES
    // OUTSIDE THE PRESETS FOLDER".
    if (named == juce::File())
        return "IT LIES OUTSIDE THE " + folder.getFileName().toUpperCase() + " FOLDER";

    // Only the link goes.
    if (isLink (named))
        return {};

    std::error_code error;
    // canonical needs the entry to exist, so a missing name returns the system's reason.
    const auto real = fs::canonical (nativePathOf (named), error);
    if (error)
        return systemRefusal (error.value()).getErrorMessage();

    // By real location: a folder reached through a link may hold the folder itself.
    const auto holds = [&real] (const juce::File& file)
    {
        std::error_code e;
        const auto inner = fs::canonical (nativePathOf (file), e);
        if (e)
            return false;
        // A file equal to `real` gives ".", which also counts as held. With real /u and file
        // /u/Presets, the result is "Presets", which is held.
        const auto relative = inner.lexically_relative (real);
        return ! relative.empty() && *relative.begin() != "..";
    };

    if (holds (folder))
        return "IT HOLDS THE " + folder.getFileName().toUpperCase() + " FOLDER";
    for (const auto& file : kept)
        if (file.getFullPathName().isNotEmpty() && holds (file))
            return "VARDO NEEDS " + (isSameFile (named, file) ? juce::String ("IT") : "\"" + file.getFileName().toUpperCase() + "\" IN IT");

    return {};
}

ZePlayerFile::Removal ZePlayerFile::remove (const juce::File& name)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    Remover remover;
    const auto path = name.getFullPathName().toStdString();
    struct stat info;
    // An empty path, or a name with nothing at it, returns OK with zero files. Only a different
    // lstat failure gives a reason.
    if (path.empty() || ::lstat (path.c_str(), &info) != 0)
    {
        if (! path.empty() && errno != ENOENT)
            remover.note (removalReasonFor (errno));
        return remover.removal;
    }

    // The parent's read-only mark decides whether the top entry itself may go.
    remover.removeEntry (path, info, ZeFileWrite::isMarkedReadOnly (name.getParentDirectory()));
    return remover.removal;
#else
    Removal removal;
    if (! name.exists())
        return removal;
    removal.files = name.isDirectory() ? name.getNumberOfChildFiles (juce::File::findFiles) : 1;
    // This path gives one general reason and no system error text.
    if (! (name.isDirectory() ? name.deleteRecursively (false) : name.deleteFile()))
    {
        removal.filesLeft = name.isDirectory() ? name.getNumberOfChildFiles (juce::File::findFiles) : 1;
        removal.result = juce::Result::fail ("IT COULD NOT BE DELETED");
    }
    return removal;
#endif
}
