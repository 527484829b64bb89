/*
 * Forwards to the engine's labelled allocation, using the stored label for both calls so that they
 * match.
 */
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

void* RuntimeHeapAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, m_Label, 0, "Runtime/Allocator/RuntimeBaseAllocator", __LINE__);
}

void RuntimeHeapAllocator::Deallocate(void* pointer)
{
    FreeMemory(pointer, m_Label);
}
