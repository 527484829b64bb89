// Preparing the render nodes of 10,000 visible renderers whose type converts
// them on worker threads: one block (one thread) against the blocks the
// preparation makes for two workers, with the queue pages the preparation
// took (per-node data comes from them, not from the heap).
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr uint32_t kPrepareBenchRenderers = 10000;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererSprite) {}
    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeAddContext&) override { return -1; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    bool ShouldBeInRendererScene() const override { return true; }
};

void ConvertOnWorkers(PrepareBlock& block)
{
    const RendererKind kind = block.CurrentKind();
    while (block.position < block.end && block.CurrentKind() == kind)
    {
        const BaseRenderer& renderer = *block.CurrentNode().renderer;
        RenderNode& node = block.OutputNode();
        ++block.outputIndex;
        BaseRenderer::FillRenderNodeCommon(renderer, 0, node);
        // A small per-node block from the pages, as mesh renderers keep their mesh references.
        node.customData = block.allocator.Allocate(24);
        node.materialCount = 0;
        node.materials = nullptr;
        node.geometry = nullptr;
        ++block.position;
    }
}

// Pages the queue holds when the preparation ends: the only memory taken per block.
int32_t gPagesAtEnd;
void RecordPagesAtEnd(RenderNodeQueuePrepareContext& context, void*)
{
    gPagesAtEnd = context.queue->GetAllocator().GetPageCount();
}

void BM_PrepareRenderNodeQueue(benchmark::State& state)
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &AddRenderNodesDefaultMainThread, &ConvertOnWorkers, nullptr, &RecordPagesAtEnd,
                                       nullptr);
    SetRenderNodePrepareWorkerCount(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<SceneNode> nodes(kPrepareBenchRenderers);
    std::vector<int32_t> visible(kPrepareBenchRenderers);
    for (uint32_t i = 0; i < kPrepareBenchRenderers; ++i)
    {
        renderers.push_back(std::make_unique<BenchRenderer>());
        nodes[i].renderer = renderers.back().get();
        visible[i] = static_cast<int32_t>(i);
    }
    IndexList lists[6];
    lists[kDynamicRendererList] = {visible.data(), kPrepareBenchRenderers, kPrepareBenchRenderers};
    RendererCullingList rendererLists[6];
    rendererLists[kDynamicRendererList] = {nullptr, nodes.data(), kPrepareBenchRenderers};
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (auto _ : state)
    {
        JobBatch batch(0, JobBatch::kUnlimited);
        RenderNodeQueuePrepareContext* const context = BeginPrepareRenderNodeQueue(queue, lists, rendererLists, 6, nullptr, 0, 0, batch);
        EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
        benchmark::DoNotOptimize(queue.GetNodeData());
        state.PauseTiming();
        queue.Clear(true);
        state.ResumeTiming();
    }
    // 240 KB of per-node blocks: a handful of 32 KB pages per block, no allocation per node.
    state.counters["pages"] = gPagesAtEnd;
    state.counters["jobThreads"] = GetJobQueueThreadCount() + 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * kPrepareBenchRenderers);
    SetRenderNodePrepareWorkerCount(-1);
    RegisterRenderNodePrepareCallbacks(kRendererSprite, nullptr, nullptr, nullptr, nullptr, nullptr);
}
// Worker count 0 gives one block; 2 gives the blocks of two workers.
BENCHMARK(BM_PrepareRenderNodeQueue)->Arg(0)->Arg(2)->UseRealTime();

// The combine step for the same queue in six blocks (two workers): every block
// full (argument 1, nothing moves), or each wrote half its range (argument 2:
// the other half was left to the main thread, and half the written nodes move).
void BM_CompactPreparedNodes(benchmark::State& state)
{
    std::vector<RenderNode> nodes(kPrepareBenchRenderers);
    BlockRange ranges[kMaxBlockRanges];
    const int blocks = SplitIntoBlockRangesForWorkerCount(ranges, kPrepareBenchRenderers, kMinRenderersPerPrepareBlock, 2);
    for (auto _ : state)
    {
        BlockRange written[kMaxBlockRanges];
        for (int b = 0; b < blocks; ++b)
            written[b] = {ranges[b].startIndex, ranges[b].rangeSize / static_cast<uint64_t>(state.range(0)), ranges[b].rangesTotal};
        benchmark::DoNotOptimize(CompactPreparedNodes(nodes.data(), written, blocks));
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_CompactPreparedNodes)->Arg(1)->Arg(2)->UseRealTime();
} // namespace
