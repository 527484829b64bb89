#include "Modules/JSONSerialize/Public/JSONAllocator.h"

void* JSONAllocator::Realloc(void* originalPtr, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(originalPtr);
        return nullptr;
    }
    return ReallocateMemory(originalPtr, newSize, kAlignment, kMemTempAlloc, 0, kSourceFile, kReallocateLine);
}
