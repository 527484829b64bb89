/*
 * Packs counts of active readers, waiting readers and writers into one atomic word, with a
 * semaphore per side for sleeping. Each operation changes the word by compare-and-swap, then
 * decides from the old value whether to wait or signal. The writer count includes both the holder
 * and those queued, so new readers queue behind waiting writers.
 */
#include "Runtime/Threads/SemaphoreReadWriteLock.h"

namespace
{
constexpr uint64_t kOneActiveReader = uint64_t(1) << SemaphoreReadWriteLock::kActiveReadersShift;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << SemaphoreReadWriteLock::kWaitingReadersShift;
constexpr uint64_t kOneWriter = uint64_t(1) << SemaphoreReadWriteLock::kWritersShift;
constexpr uint64_t kWaitingReadersField = SemaphoreReadWriteLock::kCountMask << SemaphoreReadWriteLock::kWaitingReadersShift;
}

void SemaphoreReadWriteLock::ReadLock()
{
    uint64_t state = m_State.load();
    uint64_t next;
    do
        next = state + (Writers(state) == 0 ? kOneActiveReader : kOneWaitingReader);
    while (!m_State.compare_exchange_weak(state, next));

    if (Writers(state) != 0)
        m_ReadSemaphore.WaitForSignal(-1);
}

void SemaphoreReadWriteLock::ReadUnlock()
{
    uint64_t state = m_State.load();
    while (!m_State.compare_exchange_weak(state, state - kOneActiveReader))
    {
    }
    // An old count of 1 means this was the last reader, so a queued writer may go.
    if (ActiveReaders(state) == 1 && Writers(state) != 0)
        m_WriteSemaphore.Signal();
}

void SemaphoreReadWriteLock::WriteLock()
{
    uint64_t state = m_State.load();
    while (!m_State.compare_exchange_weak(state, state + kOneWriter))
    {
    }
    if (ActiveReaders(state) != 0 || Writers(state) != 0)
        m_WriteSemaphore.WaitForSignal(-1);
}

void SemaphoreReadWriteLock::WriteUnlock()
{
    uint64_t state = m_State.load();
    uint64_t next;
    uint32_t moved;
    do
    {
        moved = WaitingReaders(state);
        next = state - kOneWriter;
        // Waiting readers go before queued writers: with 2 writers and 3 waiting readers, the word
        // becomes 1 writer and 3 active readers, and the last of those wakes the writer.
        if (moved != 0)
            next = (next & ~kWaitingReadersField) + moved * kOneActiveReader;
    } while (!m_State.compare_exchange_weak(state, next));

    if (moved != 0)
    {
        for (uint32_t i = 0; i < moved; ++i)
            m_ReadSemaphore.Signal();
        return;
    }
    if (Writers(state) >= 2)
        m_WriteSemaphore.Signal();
}
