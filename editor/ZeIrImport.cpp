#include "editor/ZeIrImport.h"

#include "dsp/ZeImpulseResponse.h"
#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

fs::path toPath (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

juce::File fileOf (const fs::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}

juce::String below (const fs::path& path, const fs::path& root)
{
    return juce::String::fromUTF8 (path.lexically_relative (root).c_str());
}

// Reads a regular file of at most the largest size a response can be, checks the bytes read and
// writes those same bytes.
void copyResponse (const juce::File& source, const juce::File& target, const juce::String& name, ZeIrImport::Outcome& outcome)
{
    juce::MemoryBlock bytes;
    bool readable = false;
    try
    {
        readable = zeReadRegularFile (source, (size_t) ZeImpulseResponse::largestFileBytes, bytes)
                   && ZeImpulseResponse().read (std::make_unique<juce::MemoryInputStream> (bytes, false));
    }
    catch (const std::bad_alloc&)
    {
        // A response of a gigabyte or two, on a machine without the memory to hold it once more.
        outcome.unwritten["NOT ENOUGH MEMORY"].add (name);
        return;
    }

    if (! readable)
    {
        outcome.unreadable.add (name);
        return;
    }

    const auto written = ZeFileWrite::replace (target, bytes.getData(), bytes.getSize());
    if (written.failed())
        outcome.unwritten[written.getErrorMessage()].add (name);
    else
        outcome.written.add (target.getFullPathName());
}

// The WAV files below `folder` at any depth, folder links not followed: what lies deeper than the
// list goes.
void collectWavFiles (const fs::path& folder, const fs::path& root, juce::StringArray& found)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        std::error_code statusError;
        if (! fs::is_directory (it->symlink_status (statusError)) && ! statusError && ZeIrImport::isWavNamed (it->path().native()))
            found.add (below (it->path(), root));
    }
}

void copyFolderInto (const fs::path& source, const fs::path& target, const fs::path& sourceRoot, const fs::path& copyRoot, int levels,
                     ZeIrImport::Outcome& outcome)
{
    std::error_code error;
    const bool made = fs::create_directory (target, error);
    if (error)
    {
        const auto name = source == sourceRoot ? juce::String::fromUTF8 (source.filename().c_str()) : below (source, sourceRoot);
        outcome.unwritten[ZeFileWrite::reasonFor (error.value())].add (name + "/");
        return;
    }

    const int writtenBefore = outcome.written.size();
    for (fs::directory_iterator it (source, error), end; ! error && it != end; it.increment (error))
    {
        const auto& entry = *it;
        std::error_code statusError;
        const auto linkStatus = entry.symlink_status (statusError);
        if (statusError)
            continue;

        if (fs::is_directory (linkStatus))
        {
            std::error_code sameError;
            if (fs::equivalent (entry.path(), copyRoot, sameError))
                continue;
            if (levels > 1)
                copyFolderInto (entry.path(), target / entry.path().filename(), sourceRoot, copyRoot, levels - 1, outcome);
            else
                collectWavFiles (entry.path(), sourceRoot, outcome.tooDeep);
        }
        else if (ZeIrImport::isWavNamed (entry.path().native()))
        {
            copyResponse (fileOf (entry.path()), fileOf (target / entry.path().filename()), below (entry.path(), sourceRoot), outcome);
        }
    }

    // Nothing of it could be written, or it held nothing to copy: it would only be an empty folder.
    if (made && outcome.written.size() == writtenBefore)
        fs::remove (target, error);
}
} // namespace

bool ZeIrImport::isWavNamed (const std::string& path)
{
    const auto n = path.size();
    return n >= 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'w' && (path[n - 2] | 0x20) == 'a' && (path[n - 1] | 0x20) == 'v';
}

ZeIrImport::Outcome ZeIrImport::copyFile (const juce::File& source, const juce::File& target)
{
    Outcome outcome;
    if (isWavNamed (source.getFullPathName().toStdString()))
        copyResponse (source, target, source.getFileName(), outcome);
    else
        outcome.unreadable.add (source.getFileName());
    return outcome;
}

ZeIrImport::Outcome ZeIrImport::copyFolder (const juce::File& source, const juce::File& target, int levels)
{
    Outcome outcome;
    if (levels > 0)
        copyFolderInto (toPath (source), toPath (target), toPath (source), toPath (target), levels, outcome);
    return outcome;
}
