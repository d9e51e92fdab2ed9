#include "processor/ZeProgramQueue.h"

ZeProgramQueue::ZeProgramQueue (std::function<juce::uint32()> clockToUse)
    : clock (std::move (clockToUse))
{
}

bool ZeProgramQueue::isInReplayWindow (juce::uint32 since) const noexcept
{
    // Unsigned: the difference stays right when the clock wraps.
    return clock() - since < replayWindowMs;
}

bool ZeProgramQueue::push (int action) noexcept
{
    if (waitingForFirstBlock.load() && restoredWhileWaiting.load() && isInReplayWindow (lastRestoreAt.load()))
        return false;

    // The entry is complete before the write is finished: the reader never sees half of it.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    entries[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { action, restores.load(), clock() };
    return true;
}

void ZeProgramQueue::restoring() noexcept
{
    lastRestoreAt.store (clock());
    restores.fetch_add (1);

    if (waitingForFirstBlock.load())
        restoredWhileWaiting.store (true);
}

void ZeProgramQueue::prepared() noexcept
{
    restoredWhileWaiting.store (false);
    waitingForFirstBlock.store (true);
}

bool ZeProgramQueue::blockProcessed() noexcept
{
    if (! waitingForFirstBlock.load (std::memory_order_relaxed))
        return false;

    waitingForFirstBlock.store (false);
    restoredWhileWaiting.store (false);
    return fifo.getNumReady() > 0;
}

int ZeProgramQueue::pop() noexcept
{
    for (;;)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return -1;

        const auto entry = entries[(size_t) (size1 > 0 ? start1 : start2)];

        // A program that followed no restore waits here until the first block, or until a restore
        // that comes with it in the same go has had its time.
        if (entry.restore == restores.load() && waitingForFirstBlock.load() && isInReplayWindow (entry.pushedAt))
            return -1;

        fifo.finishedRead (1);
        if (entry.restore == restores.load())
            return entry.action;
    }
}

bool ZeProgramQueue::isWaiting() const noexcept
{
    return waitingForFirstBlock.load() && fifo.getNumReady() > 0;
}
