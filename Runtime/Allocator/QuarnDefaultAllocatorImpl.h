#pragma once
// Member definitions of QuarnDefaultAllocator, included by the translation
// units that instantiate it (the system-heap one, and tests with fake heaps).
#include <cstring>
#include "Runtime/Allocator/QuarnDefaultAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace QuarnDefaultAllocatorLayout
{
constexpr uint64_t kOffsetFlag = 1;
constexpr unsigned char kPaddingFill = 0xAB;

inline uint64_t ReadHeader(const void* ptr)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(ptr) - 8, sizeof(header));
    return header;
}

inline size_t ReadOffset(const void* ptr, uint64_t header)
{
    if (!(header & kOffsetFlag))
        return 0;
    uint32_t marker;
    memcpy(&marker, static_cast<const char*>(ptr) - 12, sizeof(marker));
    return marker >> 1;
}

inline void* SystemBlockOf(void* ptr)
{
    const uint64_t header = ReadHeader(ptr);
    return static_cast<char*>(ptr) - 8 - ReadOffset(ptr, header);
}
}

template <class LowLevelAllocator>
QuarnDefaultAllocator<LowLevelAllocator>::QuarnDefaultAllocator(const char* name)
    : BaseAllocator(name, false), m_Tree(&LowLevelAllocator::AllocateZeroed, &LowLevelAllocator::Free)
{
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::LayOutBlock(void* systemBlock, size_t size, size_t alignment) const
{
    using namespace QuarnDefaultAllocatorLayout;
    char* start = static_cast<char*>(systemBlock);
    const uintptr_t afterHeader = reinterpret_cast<uintptr_t>(start) + 8;
    const size_t offset = (alignment - 1) & (0 - afterHeader);
    char* ptr = start + offset + 8;
    uint64_t header = static_cast<uint64_t>(size) << 1;
    if (offset != 0)
    {
        header |= kOffsetFlag;
        const uint32_t marker = static_cast<uint32_t>(offset << 1) | 1u;
        memcpy(ptr - 12, &marker, sizeof(marker));
        if (offset >= 5)
            memset(start, kPaddingFill, offset - 4);
    }
    memcpy(ptr - 8, &header, sizeof(header));
    return ptr;
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::RegisterLocked(void* ptr, size_t size)
{
    const uint64_t tablesBefore = m_Tree.GetBookkeepingBytes();
    if (!m_Tree.Register(ptr))
        return false;
    AdjustBookkeepingLocked(static_cast<int64_t>(m_Tree.GetBookkeepingBytes() - tablesBefore));
    RegisterAllocationLocked(size, kBookkeepingPerBlock);
    return true;
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::ReleaseLocked(void* ptr)
{
    const uint64_t tablesBefore = m_Tree.GetBookkeepingBytes();
    if (!m_Tree.Unregister(ptr))
        return false;
    AdjustBookkeepingLocked(-static_cast<int64_t>(tablesBefore - m_Tree.GetBookkeepingBytes()));
    RegisterDeallocationLocked(QuarnDefaultAllocatorLayout::ReadHeader(ptr) >> 1, kBookkeepingPerBlock);
    return true;
}

template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::LogOverflowRegion()
{
    SubmitLogEntry(MakeLogEntry("Using memoryadresses from more than 16GB of memory", kLogModeError, "Runtime/Allocator/QuarnDefaultAllocator", 120));
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    size_t systemSize = 0;
    if (__builtin_add_overflow(size, alignment + 7, &systemSize))
        return nullptr;
    void* systemBlock = LowLevelAllocator::Malloc(systemSize);
    if (!systemBlock)
        return nullptr;
    void* ptr = LayOutBlock(systemBlock, size, alignment);
    Lock();
    const bool registered = RegisterLocked(ptr, size);
    const bool overflowNotice = m_Tree.TakeOverflowRegionNotice();
    Unlock();
    if (overflowNotice)
        LogOverflowRegion(); // outside the lock: the log may allocate
    if (!registered)
    {
        LowLevelAllocator::Free(systemBlock);
        return nullptr;
    }
    return ptr;
}

template <class LowLevelAllocator>
void* QuarnDefaultAllocator<LowLevelAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    return MoveToNewBlock(ptr, GetPtrSize(ptr), size, alignment);
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::TryDeallocate(void* ptr)
{
    if (!ptr)
        return false;
    Lock();
    const bool owned = ReleaseLocked(ptr);
    Unlock();
    if (!owned)
        return false;
    LowLevelAllocator::Free(QuarnDefaultAllocatorLayout::SystemBlockOf(ptr));
    return true;
}

template <class LowLevelAllocator>
void QuarnDefaultAllocator<LowLevelAllocator>::Deallocate(void* ptr)
{
    if (!ptr || TryDeallocate(ptr))
        return;
    SubmitLogEntry(MakeLogEntry("Freeing a pointer that this allocator does not own; it is left alone.", kLogModeError, "Runtime/Allocator/QuarnDefaultAllocator", 190));
}

template <class LowLevelAllocator>
bool QuarnDefaultAllocator<LowLevelAllocator>::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    Lock();
    const bool owned = m_Tree.Contains(ptr);
    Unlock();
    return owned;
}

template <class LowLevelAllocator>
size_t QuarnDefaultAllocator<LowLevelAllocator>::GetPtrSize(const void* ptr) const
{
    return QuarnDefaultAllocatorLayout::ReadHeader(ptr) >> 1;
}
