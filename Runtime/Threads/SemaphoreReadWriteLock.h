#pragma once
// Read/write lock whose waiters block on semaphores instead of spinning; the kernel
// is touched only under contention. As soon as a writer is counted, new readers
// queue, so readers never starve a writer. Not recursive; no upgrades.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Semaphore.h"

class SemaphoreReadWriteLock
{
public:
    // The state word holds three 21-bit counts.
    static constexpr int kCountBits = 21;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    static constexpr int kActiveReadersShift = 0;
    static constexpr int kWaitingReadersShift = 21;
    static constexpr int kWritersShift = 42;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    uint64_t GetState() const { return m_State.load(); }
    static uint32_t ActiveReaders(uint64_t state) { return static_cast<uint32_t>((state >> kActiveReadersShift) & kCountMask); }
    static uint32_t WaitingReaders(uint64_t state) { return static_cast<uint32_t>((state >> kWaitingReadersShift) & kCountMask); }
    static uint32_t Writers(uint64_t state) { return static_cast<uint32_t>((state >> kWritersShift) & kCountMask); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(SemaphoreReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        SemaphoreReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(SemaphoreReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        SemaphoreReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_State{0};
    Semaphore m_ReadSemaphore;
    Semaphore m_WriteSemaphore;
};
