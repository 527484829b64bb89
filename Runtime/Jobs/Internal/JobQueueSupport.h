#pragma once
// What the job queue's files share: a worker's record and a thread's slot of ready jobs, the job
// functions as the pointers nodes hold, the low 32 bits of a group's tag that fences carry, and
// the ticks that measure a stolen job and the thief's hold-off after a tiny one. Internal to the
// queue.
#include <chrono>
#include <cstdint>
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Internal/WorkStealingDeque.h"
#include "Runtime/Threads/Thread.h"

// A single job stolen from another thread that ran for fewer ticks than this
// (under a microsecond at common clock rates) cost the thief less than taking
// it did, and cost its owner more: the group's and the node's lines came from
// the owner's cache and go back to it when it reuses them, while the owner
// would have run the job itself in a few dozen nanoseconds. So after such a
// job the thief holds off stealing (up to about twenty microseconds) as long
// as the owner keeps pushing or popping, that is, while it will get to its
// jobs itself: a thread feeding itself tiny jobs keeps most of them, longer
// jobs are stolen as fast as they come, and the jobs of an owner that went
// away are taken after one look.
constexpr uint64_t kTinyJobTicks = 2000;
constexpr uint64_t kTinyStealHoldOffTicks = 50000;
// How often a holding thief looks whether the owner still uses its queue:
// long enough for an owner at work to take a step of its activity count.
constexpr uint64_t kTinyStealLookTicks = 12000;

inline uint64_t ReadTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

template <class F>
void* AsPointer(F function)
{
    return reinterpret_cast<void*>(function);
}

inline uint32_t Low32(uint64_t tag)
{
    return static_cast<uint32_t>(tag);
}

struct JobQueue::Worker
{
    Thread thread;
    JobQueue* queue = nullptr;
};

// A thread's ready jobs; the deque's owner count is its share of the pending
// jobs (jobs it scheduled minus jobs it started), summed by GetPendingJobs.
struct alignas(64) JobQueue::ThreadSlot
{
    WorkStealingDeque jobs;
};
