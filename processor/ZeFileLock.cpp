#include "processor/ZeFileLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// A holder keeps the lock for one read and one write of a small file: tries this far apart cost
// nothing and lose little time.
constexpr auto retryPause = std::chrono::milliseconds (2);

// How often the file may be found replaced once the lock is taken before a wait that is over ends.
constexpr int maximumReplacements = 8;
} // namespace

ZeFileLock::ZeFileLock (const juce::File& file, int maximumWaitMilliseconds)
{
    outcome = lock (file, maximumWaitMilliseconds);
}

ZeFileLock::~ZeFileLock()
{
    release();
}

void ZeFileLock::release() noexcept
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // Closing the description drops its lock.
    if (descriptor >= 0)
        ::close (descriptor);
#endif
    descriptor = -1;
}

ZeFileLock::Outcome ZeFileLock::lock (const juce::File& file, int maximumWaitMilliseconds)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Outcome::missing;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + (double) maximumWaitMilliseconds;
    const auto timeIsUp = [deadline] { return juce::Time::getMillisecondCounterHiRes() >= deadline; };

    for (int replaced = 0;; ++replaced)
    {
        // Opened without waiting: a pipe put in the file's place would wait for a writer.
        descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return errno == ENOENT || errno == ENOTDIR ? Outcome::missing : Outcome::unavailable;

        struct stat opened;
        if (::fstat (descriptor, &opened) != 0 || ! S_ISREG (opened.st_mode))
        {
            release();
            return Outcome::unavailable;
        }

        while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
            {
                release();
                return Outcome::unavailable;
            }
            if (timeIsUp())
            {
                release();
                return Outcome::busy;
            }
            std::this_thread::sleep_for (retryPause);
        }

        struct stat named;
        if (::stat (path.toRawUTF8(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return Outcome::held;

        // Replaced or removed while this waited: the lock guards a file no one reads any more. The
        // new one is locked instead, also past the wait, unless the file keeps being replaced.
        release();
        if (replaced >= maximumReplacements && timeIsUp())
            return Outcome::busy;
    }
#else
    juce::ignoreUnused (maximumWaitMilliseconds);
    return Outcome::unavailable;
#endif
}
