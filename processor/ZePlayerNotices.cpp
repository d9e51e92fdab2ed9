/*
 * Queues notices for the player in first-in, first-out order. Each entry gets an id from a
 * counter, and may carry a key that lets a later post replace it or lets withdraw remove it.
 * Posting, replacing and withdrawing call onPosted through changed(). dismiss, dismissNext and
 * takeNext remove entries without calling it.
 */
#include "processor/ZePlayerNotices.h"

#include <algorithm>
#include <utility>

void ZePlayerNotices::post (Notice notice)
{
    // The counter is incremented before use, so the first id is 1 and 0 stays free to mean "none"
    // for peekNextId.
    pending.push_back ({ std::move (notice), {}, ++lastId });
    changed();
}

void ZePlayerNotices::post (Notice notice, const juce::String& key)
{
    jassert (key.isNotEmpty());
    const auto same = std::find_if (pending.begin(), pending.end(), [&key] (const Entry& e) { return e.key == key; });
    if (same == pending.end())
    {
        pending.push_back ({ std::move (notice), key, ++lastId });
    }
    else
    {
        // The same words keep the waiting entry as it is, with its id and its place, and no call
        // to the viewer.
        if (same->notice.heading == notice.heading && same->notice.detail == notice.detail)
            return;
        *same = { std::move (notice), key, ++lastId };
    }
    changed();
}

void ZePlayerNotices::withdraw (const juce::String& key)
{
    // Notices without a key are each their own: none is withdrawn.
    if (key.isEmpty())
        return;

    const auto before = pending.size();
    pending.erase (std::remove_if (pending.begin(), pending.end(), [&key] (const Entry& e) { return e.key == key; }),
                   pending.end());
    if (pending.size() != before)
        changed();
}

bool ZePlayerNotices::contains (Id id) const noexcept
{
    return std::any_of (pending.begin(), pending.end(), [id] (const Entry& e) { return e.id == id; });
}

// Dismissals come from the viewer itself, so onPosted is not called.
void ZePlayerNotices::dismissNext()
{
    if (! pending.empty())
        pending.pop_front();
}

void ZePlayerNotices::dismiss (Id id)
{
    pending.erase (std::remove_if (pending.begin(), pending.end(), [id] (const Entry& e) { return e.id == id; }),
                   pending.end());
}

std::optional<ZePlayerNotices::Notice> ZePlayerNotices::takeNext()
{
    if (pending.empty())
        return std::nullopt;

    auto next = std::move (pending.front().notice);
    pending.pop_front();
    return next;
}

void ZePlayerNotices::changed()
{
    if (onPosted != nullptr)
        onPosted();
}
