// Scratch memory: AllocateMemory + FreeMemory under TempAlloc (label 1, the
// main thread's stack allocator) against malloc + free, sizes 16 to 256
// bytes, in one run.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include "Runtime/Allocator/MemoryManager.h"

// Its heaps share their names with the allocator benchmarks' (the names are
// part of the benchmarks' names), so they live in a namespace of their own.
namespace
{
namespace Scratch
{
constexpr int kSizeCount = 256;
constexpr int kNested = 8;

struct SizeTable
{
    size_t sizes[kSizeCount];
    SizeTable()
    {
        uint32_t state = 2024;
        for (size_t& size : sizes)
        {
            state = state * 1664525u + 1013904223u;
            size = 16 + (state >> 8) % (256 - 16 + 1);
        }
    }
};
const SizeTable gSizes;

struct TempAllocHeap
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemTempAlloc, 0, "bench/Runtime/Allocator/TempAllocBench", __LINE__); }
    static void Free(void* ptr) { FreeMemory(ptr, kMemTempAlloc); }
};
struct LibcHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* ptr) { free(ptr); }
};

// One scratch block at a time: allocate, touch, free.
template <class Heap>
void BM_ScratchAllocateFree(benchmark::State& state)
{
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

// Nested scopes: eight blocks live at once, freed in reverse order.
template <class Heap>
void BM_ScratchNested(benchmark::State& state)
{
    void* blocks[kNested];
    int index = 0;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = Heap::Allocate(gSizes.sizes[index]);
            *static_cast<char*>(block) = 1;
            index = (index + 1) & (kSizeCount - 1);
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = kNested; i-- > 0;)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kNested);
}

BENCHMARK_TEMPLATE(BM_ScratchAllocateFree, TempAllocHeap);
BENCHMARK_TEMPLATE(BM_ScratchAllocateFree, LibcHeap);
BENCHMARK_TEMPLATE(BM_ScratchNested, TempAllocHeap);
BENCHMARK_TEMPLATE(BM_ScratchNested, LibcHeap);
} // namespace Scratch
} // namespace
