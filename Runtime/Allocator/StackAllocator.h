#pragma once
// One thread's scratch memory: a fixed block used as a stack. Blocks may be
// freed in any order, but their space comes back only from the top. What does
// not fit is served under the fallback label. Never locked: one thread owns it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator final : public BaseAllocator
{
public:
    // Previous top pointer and (size << 1 | freed) before every user pointer.
    static constexpr size_t kHeaderSize = 16;
    // Requests from here on never fit: the size field of the header is 31 bits.
    static constexpr size_t kMaxBlockRequest = size_t(1) << 31;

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
        if (ptr && ptr == m_Top)
        {
            PopTop();
            return true;
        }
        return TryDeallocateSlow(ptr);
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    uint64_t GetUsedBytes() const override { return m_AllocatedBytes - m_FreedBytes; }
    uint64_t GetReservedBytes() const override { return m_BlockSize; }
    uint64_t GetPeakUsedBytes() const override { return m_PeakUsedBytes; }
    uint64_t GetBookkeepingBytes() const override { return uint64_t(GetNumberOfAllocations()) * kHeaderSize; }
    int32_t GetNumberOfAllocations() const override { return static_cast<int32_t>(m_AllocationCount - m_FreeCount); }

    // Marks everything still on the stack as freed and empties it.
    void ReleaseAll();

    // The fast paths of label 1: null when the request does not fit the block,
    // false when the pointer is not the top. Neither touches the fallback.
    void* TryAllocateInBlock(size_t size, size_t alignment)
    {
        // The common alignment gets its own, constant-folded copy.
        return alignment <= 16 ? PlaceInBlock(size, 16) : PlaceInBlock(size, alignment);
    }
    // The same for alignments up to 16 and sizes below kMaxBlockRequest.
    void* TryAllocateSmall(size_t size)
    {
        const uintptr_t start = (reinterpret_cast<uintptr_t>(m_Free) + 15) & ~uintptr_t(15);
        if (start + ((size + kHeaderSize + 15) & ~size_t(15)) > reinterpret_cast<uintptr_t>(m_BlockEnd))
            return nullptr;
        char* ptr = reinterpret_cast<char*>(start + kHeaderSize);
        PreviousTop(ptr) = m_Top;
        SizeWord(ptr) = static_cast<uint32_t>(size << 1);
        m_Top = ptr;
        m_Free = ptr + size;
        Count(size);
        return ptr;
    }
    bool TryFreeTop(void* ptr)
    {
        if (!ptr || ptr != m_Top)
            return false;
        PopTop();
        return true;
    }

    bool IsInBlock(const void* ptr) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        return address > reinterpret_cast<uintptr_t>(m_Block) && address < reinterpret_cast<uintptr_t>(m_BlockEnd);
    }
    bool IsEmpty() const { return m_Top == nullptr; }
    size_t GetConfiguredSize() const { return m_ConfiguredSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

private:
    // align is at least 16; the header with its gap takes 16 bytes rounded up to it.
    void* PlaceInBlock(size_t size, size_t align)
    {
        const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(m_Free), align);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_BlockEnd);
        const size_t header = align;
        if (size >= kMaxBlockRequest || start >= end || end - start < AlignUp(size + header, align))
            return nullptr;
        char* ptr = reinterpret_cast<char*>(start + header);
        PreviousTop(ptr) = m_Top;
        SizeWord(ptr) = static_cast<uint32_t>(size << 1);
        m_Top = ptr;
        m_Free = ptr + size;
        Count(size);
        return ptr;
    }

    static uint32_t& SizeWord(const char* ptr) { return *reinterpret_cast<uint32_t*>(const_cast<char*>(ptr) - 8); }
    static char*& PreviousTop(const char* ptr) { return *reinterpret_cast<char**>(const_cast<char*>(ptr) - 16); }
    static size_t SizeOf(const char* ptr) { return SizeWord(ptr) >> 1; }
    static bool IsFreed(const char* ptr) { return (SizeWord(ptr) & 1u) != 0; }
    static size_t EffectiveAlignment(size_t alignment) { return alignment <= 16 ? 16 : alignment; }
    static uintptr_t AlignUp(uintptr_t value, size_t alignment)
    {
        if ((alignment & (alignment - 1)) == 0)
            return (value + alignment - 1) & ~uintptr_t(alignment - 1);
        return (value + alignment - 1) / alignment * alignment;
    }

    void UpdateFreeStart() { m_Free = m_Top ? m_Top + SizeOf(m_Top) : m_Block; }

    void PopTop()
    {
        Uncount(SizeOf(m_Top));
        SizeWord(m_Top) |= 1u;
        char* top = PreviousTop(m_Top);
        while (top && IsFreed(top))
            top = PreviousTop(top);
        m_Top = top;
        UpdateFreeStart();
    }

    // Allocations and frees count into separate totals, so that an allocation
    // and the free after it do not wait on each other's counter update.
    void Count(size_t size)
    {
        m_AllocatedBytes += size;
        ++m_AllocationCount;
        const uint64_t used = m_AllocatedBytes - m_FreedBytes;
        if (__builtin_expect(used > m_PeakUsedBytes, 0))
            m_PeakUsedBytes = used;
    }
    void Uncount(size_t size)
    {
        m_FreedBytes += size;
        ++m_FreeCount;
    }

    void* AllocateFallback(size_t size, size_t alignment);
    bool TryDeallocateSlow(void* ptr);

    char* m_Top = nullptr;
    // Where the next allocation may start: the end of the top, or the block start.
    char* m_Free = nullptr;
    char* m_BlockEnd = nullptr;
    char* m_Block = nullptr;
    uint64_t m_AllocatedBytes = 0;
    uint64_t m_FreedBytes = 0;
    uint64_t m_AllocationCount = 0;
    uint64_t m_FreeCount = 0;
    uint64_t m_PeakUsedBytes = 0;
    size_t m_BlockSize = 0;
    size_t m_ConfiguredSize;
    MemLabelId m_FallbackLabel;
};
