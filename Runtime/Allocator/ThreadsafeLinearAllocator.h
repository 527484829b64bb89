#pragma once
// Frame-aged memory for jobs: any thread allocates by bumping the offset of
// the current block with one atomic addition, any thread frees, and a block is
// reused once all its allocations are gone. Every allocation records its frame
// so that frees that come too late, and allocations that outlive their
// permitted frames, are reported at the frame boundary.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/AllocatorSpinLock.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerTrackingTree.h"
#include "Runtime/Threads/Mutex.h"

struct SystemHeapFunctions;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kLiveMarker = 0xD06F0D;
    static constexpr uint32_t kFreedMarker = 0xCDCDCD;
    static constexpr uint32_t kOverflowBlockIndex = 0x100;
    static constexpr int kMaxBlockCount = 256;
    static constexpr int kFrameSlots = 16;

    // heap: where blocks come from; null means the (swappable) system heap.
    ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, int32_t frames, bool ageChecks, const char* name,
                              const SystemHeapFunctions* heap = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Frees without an ownership test, as the job labels are only ever freed here.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override { return m_ReservedBytes.load(std::memory_order_relaxed); }
    void FrameMaintenance(bool cleanup) override;

    // Requests too large for the blocks, or made while no block is left.
    virtual void* OverflowAllocate(size_t size);
    virtual void OverflowFree(void* raw);
    virtual bool OverflowContains(const void* ptr) const;

    // The packed header word before a user pointer, and its fields.
    struct HeaderFields
    {
        uint32_t frames, frame, marker, distance, blockIndex;
    };
    static uint64_t PackHeader(const HeaderFields& fields);
    static HeaderFields UnpackHeader(uint64_t word);

    int64_t GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int64_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int64_t GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetMaxBlockCount() const { return m_MaxBlockCount; }
    int32_t GetFrames() const { return m_Frames; }
    bool HasAgeChecks() const { return m_AgeChecks; }
    int32_t GetFrameCounter() const { return m_FrameCounter.load(std::memory_order_relaxed); }
    // Live allocations in one block (tests and statistics).
    int32_t GetBlockLiveCount(int64_t index) const;

    struct Block;

private:
    void* FinishAllocation(char* raw, size_t size, size_t alignment, uint32_t blockIndex);
    void* AllocateOverflow(size_t need, size_t size, size_t alignment);
    bool NewBlockLocked(size_t need);
    bool ResetIfEmpty(Block& block) const;
    int64_t FindBlock(const void* ptr) const;
    void* HeapAllocate(size_t size) const;
    void HeapFree(void* ptr) const;
    void LogInvalidPointer() const;

    const SystemHeapFunctions* m_Heap;
    Block* m_Blocks = nullptr;
    std::atomic<int64_t> m_CurrentBlock{-1};
    std::atomic<int64_t> m_BlockCount{0};
    std::atomic<int64_t> m_OverflowCount{0};
    std::atomic<uint64_t> m_ReservedBytes{0};
    int32_t m_BlockSize;
    int64_t m_LargestServedSize;
    int32_t m_MaxBlockCount;
    int32_t m_Frames;
    // Guards block replacement and the re-installation of emptied blocks.
    Mutex m_BlockMutex;
    std::atomic<int32_t> m_FrameCounter{0};
    std::atomic<int32_t> m_FrameLiveCounts[kFrameSlots];
    bool m_AgeChecks;
    // Exact record of the user pointers of overflow allocations, so that
    // ownership and frees never have to trust a header outside the blocks.
    mutable AllocatorSpinLock m_OverflowLock;
    PointerTrackingTree m_OverflowPointers;
};
