#pragma once
// Maps resource ids (texture ids) to the device's record of the resource: a
// fixed top level of pages made on first use, so a lookup takes no lock and
// memory grows only with the ids in use. Lookups run on any thread; page
// creation is serialised. Entries are atomics (stored with release, read with
// acquire): a reader on another thread sees the old record or the new one,
// and a new record's contents with it.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

class GfxResourceIDMap
{
    using Entry = std::atomic<void*>;
    static_assert(sizeof(Entry) == sizeof(void*) && Entry::is_always_lock_free);

public:
    static constexpr uint32_t kPageCount = 1024;
    static constexpr uint32_t kEntriesPerPage = 1024;
    static constexpr uint32_t kMaxID = kPageCount * kEntriesPerPage - 1;

    explicit GfxResourceIDMap(bool keepPagesOnDestroy = false) : m_KeepPagesOnDestroy(keepPagesOnDestroy) {}
    ~GfxResourceIDMap();
    GfxResourceIDMap(const GfxResourceIDMap&) = delete;
    GfxResourceIDMap& operator=(const GfxResourceIDMap&) = delete;

    // Null for an id not stored or out of range (reported); never allocates.
    // Inline: it runs for every bound texture.
    void* GetResource(uint32_t id) const
    {
        if (id > kMaxID) [[unlikely]]
            return ReportOutOfRange(id, "GetResource");
        const Entry* page = m_Pages[id >> 10].load(std::memory_order_acquire);
        return page ? page[id & (kEntriesPerPage - 1)].load(std::memory_order_acquire) : nullptr;
    }
    // Null clears the id; an out-of-range id is reported and nothing stored.
    void SetResource(uint32_t id, void* record);
    void FreeAllPages();
    uint32_t GetPageCountInUse() const;

private:
    Entry* GetOrCreatePage(uint32_t pageIndex);
    // Logs the id and the operation; null.
    static void* ReportOutOfRange(uint32_t id, const char* operation);

    std::atomic<Entry*> m_Pages[kPageCount] = {};
    bool m_KeepPagesOnDestroy;
    Mutex m_PageLock;
};

// The engine's map of texture ids; its pages live until the process ends.
GfxResourceIDMap& GetTextureIdMap();
