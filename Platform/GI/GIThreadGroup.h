#pragma once
// How the solver runs the parallel phases of a step on threads it does not
// own: one task record per thread of the group, each run to completion
// through the task entry before Execute returns.
#include <cstdint>

// Hands out the work of one phase; thread-safe across the group's threads.
class GITaskProcessor
{
public:
    virtual ~GITaskProcessor() = default;
    // Does one piece of the phase's work for the thread; false when nothing
    // is left for it.
    virtual bool ExecuteTask(int32_t threadIndex) = 0;
};

// Tells a running task to stop early.
class GITaskLimiter
{
public:
    virtual ~GITaskLimiter() = default;
    virtual bool MustStop() const = 0;
};

struct GITaskRecord
{
    GITaskProcessor* processor = nullptr;
    GITaskLimiter* limiter = nullptr; // null: never stop early
    int32_t threadIndex = 0;
};

// The task entry: one piece of work; false when the processor has nothing
// left for this thread.
inline bool RunGITaskEntry(GITaskProcessor* processor, int32_t threadIndex)
{
    return processor && processor->ExecuteTask(threadIndex);
}

// Runs a task record: pieces of work until the processor has none left for
// the thread or the limiter asks to stop.
inline void RunGITask(const GITaskRecord& task)
{
    while (RunGITaskEntry(task.processor, task.threadIndex) && !(task.limiter && task.limiter->MustStop()))
    {
    }
}

// The threads a solver's worker runs its phases on. The worker calls Start
// when it begins and Stop when it ends; the group is the solver's to delete.
class GIThreadGroup
{
public:
    virtual ~GIThreadGroup() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Runs tasks[i] on thread i for every thread and returns once all have
    // finished; the label names the phase.
    virtual void Execute(GITaskRecord* tasks, const char* label) = 0;
};
