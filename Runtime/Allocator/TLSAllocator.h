#pragma once
// The allocator behind label 1 (TempAlloc): forwards every request to the
// calling thread's own allocator, found through one thread-local slot, and
// keeps a registry of them for the statistics. The slot is process-wide, so
// only one instance is meant to exist.
#include <atomic>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"

// The calling thread's allocator (shared by every instance).
extern constinit thread_local void* gTLSAllocatorThreadSlot __attribute__((tls_model("initial-exec")));

template <class ThreadAllocator>
class TLSAllocator final : public BaseAllocator
{
public:
    static constexpr int kMaxRegisteredThreads = 128;

    explicit TLSAllocator(const char* name);
    // Destroys every registered thread allocator.
    ~TLSAllocator() override;

    static ThreadAllocator* GetThreadAllocator() { return static_cast<ThreadAllocator*>(gTLSAllocatorThreadSlot); }

    void* Allocate(size_t size, size_t alignment) override
    {
        ThreadAllocator* allocator = GetThreadAllocator();
        return allocator ? allocator->Allocate(size, alignment) : nullptr;
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        ThreadAllocator* allocator = GetThreadAllocator();
        return allocator ? allocator->Reallocate(ptr, size, alignment) : nullptr;
    }
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override { return GetThreadAllocator() != nullptr; }

    // Sums over the registered thread allocators.
    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    uint64_t GetBookkeepingBytes() const override;

    // Takes the calling thread's allocator (a ThreadAllocator made with
    // ThreadAllocator::Create) and registers it while a slot is free.
    void ThreadInitialize(BaseAllocator* threadAllocator) override;
    // Unregisters and destroys the calling thread's allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // Whether label 1 is placed inline in the registered threads' stacks
    // (set by the memory manager while it serves label 1 from them).
    void SetInlineService(bool serve);

    int GetRegisteredCount() const;
    // Whether the pointer lies in the block of any registered thread
    // allocator, the calling thread's or another's.
    bool IsInAnyThreadBlock(const void* ptr) const;

private:
    std::atomic<ThreadAllocator*> m_Registry[kMaxRegisteredThreads];
    bool m_InlineService = false;
};

extern template class TLSAllocator<StackAllocator>;
