#pragma once
// Spinning read/write lock in one 64-bit word: 0 free, 1..n readers, kWriter held by a writer.
// Never blocks in the kernel: 99 processor hints, then a thread yield, repeated.
#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriter = 0xFFFFFFF1u;

    void ReadLock();
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_seq_cst); }
    void WriteLock();
    void WriteUnlock() { m_Word.store(0, std::memory_order_seq_cst); }

    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Word{0};
};
