// The deferred paths' sort of 20,000 opaque objects with their introsort
// against std::sort with the same order, in one run (goal: at most 1.2
// times std::sort's time), with and without the legacy path's last key.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Runtime/Camera/RenderLoops/DeferredObjectSort.h"

namespace
{
// A fixed set of objects and nodes is generated once and shared by four variants of one benchmark
// template. Each iteration copies the unsorted objects and sorts the copy, either with
// SortDeferredObjects or with std::sort and DeferredObjectLess, under the same settings.
constexpr uint32_t kDeferredBenchObjects = 20000;

// A scene-like spread: a few queues, materials, lightmaps and static
// batches, random distances and canvas sub-orders.
struct DeferredSortBenchInput
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderNode> nodes;

    DeferredSortBenchInput()
    {
        // The fixed seed gives the same sequence in each run; adding or reordering random() calls
        // below changes all the data after them.
        std::mt19937 random(20000);
        nodes.resize(kDeferredBenchObjects);
        for (uint32_t i = 0; i < kDeferredBenchObjects; ++i)
        {
            RenderObjectData o = {};
            o.nodeIndex = i;
            o.renderQueue = static_cast<int16_t>(2000 + random() % 4);
            // One of 64 values, placed from bit 20 upwards; the low 20 bits stay zero.
            o.batchKey = (random() % 64) << 20;
            // Runs from 0 down to -999.99; a draw of 12345 gives about -123.45.
            o.sortDistance = -static_cast<float>(random() % 100000) * 0.01f;
            // This word and the key below are equal in all objects, so neither can decide the
            // order.
            o.sortingWord = 0xfffff000u;
            o.sortingKey = static_cast<int32_t>(0x80008000u);
            objects.push_back(o);
            RenderNode& node = nodes[i];
            node.rendererData.lightmapIndex = static_cast<uint16_t>(random() % 3);
            // About one node in eight gets 4, the others 0.
            node.rendererData.staticBatchSubMeshCount = static_cast<uint16_t>(random() % 8 == 0 ? 4 : 0);
            node.meshKey = static_cast<int32_t>(random() % 16);
            node.canvasSubOrder = static_cast<uint16_t>(random() % 8);
        }
    }
};

const DeferredSortBenchInput& BenchInput()
{
    static const DeferredSortBenchInput input;
    return input;
}

template <bool kIntroSort, bool kLegacy>
void BM_SortDeferredObjects(benchmark::State& state)
{
    const DeferredSortBenchInput& input = BenchInput();
    const DeferredSortSettings settings{input.nodes.data(), true, kLegacy};
    std::vector<RenderObjectData> objects;
    for (auto _ : state)
    {
        // Restores the unsorted order, since sorting sorted data would measure something else. The
        // copy is timed in both variants alike and reuses the vector's storage after the first
        // iteration.
        objects = input.objects;
        if constexpr (kIntroSort)
            SortDeferredObjects(objects.data(), objects.size(), settings);
        else
            std::sort(objects.begin(), objects.end(), DeferredObjectLess{&settings});
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetItemsProcessed(state.iterations() * kDeferredBenchObjects);
}
// The first template argument picks the introsort, the second the legacy key.
BENCHMARK_TEMPLATE(BM_SortDeferredObjects, false, false)->Name("BM_SortDeferredObjects/shading/std_sort");
BENCHMARK_TEMPLATE(BM_SortDeferredObjects, true, false)->Name("BM_SortDeferredObjects/shading/introsort");
BENCHMARK_TEMPLATE(BM_SortDeferredObjects, false, true)->Name("BM_SortDeferredObjects/legacy/std_sort");
BENCHMARK_TEMPLATE(BM_SortDeferredObjects, true, true)->Name("BM_SortDeferredObjects/legacy/introsort");
} // namespace
