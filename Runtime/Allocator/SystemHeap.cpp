#include "Runtime/Allocator/SystemHeap.h"
#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void* HeapAllocate(size_t size) { return malloc(size); }
void HeapFree(void* ptr) { free(ptr); }

const SystemHeapFunctions kDefaultHeap = {HeapAllocate, HeapFree};
std::atomic<const SystemHeapFunctions*> gSystemHeap{&kDefaultHeap};

// The last large block freed, from the C library's heap, or null.
std::atomic<void*> gCachedLargeBlock{nullptr};

// A cached block serves a request that it holds with at most a quarter of the
// request to spare: the pages beyond stay resident unused.
bool LargeBlockFits(size_t capacity, size_t size) { return capacity >= size && capacity - size <= size / 4; }
}

const SystemHeapFunctions& GetDefaultSystemHeapFunctions() { return kDefaultHeap; }

std::atomic<bool> gSystemHeapIsDefault{true};
std::atomic<bool> gHeapThreadCachesOn{true};

void SetHeapThreadCachesOn(bool on) { gHeapThreadCachesOn.store(on); }

void FixSystemHeapMappingThreshold()
{
    // A bound set by hand is never moved again; the trim bound stays as it is.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSystemHeapMappingThreshold));
}

const SystemHeapFunctions* SetSystemHeapFunctions(const SystemHeapFunctions* functions)
{
    const SystemHeapFunctions* const installed = functions ? functions : &kDefaultHeap;
    gSystemHeapIsDefault.store(installed == &kDefaultHeap);
    return gSystemHeap.exchange(installed);
}

void ResetSystemHeapFunctions()
{
    gSystemHeap.store(&kDefaultHeap);
    gSystemHeapIsDefault.store(true);
}

void ReleaseCachedLargeSystemBlock() { free(gCachedLargeBlock.exchange(nullptr, std::memory_order_acquire)); }

void SystemLowLevelAllocator::FreeCachedBlock(void* ptr) { free(ptr); }

void* SystemLowLevelAllocator::Malloc(size_t size)
{
    if (size >= kSystemHeapMappingThreshold && CachesBlocks())
    {
        if (void* block = gCachedLargeBlock.exchange(nullptr, std::memory_order_acquire))
        {
            if (LargeBlockFits(malloc_usable_size(block), size))
                return block;
            free(block);
        }
    }
    return gSystemHeap.load(std::memory_order_relaxed)->allocate(size);
}

void SystemLowLevelAllocator::Free(void* ptr)
{
    if (ptr && CachesBlocks() && malloc_usable_size(ptr) >= kSystemHeapMappingThreshold)
    {
        // The block it displaces goes back for good.
        free(gCachedLargeBlock.exchange(ptr, std::memory_order_acq_rel));
        return;
    }
    gSystemHeap.load(std::memory_order_relaxed)->free(ptr);
}

void* SystemLowLevelAllocator::AllocateZeroed(size_t count, size_t size)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        SubmitLogEntry(MakeLogEntry("Overflow in memory allocator.", kLogModeError | kLogModeFatal, "Runtime/Allocator/MemoryManager", 932));
        return nullptr;
    }
    void* block = Malloc(total);
    if (block)
        memset(block, 0, total);
    return block;
}
