#include "Runtime/Threads/ReadWriteSpinLock.h"
#include <sched.h>

namespace
{
inline void SpinOnce(int& spins)
{
    if (++spins > 99)
    {
        sched_yield();
        spins = 0;
    }
    else
    {
        __builtin_ia32_pause();
    }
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
        expected = 0;
    }
}
