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
// A notice about a state that can pass by itself (the audio device stopped, and back a moment
// later) carries a key: the next word on the same thing replaces it where it waits, and once the
// state has passed it is withdrawn, read or not. What the player reads is then true when read, and
// a device that stops and returns five times leaves nothing behind to click through.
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

    // Every notice queued gets a number of its own (never 0); a replaced one gets a new number.
    using Id = juce::uint64;

    // Queues the notice and tells the viewer, if one is set.
    void post (Notice notice);
    // A notice about the state named by `key`: it takes the place of the unread notice with that
    // key, if there is one (the same words leave it as it is), else it is queued as post() does.
    void post (Notice notice, const juce::String& key);
    // The state named by `key` has passed: its unread notice leaves the queue, and the viewer is
    // told.
    void withdraw (const juce::String& key);

    // The oldest notice not yet read, left in the queue; nullptr when there is none.
    const Notice* peekNext() const noexcept { return pending.empty() ? nullptr : &pending.front().notice; }
    // The number of the oldest notice; 0 when there is none.
    Id peekNextId() const noexcept { return pending.empty() ? 0 : pending.front().id; }
    // Whether this notice still waits to be read: false once read, replaced or withdrawn.
    bool contains (Id id) const noexcept;
    // The player has read the oldest notice: it leaves the queue.
    void dismissNext();
    // The player has read this notice: it leaves the queue, if it is still there.
    void dismiss (Id id);

    // The oldest notice not yet shown, taken out of the queue.
    std::optional<Notice> takeNext();
    bool isEmpty() const noexcept { return pending.empty(); }
    std::size_t size() const noexcept { return pending.size(); }

    // Set by the viewer for as long as it lives; called after every post and every withdrawal.
    std::function<void()> onPosted;

private:
    struct Entry
    {
        Notice notice;
        juce::String key;
        Id id = 0;
    };

    void changed();

    std::deque<Entry> pending;
    Id lastId = 0;
};
