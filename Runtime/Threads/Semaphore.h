/*
 * Forwards to a PlatformSemaphore, so a failed creation is silent: waits then return false at once
 * and signals do nothing.
 */
#pragma once
// Counting semaphore: created with count 0 and destroyed with its owner.
#include "Runtime/Threads/Posix/PlatformSemaphore.h"

class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Reset() { m_Semaphore.Reset(); }
    bool WaitForSignal(int timeoutMs = -1) { return m_Semaphore.WaitForSignal(timeoutMs); }
    void Signal() { m_Semaphore.Signal(); }
    // Posts one at a time; a zero or negative count does nothing.
    void Signal(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Semaphore.Signal();
    }

private:
    PlatformSemaphore m_Semaphore;
};
