/*
 * Starts, joins and prioritises the system thread behind a Thread, calling the system through the
 * OsCalls table. Create prepares the heap records, starts the thread and stores its handle;
 * ApplyPriority may then adjust the scheduling and write the level the system actually granted
 * back into the Thread. Join clears the handle, and a zero handle means there is nothing to join.
 */
#include "Runtime/Threads/Posix/PlatformThread.h"
#include <sched.h>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include "Runtime/Allocator/HeapThreadCache.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Threads/Posix/PlatformThread";
constexpr int kJoinSelfLine = 126;
constexpr int kJoinErrorLine = 133;

// Indexed by level; levels 2 and 3 share 25, so GetLevelForPriority turns 25 back into 2.
constexpr int kLevelPriorities[] = {15, 20, 25, 25, 35, 45};
constexpr int kDefaultLevel = 2;

void LogThreadError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
}

int GetThreadCreationPolicy() { return SCHED_OTHER; }

int GetPriorityForLevel(int level)
{
    if (level < 0 || level > 5)
        return kLevelPriorities[kDefaultLevel];
    return kLevelPriorities[level];
}

int GetLevelForPriority(int priority, int currentLevel)
{
    switch (priority)
    {
        case 15: return 0;
        case 20: return 1;
        case 25: return 2;
        case 35: return 4;
        case 45: return 5;
        default: return currentLevel;
    }
}

int PlatformThread::Create(Thread& thread, ThreadBodyFunction body, size_t stackSize, int processor, bool logFailure)
{
    const OsCalls& os = GetOsCalls();
    m_DefaultPriority = 0;
    m_Processor = processor;

    ThreadCreateAttributes attributes;
    attributes.stackSize = stackSize;
    if (stackSize == 0)
    {
        const int policy = GetThreadCreationPolicy();
        attributes.setScheduling = true;
        attributes.policy = policy;
        // Clamped to the policy's range, since a value outside it would make creation fail. On
        // Linux the range of SCHED_OTHER is 0 to 0, so each level ends up as 0 here.
        attributes.priority = std::min(std::max(GetPriorityForLevel(thread.GetPriority()), os.priorityMinimum(policy)), os.priorityMaximum(policy));
    }

    ThreadHandle handle = 0;
    // The thread's heap records are made here, where a lack of them can still
    // be told as a start that failed.
    HeapThreadCaches::ThreadRecords& records = thread.m_HeapRecords;
    // The thread is started only once its records exist; failing to make them is reported as
    // ENOMEM through the same path as a refused creation.
    const int error = HeapThreadCaches::MakeThreadRecords(records) ? os.createThread(&handle, attributes, body, &thread) : ENOMEM;
    if (error != 0)
    {
        HeapThreadCaches::DiscardThreadRecords(records);
        if (logFailure)
        {
            char message[512];
            snprintf(message, sizeof(message), "Failed to create thread '%s': error %d", thread.GetName(), error);
            AppendThreadRefusalCause(message, sizeof(message), error);
            LogThreadError(message, __LINE__);
        }
        m_Handle = 0;
        return error;
    }
    m_Handle = handle;

    int policy = 0;
    int priority = 0;
    if (os.getScheduling(m_Handle, &policy, &priority) == 0)
        m_DefaultPriority = priority;

    if (thread.GetPriority() != kDefaultLevel)
        ApplyPriority(thread);
    return 0;
}

void PlatformThread::Join(const Thread& thread)
{
    if (m_Handle != 0 && IsCurrentThread(m_Handle))
    {
        char message[512];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", thread.GetName());
        LogThreadError(message, kJoinSelfLine);
    }
    if (m_Handle == 0)
        return;

    const int error = GetOsCalls().joinThread(m_Handle, nullptr);
    if (error != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Error joining threads: %d", error);
        LogThreadError(message, kJoinErrorLine);
    }
    // Cleared even after a failed join, so a second Join returns early.
    m_Handle = 0;
}

void PlatformThread::ApplyPriority(Thread& thread)
{
    const OsCalls& os = GetOsCalls();
    int policy = 0;
    int current = 0;
    if (os.getScheduling(m_Handle, &policy, &current) != 0)
        return;

    // Uses the range of the policy the system reports, which may differ from the creation policy.
    const int requested = std::min(std::max(GetPriorityForLevel(thread.GetPriority()), os.priorityMinimum(policy)), os.priorityMaximum(policy));
    if (requested == current)
        return;

    // A refused change is not reported: the read-back below corrects the level.
    os.setScheduling(m_Handle, policy, requested);

    int reportedPolicy = 0;
    int reported = 0;
    if (os.getScheduling(m_Handle, &reportedPolicy, &reported) != 0 || reported == requested)
        return;
    // Reached only when the system kept another priority. If level 5 asked for 45 and the
    // read-back says 25, the level becomes 2; a value such as 30 leaves it alone.
    thread.m_Priority = GetLevelForPriority(reported, thread.m_Priority);
}
