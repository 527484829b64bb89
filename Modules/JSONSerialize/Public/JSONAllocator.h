#pragma once
// The allocator the JSON documents run on. It has no state: every block comes
// from the per-thread temporary label, 16-byte aligned, and every value frees
// its own blocks when it is destroyed, so a tree needs no pool behind it.
// Allocating and freeing are inline, so that blocks which fit the thread's
// temporary stack take its inline path from inside the parser and the tree.
#include <cstddef>
#include "Runtime/Allocator/MemoryManager.h"

class JSONAllocator
{
public:
    static constexpr bool kNeedFree = true;

    // Null for a size of 0.
    void* Malloc(size_t size)
    {
        if (size == 0)
            return nullptr;
        return AllocateMemory(size, kAlignment, kMemTempAlloc, 0, kSourceFile, kAllocateLine);
    }
    // The old size is not needed; a new size of 0 frees the block.
    void* Realloc(void* originalPtr, size_t originalSize, size_t newSize);
    static void Free(void* ptr)
    {
        if (ptr)
            FreeMemory(ptr, kMemTempAlloc);
    }

private:
    static constexpr const char* kSourceFile = "Modules/JSONSerialize/Public/JSONAllocator";
    static constexpr size_t kAlignment = 16;
    static constexpr int kAllocateLine = 13;
    static constexpr int kReallocateLine = 19;
};
