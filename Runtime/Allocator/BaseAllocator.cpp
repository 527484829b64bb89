#include "Runtime/Allocator/BaseAllocator.h"
#include <atomic>

namespace
{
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

void BaseAllocator::RegisterAllocationLocked(size_t size, size_t overhead)
{
    m_UsedBytes += size;
    m_BookkeepingBytes += overhead;
    m_ReservedBytes += size + overhead;
    ++m_NumberOfAllocations;
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
}

void BaseAllocator::RegisterDeallocationLocked(size_t size, size_t overhead)
{
    m_UsedBytes -= size;
    m_BookkeepingBytes -= overhead;
    m_ReservedBytes -= size + overhead;
    --m_NumberOfAllocations;
}

void BaseAllocator::AdjustBookkeepingLocked(int64_t delta)
{
    m_BookkeepingBytes += static_cast<uint64_t>(delta);
}
