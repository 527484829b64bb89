/*
 * Lends memory buffers from per-size queues and gives idle ones back to the allocator as they age.
 * Releasing into an empty pool starts a timer thread, whose ticks trim the queues until nothing is
 * pooled, and the next release starts a new thread. Each queue has its own spin lock, while the
 * atomic total decides when the timer starts and ends. The timer flags belong to m_TimerWaitLock,
 * and m_TimerLock, taken before it, serialises those who start or stop the thread.
 */
#include "Modules/Video/Public/Media/AVFoundation/VideoReadBufferPool.h"
#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kSourceFile[] = "Modules/Video/Public/Media/AVFoundation/VideoReadBufferPool";
constexpr auto kTrimPeriod = std::chrono::seconds(1);

// Both globals are constant-initialised, so CreateShared also works when another file's static
// initialiser calls it first.
std::mutex gSharedLock;
VideoReadBufferPool* gShared = nullptr;
} // namespace

void VideoReadBufferPool::CreateShared()
{
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gShared)
        gShared = new (AllocateMemory(sizeof(VideoReadBufferPool), 16, kMemVideo, 0, kSourceFile, __LINE__)) VideoReadBufferPool(true);
}

void VideoReadBufferPool::DestroyShared()
{
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gShared)
        return;
    gShared->~VideoReadBufferPool();
    FreeMemory(gShared, kMemVideo);
    gShared = nullptr;
}

VideoReadBufferPool& VideoReadBufferPool::Get()
{
    CreateShared();
    return *gShared;
}

VideoReadBufferPool::~VideoReadBufferPool()
{
    {
        // Both locks are dropped before the join: a tick in progress may still need them in
        // UpdateReadBufferTrimTimer and would otherwise never finish.
        SimpleLock::AutoLock lock(m_TimerLock);
        std::lock_guard<std::mutex> wait(m_TimerWaitLock);
        m_TimerStop = true;
        m_TimerWake.notify_all();
    }
    m_Timer.Join();
    for (SizeClassQueue& queue : m_Classes)
        for (const Entry& entry : queue.entries)
            FreeMemory(entry.buffer, kMemVideo);
}

int VideoReadBufferPool::SizeClass(uint64_t size)
{
    // Sizes 0 and 1 leave early because size - 1 would wrap or be zero, and __builtin_clzll is
    // undefined for zero.
    if (size < 2)
        return 0;
    // Subtracting one keeps exact powers in their own class: 131072 gives 17 bits and class 0,
    // 131073 gives 18 bits and class 1.
    int bits = 64 - __builtin_clzll(size - 1);
    return std::clamp(bits - 17, 0, kClassCount - 1);
}

void* VideoReadBufferPool::AcquireReadBuffer(uint64_t size)
{
    const int sizeClass = SizeClass(size);
    SizeClassQueue& queue = m_Classes[sizeClass];
    {
        ReadWriteSpinLock::AutoWriteLock lock(queue.lock);
        if (!queue.entries.empty())
        {
            // Releases push at the back and reuse pops there too, so ages never rise from front to
            // back; the trim relies on that order.
            void* buffer = queue.entries.back().buffer;
            queue.entries.pop_back();
            m_Pooled.fetch_sub(1);
            return buffer;
        }
    }
    return AllocateMemory(ClassSize(sizeClass), 16, kMemVideo, 0, kSourceFile, __LINE__);
}

void VideoReadBufferPool::ReleaseReadBuffer(void* buffer, uint64_t size)
{
    if (!buffer)
        return;
    SizeClassQueue& queue = m_Classes[SizeClass(size)];
    {
        ReadWriteSpinLock::AutoWriteLock lock(queue.lock);
        queue.entries.push_back({buffer, 0});
    }
    // Counted after the push, so a quick acquire on another thread can bring the total below zero
    // for a moment. Only the step from 0 to 1 asks for the timer.
    if (m_Pooled.fetch_add(1) + 1 == 1)
        UpdateReadBufferTrimTimer();
}

