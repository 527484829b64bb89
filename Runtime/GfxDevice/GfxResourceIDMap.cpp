/*
 * Stores and frees the two-level table behind the resource id lookup. SetResource picks the page
 * from the id's upper bits and the entry from its low ten, and goes through GetOrCreatePage when
 * the page is missing. Pages stay in place once made, even if their entries are all cleared, until
 * FreeAllPages runs.
 */
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kResourceIDMapFile = "Runtime/GfxDevice/GfxResourceIDMap";
constexpr size_t kPageBytes = GfxResourceIDMap::kEntriesPerPage * sizeof(void*);
constexpr size_t kPageAlignment = 64;
} // namespace

GfxResourceIDMap::~GfxResourceIDMap()
{
    if (!m_KeepPagesOnDestroy)
        FreeAllPages();
}

void* GfxResourceIDMap::ReportOutOfRange(uint32_t id, const char* operation)
{
    char message[128];
    std::snprintf(message, sizeof(message), "Resource ID out of range in %s: %u (max is %u)", operation, id, kMaxID);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kResourceIDMapFile, __LINE__));
    return nullptr;
}

void GfxResourceIDMap::SetResource(uint32_t id, void* record)
{
    if (id > kMaxID)
    {
        ReportOutOfRange(id, "SetResource");
        return;
    }
    Entry* page = m_Pages[id >> 10].load(std::memory_order_acquire);
    if (!page)
        page = GetOrCreatePage(id >> 10);
    // Id 5000 goes to page 4 (5000 >> 10), entry 904 (5000 - 4 * 1024).
    page[id & (kEntriesPerPage - 1)].store(record, std::memory_order_release);
}

GfxResourceIDMap::Entry* GfxResourceIDMap::GetOrCreatePage(uint32_t pageIndex)
{
    Mutex::AutoLock lock(m_PageLock);
    // Loaded again under the lock: another thread may have made the page since the caller saw
    // null, and a second page would drop its entries.
    Entry* page = m_Pages[pageIndex].load(std::memory_order_acquire);
    if (!page)
    {
        void* memory = AllocateMemory(kPageBytes, kPageAlignment, kMemGfxDevice, 0, kResourceIDMapFile, __LINE__);
        page = static_cast<Entry*>(memory);
        for (uint32_t i = 0; i < kEntriesPerPage; ++i)
            new (&page[i]) Entry(nullptr);
        m_Pages[pageIndex].store(page, std::memory_order_release);
    }
    return page;
}

void GfxResourceIDMap::FreeAllPages()
{
    // The lock holds off page creation only. Lookups don't take it, so none may be running here.
    Mutex::AutoLock lock(m_PageLock);
    for (std::atomic<Entry*>& slot : m_Pages)
    {
        if (Entry* page = slot.load(std::memory_order_acquire))
        {
            slot.store(nullptr, std::memory_order_release);
            FreeMemory(page, kMemGfxDevice);
        }
    }
}

uint32_t GfxResourceIDMap::GetPageCountInUse() const
{
    uint32_t count = 0;
    for (const std::atomic<Entry*>& slot : m_Pages)
        count += slot.load(std::memory_order_acquire) ? 1 : 0;
    return count;
}

GfxResourceIDMap& GetTextureIdMap()
{
    static GfxResourceIDMap sTextureIdMap(true);
    return sTextureIdMap;
}
