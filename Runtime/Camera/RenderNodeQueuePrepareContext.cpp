/*
 * Turns the visible renderers of a culling result into render nodes, partly in jobs and partly on
 * the calling thread. BeginPrepareRenderNodeQueue sizes the node array, splits the visible entries
 * into block ranges and schedules a job per block, followed by a combine step that closes the gaps
 * between blocks. EndPrepareRenderNodeQueue waits for them, builds the entries the jobs deferred,
 * appends extra and projector nodes, trims the array and frees the context. Both calls share that
 * context and a callback table that picks the builder by renderer kind.
 */
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ProjectorRendering.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Graphics/LOD/LODFade.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr const char* kPrepareFile = "Runtime/Camera/RenderNodeQueuePrepareContext";

struct RenderNodePrepareCallbacks
{
    RenderNodeAddFunction addNodesMainThread = nullptr;
    RenderNodeAddFunction addNodesThreaded = nullptr;
    RenderNodePrepareBeginFunction prepareBegin = nullptr;
    RenderNodePrepareEndFunction prepareEnd = nullptr;
    RenderNodeTypeExtraFunction typeExtra = nullptr;
};

// Read by the block jobs without a lock and again when a preparation ends, so it must not change
// between begin and end: a prepareEnd would otherwise receive user data from a different
// prepareBegin.
RenderNodePrepareCallbacks gPrepareCallbacks[kRendererKindCount];
// Negative means the job queue's thread count is used.
int gPrepareWorkerCount = -1;

// A threaded builder counts only if the kind also has a main-thread one. Otherwise the default is
// used, which builds nothing in the job and defers the entries.
RenderNodeAddFunction ThreadedBuilder(RendererKind kind)
{
    const RenderNodePrepareCallbacks& callbacks = gPrepareCallbacks[kind];
    return callbacks.addNodesMainThread && callbacks.addNodesThreaded ? callbacks.addNodesThreaded : &AddRenderNodesDefaultThreaded;
}

RenderNodeAddFunction MainThreadBuilder(RendererKind kind)
{
    const RenderNodePrepareCallbacks& callbacks = gPrepareCallbacks[kind];
    return callbacks.addNodesMainThread ? callbacks.addNodesMainThread : &AddRenderNodesDefaultMainThread;
}

void PointBlockAtList(PrepareBlock& block, const RenderNodeQueuePrepareContext& context, uint32_t listIndex)
{
    block.listIndex = listIndex;
    block.visibleIndices = context.visibleLists[listIndex].indices;
    block.list = context.rendererLists[listIndex];
}

// Calls the builder for the run starting at the block's position; a builder that
// does not move (a null renderer, a faulty builder) is stepped over.
void RunBuilder(PrepareBlock& block, RenderNodeAddFunction builder)
{
    const uint32_t before = block.position;
    if (builder)
        builder(block);
    // PrepareBlockJob loops until the position reaches the end, so a position that stayed put
    // would loop forever.
    if (block.position == before)
        ++block.position;
}

void PrepareBlockJob(void* userData, uint32_t blockIndex)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    PrepareBlock& block = context.blocks[blockIndex];
    const BlockRange& range = context.ranges[blockIndex];
    const uint64_t begin = range.startIndex;
    const uint64_t end = range.startIndex + range.rangeSize;
    block.nodesConstructed = false;
    // Positions count through the lists as if joined, leaving out the terrain list. CountVisible
    // must leave out the same list, or the block ranges would not match the entries.
    uint64_t listStart = 0;
    for (int32_t list = 0; list < context.listCount && listStart < end; ++list)
    {
        if (list == kTerrainRendererList)
            continue;
        const uint64_t listEnd = listStart + context.visibleLists[list].size;
        if (listEnd > begin)
        {
            PointBlockAtList(block, context, static_cast<uint32_t>(list));
            // Clips the block to this list, in list-local positions. With lists of 10 and 20
            // entries, a block covering 8 to 16 takes positions 8 to 10 of the first and 0 to 6 of
            // the second.
            block.position = static_cast<uint32_t>(std::max(begin, listStart) - listStart);
            block.end = static_cast<uint32_t>(std::min(end, listEnd) - listStart);
            while (block.position < block.end)
            {
                const BaseRenderer* const renderer = block.CurrentNode().renderer;
                RunBuilder(block, renderer ? ThreadedBuilder(block.CurrentKind()) : nullptr);
            }
        }
        listStart = listEnd;
    }
    // The slots no builder took, left for the combine step to fill.
    for (uint64_t i = block.outputIndex; i < end; ++i)
        new (&block.nodes[i]) RenderNode(GetEmptyRenderNode());
    block.nodesConstructed = true;
}

