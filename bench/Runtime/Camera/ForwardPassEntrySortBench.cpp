// The forward path's sort of 20,000 pass entries with its introsort against
// std::sort with the same comparator, in one run (goal: at most 1.2 times
// std::sort's time); and building the render lists and the pass entries of
// 20,000 nodes, with the allocations that takes (goal: none per entry: a
// rebuild into kept storage allocates nothing, a first build only grows its
// arrays by doubling).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
// Two separate measurements share this entry count. The sort variants copy a generated, constant
// set of entries and order it with one of two comparators. The build benchmark makes a scene whose
// nodes share one material, fills the render lists from it, then derives pass entries from the
// opaque list. It builds once before timing to grow the arrays, then rebuilds into the same
// storage while counting allocations around each rebuild.
constexpr uint32_t kForwardBenchEntries = 20000;
// The frame's temp-job allocator keeps no allocation counts; the lists live
// under a counted label here so that every allocation shows.
constexpr MemLabelId kForwardBenchLabel = kMemDynamicArray;

// Adds up the counts of all the allocators the manager lists. The sum includes whatever else the
// program holds, so callers use the difference between two calls.
int64_t ForwardBenchLiveAllocations()
{
    MemoryManager& manager = *GetMemoryManager();
    int64_t count = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        count += manager.GetAllocatorByIndex(i)->GetNumberOfAllocations();
    return count;
}

// A scene-like spread of keys: a few queues, materials and lightmaps, random distances.
struct ForwardSortBenchInput
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderNode> nodes;
    std::vector<ForwardPassEntry> entries;

    ForwardSortBenchInput()
    {
        // A fixed seed keeps the data the same from run to run, which makes the sort times
        // comparable.
        std::mt19937 random(20000);
        nodes.resize(kForwardBenchEntries);
        for (uint32_t i = 0; i < kForwardBenchEntries; ++i)
        {
            RenderObjectData o = {};
            // Object, node and entry i belong together: the entry names object i, and the object
            // names node i.
            o.nodeIndex = i;
            o.renderQueue = static_cast<int16_t>(2000 + random() % 4);
            o.batchKey = (random() % 64) << 20;
            o.sortDistance = -static_cast<float>(random() % 100000) * 0.01f;
            o.sortingWord = 0xfffff000u;
            objects.push_back(o);
            nodes[i].rendererData.lightmapIndex = static_cast<uint16_t>(random() % 3);
            // The pass pointer stays null because the sort benchmarks set up no shader. The low
            // bits are 0 or 1 at random, next to the first-of-object flag.
            entries.push_back({nullptr, i, kForwardPassFirstOfObject | static_cast<uint32_t>(random() % 2)});
        }
    }
};

const ForwardSortBenchInput& SortBenchInput()
{
    static const ForwardSortBenchInput input;
    return input;
}

