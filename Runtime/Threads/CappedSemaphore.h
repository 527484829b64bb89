#pragma once
// A semaphore that never banks more wake-ups than its cap: a count of n > 0 means
// n wake-ups are banked, -n means n threads are waiting. Used to wake idle workers,
// so a flood of signals cannot make more of them run than exist.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Semaphore.h"

class CappedSemaphore
{
public:
    explicit CappedSemaphore(uint64_t cap = 0) : m_Cap(cap) {}

    void SetCap(uint64_t cap) { m_Cap = cap; }
    uint64_t GetCap() const { return m_Cap; }
    int32_t GetCount() const { return m_Count.load(); }

    // Adds up to n without exceeding the cap and wakes the waiters that the
    // addition releases; returns the amount added.
    int32_t Signal(int32_t n = 1);
    // Takes one wake-up, blocking while none is banked. The timeout is ignored.
    void WaitForSignal(int timeoutMs = -1);
    // Takes one banked wake-up without blocking; false when none is banked.
    bool TryWaitForSignal();

private:
    std::atomic<int32_t> m_Count{0};
    uint64_t m_Cap;
    Semaphore m_Semaphore;
};
