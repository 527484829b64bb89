#pragma once
// Spinning read/write lock in one 64-bit word: 0 free, 1..n readers, kWriter held by
// a writer. Never blocks in the kernel: 99 processor hints, then a thread yield,
// repeated. WriteLock with WriteUnlock doubles as a plain spin lock. Not recursive.
#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    // The 32-bit pattern of -15, widened without sign.
    static constexpr uint64_t kWriter = 0xFFFFFFF1u;
    // Failed attempts between two thread yields.
    static constexpr int kSpinsBeforeYield = 99;

    void ReadLock();
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_seq_cst); }
    void WriteLock();
    void WriteUnlock() { m_Word.store(0, std::memory_order_seq_cst); }

    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
};
