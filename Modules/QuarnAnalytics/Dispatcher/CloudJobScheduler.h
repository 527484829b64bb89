#pragma once
// The one-thread job queue "CloudJob" on which all analytics delivery work
// runs: jobs run on its "Worker" thread one at a time, in the order they
// were scheduled.
#include <atomic>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"

class JobQueue;

class CloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    virtual ~CloudJobScheduler();
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already started.
    bool Start();
    // False when not started; otherwise the worker finishes the jobs it
    // holds before the queue goes.
    bool Stop();
    // Runs the job after every job scheduled before it; a job scheduled
    // while stopped is dropped. Any thread. Tests run jobs inline instead.
    virtual bool Schedule(JobFunc function, void* userData);
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Started{false};
    JobQueue* m_Queue = nullptr;
    // The most recent job's group, which the next one waits for.
    JobFence m_LastFence;
    Mutex m_Mutex;
};
