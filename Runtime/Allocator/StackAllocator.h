#pragma once
// One thread's scratch memory: a fixed block used as a stack. Blocks may be
// freed in any order, but their space comes back only from the top. What does
// not fit is served under the fallback label. Never locked: one thread owns it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/TempAllocFastPath.h"

class StackAllocator final : public BaseAllocator
{
public:
    // Previous top pointer and charge word (see TempStackState) before every user pointer.
    static constexpr size_t kHeaderSize = TempAllocFast::kHeaderSize;
    // Requests from here on never fit: they go to the fallback label.
    static constexpr size_t kMaxBlockRequest = TempAllocFast::kMaxRequest;

    // The block comes from the system heap, not through the memory manager;
    // when the heap refuses it everything goes to the fallback label.
    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    // A stack allocator object under label 17 (Manager), as threads get them,
    // and its counterpart.
    static StackAllocator* Create(size_t blockSize, MemLabelId fallbackLabel, const char* name, const char* file, int line);
    static void Destroy(StackAllocator* allocator);

    void* Allocate(size_t size, size_t alignment) override
    {
        void* ptr = TryAllocateInBlock(size, alignment);
        return ptr ? ptr : AllocateFallback(size, alignment);
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    // Always true for blocks of this stack and of the fallback label; false
    // only for a pointer that neither claims.
    bool TryDeallocate(void* ptr) override
    {
        if (ptr && ptr == State().Top())
        {
            TempAllocFast::FreeTop(State(), static_cast<char*>(ptr));
            return true;
        }
        return TryDeallocateSlow(ptr);
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    uint64_t GetUsedBytes() const override { return State().UsedBytes(); }
    uint64_t GetReservedBytes() const override { return m_BlockSize; }
    uint64_t GetPeakUsedBytes() const override { return State().PeakUsedBytes(); }
    uint64_t GetBookkeepingBytes() const override { return uint64_t(GetNumberOfAllocations()) * kHeaderSize; }
    int32_t GetNumberOfAllocations() const override { return static_cast<int32_t>(State().AllocationCount()); }

    // Marks everything still on the stack as freed and empties it.
    void ReleaseAll();

    // Null when the request does not fit the block; never touches the fallback.
    void* TryAllocateInBlock(size_t size, size_t alignment)
    {
        if (alignment <= 16)
            return size - 1 < kMaxBlockRequest - 1 ? TempAllocFast::Place(State(), size, PlaceLimit()) : PlaceInBlock(size, 16);
        return PlaceInBlock(size, alignment);
    }

    // The state the inline paths of label 1 work on: while the stack serves a
    // thread it lives in that thread's gTempStack (moved there and back by the
    // owning thread only, under the caller's lock against readers elsewhere).
    void MoveStateTo(TempStackState& threadState)
    {
        threadState = *m_Live;
        m_Live = &threadState;
    }
    void MoveStateHome()
    {
        m_HomeState = *m_Live;
        m_Live = &m_HomeState;
    }
    bool IsStateMoved() const { return m_Live != &m_HomeState; }
    // Whether the inline path may place blocks in this stack.
    void SetInlineService(bool serve) { __atomic_store_n(&State().inlineLimit, serve ? PlaceLimit() : 0, __ATOMIC_RELAXED); }

    bool IsInBlock(const void* ptr) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        return address > reinterpret_cast<uintptr_t>(State().block) && address < reinterpret_cast<uintptr_t>(State().end);
    }
    bool IsEmpty() const { return State().Top() == nullptr; }
    size_t GetConfiguredSize() const { return m_ConfiguredSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

private:
    // Any size and an alignment of at least 16; the header with its gap takes
    // 16 bytes rounded up to the alignment.
    void* PlaceInBlock(size_t size, size_t align);
    // Sets a live block's size where it lies, keeping its counters and the
    // free start (of the top) or the tag of the block above (of a lower block) exact.
    void ResizeInPlace(char* block, size_t size);

    // The top is kept in the 8 bytes 16 below nextBlock, which lies at most
    // 31 bytes past the end (the end of the top rounded up to 16, plus the
    // header): the block is allocated with this much more than its size.
    static constexpr size_t kTopFieldRoom = 32;
    // The largest nextBlock a placement may leave: the block's end plus the header.
    uintptr_t PlaceLimit() const { return reinterpret_cast<uintptr_t>(State().end) + kHeaderSize; }

    static uint64_t& ChargeWord(const char* ptr) { return TempAllocFast::ChargeWord(const_cast<char*>(ptr)); }
    static char*& PreviousTop(const char* ptr) { return TempAllocFast::PreviousTop(const_cast<char*>(ptr)); }
    static size_t SizeOf(const char* ptr) { return ChargeWord(ptr) >> TempStackState::kBytesShift; }
    static bool IsFreed(const char* ptr) { return (ChargeWord(ptr) & TempStackState::kFreedFlag) != 0; }
    // The charge word without the freed flag.
    static uint64_t ChargeOf(const char* ptr) { return ChargeWord(ptr) & ~TempStackState::kFreedFlag; }
    static size_t EffectiveAlignment(size_t alignment) { return alignment <= 16 ? 16 : alignment; }
    static uintptr_t AlignUp(uintptr_t value, size_t alignment)
    {
        if ((alignment & (alignment - 1)) == 0)
            return (value + alignment - 1) & ~uintptr_t(alignment - 1);
        return (value + alignment - 1) / alignment * alignment;
    }


    void* AllocateFallback(size_t size, size_t alignment);
    bool TryDeallocateSlow(void* ptr);

    TempStackState& State() { return *m_Live; }
    const TempStackState& State() const { return *m_Live; }

    // Top, next block pointer (the free start rounded up to 16: every
    // placement aligns to a multiple of 16 anyway), block bounds and counters,
    // while no thread holds them (see MoveStateTo).
    TempStackState m_HomeState;
    TempStackState* m_Live = &m_HomeState;
    // The null top of a stack without a block.
    char* m_NoBlockTop[2] = {};
    char* m_RawBlock = nullptr;
    size_t m_BlockSize = 0;
    size_t m_ConfiguredSize;
    MemLabelId m_FallbackLabel;
};
