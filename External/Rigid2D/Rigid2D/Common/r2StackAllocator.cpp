/*
 * Hands out memory from the inline array, or from the heap when a request does not fit, and
 * records each one as an entry. Free undoes the last entry, so calls must nest like brackets.
 */
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"

#include <cassert>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

r2StackAllocator::r2StackAllocator() : m_Index(0), m_Allocation(0), m_MaxAllocation(0), m_Entries{}, m_EntryCount(0) {}

r2StackAllocator::~r2StackAllocator()
{
    assert(m_Index == 0 && m_EntryCount == 0 && "every stack allocation is freed before the allocator dies");
}

void* r2StackAllocator::Allocate(int32_t size)
{
    assert(m_EntryCount < kMaxEntries && "more stack allocations open at once than the allocator has entries");
    r2StackEntry* entry = m_Entries + m_EntryCount;
    entry->size = size;
    // With 102000 bytes in use, a request for 500 goes to the heap, yet a later one for 400 still
    // fits, since heap entries leave m_Index alone.
    if (m_Index + size > kStackSize)
    {
        entry->data = static_cast<char*>(r2Alloc(size, kMemTempAlloc));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_Data + m_Index;
        entry->usedMalloc = false;
        m_Index += size;
    }
    // Heap entries count too, so the maximum can exceed kStackSize.
    m_Allocation += size;
    if (m_Allocation > m_MaxAllocation)
        m_MaxAllocation = m_Allocation;
    ++m_EntryCount;
    return entry->data;
}

void r2StackAllocator::Free(void* ptr)
{
    assert(m_EntryCount > 0);
    r2StackEntry* entry = m_Entries + m_EntryCount - 1;
    assert(ptr == entry->data && "stack allocations are freed in reverse order");
    (void)ptr;
    if (entry->usedMalloc)
        r2Free(entry->data, kMemTempAlloc);
    else
        m_Index -= entry->size;
    m_Allocation -= entry->size;
    --m_EntryCount;
}
