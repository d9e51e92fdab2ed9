#include "editor/ZeIrImport.h"

#include "dsp/ZeImpulseResponse.h"
#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// A stop is heard within this much reading, a moment even on a slow disk; a fast one reads it in
// a millisecond or two.
constexpr juce::int64 bytesReadAtOnce = 4 << 20;

// More than any number of instances naming copies at once will take.
constexpr int mostNamesTried = 1000;

juce::File fileOf (const fs::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}

fs::path toPath (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

juce::String below (const fs::path& path, const fs::path& root)
{
    return juce::String::fromUTF8 (path.lexically_relative (root).c_str());
}

bool isStopped (const ZeIrImport::Progress& progress)
{
    return progress.stop.load (std::memory_order_relaxed);
}

void tellStep (ZeIrImport::Progress& progress)
{
    if (progress.onStep != nullptr)
        progress.onStep();
}

// The free name for a copy of `source` in `irFolder`; see the constructor.
juce::File freeTarget (const juce::File& source, bool isFolder, const juce::File& irFolder)
{
    auto name = source.getFileNameWithoutExtension();
    const auto extension = isFolder ? juce::String() : source.getFileExtension();

    // A folder named like ".cabs" has no name before its dot, which would name the IRs folder
    // itself as the destination.
    if (isFolder && name.isEmpty())
        name = source.getFileName();

    juce::StringArray taken;
    for (const auto& child : irFolder.findChildFiles (isFolder ? juce::File::findDirectories : juce::File::findFiles, false))
        taken.add (child.getFileNameWithoutExtension());

    // Anything of that name counts too: a folder named like the file, and, where the disk ignores
    // letter case, a name that differs only in case.
    for (int counter = 1; taken.contains (name) || irFolder.getChildFile (name + extension).exists(); ++counter)
        name << "_" << counter;

    return irFolder.getChildFile (name + extension);
}

// The bytes of a regular file of at most the largest size a response can be, read a few megabytes
// at a time; false for anything else, and when the import is stopped meanwhile. A file that shrank
// since its size was taken gives what it holds; of one that grew, what it held then.
bool readWhole (const juce::File& file, juce::MemoryBlock& bytes, ZeIrImport::Progress& progress)
{
    const auto size = file.getSize();
    if (! zeIsRegularFile (file) || size > ZeImpulseResponse::largestFileBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    progress.bytesOfFile.store (size);
    bytes.setSize ((size_t) size);
    juce::int64 done = 0;
    while (done < size && ! isStopped (progress))
    {
        const int n = in.read (static_cast<char*> (bytes.getData()) + done, (int) std::min (bytesReadAtOnce, size - done));
        if (n <= 0)
            break;
        done += n;
        progress.bytesRead.store (done);
        tellStep (progress);
    }

    bytes.setSize ((size_t) done);
    return ! isStopped (progress) && in.getStatus().wasOk();
}

// Judges a file as the cabinet would, from its headers first, and only then reads it whole and
// checks the bytes read; they are in `bytes` when it can be read and the import goes on. Told in
// `outcome` under `name` when it cannot be read. An import stopped meanwhile writes nothing more:
// writing the file would only make whoever stopped it wait longer.
bool readResponse (const juce::File& source, const juce::String& name, juce::MemoryBlock& bytes, ZeIrImport::Outcome& outcome,
                   ZeIrImport::Progress& progress)
{
    bool readable = ZeImpulseResponse::hasUsableHeaders (source.getFullPathName());
    try
    {
        readable = readable && readWhole (source, bytes, progress)
                   && ZeImpulseResponse().read (std::make_unique<juce::MemoryInputStream> (bytes, false));
    }
    catch (const std::bad_alloc&)
    {
        // A response of a gigabyte or two, on a machine without the memory to hold it.
        bytes.reset();
        outcome.unwritten["NOT ENOUGH MEMORY"].add (name);
        return false;
    }

    if (isStopped (progress))
        return false;
    if (! readable)
        outcome.unreadable.add (name);
    return readable;
}

void writeResponse (const juce::File& target, const juce::MemoryBlock& bytes, const juce::String& name, ZeIrImport::Outcome& outcome)
{
    const auto written = ZeFileWrite::replace (target, bytes.getData(), bytes.getSize());
    if (written.failed())
        outcome.unwritten[written.getErrorMessage()].add (name);
    else
        outcome.written.add (target.getFullPathName());
}

void fileDone (ZeIrImport::Progress& progress)
{
    progress.bytesOfFile.store (0);
    progress.bytesRead.store (0);
    ++progress.filesDone;
    tellStep (progress);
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

// One pass over the chosen folder: the first counts the files to look at, the second copies them.
struct FolderWalk
{
    fs::path sourceRoot, copyRoot;
    bool counting;
    ZeIrImport::Outcome& outcome;
    ZeIrImport::Progress& progress;
};

void copySubFolder (const fs::path& source, const fs::path& target, int levels, FolderWalk& walk);

// Copies the WAV files `source` holds into `target`, a folder made for them, and its folders down
// to `levels` deep (`target` itself is the first level).
void copyContents (const fs::path& source, const fs::path& target, int levels, FolderWalk& walk)
{
    std::error_code error;
    for (fs::directory_iterator it (source, error), end; ! error && it != end && ! isStopped (walk.progress); it.increment (error))
    {
        const auto& entry = *it;
        std::error_code statusError;
        const auto linkStatus = entry.symlink_status (statusError);
        if (statusError)
            continue;

        if (fs::is_directory (linkStatus))
        {
            std::error_code sameError;
            if (fs::equivalent (entry.path(), walk.copyRoot, sameError))
                continue;
            if (levels <= 1)
            {
                if (! walk.counting)
                    collectWavFiles (entry.path(), walk.sourceRoot, walk.outcome.tooDeep);
            }
            else if (walk.counting)
            {
                copyContents (entry.path(), {}, levels - 1, walk);
            }
            else
            {
                copySubFolder (entry.path(), target / entry.path().filename(), levels - 1, walk);
            }
        }
        else if (ZeIrImport::isWavNamed (entry.path().native()))
        {
            if (walk.counting)
            {
                ++walk.progress.filesFound;
                continue;
            }

            const auto name = below (entry.path(), walk.sourceRoot);
            juce::MemoryBlock bytes;
            if (readResponse (fileOf (entry.path()), name, bytes, walk.outcome, walk.progress))
                writeResponse (fileOf (target / entry.path().filename()), bytes, name, walk.outcome);
            fileDone (walk.progress);
        }
    }
}

// A folder left empty, because nothing in it could be copied or there was nothing to copy, goes
// again.
void copySubFolder (const fs::path& source, const fs::path& target, int levels, FolderWalk& walk)
{
    std::error_code error;
    const bool made = fs::create_directory (target, error);
    if (error)
    {
        walk.outcome.unwritten[ZeFileWrite::reasonFor (error.value())].add (below (source, walk.sourceRoot) + "/");
        return;
    }

    const int writtenBefore = walk.outcome.written.size();
    copyContents (source, target, levels, walk);
    if (made && walk.outcome.written.size() == writtenBefore)
        fs::remove (target, error);
}

void copyFolder (const juce::File& source, const juce::File& readFrom, const juce::File& irFolder, int levels,
                 ZeIrImport::Outcome& outcome, ZeIrImport::Progress& progress)
{
    // The folder is made here, under a name free as it is made: an entry that took the name
    // meanwhile makes the next one be tried, and nothing already there is written into.
    for (int tries = 0;; ++tries)
    {
        outcome.target = freeTarget (source, true, irFolder);
        std::error_code error;
        if (fs::create_directory (toPath (outcome.target), error))
            break;
        if (error || tries == mostNamesTried)
        {
            outcome.unwritten[ZeFileWrite::reasonFor (error ? error.value() : EEXIST)].add (source.getFileName() + "/");
            return;
        }
    }

    const auto root = toPath (readFrom);
    const auto copyRoot = toPath (outcome.target);
    FolderWalk counting { root, copyRoot, true, outcome, progress };
    copyContents (root, copyRoot, levels, counting);
    tellStep (progress);

    FolderWalk copying { root, copyRoot, false, outcome, progress };
    copyContents (root, copyRoot, levels, copying);

    if (outcome.written.isEmpty())
    {
        std::error_code error;
        fs::remove (copyRoot, error);
    }
}

void copyFile (const juce::File& source, const juce::File& readFrom, const juce::File& irFolder, ZeIrImport::Outcome& outcome,
               ZeIrImport::Progress& progress)
{
    progress.filesFound.store (1);
    const auto name = source.getFileName();
    juce::MemoryBlock bytes;
    if (! ZeIrImport::isWavNamed (source.getFullPathName().toStdString()))
        outcome.unreadable.add (name);
    else if (readResponse (readFrom, name, bytes, outcome, progress))
        writeResponse (outcome.target = freeTarget (source, false, irFolder), bytes, name, outcome);
    fileDone (progress);
}
} // namespace

bool ZeIrImport::isWavNamed (const std::string& path)
{
    const auto n = path.size();
    return n >= 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'w' && (path[n - 2] | 0x20) == 'a' && (path[n - 1] | 0x20) == 'v';
}

float ZeIrImport::Progress::fraction() const noexcept
{
    const int found = filesFound.load();
    if (found <= 0)
        return 0.0f;

    const auto size = bytesOfFile.load();
    const float withinFile = size > 0 ? (float) ((double) bytesRead.load() / (double) size) : 0.0f;
    return juce::jlimit (0.0f, 1.0f, ((float) filesDone.load() + withinFile) / (float) found);
}

ZeIrImport::ZeIrImport (const juce::File& sourceToCopy, const juce::File& readLocation, bool folder, const juce::File& irs, int levelsToCopy)
    : juce::Thread ("IR import"), source (sourceToCopy), readFrom (readLocation), irFolder (irs), isFolder (folder), levels (levelsToCopy)
{
    progress.onStep = [this] { triggerAsyncUpdate(); };
    startThread (juce::Thread::Priority::low);
}

ZeIrImport::~ZeIrImport()
{
    progress.stop.store (true);
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    cancelPendingUpdate();
}

ZeIrImport::Outcome ZeIrImport::copyInto (const juce::File& source, const juce::File& readFrom, bool isFolder, const juce::File& irFolder,
                                          int levels, Progress& progress)
{
    Outcome outcome;
    if (isFolder)
    {
        if (levels > 0)
            copyFolder (source, readFrom, irFolder, levels, outcome, progress);
    }
    else
    {
        copyFile (source, readFrom, irFolder, outcome, progress);
    }
    return outcome;
}

void ZeIrImport::run()
{
    outcome = copyInto (source, readFrom, isFolder, irFolder, levels, progress);
    finished.store (true, std::memory_order_release);
    triggerAsyncUpdate();
}

void ZeIrImport::handleAsyncUpdate()
{
    if (! finished.load (std::memory_order_acquire))
    {
        if (onProgress != nullptr)
            onProgress();
        return;
    }

    if (told)
        return;
    told = true;

    // Copies: the callback may destroy this import.
    const auto callback = onFinished;
    const auto result = outcome;
    if (callback != nullptr)
        callback (result);
}
