/*
 * Holds posted calls in a list and delayed calls in a heap ordered by due time, both behind one
 * mutex. A turn moves what is ready into a local array under the lock, then runs it with the lock
 * released, so the calls may post more work. The turn-end call is a separate slot that stays set
 * from turn to turn, and the input source is polled only when asked for.
 */
#include "Platform/Shell/ShellRunLoop.h"
#include <algorithm>
#include <mutex>
#include <new>
#include "Platform/Shell/ShellClock.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct PostedCall
{
    ShellRunLoopCall call;
    void* argument;
};

struct Timer
{
    ShellRunLoopCall call;
    void* argument;
    double due;
    uint64_t order; // breaks ties between timers due at the same time
};

// The heap's top is the timer that falls due first.
bool FallsDueLater(const Timer& a, const Timer& b)
{
    // The standard heap functions keep the greatest element on top, so "greater" here means later.
    // Of two timers due at 5.0 with orders 3 and 4, the one with order 3 comes out first.
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}

struct RunLoopQueues
{
    dynamic_array<PostedCall> posted{kMemDefault};
    dynamic_array<Timer> timers{kMemDefault}; // a binary heap
    uint64_t nextOrder = 0;
};

std::mutex gMutex;
PostedCall gTurnEnd{nullptr, nullptr};
// Made on first use and kept for the process: calls may be posted until it ends.
RunLoopQueues* gQueues = nullptr;
ShellInputSourcePoll gInputSource = nullptr;

// Call with gMutex held: the check and the creation have no guard of their own.
RunLoopQueues& Queues()
{
    if (!gQueues)
    {
        void* memory = AllocateMemory(sizeof(RunLoopQueues), alignof(RunLoopQueues), kMemDefault, 0, "Platform/Shell/ShellRunLoop", __LINE__);
        gQueues = new (memory) RunLoopQueues();
    }
    return *gQueues;
}
} // namespace

void ShellRunOnMainRunLoop(ShellRunLoopCall call, void* argument)
{
    if (!call)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    Queues().posted.push_back(PostedCall{call, argument});
}

void ShellPerformAfterDelay(ShellRunLoopCall call, void* argument, double delay)
{
    if (!call)
        return;
    // Zero, negative and NaN delays all become 0, as the comparison fails for each, so the timer
    // is due from this moment.
    const double due = ShellClockNow() + (delay > 0.0 ? delay : 0.0);
    std::lock_guard<std::mutex> lock(gMutex);
    RunLoopQueues& queues = Queues();
    queues.timers.push_back(Timer{call, argument, due, queues.nextOrder++});
    std::push_heap(queues.timers.begin(), queues.timers.end(), &FallsDueLater);
}

uint32_t ShellRunLoopRunOnce()
{
    // The same label as the queue's: the two arrays trade buffers.
    dynamic_array<PostedCall> due(kMemDefault);
    {
        const double now = ShellClockNow();
        std::lock_guard<std::mutex> lock(gMutex);
        RunLoopQueues& queues = Queues();
        // Swapping empties the posted list in one step; whatever is posted from here on lands in
        // the next turn.
        due.swap(queues.posted);
        dynamic_array<Timer>& timers = queues.timers;
        while (!timers.empty() && timers.front().due <= now)
        {
            // Moves the earliest timer to the back, where it can be read and removed without
            // disturbing the heap. Appending it to the local array puts timers after the posted
            // calls.
            std::pop_heap(timers.begin(), timers.end(), &FallsDueLater);
            due.push_back(PostedCall{timers.back().call, timers.back().argument});
            timers.pop_back();
        }
    }
    for (const PostedCall& posted : due)
        posted.call(posted.argument);
    return static_cast<uint32_t>(due.size());
}

void ShellSetRunLoopTurnEndCall(ShellRunLoopCall call, void* argument)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gTurnEnd = PostedCall{call, argument};
}

void ShellRunLoopEndTurn()
{
    PostedCall turnEnd;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Copied out so that the call runs unlocked and may itself replace or remove the turn-end
        // call.
        turnEnd = gTurnEnd;
    }
    if (turnEnd.call)
        turnEnd.call(turnEnd.argument);
}

uint32_t ShellRunLoopPendingCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // Calls that a running turn has already taken out of the queues are not counted.
    return static_cast<uint32_t>(Queues().posted.size() + Queues().timers.size());
}

void ResetShellRunLoopForTests()
{
    std::lock_guard<std::mutex> lock(gMutex);
    Queues().posted.clear();
    Queues().timers.clear();
    gInputSource = nullptr;
    gTurnEnd = PostedCall{nullptr, nullptr};
}

void ShellSetRunLoopInputSource(ShellInputSourcePoll poll)
{
    gInputSource = poll;
}

uint32_t ShellRunLoopAcceptInput()
{
    return gInputSource ? gInputSource() : 0;
}
