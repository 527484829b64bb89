#pragma once
// Turns the visible renderers of a culling pass into the render nodes of a
// queue. The visible lists are split into at most 16 blocks of at least 128
// renderers that worker jobs convert in parallel, each block writing from its
// own start; renderers that must be converted on the main thread are recorded
// and converted afterwards; one combine step makes the blocks' nodes dense.
// Renderer types plug their builders into a table of 16 entries.
#include <cstdint>
#include <new>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class JobBatch;
struct BatchRendererGroupCullingOutput;
struct RenderNodeQueuePrepareContext;

constexpr uint32_t kMinRenderersPerPrepareBlock = 128;
// Flags of a preparation.
constexpr int32_t kPrepareAppendProjectorReceivers = 1 << 0;
constexpr int32_t kPrepareLightingForExtraSources = 1 << 1;

// One job block: its output position, where it is in the visible lists, its page writer and the
// renderers it leaves to the main thread.
struct PrepareBlock
{
    struct DeferredRequest
    {
        uint32_t listIndex;
        uint32_t position;
    };

    RenderNode* nodes = nullptr;
    uint32_t outputIndex = 0;
    uint32_t listIndex = 0;
    uint32_t position = 0;
    PerThreadPageAllocator allocator;
    const int32_t* visibleIndices = nullptr;
    uint32_t end = 0;
    RendererCullingList list;
    dynamic_array<DeferredRequest> deferred{kMemTempJobAlloc};
    RenderNodeQueuePrepareContext* context = nullptr;
    // False while the block's output slots are raw memory: a block job makes
    // each node as its builder takes it, so the node is written once, and
    // makes the slots no builder took at its end.
    bool nodesConstructed = true;

    // The scene node at the current position.
    const SceneNode& CurrentNode() const { return list.nodes[visibleIndices[position]]; }
    RendererKind CurrentKind() const
    {
        return static_cast<RendererKind>(CurrentNode().renderer->GetRendererData().GetKind() & (kRendererKindCount - 1));
    }
    // Leaves the current renderer to the main thread and moves on.
    void DeferCurrent()
    {
        deferred.push_back({listIndex, position});
        ++position;
    }
    // What a builder hands the current renderer to write the next output node.
    RenderNodeAddContext MakeAddContext();
    // The node at outputIndex, empty and ready to be filled.
    RenderNode& OutputNode()
    {
        RenderNode& node = nodes[outputIndex];
        if (!nodesConstructed)
            new (&node) RenderNode(GetEmptyRenderNode());
        return node;
    }
    // The slot at outputIndex as it is (raw memory on a worker), for a
    // builder that writes every field of the node itself.
    RenderNode& OutputSlot() { return nodes[outputIndex]; }
};

// Extra node sources of a pass (culling extensions): they append their nodes behind the renderers'.
class RenderNodeExtraSource
{
public:
    virtual ~RenderNodeExtraSource() = default;
    virtual uint32_t GetExtraNodeCount() const = 0;
    // Writes nodes from nextIndex on; returns the next free index.
    virtual uint32_t AddRenderNodes(RenderNodeQueue& queue, uint32_t nextIndex, const LODDataArray* lodData, const void* lightingSnapshot,
                                    PerThreadPageAllocator& allocator) = 0;
};

// Builders convert consecutive visible renderers of their type from block.position up to
// block.end, advancing position and outputIndex; threaded ones may defer to the main thread.
using RenderNodeAddFunction = void (*)(PrepareBlock& block);
// On the main thread at the start: the type's user data for this preparation.
using RenderNodePrepareBeginFunction = void* (*)(RenderNodeQueuePrepareContext& context);
using RenderNodePrepareEndFunction = void (*)(RenderNodeQueuePrepareContext& context, void* userData);
using RenderNodeTypeExtraFunction = void (*)(void* userData);

