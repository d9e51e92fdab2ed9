#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

// True when `file` names a regular file, links followed, decided without opening it. Opening a
// pipe or a device would wait for a writer, or read without end, on the thread that asked; every
// reader of the player's files (impulse responses, presets, the standalone program's settings)
// asks this first.
inline bool zeIsRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
}

// The whole of a regular file of at most `maximumSize` bytes, into `bytes`; false (and `bytes`
// empty) for anything else. The size is judged before the file is read whole, and at most one
// byte more is ever read, in case the file grows meanwhile: a file too big to be what its reader
// expects costs no more than that.
inline bool zeReadRegularFile (const juce::File& file, size_t maximumSize, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (! zeIsRegularFile (file) || file.getSize() > (juce::int64) maximumSize)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    in.readIntoMemoryBlock (bytes, (ssize_t) maximumSize + 1);
    if (in.getStatus().failed() || bytes.getSize() > maximumSize)
    {
        bytes.reset();
        return false;
    }
    return true;
}
