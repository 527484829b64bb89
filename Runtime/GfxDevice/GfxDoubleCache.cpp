#include "Runtime/GfxDevice/GfxDoubleCache.h"

// Retired tables wait here until the end of the frame. The frame's
// end-of-frame queue will take them over; until then whoever ends the frame
// (the tests, later the frame loop) calls RunGfxDoubleCacheDeletions.
namespace
{
struct PendingDeletion
{
    void* table;
    void (*destroy)(void*);
    PendingDeletion* next;
};

PendingDeletion* gPendingDeletions = nullptr;
uint64_t gPendingDeletionCount = 0;

Mutex& PendingMutex()
{
    static Mutex mutex;
    return mutex;
}
}

void GfxDoubleCacheDeleteAtEndOfFrame(void* table, void (*destroy)(void* table))
{
    void* memory = AllocateMemory(sizeof(PendingDeletion), alignof(PendingDeletion), kMemGfxDevice, kAllocateOptionNone,
                                  "Runtime/GfxDevice/GfxDoubleCache", __LINE__);
    // Without a record the table stays alive rather than being freed under a reader.
    if (!memory)
        return;
    Mutex::AutoLock lock(PendingMutex());
    gPendingDeletions = new (memory) PendingDeletion{table, destroy, gPendingDeletions};
    ++gPendingDeletionCount;
}

void RunGfxDoubleCacheDeletions()
{
    PendingDeletion* due = nullptr;
    {
        Mutex::AutoLock lock(PendingMutex());
        due = gPendingDeletions;
        gPendingDeletions = nullptr;
        gPendingDeletionCount = 0;
    }
    while (due)
    {
        PendingDeletion* next = due->next;
        due->destroy(due->table);
        FreeMemory(due, kMemGfxDevice);
        due = next;
    }
}

uint64_t GetGfxDoubleCachePendingDeletionCount()
{
    Mutex::AutoLock lock(PendingMutex());
    return gPendingDeletionCount;
}
