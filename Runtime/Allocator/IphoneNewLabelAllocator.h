#pragma once
// Thin allocator straight over the C library heap: serves `NewDelete` and
// bootstraps the memory manager. Its counters stay 0. The C heap has no safe
// size query for foreign or interior pointers, so the allocator keeps an
// exact record of its own blocks and claims only those.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerTrackingTree.h"
#include "Runtime/Allocator/AllocatorSpinLock.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The usable size of the block (at least what was asked for).
    size_t GetPtrSize(const void* ptr) const override;

private:
    mutable AllocatorSpinLock m_Lock;
    PointerTrackingTree m_Tree;
};
