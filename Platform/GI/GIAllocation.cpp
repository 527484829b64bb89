/*
 * Keeps the current GI allocator behind an atomic pointer: a release store publishes it, an
 * acquire load picks it up, and null falls back to the built-in heap allocator.
 */
#include "Platform/GI/GIAllocation.h"
#include <atomic>
#include "Runtime/Allocator/MemoryManager.h"

namespace GIAllocation
{
GIHeapAllocator gBuiltInAllocator;
std::atomic<GIAllocator*> gInstalledAllocator{nullptr};
}

void* GIHeapAllocator::Allocate(size_t size, size_t alignment, const char* tag)
{
    // A zero-byte request becomes one byte, and running out of memory yields the null that GINew
    // tests for.
    return AllocateMemory(size ? size : 1, alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, tag, 0);
}

void GIHeapAllocator::Free(void* block, const char* /*tag*/)
{
    FreeMemory(block, kMemGI);
}

void SetGIAllocator(GIAllocator* allocator)
{
    GIAllocation::gInstalledAllocator.store(allocator, std::memory_order_release);
}

GIAllocator& GetGIAllocator()
{
    GIAllocator* installed = GIAllocation::gInstalledAllocator.load(std::memory_order_acquire);
    return installed ? *installed : GIAllocation::gBuiltInAllocator;
}
