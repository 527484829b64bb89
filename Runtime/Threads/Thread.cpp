/*
 * Starts an engine thread through PlatformThread, gives it its name, heap records and temporary
 * allocator, and reports a start the system refuses. Run fills the fields the new thread will read
 * and then creates it; RunThreadWrapper runs on that thread and calls the entry. m_Running and
 * m_QuitRequested are the atomics both sides share. Run refuses while a handle is still stored, so
 * join with WaitForExit between two runs.
 */
#include "Runtime/Threads/Thread.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/OutOfMemoryReport.h"
#include "Runtime/Utilities/AddressSpaceLimit.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Threads/Thread";
// The system keeps at most 15 bytes of a thread name.
constexpr size_t kMaxSystemNameLength = 15;
}

namespace
{
void FormatThreadStartFailure(char* message, size_t capacity, const char* feature, int error)
{
    snprintf(message, capacity, "%s: the system refused a thread (error %d)", feature, error);
    AppendThreadRefusalCause(message, capacity, error);
}
} // namespace

// Other errors leave the message as FormatThreadStartFailure wrote it.
void AppendThreadRefusalCause(char* message, size_t capacity, int error)
{
    // A stack or a heap record the system has no room for.
    if (error == EAGAIN || error == ENOMEM)
        AppendAddressSpaceCause(message, capacity, "its stack");
}

void LogThreadStartFailure(const char* feature, int error, const char* file, int line)
{
    char message[512];
    FormatThreadStartFailure(message, sizeof(message), feature, error);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, file, line));
}

void EndStartUpWithoutThread(const char* feature, int error, const char* file, int line)
{
    char message[512];
    FormatThreadStartFailure(message, sizeof(message), feature, error);
    // The out-of-memory text goes in front in a string of its own, so the 512 bytes stay free for
    // the feature and the cause.
    const core::string text = core::string(kOutOfMemoryShortText) + message;
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeError, file, line));
    EndFailedStartUp();
}

Thread::Thread() = default;

Thread::~Thread() = default;

void Thread::SetName(const char* name)
{
    // A null name becomes an empty one, and RunThreadWrapper then makes no call to name the system
    // thread.
    m_Name.assign(name ? name : "");
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor, StartFailure failure)
{
    if (m_Thread.m_Handle != 0)
    {
        char message[512];
        snprintf(message, sizeof(message), "Thread '%s' is already running; join it before running it again", GetName());
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    m_QuitRequested.store(false);
    m_UserData = userData;
    m_EntryPoint = entry;
    // Set before the thread exists: a short entry can finish before Create returns, and its store
    // of false must come last.
    m_Running.store(true);
    m_StartError = m_Thread.Create(*this, RunThreadWrapper, stackSize, processor, failure == StartFailure::kLogged);
    if (m_StartError != 0)
    {
        m_Running.store(false);
        return false;
    }
    return true;
}

void Thread::WaitForExit(bool signalQuit)
{
    // Quitting is only a request: the entry has to poll IsQuitSignaled, and the join lasts until
    // it returns.
    if (IsRunning() && signalQuit)
        SignalQuit();
    m_Thread.Join(*this);
    m_Running.store(false);
}

void Thread::SignalQuit() { m_QuitRequested.store(true); }

void Thread::SetPriority(int level)
{
    if (level == m_Priority)
        return;
    m_Priority = level;
    if (IsRunning() && m_Thread.m_Handle != 0)
        m_Thread.ApplyPriority(*this);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    HeapThreadCaches::AdoptThreadRecords(thread->m_HeapRecords);
    GetMemoryManager()->ThreadInitialize(thread->m_TempAllocatorSize);
    // The processor request has no effect here: affinity is left to the system.

    if (thread->m_Name.size() != 0)
    {
        char systemName[kMaxSystemNameLength + 1];
        // A name of 20 characters keeps its first 15; the array has one more byte for the
        // terminator.
        const size_t length = strnlen(thread->m_Name.c_str(), kMaxSystemNameLength);
        memcpy(systemName, thread->m_Name.c_str(), length);
        systemName[length] = '\0';
        GetOsCalls().setCurrentThreadName(systemName);
    }

    void* const result = thread->m_EntryPoint(thread->m_UserData);

    // The owner may reuse the Thread once running is clear: no member access after this.
    thread->m_Running.store(false);
    GetMemoryManager()->ThreadCleanup();
    return result;
}
