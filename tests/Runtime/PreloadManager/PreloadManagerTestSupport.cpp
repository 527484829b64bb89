/*
 * Runs load operations whose steps are written to a mutex-guarded log, with helpers that wait for
 * a perform or make thread creation fail. Perform appends from the thread that performs and
 * IntegrateMainThread from the one that integrates, so a test reads both kinds of step in one
 * order.
 */
#include "tests/Runtime/PreloadManager/PreloadManagerTestSupport.h"
#include <pthread.h>
#include <atomic>
#include <cerrno>
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Threads/CurrentThread.h"

void OperationLog::Add(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.push_back(entry);
}

std::vector<std::string> OperationLog::Take()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> entries;
    // The swap empties the log under the lock, so a second Take returns just what was added since
    // the first.
    entries.swap(m_Entries);
    return entries;
}

RecordingOperation* RecordingOperation::Create(const char* name, OperationLog& log)
{
    return NewThreadShared<RecordingOperation>(kMemDefault, "tests/Runtime/PreloadManager", __LINE__, name, log);
}

RecordingOperation::RecordingOperation(MemLabelId label, const char* operationName, OperationLog& operationLog)
    : LoadOperation(label, kMemDynamicArray), name(operationName), log(operationLog)
{
}

void RecordingOperation::Perform()
{
    performStarted = true;
    while (!gateOpen)
        ThreadSleep(0.001);
    priorityWhilePerforming = GetPreloadManager().GetThreadPriority();
    char systemName[32] = {};
    pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
    threadName = systemName;
    log.Add("perform " + name);
    SetProgress(0.9f);
}

bool RecordingOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (onTimeSlice)
        onTimeSlice(budgetMs);
    return true;
}

void RecordingOperation::IntegrateMainThread()
{
    log.Add("integrate " + name);
    SetProgress(1.0f);
}

bool StepUntilPerformed(PreloadManagerOperation& operation)
{
    GetPreloadManager().StartThreadIfNeeded(false);
    // Up to 2000 sleeps of 1 ms; an operation still queued after them makes the result false
    // instead of hanging the test.
    for (int i = 0; i < 2000 && operation.GetState() == PreloadManagerOperation::kOperationQueued; ++i)
        ThreadSleep(0.001);
    return operation.GetState() != PreloadManagerOperation::kOperationQueued;
}

namespace
{
std::atomic<int> gThreadCreationCalls{0};

int RefuseTwentyThenCreate(ThreadHandle* handle, const ThreadCreateAttributes& attributes, ThreadBodyFunction body, void* argument)
{
    // fetch_add returns the count before this call: calls 1 to 20 see 0 to 19 and are refused,
    // call 21 sees 20 and reaches the system. Calls that pass are counted too.
    if (gThreadCreationCalls.fetch_add(1) < 20)
        return EAGAIN;
    return GetSystemOsCalls().createThread(handle, attributes, body, argument);
}
} // namespace

void RefuseTheNextTwentyThreadCreations()
{
    gThreadCreationCalls = 0;
    OsCalls calls = GetSystemOsCalls();
    calls.createThread = RefuseTwentyThenCreate;
    SetOsCalls(calls);
}

int CountThreadCreationCalls()
{
    return gThreadCreationCalls.load();
}
