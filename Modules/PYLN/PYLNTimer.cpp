#include "Modules/PYLN/PYLNTimer.h"
#include <new>
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNTimer";
constexpr uint32_t kPYLNSlotListOrder[kPYLNTimerListCount] = {kPYLNTimerConnectAttempts, kPYLNTimerPingsAndTimeouts,
                                                              kPYLNTimerDelayedMessages, kPYLNTimerSendUnmarked, kPYLNTimerSendMarked};
} // namespace

PYLNTimer::PYLNTimer(uint32_t resolution, uint32_t span, uint32_t now)
    // A resolution of 0 would divide by zero everywhere below.
    : m_Resolution(resolution ? resolution : 1)
{
    const uint64_t slots = uint64_t(span / m_Resolution) + 1;
    m_SlotCount = slots > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(slots);
    m_Slots = static_cast<PYLNTimerSlot*>(
        AllocateMemory(sizeof(PYLNTimerSlot) * size_t(m_SlotCount), alignof(PYLNTimerSlot), kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t i = 0; i < m_SlotCount; ++i)
        new (&m_Slots[i]) PYLNTimerSlot();
    m_CurrentTime = Truncate(now);
    m_NextFiringTime = m_CurrentTime + kIdleDistance;
}

PYLNTimer::~PYLNTimer()
{
    for (uint32_t i = 0; i < m_SlotCount; ++i)
        m_Slots[i].~PYLNTimerSlot();
    FreeMemory(m_Slots, kMemNetwork);
}

bool PYLNTimer::Insert(uint32_t list, PYLNListNode* entry, uint32_t delay, uint32_t now)
{
    if (entry->IsInList() || list >= kPYLNTimerListCount)
        return false;
    if (!m_Armed)
        m_CurrentTime = Truncate(now);
    const uint32_t offset = Truncate(delay + now) - m_CurrentTime;
    uint32_t steps = int32_t(offset) < int32_t(m_Resolution) ? 1 : offset / m_Resolution;
    if (steps > m_SlotCount - 1)
        steps = m_SlotCount - 1;
    PYLNTimerSlot& slot = m_Slots[(m_CurrentIndex + steps) % m_SlotCount];
    slot.m_Lists[list].PushBack(entry);
    slot.m_Marked = true;
    const uint32_t due = (int32_t(offset) < int32_t(m_Resolution) ? m_Resolution : offset) + m_CurrentTime;
    if (!m_Armed || PYLNTimeIsLater(m_NextFiringTime, due))
        m_NextFiringTime = due;
    m_Armed = true;
    return true;
}

bool PYLNTimer::InsertEvent(uint32_t list, PYLNListNode* entry, uint32_t delay, uint32_t now)
{
    if (entry->IsInList())
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Event has already in the list");
        return false;
    }
    return Insert(list, entry, delay, now);
}

PYLNTimerSlot* PYLNTimer::Advance(uint32_t now)
{
    const uint32_t target = Truncate(now);
    if (!m_Armed)
    {
        m_CurrentTime = target;
        return nullptr;
    }
    if (PYLNTimeIsLater(m_CurrentTime, target))
        return nullptr;
    if (PYLNTimeIsLater(m_NextFiringTime, target))
    {
        m_CurrentIndex = uint32_t((uint64_t(m_CurrentIndex) + (target - m_CurrentTime) / m_Resolution) % m_SlotCount);
        m_CurrentTime = target;
        return nullptr;
    }
    m_CurrentIndex = uint32_t((uint64_t(m_CurrentIndex) + (m_NextFiringTime - m_CurrentTime) / m_Resolution) % m_SlotCount);
    m_CurrentTime = m_NextFiringTime;
    PYLNTimerSlot& slot = m_Slots[m_CurrentIndex];
    const bool due = slot.m_Marked;
    slot.m_Marked = false;
    FindNextFiringTime();
    return due ? &slot : nullptr;
}

void PYLNTimer::FindNextFiringTime()
{
    for (uint32_t step = 1; step < m_SlotCount; ++step)
    {
        if (m_Slots[(m_CurrentIndex + step) % m_SlotCount].m_Marked)
        {
            m_NextFiringTime = m_CurrentTime + step * m_Resolution;
            return;
        }
    }
    m_Armed = false;
    m_NextFiringTime = m_CurrentTime + kIdleDistance;
}

void PYLNTimer::DrainSlot(PYLNTimerSlot& slot, Visitor visit, void* userData)
{
    for (uint32_t list : kPYLNSlotListOrder)
    {
        // Taken out first, so that entries linked again while visiting wait
        // for their own slot.
        PYLNList due;
        slot.m_Lists[list].MoveAllTo(due);
        while (PYLNListNode* entry = due.PopFront())
            visit(list, entry, userData);
    }
}
