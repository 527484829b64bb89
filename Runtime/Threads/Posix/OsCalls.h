#pragma once
// The one seam between the engine's thread layer and the operating system. Every
// system call that threads, semaphores, clocks and sleeping need goes through the
// current table, so tests can swap in fakes (a fake scheduler, a fake clock, a
// failing thread creation) and put the real calls back with ResetOsCalls.
#include <pthread.h>
#include <semaphore.h>
#include <cstddef>
#include <cstdint>

using ThreadHandle = pthread_t;
using ThreadBodyFunction = void* (*)(void* argument);

struct ThreadCreateAttributes
{
    size_t stackSize = 0;       // 0: the system default
    bool setScheduling = false; // policy and priority are applied only when set
    int policy = 0;
    int priority = 0;
};

// Two 64-bit halves, exchanged as one 16-byte unit.
struct alignas(16) Atomic128
{
    uint64_t low;
    uint64_t high;
};

enum class PageAccess
{
    kNone,
    kRead,
    kReadWrite,
};

// Every call returns 0 on success or the system's error number.
struct OsCalls
{
    // Threads
    int (*createThread)(ThreadHandle* handle, const ThreadCreateAttributes& attributes, ThreadBodyFunction body, void* argument);
    int (*joinThread)(ThreadHandle handle, void** result);
    ThreadHandle (*currentThread)();
    int (*setCurrentThreadName)(const char* name); // the name is at most 15 bytes

    // Scheduling
    int (*getScheduling)(ThreadHandle handle, int* policy, int* priority);
    int (*setScheduling)(ThreadHandle handle, int policy, int priority);
    int (*priorityMinimum)(int policy);
    int (*priorityMaximum)(int policy);

    // Counting semaphores; waits may return EINTR, timed waits ETIMEDOUT.
    int (*semaphoreCreate)(sem_t* semaphore);
    int (*semaphoreDestroy)(sem_t* semaphore);
    int (*semaphorePost)(sem_t* semaphore);
    int (*semaphoreWait)(sem_t* semaphore);
    int (*semaphoreWaitUntil)(sem_t* semaphore, uint64_t monotonicDeadlineNs);

    // Clocks, sleeping and yielding
    uint64_t (*monotonicNanoseconds)();
    int (*sleep)(int64_t seconds, int64_t nanoseconds); // one call; early wake-ups are not retried
    int (*yieldThread)();

    // Atomic 16-byte compare-and-swap: on failure *expected receives the current value.
    bool (*compareAndSwap128)(Atomic128* destination, Atomic128* expected, const Atomic128& desired);

    // Thread-local keys
    int (*threadLocalKeyCreate)(pthread_key_t* key);
    int (*threadLocalKeyDelete)(pthread_key_t key);

    // Ends the process; reached only when no fatal-stop callback handles the stop.
    void (*abortProcess)();

    // Page mapping (the debug allocator). mapPages maps readable and writable
    // pages: anywhere for a null hint, else exactly at the hint and never over an
    // existing mapping; null when it cannot. releasePages gives the pages' memory
    // back to the system while the range stays mapped.
    void* (*mapPages)(void* hint, size_t size);
    int (*unmapPages)(void* address, size_t size);
    int (*protectPages)(void* address, size_t size, PageAccess access);
    int (*releasePages)(void* address, size_t size);
    size_t (*pageSize)();

    // Declared for the debugger prompts that come later; null until they land.
    int (*showBlockingAlert)(const char* title, const char* message, const char* button);
};

// The table in use.
const OsCalls& GetOsCalls();
// The real system calls, for fakes that override only a few entries.
const OsCalls& GetSystemOsCalls();
// Installs a table (tests); ResetOsCalls puts the system calls back.
void SetOsCalls(const OsCalls& calls);
void ResetOsCalls();
