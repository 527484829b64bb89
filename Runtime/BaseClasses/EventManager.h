#pragma once
// The process-wide store of object event entries, pooled in 32-byte bubbles.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"

struct EventEntry
{
    void* userData;
    EventEntry* next;
    Object::EventCallback callback;
    std::atomic<int32_t> referenceCount;
};

class EventManager
{
public:
    EventManager();
    ~EventManager();

    // An entry with reference count 1.
    EventEntry* AllocateEntry(Object::EventCallback callback, void* userData, EventEntry* next);
    void AddReference(EventEntry* entry) { entry->referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Returns the entry to the pool when its count reaches 0.
    void Release(EventEntry* entry);
    uint64_t GetLiveEntryCount() const { return m_LiveEntries.load(std::memory_order_relaxed); }

    static EventManager& Get();

private:
    struct Impl;
    Impl* m_Impl;
    std::atomic<uint64_t> m_LiveEntries{0};
};
