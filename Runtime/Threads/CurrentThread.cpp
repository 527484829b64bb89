#include "Runtime/Threads/CurrentThread.h"
#include <atomic>
#include "Runtime/Threads/Posix/OsCalls.h"

namespace
{
std::atomic<ThreadId> gMainThreadID{0};
}

ThreadId GetCurrentThreadID() { return GetOsCalls().currentThread(); }
bool IsCurrentThread(ThreadId id) { return pthread_equal(id, GetCurrentThreadID()) != 0; }

void SetMainThreadID(ThreadId id) { gMainThreadID.store(id); }
ThreadId GetMainThreadID() { return gMainThreadID.load(); }
bool IsMainThread() { return gMainThreadID.load() == GetCurrentThreadID(); }
void ResetMainThreadID() { gMainThreadID.store(0); }

SleepRequest GetSleepRequest(double seconds)
{
    // Whole seconds come from the single-precision value, rounded toward minus
    // infinity; the remainder keeps double precision, truncated to microseconds.
    const float single = static_cast<float>(seconds);
    const float adjusted = single < 0.0f ? single - 0.99999994f : single;
    const long long whole = static_cast<long long>(adjusted);
    const double remainder = seconds - static_cast<double>(whole);
    long long nanoseconds = static_cast<long long>(remainder * 1000000.0) * 1000;
    // Rounding of the single-precision value may leave the remainder just outside a
    // second; the system refuses such requests, so keep it in range.
    if (nanoseconds < 0)
        nanoseconds = 0;
    if (nanoseconds > 999999000)
        nanoseconds = 999999000;
    return {whole, nanoseconds};
}

void ThreadSleep(double seconds)
{
    const SleepRequest request = GetSleepRequest(seconds);
    GetOsCalls().sleep(request.seconds, request.nanoseconds);
}

void ThreadYield() { GetOsCalls().yieldThread(); }
