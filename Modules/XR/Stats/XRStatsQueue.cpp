/*
 * Passes records from many writers to one reader without locks: a writer claims a position through
 * m_Reserved, fills that slot and marks it ready, and the reader frees the slot for the next lap.
 */
#include "Modules/XR/Stats/XRStatsQueue.h"
#include "Modules/XR/Stats/XRStats.h"

XRStatsQueue::XRStatsQueue()
{
    for (uint32_t i = 0; i < kCapacity; ++i)
        m_Slots[i].sequence.store(i, std::memory_order_relaxed);
}

bool XRStatsQueue::Push(const XRStatRecord& record)
{
    uint32_t position = m_Reserved.load(std::memory_order_relaxed);
    Slot* slot;
    for (;;)
    {
        slot = &m_Slots[position & (kCapacity - 1)];
        const uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
        // For position 2053, slot 5 holds 2053 when free, 6 while last lap's record waits, and
        // 2054 once another writer has filled it; the signed difference still works when positions
        // wrap.
        const int32_t ahead = static_cast<int32_t>(sequence - position);
        if (ahead == 0)
        {
            if (m_Reserved.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (ahead < 0)
            return false; // the slot's record of one lap ago is not drained yet
        else
            position = m_Reserved.load(std::memory_order_relaxed);
    }
    slot->index = record.index;
    slot->value = record.value;
    slot->frame = record.frame;
    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool XRStatsQueue::Pop(XRStatRecord& record)
{
    Slot& slot = m_Slots[m_Read & (kCapacity - 1)];
    if (slot.sequence.load(std::memory_order_acquire) != m_Read + 1)
        return false;
    record = {slot.index, slot.value, slot.frame};
    slot.sequence.store(m_Read + kCapacity, std::memory_order_release);
    ++m_Read;
    return true;
}
