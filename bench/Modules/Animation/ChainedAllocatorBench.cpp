// 10,000 pieces of 8 to 256 bytes from a clip's chained allocator (4096-byte
// blocks) and then one reset, against the same pieces from malloc and mimalloc
// each freed after all were made. The goal: the chained allocator at least 5
// times as fast as malloc and free.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
constexpr int kPieceCount = 10000;

const std::vector<size_t>& PieceSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> out(kPieceCount);
        uint32_t state = 2463534242u;
        for (size_t& size : out)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            size = 8 + state % (256 - 8 + 1);
        }
        return out;
    }();
    return sizes;
}

// mimalloc's own entry points, from its library opened privately (it would
// otherwise take over the C heap of the malloc row).
struct MimallocEntryPoints
{
    using Malloc = void* (*)(size_t);
    using Free = void (*)(void*);
    Malloc malloc = nullptr;
    Free free = nullptr;
};

const MimallocEntryPoints& Mimalloc()
{
    static const MimallocEntryPoints entries = [] {
        MimallocEntryPoints found;
#ifdef QUARN_MIMALLOC_LIBRARY
        if (void* library = dlopen(QUARN_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL))
        {
            found.malloc = reinterpret_cast<MimallocEntryPoints::Malloc>(dlsym(library, "mi_malloc"));
            found.free = reinterpret_cast<MimallocEntryPoints::Free>(dlsym(library, "mi_free"));
        }
#endif
        return found;
    }();
    return entries;
}

void BM_ChainedAllocateThenReset(benchmark::State& state)
{
    const std::vector<size_t>& sizes = PieceSizes();
    std::vector<void*> pieces(kPieceCount);
    kinora::memory::ChainedAllocator allocator(4096, kMemAnimation);
    for (auto _ : state)
    {
        for (int i = 0; i < kPieceCount; ++i)
        {
            pieces[i] = allocator.Allocate(sizes[i], 8);
            *static_cast<char*>(pieces[i]) = 1;
        }
        benchmark::DoNotOptimize(pieces.data());
        allocator.Reset();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPieceCount);
}

template <class Allocate, class Free>
void AllocateThenFreeEach(benchmark::State& state, Allocate allocate, Free free)
{
    const std::vector<size_t>& sizes = PieceSizes();
    std::vector<void*> pieces(kPieceCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kPieceCount; ++i)
        {
            pieces[i] = allocate(sizes[i]);
            *static_cast<char*>(pieces[i]) = 1;
        }
        benchmark::DoNotOptimize(pieces.data());
        for (void* piece : pieces)
            free(piece);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPieceCount);
}

void BM_ChainedBaselineMallocFree(benchmark::State& state)
{
    AllocateThenFreeEach(state, [](size_t size) { return std::malloc(size); }, [](void* piece) { std::free(piece); });
}

void BM_ChainedBaselineMimallocFree(benchmark::State& state)
{
    const MimallocEntryPoints& mimalloc = Mimalloc();
    if (!mimalloc.malloc || !mimalloc.free)
    {
        state.SkipWithError("mimalloc not available");
        return;
    }
    AllocateThenFreeEach(state, mimalloc.malloc, mimalloc.free);
}
} // namespace

BENCHMARK(BM_ChainedAllocateThenReset);
BENCHMARK(BM_ChainedBaselineMallocFree);
BENCHMARK(BM_ChainedBaselineMimallocFree);
