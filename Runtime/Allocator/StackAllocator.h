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

    uint64_t GetUsedBytes() const override { return m_UsedBytes; }
    uint64_t GetReservedBytes() const override { return m_BlockSize; }
    uint64_t GetPeakUsedBytes() const override { return m_PeakUsedBytes; }
    uint64_t GetBookkeepingBytes() const override { return uint64_t(m_NumberOfAllocations) * kHeaderSize; }
    int32_t GetNumberOfAllocations() const override { return m_NumberOfAllocations; }

    // Marks everything still on the stack as freed and empties it.
    void ReleaseAll();

    bool IsInBlock(const void* ptr) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        return address > reinterpret_cast<uintptr_t>(m_Block) && address < reinterpret_cast<uintptr_t>(m_BlockEnd);
    }
    bool IsEmpty() const { return m_Top == nullptr; }
    size_t GetConfiguredSize() const { return m_ConfiguredSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

private:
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

    char* FreeStart() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }

    // Null when the request does not fit in the block.
    void* TryAllocateInBlock(size_t size, size_t alignment)
    {
        const size_t align = EffectiveAlignment(alignment);
        const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(FreeStart()), align);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_BlockEnd);
        // The header with its gap takes 16 bytes rounded up to the alignment.
        const size_t header = align;
        if (size >= kMaxBlockRequest || start >= end || end - start < AlignUp(size + header, align))
            return nullptr;
        char* ptr = reinterpret_cast<char*>(start + header);
        PreviousTop(ptr) = m_Top;
        SizeWord(ptr) = static_cast<uint32_t>(size << 1);
        m_Top = ptr;
        Count(size);
        return ptr;
    }

    void PopTop()
    {
        Uncount(SizeOf(m_Top));
        SizeWord(m_Top) |= 1u;
        char* top = PreviousTop(m_Top);
        while (top && IsFreed(top))
            top = PreviousTop(top);
        m_Top = top;
    }

    void Count(size_t size)
    {
        m_UsedBytes += size;
        ++m_NumberOfAllocations;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    void Uncount(size_t size)
    {
        m_UsedBytes -= size;
        --m_NumberOfAllocations;
    }

    void* AllocateFallback(size_t size, size_t alignment);
    bool TryDeallocateSlow(void* ptr);

    char* m_Block = nullptr;
    char* m_BlockEnd = nullptr;
    char* m_Top = nullptr;
    size_t m_BlockSize = 0;
    size_t m_ConfiguredSize;
    MemLabelId m_FallbackLabel;
    uint64_t m_UsedBytes = 0;
    uint64_t m_PeakUsedBytes = 0;
    int32_t m_NumberOfAllocations = 0;
};
