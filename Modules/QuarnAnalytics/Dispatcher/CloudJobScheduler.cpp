#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

namespace
{
constexpr const char* kSourceFile = "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler";
// One worker; the second argument is the worker's temporary-allocator size,
// so the thread keeps the platform's default stack (deep JSON parses run here).
constexpr int kWorkerCount = 1;
constexpr size_t kWorkerTempAllocatorSize = 32768;
constexpr int kWorkerPriority = 1;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Started.load(std::memory_order_acquire))
        return false;
    void* const memory = AllocateMemory(sizeof(JobQueue), 16, kMemCloudService, 0, kSourceFile, __LINE__);
    m_Queue = new (memory) JobQueue(kWorkerCount, kWorkerTempAllocatorSize, -1, 2, "CloudJob", "Worker");
    m_Queue->SetWorkerPriority(kWorkerPriority);
    m_LastFence = JobFence();
    m_Started.store(true, std::memory_order_release);
    return true;
}

bool CloudJobScheduler::Stop()
{
    JobQueue* queue = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Started.load(std::memory_order_acquire))
            return false;
        m_Started.store(false, std::memory_order_release);
        queue = m_Queue;
        m_Queue = nullptr;
        m_LastFence = JobFence();
    }
    // Outside the lock: a running job may still schedule (and be dropped).
    queue->Shutdown(JobQueue::kQuitWhenNoJob);
    queue->~JobQueue();
    FreeMemory(queue, kMemCloudService);
    return true;
}

bool CloudJobScheduler::Schedule(JobFunc function, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Queue)
        m_LastFence = m_Queue->CreateSingleJobGroup(function, userData, m_LastFence, 0);
    return true;
}