void CombinePreparedBlocks(void* userData)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    BlockRange written[kMaxBlockRanges];
    // outputIndex ends one past the block's last node: a block that starts at 8 and stops at 13
    // wrote 5. This needs the results of all blocks, so it can run only after the last block job.
    for (int32_t b = 0; b < context.blockCount; ++b)
        written[b] = {context.ranges[b].startIndex, context.blocks[b].outputIndex - context.ranges[b].startIndex, context.ranges[b].rangesTotal};
    context.queue->SetUsedCount(CompactPreparedNodes(context.queue->GetNodes().data(), written, context.blockCount));
}

uint32_t CountVisible(const IndexList* visibleLists, int32_t listCount)
{
    uint32_t count = 0;
    for (int32_t list = 0; list < listCount; ++list)
        if (list != kTerrainRendererList)
            count += visibleLists[list].size;
    return count;
}
} // namespace

// Fills the unused tail of a block's range with nodes stolen from the ranges, so the used nodes
// end up contiguous. If block 0 wrote slots 0 and 1 and block 1 starts at 4, slots 2 and 3 each
// take a stolen node. Returns the end of the used nodes and changes the sizes in written.
uint32_t CompactPreparedNodes(RenderNode* nodes, BlockRange* written, int32_t blockCount)
{
    for (int32_t j = 0; j + 1 < blockCount; ++j)
    {
        while (written[j].startIndex + written[j].rangeSize < written[j + 1].startIndex)
        {
            const int64_t from = StealFromBlockRanges(written, blockCount, j);
            if (from < 0)
                break;
            nodes[written[j].startIndex + written[j].rangeSize] = nodes[from];
            ++written[j].rangeSize;
        }
    }
    return static_cast<uint32_t>(GetEndOfBlockRanges(written, blockCount));
}

// Describes the entry at the current position and the next free slot, so a builder must call it
// before advancing either one.
RenderNodeAddContext PrepareBlock::MakeAddContext()
{
    RenderNodeAddContext add;
    add.lodFade = ComputeRenderNodeLODFade(CurrentNode(), context->lodData);
    add.nodeIndex = outputIndex;
    add.allocator = &allocator;
    add.lightingSnapshot = context->lightingSnapshot;
    return add;
}

// Replaces all five callbacks of the kind at once; a null one selects the default builder or skips
// that step. Kinds out of range are ignored.
void RegisterRenderNodePrepareCallbacks(int rendererKind, RenderNodeAddFunction addNodesMainThread, RenderNodeAddFunction addNodesThreaded,
                                        RenderNodePrepareBeginFunction prepareBegin, RenderNodePrepareEndFunction prepareEnd,
                                        RenderNodeTypeExtraFunction typeExtra)
{
    if (rendererKind < 0 || rendererKind >= kRendererKindCount)
        return;
    gPrepareCallbacks[rendererKind] = {addNodesMainThread, addNodesThreaded, prepareBegin, prepareEnd, typeExtra};
}

void SetRenderNodePrepareWorkerCount(int workerCount)
{
    gPrepareWorkerCount = workerCount;
}

uint32_t ComputeRenderNodeLODFadeInGroup(const SceneNode& node, const LODDataArray* lodData)
{
    const uint32_t lodGroup = node.GetLODGroupIndex();
    const LODDataArray& set = lodData[node.lodDataIndex];
    // A group index beyond the set yields no fade, and a set without fade values counts as 0.0.
    if (lodGroup >= set.count)
        return 0;
    return CalculateLODFade(node.lodMask, set.activeLODMask[lodGroup], set.lodFade ? set.lodFade[lodGroup] : 0.0f);
}

// Queues the run of entries of one kind for EndPrepareRenderNodeQueue instead of building them,
// and leaves outputIndex alone. Stops at a null renderer or another kind, so the caller can choose
// again.
void AddRenderNodesDefaultThreaded(PrepareBlock& block)
{
    const RendererKind kind = block.CurrentKind();
    while (block.position < block.end)
    {
        const SceneNode& node = block.CurrentNode();
        if (!node.renderer || block.CurrentKind() != kind)
            break;
        if (!node.IsRemovalPending())
            block.deferred.push_back({block.listIndex, block.position});
        ++block.position;
    }
}

void AddRenderNodesDefaultMainThread(PrepareBlock& block)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const RendererKind kind = block.CurrentKind();
    while (block.position < block.end)
    {
        const SceneNode& node = block.CurrentNode();
        if (!node.renderer || block.CurrentKind() != kind)
            break;
        if (!node.IsRemovalPending())
        {
            RenderNodeAddContext add;
            add.lodFade = ComputeRenderNodeLODFade(node, context.lodData);
            add.nodeIndex = block.outputIndex;
            add.allocator = &block.allocator;
            add.lightingSnapshot = context.lightingSnapshot;
            const int32_t written = node.renderer->AddAsRenderNode(*context.queue, add);
            // A renderer that returns -1 added no node, so its slot stays free for the next entry.
            if (written != -1)
                block.outputIndex = static_cast<uint32_t>(written) + 1;
        }
        ++block.position;
    }
}

