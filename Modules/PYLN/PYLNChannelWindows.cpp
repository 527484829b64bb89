#include "Modules/PYLN/PYLNChannelWindows.h"
#include <cstring>
#include "Modules/PYLN/PYLNEvent.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNChannelWindows";
}

PYLNOrderWindow::PYLNOrderWindow(uint32_t slotCount)
    : m_Slots(kMemNetwork)
{
    m_Slots.resize_filled(slotCount ? slotCount : 1, nullptr);
}

uint32_t PYLNOrderWindow::Receive(uint8_t sequence, PYLNEvent* message, IPYLNChannelSink& sink)
{
    const uint32_t size = uint32_t(m_Slots.size());
    const uint32_t reach = size < 128 ? size : 128;
    const uint8_t distance = uint8_t(sequence - m_NextExpected);
    PYLNEvent*& slot = m_Slots[(m_Start + distance) % size];
    if (distance >= reach || slot != nullptr)
    {
        sink.Drop(message);
        return 0;
    }
    slot = message;
    uint32_t delivered = 0;
    while (m_Slots[m_Start] != nullptr)
    {
        PYLNEvent* next = m_Slots[m_Start];
        m_Slots[m_Start] = nullptr;
        m_Start = (m_Start + 1) % size;
        ++m_NextExpected;
        ++delivered;
        sink.Deliver(next);
    }
    return delivered;
}

void PYLNOrderWindow::Reset(IPYLNChannelSink& sink)
{
    for (PYLNEvent*& message : m_Slots)
    {
        if (message != nullptr)
            sink.Drop(message);
        message = nullptr;
    }
    m_Start = 0;
    m_NextExpected = 1;
}

PYLNReassembly::PYLNReassembly(uint32_t slotCount, bool ordered, bool reliable)
    : m_Ordered(ordered)
    , m_Reliable(reliable)
{
    m_Slots.resize_zeroed(slotCount ? slotCount : 1);
}

PYLNReassembly::~PYLNReassembly()
{
    for (Slot& slot : m_Slots)
        ClearSlot(slot, nullptr);
}

void PYLNReassembly::ClearSlot(Slot& slot, IPYLNChannelSink* sink)
{
    if (slot.fragments != nullptr)
    {
        for (uint32_t i = 0; i < slot.total; ++i)
        {
            if (slot.fragments[i] != nullptr && sink != nullptr)
                sink->Drop(slot.fragments[i]);
        }
        FreeMemory(slot.fragments, kMemNetwork);
        slot.fragments = nullptr;
    }
    memset(slot.present, 0, sizeof(slot.present));
    slot.received = 0;
    slot.total = 0;
    slot.done = false;
}

void PYLNReassembly::AdvanceOldest()
{
    ClearSlot(m_Slots[m_Start], nullptr);
    m_Start = (m_Start + 1) % uint32_t(m_Slots.size());
    ++m_OldestOpenId;
}

void PYLNReassembly::TakeComplete(Slot& slot, IPYLNChannelSink& sink)
{
    sink.DeliverFragments(slot.fragments, slot.total);
    memset(slot.fragments, 0, slot.total * sizeof(PYLNEvent*));
    ClearSlot(slot, nullptr);
    slot.done = true;
}

bool PYLNReassembly::Receive(PYLNEvent* fragment, IPYLNChannelSink& sink)
{
    const uint32_t size = uint32_t(m_Slots.size());
    const uint8_t count = fragment->m_FragmentCount;
    const uint8_t index = fragment->m_FragmentIndex;
    uint8_t distance = uint8_t(fragment->m_FragmentId - m_OldestOpenId);
    if (count == 0 || index >= count)
    {
        sink.Drop(fragment);
        return false;
    }
    if (!m_Reliable && distance >= 128)
    {
        sink.Drop(fragment); // older than every open message
        return false;
    }
    if (distance >= size)
    {
        if (m_Reliable)
        {
            sink.Drop(fragment);
            return false;
        }
        // A newer message far ahead: the oldest open ones will never be whole.
        while (distance != 0)
        {
            ClearSlot(m_Slots[m_Start], &sink);
            AdvanceOldest();
            --distance;
        }
    }
    Slot& slot = m_Slots[(m_Start + distance) % size];
    const uint8_t bit = uint8_t(1u << (index % 8));
    if (slot.done || (slot.total != 0 && slot.total != count) || (slot.present[index / 8] & bit))
    {
        // Taken already, a count that changed, or an index seen before.
        sink.Drop(fragment);
        return false;
    }
    if (slot.total == 0)
    {
        slot.total = count;
        slot.fragments = static_cast<PYLNEvent**>(
            AllocateMemory(count * sizeof(PYLNEvent*), alignof(PYLNEvent*), kMemNetwork, 0, kSourceFile, __LINE__));
        memset(slot.fragments, 0, count * sizeof(PYLNEvent*));
    }
    slot.present[index / 8] = uint8_t(slot.present[index / 8] | bit);
    slot.fragments[index] = fragment;
    ++slot.received;
    if (!m_Ordered)
    {
        if (slot.received == slot.total)
        {
            TakeComplete(slot, sink);
            while (m_Slots[m_Start].done)
                AdvanceOldest();
        }
        return true;
    }
    while (m_Slots[m_Start].total != 0 && m_Slots[m_Start].received == m_Slots[m_Start].total)
    {
        TakeComplete(m_Slots[m_Start], sink);
        AdvanceOldest();
    }
    return true;
}

void PYLNReassembly::Reset(IPYLNChannelSink& sink)
{
    for (Slot& slot : m_Slots)
        ClearSlot(slot, &sink);
    m_Start = 0;
    m_OldestOpenId = 1;
}
