#pragma once
// General-purpose heap allocator: blocks come from the low-level (system)
// heap with a small header, and every user pointer is recorded in a tracking
// tree, so ownership of any pointer is answered without reading it.
//
// Over the C library's heap the allocator keeps per-thread state
// (HeapThreadCaches): its counters, and freed blocks of up to 32 KB that the
// same thread takes again without a lock. A cached block stays recorded in
// the tree with a mark in its header, so it is not owned as a live block; a
// block leaves the tree only when it goes back to the system heap. A free
// sets the mark with one compare-and-swap before the block goes anywhere, so
// of two threads freeing one block at once only one frees it.
#include <type_traits>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/HeapThreadCache.h"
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

    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    uint64_t GetPeakUsedBytes() const override;
    uint64_t GetBookkeepingBytes() const override;
    int32_t GetNumberOfAllocations() const override;
    // Gives the calling thread's cached blocks back and folds its counts in.
    void ThreadCleanup() override;

    // Header, offset marker and padding bytes charged per block.
    static constexpr size_t kBookkeepingPerBlock = 23;

private:
    static constexpr bool kThreadCaches = requires { LowLevelAllocator::kThreadCaches; };
    struct NoCaches
    {
        NoCaches(void*, HeapThreadCaches::ReleaseFunction) {}
    };
    using Caches = std::conditional_t<kThreadCaches, HeapThreadCaches, NoCaches>;
    // In the header of a block that waits in a thread cache.
    static constexpr uint64_t kCachedFlag = uint64_t(1) << 63;

    // One plain spin lock guards the tree (and, without thread caches, the
    // counters): both are updated in the same short critical section.
    void Lock() const { m_Lock.Lock(); }
    void Unlock() const { m_Lock.Unlock(); }
    void* LayOutBlock(void* systemBlock, size_t size, size_t alignment) const;
    void* AllocateFromHeap(size_t size, size_t alignment, size_t systemSize);
    bool RegisterLocked(void* ptr, size_t size);
    bool ReleaseLocked(void* ptr);
    void LogOverflowRegion();
    bool OwnsLiveBlock(const void* ptr) const;
    bool TryCache(void* ptr, uint64_t header);
    static void ReleaseCachedBlock(void* owner, void* ptr);

    PointerTrackingTree m_Tree;
    mutable AllocatorSpinLock m_Lock;
    [[no_unique_address]] Caches m_Caches;
};