// The lists, LOD data and queue are referenced until the matching end call and must outlive it.
// Returns null, with the queue untouched, when there is nothing to add.
RenderNodeQueuePrepareContext* BeginPrepareRenderNodeQueue(RenderNodeQueue& queue, const IndexList* visibleLists,
                                                           const RendererCullingList* rendererLists, int32_t listCount,
                                                           const LODDataArray* lodData, uint32_t extraNodeCount, int32_t flags,
                                                           JobBatch& batch, BatchRendererGroupCullingOutput* batchRendererGroups)
{
    // Reflection-probe anchors would be brought up to date here; no probe registers one in this build.
    const uint32_t visibleCount = CountVisible(visibleLists, listCount);
    if (visibleCount == 0 && extraNodeCount == 0)
        return nullptr;

    void* const memory =
        AllocateMemory(sizeof(RenderNodeQueuePrepareContext), alignof(RenderNodeQueuePrepareContext), kMemTempJobAlloc, kAllocateOptionNone, kPrepareFile, __LINE__);
    RenderNodeQueuePrepareContext* const context = new (memory) RenderNodeQueuePrepareContext();
    context->queue = &queue;
    context->visibleLists = visibleLists;
    context->rendererLists = rendererLists;
    context->listCount = listCount;
    context->lodData = lodData;
    context->flags = flags;
    context->batchRendererGroupOutput = batchRendererGroups;
    // The builders on the workers only read the probes: nothing changes them before the preparation ends.
    const LightProbes* const probes = GetLightProbes();
    context->lightProbes.data = probes ? &probes->GetData() : nullptr;
    context->lightingSnapshot = &context->lightProbes;

    // Reserves one slot per registered projector, the most that the end call makes room for.
    const uint32_t projectorRoom = (flags & kPrepareAppendProjectorReceivers) ? static_cast<uint32_t>(GetRegisteredProjectors().size()) : 0;
    const uint32_t nodeCount = visibleCount + extraNodeCount + projectorRoom;
    dynamic_array<RenderNode>& nodes = queue.GetNodes();
    if (nodes.capacity() < nodeCount)
        nodes.reserve(nodeCount, true);
    // The block jobs construct the visible part in parallel; the extra nodes are constructed here.
    const size_t firstNew = nodes.size();
    nodes.resize_uninitialized(nodeCount);
    // Slots below visibleCount are left to the jobs, and older nodes beyond it are kept. With 100
    // visible, 5 extra and 103 old nodes, only slots 103 and 104 are constructed here.
    for (size_t i = std::max<size_t>(firstNew, visibleCount); i < nodeCount; ++i)
        new (&nodes[i]) RenderNode();

    if (visibleCount > 0)
    {
        const int workers = gPrepareWorkerCount >= 0 ? gPrepareWorkerCount : GetJobQueueThreadCount();
        context->blockCount = SplitIntoBlockRangesForWorkerCount(context->ranges, visibleCount, kMinRenderersPerPrepareBlock, workers);
    }
    // Block 0 is set up even with nothing visible, because extra sources and projectors allocate
    // from it.
    const int32_t initialisedBlocks = context->blockCount > 0 ? context->blockCount : 1;
    for (int32_t b = 0; b < initialisedBlocks; ++b)
    {
        PrepareBlock& block = context->blocks[b];
        // This pointer is used by the jobs and the deferred pass, so the array must not be
        // reallocated until both are done.
        block.nodes = nodes.data();
        block.outputIndex = static_cast<uint32_t>(context->ranges[b].startIndex);
        block.allocator.SetPageAllocator(queue.GetAllocator());
        block.context = context;
    }

    context->startCount = queue.GetUsedCount();
    for (int kind = 0; kind < kRendererKindCount; ++kind)
        context->typeUserData[kind] = gPrepareCallbacks[kind].prepareBegin ? gPrepareCallbacks[kind].prepareBegin(*context) : nullptr;

    // Gathered after the prepareBegin calls, so that fences they add to the context's dependencies
    // also hold back the block jobs.
    JobFence dependency;
    CombineFences(dependency, batch, context->dependencies.data(), static_cast<int>(context->dependencies.size()), kMemTempJobAlloc);
    if (visibleCount > 0)
        batch.ScheduleJobForEach(context->fence, &PrepareBlockJob, context, static_cast<uint32_t>(context->blockCount), &CombinePreparedBlocks,
                                 dependency.NamesGroup() ? &dependency : nullptr);
    else
        context->fence = dependency;
    return context;
}

