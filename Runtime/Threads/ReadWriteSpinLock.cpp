/*
 * Takes the lock by compare-and-swap on one word: readers add 1 to any value but kWriter, writers
 * need 0, and both spin through SpinOnce.
 */
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/YieldProcessor.h"

namespace
{
inline void SpinOnce(int& spins)
{
    if (++spins > ReadWriteSpinLock::kSpinsBeforeYield)
    {
        ThreadYield();
        spins = 0;
        return;
    }
    YieldProcessor();
}
}

void ReadWriteSpinLock::ReadLock()
{
    uint64_t expected = 0;
    if (m_Word.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return;
    int spins = 0;
    for (;;)
    {
        if (expected == kWriter)
        {
            SpinOnce(spins);
            expected = 0;
        }
        if (m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire))
            return;
    }
}

void ReadWriteSpinLock::WriteLock()
{
    uint64_t expected = 0;
    int spins = 0;
    while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire))
    {
        SpinOnce(spins);
        // The failed exchange stored the current word in expected; without this reset the writer
        // would next swap out whoever holds the lock.
        expected = 0;
    }
}
