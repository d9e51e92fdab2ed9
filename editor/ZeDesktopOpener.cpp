#include "editor/ZeDesktopOpener.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace
{
// How often the answers of waiting openers are looked for.
constexpr int answerPollMs = 50;

#if JUCE_LINUX
// The opener runs in a background subshell, so the shell started here exits at once. The URL is
// the shell's first argument, never part of its script, and the opener does not keep the pipe:
// a browser it leaves running must not hold the answer back.
constexpr const char* openerScript = "(xdg-open \"$1\" 3>&-; echo $? >&3) &";

// Starts the shell with the pipe's write end as its descriptor 3, nothing else of this process
// open, and the standard streams on /dev/null; waits for it. The read end of the pipe, or -1.
int startOpener (const juce::String& url)
{
    int ends[2];
    if (pipe2 (ends, O_CLOEXEC) != 0)
        return -1;

    // Moved above 3, where the shell's copy goes: a duplicate onto the same number would keep
    // the close-on-exec mark.
    const int writeEnd = fcntl (ends[1], F_DUPFD_CLOEXEC, 10);
    close (ends[1]);
    if (writeEnd < 0)
    {
        close (ends[0]);
        return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, writeEnd, 3);
    posix_spawn_file_actions_addclosefrom_np (&actions, 4);

    // The host's signal set-up is its own: an ignored signal (SIGPIPE, for one) would pass
    // through the shell to the browser, as would a signal blocked on this thread. The shell starts
    // with every signal at its default and none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t allSignals, noSignals;
    sigfillset (&allSignals);
    sigemptyset (&noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const auto urlText = url.toStdString();
    char* const argv[] = { const_cast<char*> ("/bin/sh"), const_cast<char*> ("-c"), const_cast<char*> (openerScript),
                           const_cast<char*> ("vardo-open"), const_cast<char*> (urlText.c_str()), nullptr };

    pid_t shell = 0;
    const int started = posix_spawn (&shell, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    close (writeEnd);

    if (started != 0)
    {
        close (ends[0]);
        return -1;
    }

    // The shell only starts the background job; a host that ignores SIGCHLD has reaped it
    // already (ECHILD).
    while (waitpid (shell, nullptr, 0) < 0 && errno == EINTR)
    {
    }

    fcntl (ends[0], F_SETFL, fcntl (ends[0], F_GETFL) | O_NONBLOCK);
    return ends[0];
}
#endif
} // namespace

ZeDesktopOpener::~ZeDesktopOpener()
{
    stopTimer();
   #if JUCE_LINUX
    for (auto& opener : waiting)
        close (opener.pipe);
   #endif
}

void ZeDesktopOpener::open (const juce::URL& url, std::function<void()> onFailure)
{
   #if JUCE_LINUX
    const int pipe = startOpener (url.toString (true));
    if (pipe < 0)
    {
        if (onFailure != nullptr)
            onFailure();
        return;
    }

    waiting.push_back ({ pipe, juce::Time::getMillisecondCounterHiRes() + answerSeconds * 1000.0, std::move (onFailure), {} });
    if (! isTimerRunning())
        startTimer (answerPollMs);
   #else
    if (! url.launchInDefaultBrowser() && onFailure != nullptr)
        onFailure();
   #endif
}

bool ZeDesktopOpener::readAnswer (Waiting& opener, bool& failed)
{
   #if JUCE_LINUX
    for (;;)
    {
        char buffer[32];
        const auto count = read (opener.pipe, buffer, sizeof (buffer));
        if (count > 0)
        {
            opener.received.append (buffer, (size_t) count);
            const auto end = opener.received.find ('\n');
            if (end == std::string::npos)
                continue;

            failed = juce::String (opener.received.substr (0, end)).trim() != "0";
            return true;
        }

        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            break;

        // The pipe closed without an answer: the shell that was to give it is gone.
        failed = true;
        return true;
    }

    // No answer in time: the opener is still running, which is what a browser in the foreground
    // does.
    if (juce::Time::getMillisecondCounterHiRes() >= opener.deadline)
    {
        failed = false;
        return true;
    }
   #else
    juce::ignoreUnused (opener, failed);
   #endif
    return false;
}

void ZeDesktopOpener::timerCallback()
{
    // Failures are told after the list is settled: telling may open another opener.
    std::vector<std::function<void()>> failures;
    for (auto it = waiting.begin(); it != waiting.end();)
    {
        bool failed = false;
        if (! readAnswer (*it, failed))
        {
            ++it;
            continue;
        }

       #if JUCE_LINUX
        close (it->pipe);
       #endif
        if (failed && it->onFailure != nullptr)
            failures.push_back (std::move (it->onFailure));
        it = waiting.erase (it);
    }

    if (waiting.empty())
        stopTimer();

    for (auto& failure : failures)
        failure();
}
