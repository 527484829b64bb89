// A repeated layout through a recent-layout block against a lookup in a
// std::unordered_map keyed by the layout's 56 bytes: the goal is at most half
// the map's time.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

namespace
{
VertexChannelsInfo VertexBenchLayout(uint8_t offset)
{
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[1] = {0, offset, 0, 3};
    layout.channels[3] = {1, 0, 0, 2};
    return layout;
}

struct VertexBenchHash
{
    size_t operator()(const VertexChannelsInfo& layout) const { return GfxGenericHashBytes(&layout, sizeof(layout)); }
};

// The device answers misses only; the benchmark runs on hits.
class VertexBenchDevice : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override { return reinterpret_cast<VertexDeclaration*>(0x1000); }
};

void BM_VertexDeclarationRecentBlock(benchmark::State& state)
{
    VertexBenchDevice device;
    const VertexChannelsInfo layouts[2] = {VertexBenchLayout(12), VertexBenchLayout(24)};
    device.GetVertexDeclarationCacheEntry(layouts[1], 0);
    device.GetVertexDeclarationCacheEntry(layouts[0], 0);
    uint32_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device.GetVertexDeclarationCacheEntry(layouts[index & 1], 0));
        ++index;
    }
}

void BM_UnorderedMapLayoutBaseline(benchmark::State& state)
{
    std::unordered_map<VertexChannelsInfo, VertexDeclaration*, VertexBenchHash> map;
    const VertexChannelsInfo layouts[2] = {VertexBenchLayout(12), VertexBenchLayout(24)};
    for (const VertexChannelsInfo& layout : layouts)
        map.emplace(layout, reinterpret_cast<VertexDeclaration*>(0x1000));
    uint32_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(layouts[index & 1])->second);
        ++index;
    }
}
} // namespace

BENCHMARK(BM_VertexDeclarationRecentBlock);
BENCHMARK(BM_UnorderedMapLayoutBaseline);
