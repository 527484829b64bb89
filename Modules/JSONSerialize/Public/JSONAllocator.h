#pragma once
// The allocator the JSON documents run on. It has no state: every block comes
// from the per-thread temporary label, 16-byte aligned, and every value frees
// its own blocks when it is destroyed, so a tree needs no pool behind it.
#include <cstddef>

class JSONAllocator
{
public:
    static constexpr bool kNeedFree = true;

    // Null for a size of 0.
    void* Malloc(size_t size);
    // The old size is not needed; a new size of 0 frees the block.
    void* Realloc(void* originalPtr, size_t originalSize, size_t newSize);
    static void Free(void* ptr);
};
