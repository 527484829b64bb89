// AllocateMemory + FreeMemory on the Default label against the C heap and
// mimalloc called directly, sizes 16 to 4096 bytes, in one run: one block at
// a time, 64 live blocks, and 64 live blocks on each of 4 threads at once
// (run it on at least 4 cores).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr int kSizeCount = 256;
constexpr int kBatch = 64;

// A fixed mix of sizes from 16 to 4096 bytes.
struct SizeTable
{
    size_t sizes[kSizeCount];
    SizeTable()
    {
        uint32_t state = 12345;
        for (size_t& size : sizes)
        {
            state = state * 1664525u + 1013904223u;
            size = 16 + (state >> 8) % (4096 - 16 + 1);
        }
    }
};
const SizeTable gSizes;

// mimalloc is loaded privately so that it does not replace the C heap of
// the process (its shared library exports malloc).
struct Mimalloc
{
    void* (*allocate)(size_t) = nullptr;
    void (*free)(void*) = nullptr;
    Mimalloc()
    {
#ifdef QUARN_MIMALLOC_LIBRARY
        void* library = dlopen(QUARN_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
        free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
#endif
    }
};

const Mimalloc& GetMimalloc()
{
    static const Mimalloc mimalloc;
    return mimalloc;
}

struct QuarnHeap
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemDefault, 0, "bench/Runtime/Allocator", __LINE__); }
    static void Free(void* ptr) { FreeMemory(ptr, kMemDefault); }
};
struct LibcHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* ptr) { free(ptr); }
};
struct MimallocHeap
{
    static void* Allocate(size_t size) { return GetMimalloc().allocate(size); }
    static void Free(void* ptr) { GetMimalloc().free(ptr); }
};

template <class Heap>
bool Ready(benchmark::State& state)
{
    if constexpr (std::is_same_v<Heap, MimallocHeap>)
    {
        if (!GetMimalloc().allocate)
        {
            state.SkipWithError("mimalloc not available");
            return false;
        }
    }
    return true;
}

// One block at a time: allocate, touch, free.
template <class Heap>
void BM_AllocateFree(benchmark::State& state)
{
    if (!Ready<Heap>(state))
        return;
    int index = 0;
    for (auto _ : state)
    {
        void* ptr = Heap::Allocate(gSizes.sizes[index]);
        *static_cast<char*>(ptr) = 1;
        benchmark::DoNotOptimize(ptr);
        Heap::Free(ptr);
        index = (index + 1) & (kSizeCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// 64 live blocks: a batch is allocated, then freed.
template <class Heap>
void BM_AllocateFreeBatch(benchmark::State& state)
{
    if (!Ready<Heap>(state))
        return;
    void* blocks[kBatch];
    // Each thread walks the sizes from its own place.
    int index = (state.thread_index() * 61) & (kSizeCount - 1);
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = Heap::Allocate(gSizes.sizes[index]);
            *static_cast<char*>(block) = 1;
            index = (index + 1) & (kSizeCount - 1);
        }
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}


BENCHMARK_TEMPLATE(BM_AllocateFree, QuarnHeap);
BENCHMARK_TEMPLATE(BM_AllocateFree, LibcHeap);
BENCHMARK_TEMPLATE(BM_AllocateFree, MimallocHeap);
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, QuarnHeap);
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, LibcHeap);
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, MimallocHeap);
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, QuarnHeap)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, LibcHeap)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocateFreeBatch, MimallocHeap)->Threads(4)->UseRealTime();
