// 32-byte bubbles from a pool against 32-byte heap blocks under the same label.
#include <benchmark/benchmark.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
constexpr int kPoolBatch = 256;

void BM_HeapAllocateFree32(benchmark::State& state)
{
    void* blocks[kPoolBatch];
    for (auto _ : state)
    {
        // The whole batch is allocated before the first free, so 256 blocks are live together and
        // a block freed a moment ago cannot serve every request.
        for (void*& block : blocks)
            block = AllocateMemory(32, 16, kMemPoolAlloc, 0, "bench/Runtime/Utilities/MemoryPoolBench", __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            FreeMemory(block, kMemPoolAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kPoolBatch);
}
BENCHMARK(BM_HeapAllocateFree32);

void BM_PoolAllocateFree32(benchmark::State& state)
{
    // Built ahead of the timed loop and kept across iterations, so its construction is not
    // measured and later batches draw on bubbles that earlier ones gave back.
    MemoryPool pool(kMemPoolAlloc, true, "Bench", 32, 32768);
    void* bubbles[kPoolBatch];
    for (auto _ : state)
    {
        for (void*& bubble : bubbles)
            bubble = pool.Allocate();
        benchmark::DoNotOptimize(bubbles);
        for (void* bubble : bubbles)
            pool.Deallocate(bubble);
    }
    // One item is an allocation with its matching free.
    state.SetItemsProcessed(state.iterations() * kPoolBatch);
}
BENCHMARK(BM_PoolAllocateFree32);
}
