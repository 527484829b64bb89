#pragma once
// Identity of the calling thread and of the main thread, sleeping and yielding.
#include <pthread.h>

using ThreadId = pthread_t;

ThreadId GetCurrentThreadID();
// True when the identifier names the calling thread.
bool IsCurrentThread(ThreadId id);

// The main thread is recorded once at start-up, on the thread that starts the
// runtime: SetMainThreadID(GetCurrentThreadID()).
void SetMainThreadID(ThreadId id);
ThreadId GetMainThreadID();
bool IsMainThread();
// Forgets the recorded main thread (tests).
void ResetMainThreadID();

// Sleeps for the given seconds with one-microsecond resolution; early wake-ups are
// not retried. A sleep of 0 still enters the system.
void ThreadSleep(double seconds);

// Whole seconds and nanoseconds that ThreadSleep requests for a duration.
struct SleepRequest
{
    long long seconds;
    long long nanoseconds;
};
SleepRequest GetSleepRequest(double seconds);

// Gives up the rest of the time slice.
void ThreadYield();
