// The 16 stitch lists of a 33 x 33 chunk grid as the planet builds them
// (managed arrays in a managed list) against the same loops writing into
// plain vectors. Goal: at most twice the baseline.
#include <benchmark/benchmark.h>
#include <vector>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetMeshConfig.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
constexpr int32_t kLargestPreset = 4;

void BM_ChunkEdgeIndexTable33(benchmark::State& state)
{
    EnsureKavexTestDomain();
    auto* config = static_cast<Game::ChunkMeshConfig*>(KavexObjectNew(gKavexClassSlot<Game::ChunkMeshConfig>));
    config->ApplySizes(kLargestPreset, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::ChunkEdgeIndexTable::New(config));
}
BENCHMARK(BM_ChunkEdgeIndexTable33);

void BM_PlainStitchLoops33(benchmark::State& state)
{
    const int32_t n = 33;
    for (auto _ : state)
    {
        std::vector<std::vector<int32_t>> lists;
        lists.reserve(Game::ChunkEdgeIndexTable::kVariantCount);
        for (int32_t variant = 0; variant < Game::ChunkEdgeIndexTable::kVariantCount; ++variant)
        {
            std::vector<int32_t>& list = lists.emplace_back(size_t(Game::ChunkEdgeIndexTable::IndexCount(variant, n)));
            Game::ChunkEdgeIndexTable::WriteVariant(variant, n, list.data());
        }
        benchmark::DoNotOptimize(lists.data());
    }
}
BENCHMARK(BM_PlainStitchLoops33);
} // namespace
