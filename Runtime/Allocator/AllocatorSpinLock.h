#pragma once
// The short critical section of a heap allocator (a few table updates):
// one atomic exchange to enter, a plain release store to leave. Cheaper than
// a recursive mutex or a read/write word on the allocation path.
#include <atomic>
#include <sched.h>

class AllocatorSpinLock
{
public:
    void Lock()
    {
        if (!m_Held.exchange(true, std::memory_order_acquire))
            return;
        LockSlow();
    }
    void Unlock() { m_Held.store(false, std::memory_order_release); }

private:
    void LockSlow()
    {
        int spins = 0;
        for (;;)
        {
            while (m_Held.load(std::memory_order_relaxed))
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
            if (!m_Held.exchange(true, std::memory_order_acquire))
                return;
        }
    }

    std::atomic<bool> m_Held{false};
};
