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

void SystemLowLevelAllocator::FreeCachedBlock(void* ptr) { free(ptr); }

void* SystemLowLevelAllocator::Malloc(size_t size) { return gSystemHeap.load(std::memory_order_relaxed)->allocate(size); }

void SystemLowLevelAllocator::Free(void* ptr) { gSystemHeap.load(std::memory_order_relaxed)->free(ptr); }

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
