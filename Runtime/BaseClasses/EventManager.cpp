/*
 * Hands out reference-counted event entries from one shared pool and takes each back when its last
 * reference goes. The spin lock is held just around the pool calls, while the counts are atomics
 * outside it.
 */
#include "Runtime/BaseClasses/EventManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RuntimeStatic.h"

static_assert(sizeof(EventEntry) <= 32, "event entries are 32-byte pool bubbles");

struct EventManager::Impl
{
    MemoryPool pool{kMemManager, true, "EventManager", 32, 4096};
    // The pool takes no locks; objects may be destroyed off the main thread.
    ReadWriteSpinLock lock;
};

EventManager::EventManager()
{
    void* memory = AllocateMemory(sizeof(Impl), alignof(Impl), kMemManager, 0, "Runtime/BaseClasses/EventManager", __LINE__);
    m_Impl = new (memory) Impl();
}

EventManager::~EventManager()
{
    m_Impl->~Impl();
    FreeMemory(m_Impl, kMemManager);
}

EventEntry* EventManager::AllocateEntry(Object::EventCallback callback, void* userData, EventEntry* next)
{
    void* memory;
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Impl->lock);
        memory = m_Impl->pool.Allocate(sizeof(EventEntry));
    }
    if (!memory)
        return nullptr;
    // The new entry starts with count 1, the caller's own reference, so a single Release without
    // an AddReference frees it.
    EventEntry* entry = new (memory) EventEntry{userData, next, callback, {1}};
    m_LiveEntries.fetch_add(1, std::memory_order_relaxed);
    return entry;
}

void EventManager::Release(EventEntry* entry)
{
    // fetch_sub gives the value before the subtraction: 2 means another holder remains, 1 means
    // this was the last reference.
    if (entry->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    entry->~EventEntry();
    m_LiveEntries.fetch_sub(1, std::memory_order_relaxed);
    ReadWriteSpinLock::AutoWriteLock lock(m_Impl->lock);
    m_Impl->pool.Deallocate(entry);
}

namespace
{
RuntimeStatic<EventManager> gEventManager(kMemManager, "BaseClasses", "EventManager", RuntimeStaticCreation::kOnFirstUse);
}

EventManager& EventManager::Get()
{
    return *gEventManager.Get();
}
