#pragma once
// Read buffers for serving video bytes, pooled in eight power-of-two size
// classes (128 KiB to 16 MiB; the most recently returned buffer is reused
// first). While buffers sit in the pool a trim tick runs once a second and
// frees the oldest: with n idle buffers in a class, the oldest goes once its
// age exceeds max(10 − n, 1) ticks, so a crowded class drains fast and a
// lone buffer stays about ten seconds. Any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Threads/SystemThread.h"

class VideoReadBufferPool
{
public:
    static constexpr int kClassCount = 8;
    static constexpr uint64_t kSmallestClassSize = 131072;

    // The process-wide pool (made on first use when the static
    // initialisers have not run); its trim ticks run on a timer thread.
    static VideoReadBufferPool& Get();
    static void CreateShared();
    static void DestroyShared();

    // A pool whose ticks run only when TrimReadBufferPool is called.
    explicit VideoReadBufferPool(bool timer = false) : m_TimerEnabled(timer) {}
    ~VideoReadBufferPool();
    VideoReadBufferPool(const VideoReadBufferPool&) = delete;
    VideoReadBufferPool& operator=(const VideoReadBufferPool&) = delete;

    // 0 and 1 are class 0; otherwise max(0, ceil(log2 size) − 17), at most 7.
    static int SizeClass(uint64_t size);
    static uint64_t ClassSize(int sizeClass) { return kSmallestClassSize << sizeClass; }

    // At least the class size of `size` bytes.
    void* AcquireReadBuffer(uint64_t size);
    // Back to the class of `size` (the size it was acquired for).
    void ReleaseReadBuffer(void* buffer, uint64_t size);
    // One trim tick over every class.
    void TrimReadBufferPool();
    void UpdateReadBufferTrimTimer();

    int32_t GetPooledCount() const { return m_Pooled.load(); }
    int32_t GetPooledCount(int sizeClass);
    bool IsTrimTimerRunning();

private:
    struct Entry
    {
        void* buffer;
        int32_t age;
    };
    struct SizeClassQueue
    {
        std::deque<Entry> entries;
        ReadWriteSpinLock lock;
    };
    void TimerLoop();

    SizeClassQueue m_Classes[kClassCount];
    std::atomic<int32_t> m_Pooled{0};
    const bool m_TimerEnabled;
    SimpleLock m_TimerLock;
    SystemThread m_Timer;
    std::mutex m_TimerWaitLock;
    std::condition_variable m_TimerWake;
    bool m_TimerStop = false;
    bool m_TimerRunning = false;
    bool m_TimerRefused = false;
};
