#include "processor/ZeUserFolder.h"

#include "processor/ZePlayerFile.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
fs::path toPath (const juce::String& text)
{
    return fs::u8path (text.toStdString());
}

// Presets written on Windows separate folders with "\"; JUCE and the file system here only know
// "/". A "\" inside a file name is given up for that.
juce::String withNativeSeparators (const juce::String& path)
{
#if JUCE_WINDOWS
    return path;
#else
    return path.replaceCharacter ('\\', '/');
#endif
}

bool isHomeRelative (const juce::String& path)
{
    return path.startsWithChar ('~');
}

// `candidate` normalised as text, when that lies strictly below `folder` as the product names it.
// Nothing on the disk is asked: a link below the folder stays a name below the folder.
juce::File namedInside (const juce::File& folder, const fs::path& candidate)
{
    if (! candidate.is_absolute())
        return {};
    return ZePlayerFile::findNamedBelow (folder, juce::File (juce::String::fromUTF8 (candidate.lexically_normal().u8string().c_str())));
}

// An impulse response's path as stored, judged as named below `folder`.
juce::File impulseResponseNamed (const juce::File& folder, const juce::String& storedPath, ZeUserFolder::StoredAs storedAs)
{
    const auto path = withNativeSeparators (storedPath);
    if (path.isEmpty() || isHomeRelative (path))
        return {};

    const auto candidate = toPath (path);
    if (storedAs == ZeUserFolder::StoredAs::fullPath)
        return candidate.is_absolute() ? namedInside (folder, candidate) : juce::File();

    if (candidate.is_absolute() || candidate.has_root_path())
        return {};

    return namedInside (folder, toPath (folder.getFullPathName()) / candidate);
}
} // namespace

juce::File ZeUserFolder::findDocumentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.isDirectory())
        return documents;

    // JUCE derives a missing documents folder from the home folder; without a real home that
    // would be a folder at the file-system root, or a home made up by us.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home.getFullPathName().isEmpty() || home.isRoot() || ! home.isDirectory()
        || documents.getFullPathName().isEmpty() || ! documents.isAChildOf (home))
        return {};

    return documents;
}

juce::File ZeUserFolder::resolveFullPath (const juce::File& folder, const juce::String& fullPath)
{
    const auto path = withNativeSeparators (fullPath);
    if (path.isEmpty() || isHomeRelative (path))
        return {};

    return namedInside (folder, toPath (path));
}

juce::File ZeUserFolder::resolveRelativePath (const juce::File& folder, const juce::String& relativePath)
{
    const auto path = withNativeSeparators (relativePath);
    if (path.isEmpty() || isHomeRelative (path))
        return {};

    const auto relative = toPath (path);
    if (relative.is_absolute() || relative.has_root_path())
        return {};

    return namedInside (folder, toPath (folder.getFullPathName()) / relative);
}

juce::String ZeUserFolder::pathBelowFolderName (const juce::File& folder, const juce::String& storedPath)
{
    const auto folderName = folder.getFileName();
    const auto parentName = folder.getParentDirectory().getFileName();
    if (folderName.isEmpty() || parentName.isEmpty())
        return {};

    // Searched in the UTF-8 bytes: the framework's strings find a character position by counting
    // from the front, which for a path of many near matches would cost the square of its length.
    const auto marker = (parentName + "/" + folderName + "/").toStdString();
    const auto path = storedPath.replaceCharacter ('\\', '/').toStdString();

    // The names as whole folder names: "MYVARDO/IRs/" is not the product's folder.
    for (auto at = path.find (marker); at != std::string::npos; at = path.find (marker, at + 1))
        if (at == 0 || path[at - 1] == '/')
            return juce::String::fromUTF8 (path.data() + at + marker.size(), (int) (path.size() - at - marker.size()));

    return {};
}

juce::File ZeUserFolder::findImpulseResponse (const juce::File& irFolder, const juce::String& storedPath, StoredAs storedAs)
{
    const auto named = impulseResponseNamed (irFolder, storedPath, storedAs);
    if (named.existsAsFile())
        return named;

    const auto local = impulseResponseNamed (irFolder, pathBelowFolderName (irFolder, storedPath), StoredAs::relativePath);
    if (local.existsAsFile())
        return local;

    return named;
}

juce::File ZeUserFolder::findPreset (const juce::File& presetFolder, const juce::String& storedPath)
{
    const auto named = resolveFullPath (presetFolder, storedPath);
    if (named.existsAsFile())
        return named;

    const auto local = resolveRelativePath (presetFolder, pathBelowFolderName (presetFolder, storedPath));
    if (local.existsAsFile())
        return local;

    return named;
}

juce::String ZeUserFolder::storedPathOf (const juce::File& folder, const juce::String& fullPath)
{
    if (fullPath.isEmpty() || ! juce::File::isAbsolutePath (fullPath))
        return {};

    const juce::File file (fullPath);
    if (folder.getFullPathName().isNotEmpty() && file.isAChildOf (folder))
        return file.getRelativePathFrom (folder);

    return file.getFileName();
}

juce::Array<juce::File> ZeUserFolder::findPresetFiles (const juce::File& folder)
{
    return ZePlayerFile::findPresetsIn (folder.getParentDirectory(), folder);
}

juce::int64 ZeUserFolder::factoryCutOffMillis()
{
    std::tm cutOff {};
    cutOff.tm_year = 2024 - 1900;
    cutOff.tm_mon = 5; // June
    cutOff.tm_mday = 16;
    cutOff.tm_isdst = -1; // the library decides whether summer time applies
    return static_cast<juce::int64> (std::mktime (&cutOff)) * 1000;
}
