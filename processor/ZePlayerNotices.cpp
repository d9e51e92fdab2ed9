#include "processor/ZePlayerNotices.h"

#include <utility>

void ZePlayerNotices::post (Notice notice)
{
    pending.push_back (std::move (notice));
    if (onPosted != nullptr)
        onPosted();
}

void ZePlayerNotices::dismissNext()
{
    if (! pending.empty())
        pending.pop_front();
}

std::optional<ZePlayerNotices::Notice> ZePlayerNotices::takeNext()
{
    if (pending.empty())
        return std::nullopt;

    auto next = std::move (pending.front());
    pending.pop_front();
    return next;
}
