#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

// Opens a URL (the manual, a local file) in the program the desktop picks for it, and tells when
// nothing could open it.
//
// On Linux JUCE's own launcher forks a shell that nobody waits for: every click leaves a defunct
// process behind, and it counts as a success as soon as the fork worked. Here a shell is started
// and waited for at once; it puts "xdg-open" (found on PATH) in the background and exits, so the
// opener is the system's to reap, never this process's. The opener's exit status comes back
// through a pipe that a timer polls. An opener still running after `answerSeconds` is taken to
// have started the browser, which some run in the foreground until they are closed. The shell
// starts with every signal at its default and none blocked, whatever the host has set. Elsewhere
// the system's own call answers at once.
//
// Message thread only. `onFailure` runs on the message thread, and never once the opener is gone.
class ZeDesktopOpener : private juce::Timer
{
public:
    ZeDesktopOpener() = default;
    ~ZeDesktopOpener() override;

    void open (const juce::URL& url, std::function<void()> onFailure);

    // Openers whose answer has not come yet.
    int getNumWaiting() const noexcept { return (int) waiting.size(); }

    static constexpr double answerSeconds = 20.0;

private:
    struct Waiting
    {
        int pipe = -1;
        double deadline = 0.0;
        std::function<void()> onFailure;
        std::string received;
    };

    void timerCallback() override;
    // True when the opener has answered (or can no longer); `failed` tells how.
    static bool readAnswer (Waiting& opener, bool& failed);

    std::vector<Waiting> waiting;

    JUCE_DECLARE_NON_COPYABLE (ZeDesktopOpener)
};
