/*
 * Wraps a sem_t through the current OsCalls table; m_Semaphore doubles as the created flag, so
 * after a failed Create waits return false and signals do nothing.
 */
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include <cerrno>
#include "Runtime/Threads/Posix/OsCalls.h"

void PlatformSemaphore::Create()
{
    if (m_Semaphore)
        return;
    if (GetOsCalls().semaphoreCreate(&m_Storage) == 0)
        m_Semaphore = &m_Storage;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Semaphore)
        return;
    GetOsCalls().semaphoreDestroy(m_Semaphore);
    m_Semaphore = nullptr;
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}

bool PlatformSemaphore::WaitForSignal(int timeoutMs)
{
    if (!m_Semaphore)
        return false;
    const OsCalls& os = GetOsCalls();
    int result;
    if (timeoutMs < 0)
    {
        do
            result = os.semaphoreWait(m_Semaphore);
        while (result == EINTR);
        return result == 0;
    }
    // Computed once, so interrupted waits retry against the same end time. Widening first avoids
    // int overflow: 3000 ms is 3000000000 ns.
    const uint64_t deadline = os.monotonicNanoseconds() + static_cast<uint64_t>(timeoutMs) * 1000000u;
    do
        result = os.semaphoreWaitUntil(m_Semaphore, deadline);
    while (result == EINTR);
    return result == 0;
}

void PlatformSemaphore::Signal()
{
    if (m_Semaphore)
        GetOsCalls().semaphorePost(m_Semaphore);
}
