// Resource id lookups in the paged map against indexing a flat vector of the
// same records: the map's goal is at most 1.5 times the vector's time.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

namespace
{
constexpr uint32_t kIdMapBenchIds = 65536;

// Ids spread over the pages in an order the prefetcher cannot follow.
uint32_t IdMapBenchIdAt(uint32_t index) { return (index * 40503u) % kIdMapBenchIds; }

GfxResourceIDMap& IdMapBenchMap()
{
    static GfxResourceIDMap* map = [] {
        auto* built = new GfxResourceIDMap();
        for (uint32_t id = 0; id < kIdMapBenchIds; ++id)
            built->SetResource(id, reinterpret_cast<void*>(uintptr_t(id) * 16 + 16));
        return built;
    }();
    return *map;
}

std::vector<void*>& IdMapBenchVector()
{
    static std::vector<void*>* records = [] {
        auto* built = new std::vector<void*>(kIdMapBenchIds);
        for (uint32_t id = 0; id < kIdMapBenchIds; ++id)
            (*built)[id] = reinterpret_cast<void*>(uintptr_t(id) * 16 + 16);
        return built;
    }();
    return *records;
}

void BM_GfxResourceIDMapGetResource(benchmark::State& state)
{
    const GfxResourceIDMap& map = IdMapBenchMap();
    uint32_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.GetResource(IdMapBenchIdAt(index)));
        ++index;
    }
}

void BM_VectorIndexBaseline(benchmark::State& state)
{
    const std::vector<void*>& records = IdMapBenchVector();
    uint32_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(records[IdMapBenchIdAt(index)]);
        ++index;
    }
}
} // namespace

BENCHMARK(BM_GfxResourceIDMapGetResource);
BENCHMARK(BM_VectorIndexBaseline);