// A type without a main-thread builder uses the default builders in both places (the
// default threaded one defers every renderer; the default main-thread one calls
// BaseRenderer::AddAsRenderNode). Registering nulls restores that.
void RegisterRenderNodePrepareCallbacks(int rendererKind, RenderNodeAddFunction addNodesMainThread, RenderNodeAddFunction addNodesThreaded,
                                        RenderNodePrepareBeginFunction prepareBegin, RenderNodePrepareEndFunction prepareEnd,
                                        RenderNodeTypeExtraFunction typeExtra);

// The builders renderer types fall back on.
void AddRenderNodesDefaultThreaded(PrepareBlock& block);
void AddRenderNodesDefaultMainThread(PrepareBlock& block);

// Workers the block split assumes; -1 (the default) takes the job queue's count.
void SetRenderNodePrepareWorkerCount(int workerCount);

struct RenderNodeQueuePrepareContext
{
    RenderNodeQueue* queue = nullptr;
    uint32_t startCount = 0;
    const IndexList* visibleLists = nullptr;
    const RendererCullingList* rendererLists = nullptr;
    int32_t listCount = 0;
    const LODDataArray* lodData = nullptr;
    int32_t blockCount = 0;
    PrepareBlock blocks[kMaxBlockRanges];
    JobFence fence;
    // Jobs the preparation waits for (filled by prepareBegin callbacks).
    dynamic_array<JobFence> dependencies{kMemTempJobAlloc};
    BlockRange ranges[kMaxBlockRanges] = {};
    int32_t flags = 0;
    void* typeUserData[kRendererKindCount] = {};
    // The scene's light probes, and what the builders hand on as the lighting snapshot (it points at them).
    LightProbeContext lightProbes;
    const void* lightingSnapshot = nullptr;
    // The batch renderer groups' culling of the pass, or null.
    BatchRendererGroupCullingOutput* batchRendererGroupOutput = nullptr;
};

// Null when nothing is visible (list 5 does not count) and no extra nodes are
// asked for. The lists after the six fixed ones are the batch renderer
// groups', whose culling output the pass hands along.
RenderNodeQueuePrepareContext* BeginPrepareRenderNodeQueue(RenderNodeQueue& queue, const IndexList* visibleLists,
                                                           const RendererCullingList* rendererLists, int32_t listCount,
                                                           const LODDataArray* lodData, uint32_t extraNodeCount, int32_t flags,
                                                           JobBatch& batch, BatchRendererGroupCullingOutput* batchRendererGroups = nullptr);
// True when the queue's node count changed. A null context does nothing.
bool EndPrepareRenderNodeQueue(RenderNodeQueuePrepareContext* context, RenderNodeExtraSource* const* extraSources, uint32_t extraSourceCount,
                               JobBatch& batch);
// Begin and End with a batch of its own.
bool PrepareRenderNodeQueue(const CullingOutput& output, const SceneCullingParameters& parameters, RenderNodeExtraSource* const* extraSources,
                            uint32_t extraSourceCount, int32_t flags, RenderNodeQueue& queue);

// The combine step: written[b] holds block b's start and the nodes it wrote; holes between
// blocks are filled with the last nodes of the latest blocks that still have some (moved
// whole). Returns the end of the dense nodes.
uint32_t CompactPreparedNodes(RenderNode* nodes, BlockRange* written, int32_t blockCount);

// ComputeRenderNodeLODFade for a node in a LOD group with a mask, given LOD data.
uint32_t ComputeRenderNodeLODFadeInGroup(const SceneNode& node, const LODDataArray* lodData);
// 16-bit fade fraction and 8-bit mode packed into 24 bits; 0 without a LOD group or mask.
inline uint32_t ComputeRenderNodeLODFade(const SceneNode& node, const LODDataArray* lodData)
{
    if (node.GetLODGroupIndex() == 0 || node.lodMask == 0 || !lodData)
        return 0;
    return ComputeRenderNodeLODFadeInGroup(node, lodData);
}
