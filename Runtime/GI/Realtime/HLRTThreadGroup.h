#pragma once
// The solver's thread group on engine threads named "GIWorker": each thread
// sleeps on its start semaphore, runs the one task it is handed and signals
// its done semaphore. Execute hands task i to thread i, wakes them all and
// returns once every one has finished; the caller runs no task itself. The
// threads exist between Start and Stop (or destruction).
#include <atomic>
#include <cstdint>
#include "Platform/GI/GIThreadGroup.h"
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class Thread;

struct HLRTWorkerContext
{
    Thread* thread = nullptr;
    // The task to run next; null while idle.
    std::atomic<GITaskRecord*> task{nullptr};
    PlatformSemaphore start;
    PlatformSemaphore done;
    // Whether the thread was started; a task of a thread that did not start runs on the caller.
    bool running = false;
};

class HLRTThreadGroup : public GIThreadGroup
{
public:
    // No threads yet: Start makes them.
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    HLRTThreadGroup(const HLRTThreadGroup&) = delete;
    HLRTThreadGroup& operator=(const HLRTThreadGroup&) = delete;

    // Ends any threads first, then makes and starts the group's threads.
    void Start() override;
    void Stop() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void Execute(GITaskRecord* tasks, const char* label) override;

    // Threads that exist now (tests).
    int32_t GetLiveThreadCount() const;

private:
    void CreateWorkers();
    void StartWorkers();
    void StopWorkers();
    void DestroyWorkers();
    static void* WorkerThreadMain(void* userData);

    int32_t m_ThreadCount = 1;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<HLRTWorkerContext*> m_Contexts{kMemDynamicArray};
};

// A group for that many threads, made through the GI allocator.
HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount);
