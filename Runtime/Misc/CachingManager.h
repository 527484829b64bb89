#pragma once
// The engine's caches and their release at shut-down. A Cache is reference
// counted (any thread may drop a reference; the last one destroys it), runs a
// worker thread and holds some of its files locked; destroying it stops the
// worker first, then unlocks and deletes those files. The manager lists the
// caches it holds a reference to; a second list is kept apart from it.
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class FileEntryData;

class Cache
{
public:
    // A cache allocated under label, with the caller's one reference.
    static Cache* Create(MemLabelId label);
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The caller that drops the last reference destroys the cache.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // The cache takes a file entry allocated under kMemFile and holding its file
    // locked; null records the name without a file.
    void AddCachedFile(const core::string& name, FileEntryData* lockedEntry);

    Thread& GetWorker() { return m_Worker; }
    // Set before the worker is joined; the worker's loop ends on it.
    bool IsQuitRequested() const { return m_Quit.load(std::memory_order_acquire); }

private:
    explicit Cache(MemLabelId label);
    ~Cache();

    template <class Value>
    using NameMap = std::map<core::string, Value, std::less<core::string>, LabelledAllocator<std::pair<const core::string, Value>>>;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    core::string m_Name;
    core::string m_Path;
    Thread m_Worker;
    Mutex m_Mutex;
    std::atomic<bool> m_Quit{false};
    NameMap<FileEntryData*> m_CachedFiles; // guarded by m_Mutex
    NameMap<uint64_t> m_KnownEntries;
};

class CachingManager
{
public:
    CachingManager();
    // Releases the second cache list, then the manager's own caches in order.
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Each entry holds one reference.
    dynamic_array<Cache*>& GetCaches() { return m_Caches; }

private:
    dynamic_array<Cache*> m_Caches;
    uint64_t m_MaximumBytes = 0;
    uint64_t m_UsedBytes = 0;
};

// Null until something creates the manager.
CachingManager* GetCachingManagerPtr();
CachingManager& CreateCachingManager();
// The list kept apart from the manager's (created on first use); each entry
// holds one reference.
dynamic_array<Cache*>& GetDetachedCacheList();
// The shut-down release: the manager (when it exists), then the list's holder.
void ReleaseCachingManager();
bool HasDetachedCacheListHolder();
