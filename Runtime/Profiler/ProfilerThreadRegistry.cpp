/*
 * Keeps a list of threads and a list of callbacks, and tells each callback about each thread once,
 * whichever of the two came first. Both register methods hold callbacksMutex from start to finish,
 * so a thread is either replayed to a new callback or announced to it, not both. Where both locks
 * are needed, callbacksMutex is taken before threadsLock; keep that order to avoid a deadlock.
 */
#include "Runtime/Profiler/ProfilerThreadRegistry.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Profiler/ProfilerThreadRegistry";

struct ThreadRecord
{
    uint64_t threadId;
    core::string groupName;
    core::string threadName;

    ProfilerThreadDescriptor Describe() const { return {threadId, groupName.c_str(), threadName.c_str()}; }
};

struct ThreadCallbackEntry
{
    ProfilerThreadCallback callback;
    void* userData;
};
}

// Two engine strings and an integer: nothing points into the record.
template <>
struct IsTriviallyRelocatable<ThreadRecord> : std::true_type
{
};

class ProfilerThreadRegistryState
{
public:
    SemaphoreReadWriteLock threadsLock;
    dynamic_array<ThreadRecord> threads{kMemProfiler};
    Mutex callbacksMutex;
    dynamic_array<ThreadCallbackEntry> callbacks{kMemProfiler};
};

ProfilerThreadRegistry::ProfilerThreadRegistry()
{
    void* memory = AllocateMemory(sizeof(ProfilerThreadRegistryState), alignof(ProfilerThreadRegistryState), kMemProfiler, 0, kSourceFile, __LINE__);
    m_State = new (memory) ProfilerThreadRegistryState();
}

ProfilerThreadRegistry::~ProfilerThreadRegistry()
{
    // The state was built with placement new, so its destructor is run by hand before the memory
    // goes back under the same label.
    m_State->~ProfilerThreadRegistryState();
    FreeMemory(m_State, kMemProfiler);
}

void ProfilerThreadRegistry::RegisterThread(uint64_t threadId, const char* groupName, const char* threadName)
{
    // Null names become empty strings. Ids are not compared, so registering one twice stores and
    // counts two records.
    ThreadRecord record{threadId, core::string(groupName ? groupName : "", kMemProfiler), core::string(threadName ? threadName : "", kMemProfiler)};
    Mutex::AutoLock callbacksLock(m_State->callbacksMutex);
    {
        SemaphoreReadWriteLock::AutoWriteLock lock(m_State->threadsLock);
        m_State->threads.push_back(record);
    }
    // Describes the local copy, so threadsLock is not held during the callbacks. The name pointers
    // die with this record; a callback that keeps a name must copy it.
    const ProfilerThreadDescriptor descriptor = record.Describe();
    for (uint64_t i = 0; i < m_State->callbacks.size(); ++i)
        m_State->callbacks[i].callback(&descriptor, m_State->callbacks[i].userData);
}

void ProfilerThreadRegistry::RegisterThreadCallback(ProfilerThreadCallback callback, void* userData)
{
    if (!callback)
        return;
    Mutex::AutoLock callbacksLock(m_State->callbacksMutex);
    m_State->callbacks.push_back(ThreadCallbackEntry{callback, userData});
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->threadsLock);
    for (const ThreadRecord& record : m_State->threads)
    {
        const ProfilerThreadDescriptor descriptor = record.Describe();
        callback(&descriptor, userData);
    }
}

void ProfilerThreadRegistry::UnregisterThreadCallback(ProfilerThreadCallback callback, void* userData)
{
    // Waits for a round of callbacks running on another thread, so once this returns no such round
    // can still use userData through the removed entry.
    Mutex::AutoLock callbacksLock(m_State->callbacksMutex);
    dynamic_array<ThreadCallbackEntry>& callbacks = m_State->callbacks;
    for (ThreadCallbackEntry* entry = callbacks.begin(); entry != callbacks.end(); ++entry)
    {
        if (entry->callback == callback && entry->userData == userData)
        {
            // Erasing shifts the entries under the iterator, so the loop stops here. A pair
            // registered twice needs two calls.
            callbacks.erase(entry);
            return;
        }
    }
}

uint64_t ProfilerThreadRegistry::GetThreadCount() const
{
    SemaphoreReadWriteLock::AutoReadLock lock(m_State->threadsLock);
    return m_State->threads.size();
}
