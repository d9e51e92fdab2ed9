#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock on one file, shared by every writer of it that takes it: other processes (the
// standalone program, plug-ins in hosts) and other instances in this process alike. Held from
// construction to destruction; a read-modify-write of the file done while it is held cannot undo
// the change of another holder.
//
// The lock is on the file the path leads to, links followed as the system opens them: instances
// that reach one file in a synced folder through links of their own exclude each other, as they
// do through the plain path.
//
// flock(2) belongs to an open file description, so two instances of one process exclude each
// other as two processes do (a POSIX record lock would not: it belongs to the whole process). The
// system drops it with the process: a crash leaves nothing locked. On a file system that does not
// lock (some network and user-space ones) the holder goes on unguarded.
//
// A writer replaces the file by renaming a new one over it (ZeFileWrite), which leaves a lock on
// the old one guarding nothing. So once the lock is taken the path is looked up again, and when it
// names another file by now, the lock is taken on that one instead.
//
// Waits at most the time it is given; never on the audio thread. Nothing is created: a path
// naming no file has nothing to lock.
class ZeFileLock
{
public:
    enum class Outcome
    {
        held,        // the lock is held on the file the path names
        missing,     // no file there (nothing, or a link that leads nowhere): nothing to guard yet
        busy,        // another holder kept it longer than the wait allowed
        unavailable  // the file cannot be opened to be locked, or is no regular file, or its file
                     // system does not lock: nothing is held
    };

    ZeFileLock (const juce::File& file, int maximumWaitMilliseconds);
    ~ZeFileLock();

    Outcome getOutcome() const noexcept { return outcome; }
    bool isHeld() const noexcept { return outcome == Outcome::held; }

private:
    Outcome lock (const juce::File& file, int maximumWaitMilliseconds);
    void release() noexcept;

    int descriptor = -1;
    Outcome outcome = Outcome::unavailable;

    JUCE_DECLARE_NON_COPYABLE (ZeFileLock)
};
