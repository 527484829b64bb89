/*
 * Keeps the count in an atomic and enters the underlying semaphore only when a thread must block
 * or be released. Signal and the two waits change the count first, by compare-and-swap.
 */
#include "Runtime/Threads/CappedSemaphore.h"
#include <algorithm>
#include <climits>

int32_t CappedSemaphore::Signal(int32_t n)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int64_t cap = static_cast<int64_t>(std::min<uint64_t>(m_Cap, INT32_MAX));
    int32_t current = m_Count.load();
    int32_t next;
    do
    {
        next = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(current) + n, cap));
        if (next == current)
            return 0;
    } while (!m_Count.compare_exchange_weak(current, next));

    // Only the part of the rise below zero releases waiters. From -3 with a cap of 4, Signal(5)
    // reaches 2, wakes 3 and returns 5.
    const int32_t wake = (next < 0 ? next : 0) - (current < 0 ? current : 0);
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
    return next - current;
}

void CappedSemaphore::WaitForSignal(int)
{
    int32_t current = m_Count.load();
    do
    {
        // One more waiter would overflow the count: do not wait at all.
        if (current == INT32_MIN + 1)
            return;
    } while (!m_Count.compare_exchange_weak(current, current - 1));

    // The successful swap leaves the old count in current: zero or less means nothing was banked,
    // so this thread is now counted as a waiter.
    if (current <= 0)
        m_Semaphore.WaitForSignal(-1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool CappedSemaphore::TryWaitForSignal()
{
    int32_t current = m_Count.load(std::memory_order_relaxed);
    while (current > 0)
    {
        if (m_Count.compare_exchange_weak(current, current - 1))
        {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            return true;
        }
    }
    return false;
}