void VideoReadBufferPool::TrimReadBufferPool()
{
    std::vector<void*> freed;
    for (SizeClassQueue& queue : m_Classes)
    {
        {
            ReadWriteSpinLock::AutoWriteLock lock(queue.lock);
            // The limit rises by one per freed buffer, just as if the class had been counted
            // again. With 12 buffers of age 2 it starts at -2, which max lifts to 1; four are
            // freed, the limit reaches 2 and eight stay.
            int32_t threshold = 10 - static_cast<int32_t>(queue.entries.size());
            size_t oldEnough = 0;
            while (oldEnough < queue.entries.size() && queue.entries[oldEnough].age > std::max(threshold, 1))
            {
                freed.push_back(queue.entries[oldEnough].buffer);
                m_Pooled.fetch_sub(1);
                ++threshold;
                ++oldEnough;
            }
            queue.entries.erase(queue.entries.begin(), queue.entries.begin() + static_cast<std::ptrdiff_t>(oldEnough));
            for (Entry& entry : queue.entries)
                ++entry.age;
        }
        // Freed after the queue's spin lock is released, so threads spinning for this class do not
        // wait for the allocator.
        for (void* buffer : freed)
            FreeMemory(buffer, kMemVideo);
        freed.clear();
    }
    if (m_Pooled.load() == 0)
        UpdateReadBufferTrimTimer();
}

void VideoReadBufferPool::UpdateReadBufferTrimTimer()
{
    if (!m_TimerEnabled)
        return;
    // Held to the end of the method, so no second caller can start a thread while the wait lock is
    // open for the join.
    SimpleLock::AutoLock lock(m_TimerLock);
    std::unique_lock<std::mutex> state(m_TimerWaitLock);
    if (m_Pooled.load() <= 0)
    {
        // The timer thread itself may be asking: it ends at its next turn.
        m_TimerStop = true;
        m_TimerWake.notify_all();
        return;
    }
    // A timer told to end by an earlier empty pool keeps going.
    m_TimerStop = false;
    if (m_TimerRunning || m_TimerRefused)
        return;
    state.unlock();
    // A timer that ended is joined before the next starts.
    m_Timer.Join();
    state.lock();
    // Set before the start, with the wait lock held: the new thread blocks at its first lock until
    // this method has finished with the flags.
    m_TimerRunning = true;
    if (const int error = m_Timer.Start([this] { TimerLoop(); }); error != 0)
    {
        // The pooled buffers then wait for their reuse or the pool's end;
        // the thread is asked for once.
        m_TimerRunning = false;
        m_TimerRefused = true;
        LogThreadStartFailure("Pooled video read buffers are not trimmed", error, "Modules/Video/Public/Media/AVFoundation/VideoReadBufferPool", __LINE__);
    }
}

void VideoReadBufferPool::TimerLoop()
{
    pthread_setname_np(pthread_self(), "VideoBufferTrim");
    std::unique_lock<std::mutex> lock(m_TimerWaitLock);
    // wait_for returns false when the period passes without a stop, which makes one tick; a stop
    // request ends the loop at once.
    while (!m_TimerWake.wait_for(lock, kTrimPeriod, [this] { return m_TimerStop; }))
    {
        // The trim can call UpdateReadBufferTrimTimer, which takes this non-recursive mutex
        // itself.
        lock.unlock();
        TrimReadBufferPool();
        lock.lock();
        // The count is tested and m_TimerRunning cleared under one hold of the lock, so a release
        // that refills the pool either keeps this thread going or finds it ended and starts
        // another.
        if (m_Pooled.load() == 0)
            break;
    }
    m_TimerRunning = false;
}

int32_t VideoReadBufferPool::GetPooledCount(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    ReadWriteSpinLock::AutoWriteLock lock(m_Classes[sizeClass].lock);
    return static_cast<int32_t>(m_Classes[sizeClass].entries.size());
}

bool VideoReadBufferPool::IsTrimTimerRunning()
{
    std::lock_guard<std::mutex> wait(m_TimerWaitLock);
    // False as soon as a stop is requested, even if the thread has not ended yet.
    return m_TimerRunning && !m_TimerStop;
}

static StaticInitCleanupEntry gVideoReadBufferPoolStaticInit([](void*) { VideoReadBufferPool::CreateShared(); },
                                                             [](void*) { VideoReadBufferPool::DestroyShared(); }, 0);