// Consumes the context, which must not be used afterwards. Returns whether the final node count
// differs from the used count at the start; a null context gives false.
bool EndPrepareRenderNodeQueue(RenderNodeQueuePrepareContext* context, RenderNodeExtraSource* const* extraSources, uint32_t extraSourceCount,
                               JobBatch& batch)
{
    if (!context)
        return false;
    RenderNodeQueue& queue = *context->queue;
    // The block jobs were scheduled into this batch, so it is kicked before waiting on their
    // fence.
    batch.KickJobs();
    SyncFence(context->fence);

    // Deferred nodes follow the compacted ones, in the room their visible entries reserved. With
    // 10 visible and 7 built in jobs, the 3 deferred ones go to slots 7 to 9. If a builder adds
    // nothing, next stays and the slot is reused.
    uint32_t next = queue.GetUsedCount();
    for (int32_t b = 0; b < context->blockCount; ++b)
    {
        PrepareBlock& block = context->blocks[b];
        for (const PrepareBlock::DeferredRequest& request : block.deferred)
        {
            block.outputIndex = next;
            // The slot may hold a copy of a node the combine step moved: start from an empty node.
            new (&block.nodes[next]) RenderNode();
            PointBlockAtList(block, *context, request.listIndex);
            block.position = request.position;
            // Limits the builder to the one deferred entry; its neighbours may already have been
            // built or have their own request.
            block.end = request.position + 1;
            RunBuilder(block, MainThreadBuilder(block.CurrentKind()));
            next = block.outputIndex;
        }
    }
    queue.SetUsedCount(next);

    for (uint32_t i = 0; i < extraSourceCount; ++i)
    {
        const void* const snapshot = (context->flags & kPrepareLightingForExtraSources) ? context->lightingSnapshot : nullptr;
        // Each source starts where the previous one stopped and returns the new used count.
        queue.SetUsedCount(extraSources[i]->AddRenderNodes(queue, queue.GetUsedCount(), context->lodData, snapshot, context->blocks[0].allocator));
    }
    uint32_t projectorNodes = 0;
    if (context->flags & kPrepareAppendProjectorReceivers)
    {
        const dynamic_array<Projector*>& projectors = GetRegisteredProjectors();
        const uint32_t used = queue.GetUsedCount();
        if (queue.GetNodes().size() < used + projectors.size())
            queue.GetNodes().resize(used + projectors.size(), true);
        // Projector nodes go after the used ones and are counted separately. A projector that adds
        // none leaves its slot to the next.
        for (uint32_t i = 0; i < projectors.size(); ++i)
            projectorNodes += AddProjectorRenderNode(static_cast<int32_t>(i), used + projectorNodes, used, *projectors[i],
                                                     queue.GetNodes().data(), context->blocks[0].allocator);
    }
    queue.SetProjectorNodeCount(projectorNodes);

    // Drops reserved slots that nobody filled: room for 105 with 98 used and 2 projector nodes
    // shrinks to 100. The prepareEnd callbacks then see the final array.
    const uint32_t total = queue.GetUsedCount() + queue.GetProjectorNodeCount();
    queue.GetNodes().resize(total, true);

    for (int kind = 0; kind < kRendererKindCount; ++kind)
        if (gPrepareCallbacks[kind].prepareEnd)
            gPrepareCallbacks[kind].prepareEnd(*context, context->typeUserData[kind]);

    const bool changed = total != context->startCount;
    // The context was built with placement new, so it is destroyed by hand and freed under the
    // label it was allocated with.
    context->~RenderNodeQueuePrepareContext();
    FreeMemory(context, kMemTempJobAlloc);
    return changed;
}

// Runs begin and end back to back, so the nodes are ready on return. The extra counts are summed
// first because begin reserves their slots.
bool PrepareRenderNodeQueue(const CullingOutput& output, const SceneCullingParameters& parameters, RenderNodeExtraSource* const* extraSources,
                            uint32_t extraSourceCount, int32_t flags, RenderNodeQueue& queue)
{
    uint32_t extraNodeCount = 0;
    for (uint32_t i = 0; i < extraSourceCount; ++i)
        extraNodeCount += extraSources[i]->GetExtraNodeCount();
    JobBatch batch(0, JobBatch::kUnlimited);
    RenderNodeQueuePrepareContext* const context = BeginPrepareRenderNodeQueue(
        queue, output.visible, parameters.rendererLists, output.listCount, parameters.lodDataPointer, extraNodeCount, flags, batch,
        output.batchRendererGroupOutput);
    return EndPrepareRenderNodeQueue(context, extraSources, extraSourceCount, batch);
}
