#pragma once
// The order both deferred paths draw their opaque objects in, and the
// comparison of one G-buffer draw's state with the previous draw's, whose
// answer is the reason the pending batch is flushed (0: the draw may join
// it). The order groups objects by sorting key and queue, optionally near
// ones first in coarse distance steps, then static batches together and the
// rest by lightmaps and material; the legacy path adds the canvas sub-order.
// Included by the deferred paths, their tests and their benchmark.
#include <cstddef>
#include <cstdint>
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Graphics/RenderNode.h"

class Pass;
class Shader;
struct SharedMaterialData;

struct DeferredSortSettings
{
    const RenderNode* nodes = nullptr;
    // The top byte of the sort distance after the queue.
    bool distanceSort = false;
    // The legacy path's last key: the node's canvas sub-order, larger first.
    bool canvasSubOrder = false;
};

struct DeferredObjectLess
{
    const DeferredSortSettings* settings;

    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const
    {
        using namespace ForwardSortDetail;
        if (const int order = CompareSortingKeyAndQueue(a, b))
            return order < 0;
        if (settings->distanceSort)
        {
            const uint32_t bucketA = DistanceBucket(a.sortDistance), bucketB = DistanceBucket(b.sortDistance);
            if (bucketA != bucketB)
                return bucketA < bucketB;
        }
        const RenderNode& na = settings->nodes[a.nodeIndex];
        const RenderNode& nb = settings->nodes[b.nodeIndex];
        if (const int order = CompareStaticBatch(a, na, b, nb))
            return order < 0;
        if (na.rendererData.staticBatchSubMeshCount == 0)
        {
            const uint32_t lightmapA = LightmapPair(na), lightmapB = LightmapPair(nb);
            if (lightmapA != lightmapB)
                return lightmapA < lightmapB;
            if (a.batchKey != b.batchKey)
                return a.batchKey < b.batchKey;
            if (a.instancingKey != b.instancingKey)
                return a.instancingKey > b.instancingKey;
            if (a.sortDistance != b.sortDistance)
                return a.sortDistance > b.sortDistance;
        }
        if (settings->canvasSubOrder && na.canvasSubOrder != nb.canvasSubOrder)
            return na.canvasSubOrder > nb.canvasSubOrder;
        return false;
    }
};

// Sorts the objects in place (every node index must name one of the nodes).
void SortDeferredObjects(RenderObjectData* objects, size_t count, const DeferredSortSettings& settings);

// Static lightmap indices from this one on mean no lightmap.
inline constexpr uint16_t kDeferredFirstNoLightmap = 0xFFFE;
// From this probe mode on an object reads light probes.
inline constexpr int32_t kDeferredFirstProbeLitMode = 2;

// The G-buffer stencil reference of an object: 128 (deferred geometry),
// 64 more when it is lit without a lightmap (no static lightmap, probe mode
// below 2), and its layer's bit (0 when the layer has none).
uint32_t MakeDeferredStencilReference(int32_t probeMode, uint16_t staticLightmapIndex, uint32_t layerBit);

// What decides whether a draw may join the previous one's batch.
struct DeferredDrawState
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const Pass* pass = nullptr;
    // MakeDeferredDrawWord.
    uint32_t word = 0;
    // Static index in the low 16 bits, realtime index in the high ones.
    uint32_t lightmaps = 0;
    uint32_t stencilReference = 0;
};

inline constexpr uint32_t kDeferredDrawWordSubShaderMask = 0x7FFFu;
inline constexpr uint32_t kDeferredDrawWordOddNegativeScale = 1u << 15;
inline constexpr uint32_t kDeferredDrawWordCrossFade = 1u << 16;
// Not set by this build's draws; a difference still has its own answer.
inline constexpr uint32_t kDeferredDrawWordReserved = 1u << 17;
uint32_t MakeDeferredDrawWord(int32_t subShader, bool oddNegativeScale, bool crossFade);

// Why the next draw cannot join the batch of the previous one, checked in
// this order (the shader is not compared): 3 another material, 4 another
// pass; words that differ: 5 in handedness, 6 in the reserved bit, else 1;
// equal words with other lightmaps 14; then other stencil references: 8
// when their layer bits differ, else 1. 0 when all are equal.
uint32_t CompareDeferredDrawState(const DeferredDrawState& previous, const DeferredDrawState& next);
