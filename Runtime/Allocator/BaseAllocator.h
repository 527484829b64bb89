#pragma once
// The interface every allocator implements, with the byte counters that the
// statistics and the out-of-memory report read.
#include <cstddef>
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"

class BaseAllocator
{
public:
    // countersUnlocked: set by allocators that only one thread ever touches.
    BaseAllocator(const char* name, bool countersUnlocked);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the pointer when this allocator owns it.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    // The size the caller asked for.
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // Whether the allocator serves the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual uint64_t GetUsedBytes() const { return m_UsedBytes; }
    virtual uint64_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual uint64_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual uint64_t GetBookkeepingBytes() const { return m_BookkeepingBytes; }
    virtual int32_t GetNumberOfAllocations() const { return m_NumberOfAllocations; }

    virtual void BeforeAllocationHook() {}
    virtual void AfterAllocationHook() {}
    virtual void ThreadInitialize(BaseAllocator* /*threadStackAllocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool /*cleanup*/) {}
    virtual size_t GetOverheadQuery() const { return 0; }
    virtual bool IsSupportedQuery() const { return true; }

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Reallocation by a fresh block and a copy of min(old, new) bytes: the old
    // block stays valid, recorded and counted until the new one exists, so a
    // failure (null) leaves it untouched.
    void* MoveToNewBlock(void* ptr, size_t oldSize, size_t size, size_t alignment);

    // Counter updates under the counter lock (skipped when counters are unlocked).
    void RegisterAllocation(size_t size, size_t overhead);
    void RegisterDeallocation(size_t size, size_t overhead);
    // The same for callers that already hold their own critical section.
    void RegisterAllocationLocked(size_t size, size_t overhead)
    {
        m_UsedBytes += size;
        m_BookkeepingBytes += overhead;
        m_ReservedBytes += size + overhead;
        ++m_NumberOfAllocations;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    void RegisterDeallocationLocked(size_t size, size_t overhead)
    {
        m_UsedBytes -= size;
        m_BookkeepingBytes -= overhead;
        m_ReservedBytes -= size + overhead;
        --m_NumberOfAllocations;
    }
    void AdjustBookkeepingLocked(int64_t delta) { m_BookkeepingBytes += static_cast<uint64_t>(delta); }

private:
    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    ReadWriteSpinLock m_CounterLock;
    int32_t m_NumberOfAllocations = 0;
    uint64_t m_UsedBytes = 0;
    uint64_t m_ReservedBytes = 0;
    uint64_t m_PeakUsedBytes = 0;
    uint64_t m_BookkeepingBytes = 0;
    bool m_CountersUnlocked;
};
