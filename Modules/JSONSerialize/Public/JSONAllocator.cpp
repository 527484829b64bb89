#include "Modules/JSONSerialize/Public/JSONAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Modules/JSONSerialize/Public/JSONAllocator";
constexpr size_t kJSONAlignment = 16;
constexpr int kAllocateLine = 13;
constexpr int kReallocateLine = 19;
} // namespace

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return AllocateMemory(size, kJSONAlignment, kMemTempAlloc, 0, kSourceFile, kAllocateLine);
}

void* JSONAllocator::Realloc(void* originalPtr, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(originalPtr);
        return nullptr;
    }
    return ReallocateMemory(originalPtr, newSize, kJSONAlignment, kMemTempAlloc, 0, kSourceFile, kReallocateLine);
}

void JSONAllocator::Free(void* ptr)
{
    if (ptr)
        FreeMemory(ptr, kMemTempAlloc);
}
