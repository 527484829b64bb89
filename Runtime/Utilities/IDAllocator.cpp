/*
 * Hands out generation-tagged handles from one slot array whose free slots form a chain starting
 * at m_FreeHead. Allocate pops the head and Free pushes onto it, so the index freed last is reused
 * first. The chain ends at an index equal to the slot count, which tells Allocate to append a
 * slot.
 */
#include "Runtime/Utilities/IDAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/IDAllocator";
}

IDAllocator::IDAllocator(MemLabelId label)
    : m_Slots(label)
    , m_FreeHead(1)
{
    m_Slots.push_back(kReservedSlot);
}

uint32_t IDAllocator::Allocate()
{
    if (static_cast<uint64_t>(m_FreeHead) == m_Slots.size())
    {
        if (m_Slots.size() >= kIndexMask)
        {
            SubmitLogEntry(MakeLogEntry("IDAllocator: every handle index is in use", kLogModeError, kSourceFile, __LINE__));
            return 0;
        }
        // The new slot links to the index after itself, so popping it leaves m_FreeHead equal to
        // the grown size.
        m_Slots.push_back(static_cast<uint32_t>(m_Slots.size() + 1));
    }
    const uint32_t index = static_cast<uint32_t>(m_FreeHead);
    uint32_t& slot = m_Slots[index];
    m_FreeHead = static_cast<int32_t>(slot & kIndexMask);
    const uint32_t generation = ((slot >> kIndexBits) + 1) & 0xFFu;
    slot = index | generation << kIndexBits;
    return slot;
}

void IDAllocator::Free(uint32_t index)
{
    // An in-use slot holds its own index; a free one holds the next free index.
    if (index == 0 || index >= m_Slots.size() || (m_Slots[index] & kIndexMask) != index)
    {
        SubmitLogEntry(MakeLogEntry("IDAllocator: freeing an index that is not in use", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    uint32_t& slot = m_Slots[index];
    // The generation stays in place so that the next Allocate of this index steps it and yields a
    // different handle.
    slot = (slot & ~kIndexMask) | static_cast<uint32_t>(m_FreeHead);
    m_FreeHead = static_cast<int32_t>(index);
}

void IDAllocator::Clear()
{
    m_Slots.clear_dealloc();
    m_Slots.push_back(kReservedSlot);
    m_FreeHead = 1;
}

bool IDAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = IndexOf(handle);
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}
