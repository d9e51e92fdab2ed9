#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <optional>

// What the player must be told about work that cannot be kept (a file that cannot be written, a
// settings file set aside, no audio device), from parts that have no window of their own: the
// processor and the standalone program's shell, and from the editor's own panels. Such things
// often happen before any window is open (a plug-in's window opens later, the standalone program
// makes its editor after it has opened the settings and the devices), so notices wait here, in
// the order they were posted, until a viewer (the editor, in its dialog) shows them one at a time.
//
// A viewer leaves the notice it shows in the queue until the player has read it: one still showing
// when its window closes shows again in the next window.
//
// Each notice is posted once: whoever posts decides how often a lasting failure is worth saying.
//
// Message thread only.
class ZePlayerNotices
{
public:
    struct Notice
    {
        // One line in capitals (what happened and why), and what it concerns exactly as given
        // (a file's path, a sentence).
        juce::String heading, detail;
    };

    // Queues the notice and tells the viewer, if one is set.
    void post (Notice notice);

    // The oldest notice not yet read, left in the queue; nullptr when there is none.
    const Notice* peekNext() const noexcept { return pending.empty() ? nullptr : &pending.front(); }
    // The player has read the oldest notice: it leaves the queue.
    void dismissNext();

    // The oldest notice not yet shown, taken out of the queue.
    std::optional<Notice> takeNext();
    bool isEmpty() const noexcept { return pending.empty(); }

    // Set by the viewer for as long as it lives; called after every post.
    std::function<void()> onPosted;

private:
    std::deque<Notice> pending;
};