template <bool kIntroSort, bool kOpaque>
void BM_SortForwardPassEntries(benchmark::State& state)
{
    const ForwardSortBenchInput& input = SortBenchInput();
    // Holds pointers into the shared input, and the comparators point at it in turn, so it has to
    // outlive the sorts.
    const ForwardSortData data{input.objects.data(), input.nodes.data(), true};
    std::vector<ForwardPassEntry> entries;
    for (auto _ : state)
    {
        // Each iteration starts from the unsorted entries; both algorithms pay for this copy.
        entries = input.entries;
        // Both choices are made at compile time, so the timed loop carries no branch for them.
        if constexpr (kOpaque)
        {
            if constexpr (kIntroSort)
                IntroSortForwardEntries(entries.data(), entries.data() + entries.size(), ForwardOpaqueLess{&data});
            else
                std::sort(entries.begin(), entries.end(), ForwardOpaqueLess{&data});
        }
        else
        {
            if constexpr (kIntroSort)
                IntroSortForwardEntries(entries.data(), entries.data() + entries.size(), ForwardTransparentLess{&data});
            else
                std::sort(entries.begin(), entries.end(), ForwardTransparentLess{&data});
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kForwardBenchEntries);
}
// The first template argument picks the introsort, the second the opaque comparator; false, true
// is therefore std::sort on opaque order.
BENCHMARK_TEMPLATE(BM_SortForwardPassEntries, false, true)->Name("BM_SortForwardPassEntries/opaque/std_sort");
BENCHMARK_TEMPLATE(BM_SortForwardPassEntries, true, true)->Name("BM_SortForwardPassEntries/opaque/introsort");
BENCHMARK_TEMPLATE(BM_SortForwardPassEntries, false, false)->Name("BM_SortForwardPassEntries/transparent/std_sort");
BENCHMARK_TEMPLATE(BM_SortForwardPassEntries, true, false)->Name("BM_SortForwardPassEntries/transparent/introsort");

// The entries reach their passes through a shader object, so the object
// model and a null device start once: one forward sub-shader with a base
// and an add pass.
Shader* ForwardBenchShader()
{
    // The lambda runs on the first call alone; later calls return the same shader.
    static Shader* shader = []
    {
        StartGraphicsBenchObjectModel();
        // Static because the setters below receive its address, which must stay valid after the
        // lambda returns.
        static GfxDeviceNull device;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        Shader* made = CreateRuntimeShader("Forward", 2);
        RuntimeShader& form = *made->GetParsedFormForChange();
        form.firstSubShaderForGroup[2] = 0;
        // The two passes asked for above become the base pass and the add pass, so the count must
        // not drop below 2.
        form.GetSubShader(0).GetPass(0)->state.passType = kPassTypeForwardBase;
        form.GetSubShader(0).GetPass(1)->state.passType = kPassTypeForwardAdd;
        return made;
    }();
    return shader;
}

// Appends 64 bytes to the shared buffer without writing them, so two calls on an empty buffer
// leave 128 bytes. The buffer lives under the counted label, so its growth shows in the allocation
// figures.
int32_t ForwardBenchLightBlock(void*, uint32_t, uint8_t, dynamic_array<uint8_t>& blocks)
{
    blocks.resize_uninitialized(blocks.size() + 64);
    return 1;
}

void BM_BuildListsAndPassEntries(benchmark::State& state)
{
    // Comes first because the first call starts the object model and makes the null device
    // current.
    Shader* shader = ForwardBenchShader();
    SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    SharedMaterialData* material = NewThreadShared<SharedMaterialData>(kMemMaterial, __FILE__, __LINE__);
    material->shader = shader;
    // The nodes point into this vector, so it must keep its size, and it outlives the scene
    // released at the end.
    std::vector<RenderNodeMaterial> slots(kForwardBenchEntries, RenderNodeMaterial{material, 2000});
    dynamic_array<RenderNode>& nodes = scene->rendererNodes.GetNodes();
    nodes.resize(kForwardBenchEntries);
    for (uint32_t i = 0; i < kForwardBenchEntries; ++i)
    {
        // One reference for each node, on top of the creator's own, which the last line of the
        // function releases.
        material->Retain();
        nodes[i].materials = &slots[i];
        nodes[i].materialCount = 1;
        // A grid 100 wide and 200 deep: i = 250 is centred at x 50, z 2.
        nodes[i].worldAABB = AABB(Vector3f(float(i % 100), 0.0f, float(i / 100)), Vector3f(1.0f, 1.0f, 1.0f));
    }
    RenderLoopContext* context = NewThreadShared<RenderLoopContext>(kForwardBenchLabel, __FILE__, __LINE__, nullptr, *scene, nullptr);
    // These three arrays live outside the loop so that a rebuild can reuse the storage grown by
    // the first build.
    dynamic_array<uint32_t> offsets(kForwardBenchLabel);
    dynamic_array<uint8_t> blocks(kForwardBenchLabel);
    dynamic_array<ForwardPassEntry> entries(kForwardBenchLabel);
    ForwardPassEntryBuildSettings settings;
    settings.writeLightBlock = &ForwardBenchLightBlock;

    // The first build runs before the timed loop, so growing the arrays from empty is counted here
    // and not in the rebuild figure.
    const int64_t coldBefore = ForwardBenchLiveAllocations();
    // This fills the opaque list that the next call reads, so the two cannot be swapped.
    BuildRenderObjectLists(*context, nullptr, 0);
    BuildForwardPassEntries(context->opaqueObjects, nullptr, nodes.data(), settings, offsets, blocks, entries);
    const int64_t coldAllocations = ForwardBenchLiveAllocations() - coldBefore;
    int64_t warmAllocations = 0;
    for (auto _ : state)
    {
        // The two counting calls of each iteration lie inside the timed loop and are part of its
        // time.
        const int64_t before = ForwardBenchLiveAllocations();
        BuildRenderObjectLists(*context, nullptr, 0);
        // Each object enters the entry build with index -1, whatever the list build left there.
        for (RenderObjectData& object : context->opaqueObjects)
            object.subShaderIndex = -1;
        BuildForwardPassEntries(context->opaqueObjects, nullptr, nodes.data(), settings, offsets, blocks, entries);
        // Summed over all iterations and reported as a total, not an average, so growth in a
        // single rebuild is not hidden by a long run.
        warmAllocations += ForwardBenchLiveAllocations() - before;
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(entries.size());
    state.counters["first_build_live_allocations"] = double(coldAllocations);
    state.counters["rebuild_allocations"] = double(warmAllocations);
    // Items are nodes, not pass entries, which have their own counter above.
    state.SetItemsProcessed(state.iterations() * kForwardBenchEntries);
    // The context was built on the scene, so it is released first; the creator's material
    // reference goes last.
    context->Release();
    scene->Release();
    material->Release();
}
BENCHMARK(BM_BuildListsAndPassEntries);
} // namespace
