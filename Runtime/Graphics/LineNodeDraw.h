#pragma once
// The draw callbacks of line-type render nodes, whose custom data is a copy
// of the renderer's LineDrawRecord: the vertices are in world space already,
// so the world matrix is the identity; each node applies its property block
// for the sub-mesh, then its range of the view's geometry buffer is drawn as
// one triangle strip after the record's geometry fence.
#include <cstdint>

class RenderNodeQueue;
struct RenderNode;

// One node of a batch and the sub-mesh it draws.
struct LineNodeBatchEntry
{
    uint32_t nodeIndex = 0;
    int32_t subMesh = 0;
};

// Batches of fewer nodes keep their ranges on the stack.
constexpr uint32_t kLineBatchStackRanges = 63;

// One node: a RenderNodeDrawCallback.
void DrawLineNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subMesh);
// Several nodes of the queue's nodeCount: one range per node, consecutive
// nodes of one buffer, vertex layout, fence and property block in one device
// call. Batches of 63 nodes and more take their range array from temporary
// memory; entries past the nodes are skipped.
void DrawLineNodeBatch(const RenderNode* nodes, uint32_t nodeCount, const LineNodeBatchEntry* entries, uint32_t count);
// The batch slot of line-type nodes (a RenderNodeBatchDrawCallback): the
// batch renderer's run of draws (a BatchRendererBatch) as DrawLineNodeBatch
// draws them. The strips never draw instanced.
void DrawLineNodeBatchCallback(RenderNodeQueue& queue, const void* batch, const void* passResult);
