/*
 * Builds and tears down the process-wide caching manager, the reference-counted caches and the
 * detached list kept beside them. The manager and the list's holder are created on first request
 * and last until ReleaseCachingManager, which the static cleanup entry runs. Objects are
 * constructed by hand in labelled memory, so each deletion runs the destructor and then frees the
 * block under its label.
 */
#include "Runtime/Misc/CachingManager.h"
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/CachingManager";

// Points at the detached cache list, or null.
struct DetachedCacheListHolder
{
    dynamic_array<Cache*>* list = nullptr;
};

CachingManager* gCachingManager = nullptr;
DetachedCacheListHolder* gDetachedCacheListHolder = nullptr;

// Running out of memory here is fatal (no return-null option).
template <class T, class... Args>
T* NewCachingObject(MemLabelId label, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), label, 0, kSourceFile, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

// The label must be the one the object was allocated under. Null is accepted, so callers can pass
// a global that was never created.
template <class T>
void DeleteCachingObject(T* object, MemLabelId label)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, label);
}

DetachedCacheListHolder& GetDetachedCacheListHolder()
{
    if (!gDetachedCacheListHolder)
        gDetachedCacheListHolder = NewCachingObject<DetachedCacheListHolder>(kMemCachingManager);
    return *gDetachedCacheListHolder;
}

// Reaching the holder through its getter creates one when none exists, so ReleaseCachingManager
// deletes the holder only after this has run.
void ReleaseDetachedCacheList()
{
    DetachedCacheListHolder& holder = GetDetachedCacheListHolder();
    if (!holder.list)
        return;
    for (Cache* cache : *holder.list)
        cache->Release();
    holder.list->clear_dealloc();
    DeleteCachingObject(holder.list, kMemCachingManager);
    holder.list = nullptr;
}
} // namespace

Cache* Cache::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(Cache), alignof(Cache), label, 0, kSourceFile, __LINE__);
    return new (memory) Cache(label);
}

// The given label covers only the cache's own block; its strings and maps allocate under
// kMemCachingManager.
Cache::Cache(MemLabelId label)
    : m_Label(label), m_Name(kMemCachingManager), m_Path(kMemCachingManager), m_CachedFiles(LabelledAllocator<std::pair<const core::string, FileEntryData*>>(kMemCachingManager)),
      m_KnownEntries(LabelledAllocator<std::pair<const core::string, uint64_t>>(kMemCachingManager))
{
}

void Cache::Release()
{
    // fetch_sub returns the count before the subtraction: of two owners, the first sees 2 and
    // returns, the second sees 1 and destroys. The acquire-release order makes the other threads'
    // earlier writes visible to the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first, because the member is gone once the destructor has run and FreeMemory
    // still needs it.
    const MemLabelId label = m_Label;
    this->~Cache();
    FreeMemory(this, label);
}

void Cache::AddCachedFile(const core::string& name, FileEntryData* lockedEntry)
{
    Mutex::AutoLock lock(m_Mutex);
    // A new name gets a null slot from operator[], so adding and replacing share one path. Passing
    // the same entry again keeps it; a different one destroys the old entry.
    FileEntryData*& slot = m_CachedFiles[name];
    if (slot && slot != lockedEntry)
        DeleteCachingObject(slot, kMemFile);
    slot = lockedEntry;
}

Cache::~Cache()
{
    // The worker ends before anything it may touch goes away.
    m_Quit.store(true, std::memory_order_release);
    m_Worker.WaitForExit(true);
    {
        Mutex::AutoLock lock(m_Mutex);
        for (auto& [name, entry] : m_CachedFiles)
        {
            if (!entry)
                continue;
            entry->Lock(kFileLockUnlock, nullptr);
            entry->Delete(false);
            DeleteCachingObject(entry, kMemFile); // releases the entry through its handler
            entry = nullptr;
        }
    }
    m_CachedFiles.clear();
    m_KnownEntries.clear();
}

CachingManager::CachingManager() : m_Caches(kMemCachingManager) {}

CachingManager::~CachingManager()
{
    ReleaseDetachedCacheList();
    for (Cache* cache : m_Caches)
        cache->Release();
    m_Caches.clear_dealloc();
    m_MaximumBytes = 0;
    m_UsedBytes = 0;
}

CachingManager* GetCachingManagerPtr()
{
    return gCachingManager;
}

CachingManager& CreateCachingManager()
{
    if (!gCachingManager)
        gCachingManager = NewCachingObject<CachingManager>(kMemCachingManager);
    return *gCachingManager;
}

dynamic_array<Cache*>& GetDetachedCacheList()
{
    DetachedCacheListHolder& holder = GetDetachedCacheListHolder();
    // The first label is for the list object itself, the second goes to its constructor.
    if (!holder.list)
        holder.list = NewCachingObject<dynamic_array<Cache*>>(kMemCachingManager, kMemCachingManager);
    return *holder.list;
}

bool HasDetachedCacheListHolder()
{
    return gDetachedCacheListHolder != nullptr;
}

// The manager goes first because its destructor walks the detached list through the holder.
// Nulling both globals makes a second call harmless and lets a later request create them afresh.
void ReleaseCachingManager()
{
    if (gCachingManager)
    {
        DeleteCachingObject(gCachingManager, kMemCachingManager);
        gCachingManager = nullptr;
    }
    DeleteCachingObject(gDetachedCacheListHolder, kMemCachingManager);
    gDetachedCacheListHolder = nullptr;
}

static StaticInitCleanupEntry gCachingManagerStaticInit(nullptr, [](void*) { ReleaseCachingManager(); }, 0);
