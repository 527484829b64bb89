#pragma once
// A counting system semaphore. Create and Destroy are explicit; waits retry when a
// signal handler interrupts them and time out on the monotonic clock.
#include <semaphore.h>

class PlatformSemaphore
{
public:
    PlatformSemaphore() = default;
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // A new semaphore with count 0.
    void Create();
    void Destroy();
    // Forgets banked signals: a fresh semaphore with count 0.
    void Reset();
    // A negative timeout waits forever; otherwise up to timeoutMs milliseconds from
    // now. True when a signal was consumed.
    bool WaitForSignal(int timeoutMs = -1);
    void Signal();

    bool IsCreated() const { return m_Semaphore != nullptr; }

private:
    sem_t* m_Semaphore = nullptr; // null while not created
    sem_t m_Storage{};
};
