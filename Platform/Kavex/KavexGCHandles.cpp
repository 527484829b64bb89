// GC handles: numbers into a table of slots that never move. A number holds
// the slot index, the slot's generation and the weak bit, so a freed or stale
// number is recognised and ignored. Strong slots hold the object (the pages
// are uncollectable, hence roots); weak slots hold the hidden pointer as a
// disappearing link that the collector clears.
#include <atomic>
#include <mutex>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGC.h"
#include "Platform/Kavex/KavexGCInclude.h"

namespace
{
constexpr uint32_t kIndexBits = 22;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationBits = 9;
constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
constexpr uint32_t kWeakBit = 1u << 31;
constexpr uint32_t kPageSlots = 1024;
constexpr uint32_t kMaxPages = (kIndexMask + 1) / kPageSlots;
constexpr uint32_t kNoSlot = ~0u;

struct Slot
{
    uintptr_t m_Value; // the object, or its hidden pointer for weak slots
    uint32_t m_Generation; // 1..kGenerationMask; the number's generation while live
    uint32_t m_Next; // next free slot while free
    bool m_Live;
    bool m_Weak;
};

std::atomic<Slot*> gPages[kMaxPages];
std::atomic<uint32_t> gSlotCount{0};
std::atomic<int32_t> gLiveCount{0};
uint32_t gFreeHead = kNoSlot;
uint32_t gFreeTail = kNoSlot;
std::mutex gTableMutex;

Slot* SlotAt(uint32_t index)
{
    if (index >= gSlotCount.load(std::memory_order_acquire))
        return nullptr;
    Slot* page = gPages[index / kPageSlots].load(std::memory_order_acquire);
    return page ? &page[index % kPageSlots] : nullptr;
}

uint32_t MakeNumber(uint32_t index, const Slot& slot)
{
    return (slot.m_Weak ? kWeakBit : 0) | (slot.m_Generation << kIndexBits) | index;
}

// First-in first-out reuse keeps a freed number stale for as long as possible.
uint32_t TakeSlot()
{
    if (gFreeHead != kNoSlot)
    {
        const uint32_t index = gFreeHead;
        gFreeHead = SlotAt(index)->m_Next;
        if (gFreeHead == kNoSlot)
            gFreeTail = kNoSlot;
        return index;
    }
    const uint32_t index = gSlotCount.load(std::memory_order_relaxed);
    // The last index stays unused so that no number is all ones.
    if (index >= kIndexMask)
        return kNoSlot;
    const uint32_t pageIndex = index / kPageSlots;
    if (!gPages[pageIndex].load(std::memory_order_relaxed))
    {
        Slot* page = static_cast<Slot*>(KavexGCAllocateUncollectable(sizeof(Slot) * kPageSlots));
        if (!page)
            return kNoSlot;
        gPages[pageIndex].store(page, std::memory_order_release);
    }
    gSlotCount.store(index + 1, std::memory_order_release);
    return index;
}

uint32_t NewHandle(KavexObject* object, bool weak)
{
    if (!object)
        return 0;
    const std::lock_guard<std::mutex> lock(gTableMutex);
    const uint32_t index = TakeSlot();
    if (index == kNoSlot)
        return 0;
    Slot& slot = *SlotAt(index);
    slot.m_Generation = slot.m_Generation % kGenerationMask + 1;
    slot.m_Live = true;
    slot.m_Weak = weak;
    slot.m_Next = kNoSlot;
    if (weak)
    {
        slot.m_Value = GC_HIDE_POINTER(object);
        GC_general_register_disappearing_link(reinterpret_cast<void**>(&slot.m_Value), object);
    }
    else
        slot.m_Value = reinterpret_cast<uintptr_t>(object);
    gLiveCount.fetch_add(1, std::memory_order_relaxed);
    return MakeNumber(index, slot);
}

Slot* LiveSlot(uint32_t handle)
{
    Slot* slot = SlotAt(handle & kIndexMask);
    if (!slot || !slot->m_Live || MakeNumber(handle & kIndexMask, *slot) != handle)
        return nullptr;
    return slot;
}

void FreeSlot(uint32_t index, Slot& slot)
{
    if (slot.m_Weak)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(&slot.m_Value));
    slot.m_Value = 0;
    slot.m_Live = false;
    slot.m_Next = kNoSlot;
    if (gFreeTail != kNoSlot)
        SlotAt(gFreeTail)->m_Next = index;
    else
        gFreeHead = index;
    gFreeTail = index;
    gLiveCount.fetch_sub(1, std::memory_order_relaxed);
}

struct WeakRead
{
    uint32_t m_Handle;
    KavexObject* m_Result;
};

// Under the allocation lock the collector cannot clear the link halfway.
void* ReadWeakLocked(void* data)
{
    WeakRead* read = static_cast<WeakRead*>(data);
    const Slot* slot = LiveSlot(read->m_Handle);
    if (slot && slot->m_Value)
        read->m_Result = static_cast<KavexObject*>(GC_REVEAL_POINTER(slot->m_Value));
    return nullptr;
}
} // namespace

uint32_t KavexGCHandleNew(KavexObject* object, bool)
{
    return NewHandle(object, false);
}

uint32_t KavexGCHandleNewWeak(KavexObject* object, bool)
{
    return NewHandle(object, true);
}

KavexObject* KavexGCHandleGetTarget(uint32_t handle)
{
    if (!(handle & kWeakBit))
    {
        const Slot* slot = LiveSlot(handle);
        return slot ? reinterpret_cast<KavexObject*>(slot->m_Value) : nullptr;
    }
    // Fast path: when no collection ran between the two counter reads, the
    // object was not reclaimed while its pointer was hidden, and from the
    // return on the pointer is in a register or on the stack, where the
    // collector sees it. Otherwise read again under the allocation lock.
    const GC_word collections = GC_get_gc_no();
    const Slot* slot = LiveSlot(handle);
    const uintptr_t hidden = slot ? __atomic_load_n(&slot->m_Value, __ATOMIC_ACQUIRE) : 0;
    KavexObject* const result = hidden ? static_cast<KavexObject*>(GC_REVEAL_POINTER(hidden)) : nullptr;
    if (GC_get_gc_no() == collections)
        return result;
    WeakRead read{handle, nullptr};
    GC_call_with_alloc_lock(&ReadWeakLocked, &read);
    return read.m_Result;
}

void KavexGCHandleFree(uint32_t handle)
{
    const std::lock_guard<std::mutex> lock(gTableMutex);
    if (Slot* slot = LiveSlot(handle))
        FreeSlot(handle & kIndexMask, *slot);
}

int32_t KavexGCHandleGetLiveCount()
{
    return gLiveCount.load(std::memory_order_relaxed);
}

void KavexGCHandlesReset()
{
    const std::lock_guard<std::mutex> lock(gTableMutex);
    const uint32_t count = gSlotCount.load(std::memory_order_relaxed);
    for (uint32_t index = 0; index < count; ++index)
    {
        Slot& slot = *SlotAt(index);
        if (slot.m_Live)
            FreeSlot(index, slot);
    }
}
