/*
 * Implements the shared parts of an allocator: a distinct identifier, counter updates that take
 * the counter lock unless it is switched off, and helpers built on the derived class's virtual
 * calls.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include <atomic>
#include <cstring>

namespace
{
// The atomic increment keeps identifiers distinct even when allocators are constructed on several
// threads.
std::atomic<int32_t> gNextAllocatorIdentifier{1};
}

BaseAllocator::BaseAllocator(const char* name, bool countersUnlocked)
    : m_Name(name), m_AllocatorIdentifier(gNextAllocatorIdentifier.fetch_add(1)), m_CountersUnlocked(countersUnlocked)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::RegisterAllocation(size_t size, size_t overhead)
{
    if (m_CountersUnlocked)
        return RegisterAllocationLocked(size, overhead);
    m_CounterLock.WriteLock();
    RegisterAllocationLocked(size, overhead);
    m_CounterLock.WriteUnlock();
}

void BaseAllocator::RegisterDeallocation(size_t size, size_t overhead)
{
    if (m_CountersUnlocked)
        return RegisterDeallocationLocked(size, overhead);
    m_CounterLock.WriteLock();
    RegisterDeallocationLocked(size, overhead);
    m_CounterLock.WriteUnlock();
}

void* BaseAllocator::MoveToNewBlock(void* ptr, size_t oldSize, size_t size, size_t alignment)
{
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    // Growing 16 bytes to 64 copies 16, and so does shrinking 64 to 16; this function does not
    // fill the grown tail.
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}
