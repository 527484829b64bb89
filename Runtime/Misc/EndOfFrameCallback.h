#pragma once
// Work queued from any thread to run on the main thread at the end of the
// current frame, such as freeing a table that readers may still be probing.
// The frame loop (and tests) drain the queue.
#include <cstdint>

class EndOfFrameCallback
{
public:
    // Ownership word of Enqueue: the queue deletes the callback after it ran.
    static constexpr int32_t kDeleteAfterInvoke = 1;

    virtual ~EndOfFrameCallback() = default;
    virtual void Invoke() = 0;

    // Queues callback; with kDeleteAfterInvoke the queue deletes it after
    // Invoke (it must come from new). Null is ignored.
    static void Enqueue(EndOfFrameCallback* callback, int32_t ownership);
    // Runs and releases everything queued before the call, oldest first;
    // callbacks queued meanwhile wait for the next drain.
    static void InvokeQueued();
    static uint64_t GetQueuedCount();
    // Runs nothing: deletes the owned callbacks and empties the queue.
    static void ResetForTests();
};
