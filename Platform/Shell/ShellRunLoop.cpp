#include "Platform/Shell/ShellRunLoop.h"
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
    double due;
};

std::mutex gMutex;
PostedCall gTurnEnd{nullptr, nullptr, 0.0};
// Made on first use and kept for the process: calls may be posted until it ends.
dynamic_array<PostedCall>* gQueue = nullptr;

dynamic_array<PostedCall>& Queue()
{
    if (!gQueue)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<PostedCall>), alignof(dynamic_array<PostedCall>), kMemDefault, 0,
                                      "Platform/Shell/ShellRunLoop", __LINE__);
        gQueue = new (memory) dynamic_array<PostedCall>(kMemDefault);
    }
    return *gQueue;
}

void Post(ShellRunLoopCall call, void* argument, double due)
{
    if (!call)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    Queue().push_back(PostedCall{call, argument, due});
}
} // namespace

void ShellRunOnMainRunLoop(ShellRunLoopCall call, void* argument)
{
    Post(call, argument, 0.0);
}

void ShellPerformAfterDelay(ShellRunLoopCall call, void* argument, double delay)
{
    Post(call, argument, ShellClockNow() + (delay > 0.0 ? delay : 0.0));
}

uint32_t ShellRunLoopRunOnce()
{
    dynamic_array<PostedCall> due(kMemTempAlloc);
    {
        const double now = ShellClockNow();
        std::lock_guard<std::mutex> lock(gMutex);
        dynamic_array<PostedCall>& queue = Queue();
        size_t kept = 0;
        for (size_t i = 0; i < queue.size(); ++i)
        {
            if (queue[i].due <= now)
                due.push_back(queue[i]);
            else
                queue[kept++] = queue[i];
        }
        queue.resize(kept);
    }
    for (const PostedCall& posted : due)
        posted.call(posted.argument);
    return static_cast<uint32_t>(due.size());
}

void ShellSetRunLoopTurnEndCall(ShellRunLoopCall call, void* argument)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gTurnEnd = PostedCall{call, argument, 0.0};
}

void ShellRunLoopEndTurn()
{
    PostedCall turnEnd;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        turnEnd = gTurnEnd;
    }
    if (turnEnd.call)
        turnEnd.call(turnEnd.argument);
}

uint32_t ShellRunLoopPendingCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return static_cast<uint32_t>(Queue().size());
}

void ResetShellRunLoopForTests()
{
    std::lock_guard<std::mutex> lock(gMutex);
    Queue().clear();
    gTurnEnd = PostedCall{nullptr, nullptr, 0.0};
}
