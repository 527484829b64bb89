#pragma once
// Work queued from any thread to run on the main thread at the end of the
// current frame or of the next one, such as freeing a table that readers of
// this frame may still be probing. Two lock-free queues take the items; the
// frame loop runs the current one once per frame and then swaps them.
//
// The queues own nothing: a callback stays its queuer's, and one that must
// go away after it ran frees itself in Invoke.
#include <cstdint>

class EndOfFrameCallback
{
public:
    virtual void Invoke() = 0;

    // Queues the callback on the current queue, or with nextFrame on the other
    // one. Any thread; null is ignored.
    static void Enqueue(EndOfFrameCallback* callback, bool nextFrame);
    // Main thread, once per frame: runs the current queue until it is empty
    // (callbacks queued meanwhile for this frame run too), then makes the
    // other queue the current one.
    static void Run();
    // Runs the current queue, then the other one, leaving the current index:
    // the static clean-up does this at process exit before it frees the queues.
    static void RunBothQueues();
    // Items queued and not yet run, over both queues.
    static uint64_t GetQueuedCount();

protected:
    ~EndOfFrameCallback() = default;
};
