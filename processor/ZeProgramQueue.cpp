#include "processor/ZeProgramQueue.h"

bool ZeProgramQueue::push (int action) noexcept
{
    if (waitingForFirstBlock.load() && restoredWhileWaiting.load())
        return false;

    // The entry is complete before the write is finished: the reader never sees half of it.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    entries[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { action, restores.load() };
    return true;
}

void ZeProgramQueue::restoring() noexcept
{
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
    if (waitingForFirstBlock.load())
        return -1;

    for (;;)
    {
        Entry entry {};
        {
            const auto scope = fifo.read (1);
            if (scope.blockSize1 + scope.blockSize2 == 0)
                return -1;

            entry = entries[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }

        if (entry.restore == restores.load())
            return entry.action;
    }
}
