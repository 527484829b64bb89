/*
 * Keeps a mutex-guarded queue of callbacks with their ownership. Draining swaps the entries out
 * under the lock and runs them without it, so a callback can enqueue more work without
 * deadlocking.
 */
#include "Runtime/Misc/EndOfFrameCallback.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct QueuedCallback
{
    EndOfFrameCallback* callback;
    int32_t ownership;
};

struct CallbackQueue
{
    Mutex mutex;
    dynamic_array<QueuedCallback> entries{kMemDefault};
};

// The local static is built on first use, so enqueuing works even during static initialisation.
CallbackQueue& GetQueue()
{
    static CallbackQueue queue;
    return queue;
}

// Any other ownership value leaves the callback to whoever queued it.
void Release(const QueuedCallback& entry)
{
    if (entry.ownership == EndOfFrameCallback::kDeleteAfterInvoke)
        delete entry.callback;
}

// The array passed in must be empty, since the swap puts its old contents into the queue.
void TakeAll(dynamic_array<QueuedCallback>& out)
{
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    out.swap(queue.entries);
}
}

void EndOfFrameCallback::Enqueue(EndOfFrameCallback* callback, int32_t ownership)
{
    if (!callback)
        return;
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.entries.push_back(QueuedCallback{callback, ownership});
}

void EndOfFrameCallback::InvokeQueued()
{
    dynamic_array<QueuedCallback> taken(kMemDefault);
    TakeAll(taken);
    for (const QueuedCallback& entry : taken)
    {
        entry.callback->Invoke();
        Release(entry);
    }
}

uint64_t EndOfFrameCallback::GetQueuedCount()
{
    CallbackQueue& queue = GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    return queue.entries.size();
}

void EndOfFrameCallback::ResetForTests()
{
    dynamic_array<QueuedCallback> taken(kMemDefault);
    TakeAll(taken);
    for (const QueuedCallback& entry : taken)
        Release(entry);
}
