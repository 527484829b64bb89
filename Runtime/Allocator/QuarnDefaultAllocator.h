#pragma once
// General-purpose heap allocator: blocks come from the low-level (system)
// heap with a small header, and every user pointer is recorded in a tracking
// tree, so ownership of any pointer is answered without reading it.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerTrackingTree.h"
#include "Runtime/Allocator/AllocatorSpinLock.h"

template <class LowLevelAllocator>
class QuarnDefaultAllocator : public BaseAllocator
{
public:
    explicit QuarnDefaultAllocator(const char* name);
    ~QuarnDefaultAllocator() override = default;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    // Header, offset marker and padding bytes charged per block.
    static constexpr size_t kBookkeepingPerBlock = 23;

private:
    // One plain spin lock guards the tree and the counters: both are updated
    // in the same short critical section.
    void Lock() const { m_Lock.Lock(); }
    void Unlock() const { m_Lock.Unlock(); }
    void* LayOutBlock(void* systemBlock, size_t size, size_t alignment) const;
    bool RegisterLocked(void* ptr, size_t size);
    bool ReleaseLocked(void* ptr);
    void LogOverflowRegion();

    PointerTrackingTree m_Tree;
    mutable AllocatorSpinLock m_Lock;
};
