#pragma once
// The geometry road of line-type renderers (lines and trails): once per view
// and renderer type the visible renderers are sized, one temporary GPU
// buffer and one batch block are taken for all of them, and one geometry job
// per renderer writes its ribbon into its own stride-aligned range on a
// worker. The draw record each renderer keeps travels into its render node,
// whose draw waits on the batch's fence and draws one triangle strip.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class Renderer;
class RenderNodeQueue;
struct RenderNodeAddContext;
struct GeometryJobItem;
struct RenderNode;
struct RendererCallbackContext;
class PerThreadPageAllocator;

// One view's geometry of one line-type renderer; copied whole into its node.
struct LineDrawRecord
{
    // The batch that fills the vertices (the draw waits on it); -1 none.
    int32_t geometryFence = -1;
    GeometryBufferHandle buffer;
    // A multiple of the stride.
    uint32_t byteOffset = 0;
    // generateLightingData when prepared: 52-byte vertices instead of 24.
    uint8_t lighting = 0;
    // 0: nothing to draw in this view.
    uint64_t vertexCount = 0;
};

// The view matrix of the context, moved to the near plane for orthographic
// views, and its affine inverse.
void ComputeLineViewMatrices(Matrix4x4f& view, Matrix4x4f& inverse, const Matrix4x4f& contextView, bool orthographic, float nearValue);

// What a renderer type supplies.
struct LineGeometryRoad
{
    // Bytes of one job's data.
    size_t jobDataSize;
    // The renderer's record and vertex count for this view (records are
    // cleared before); false: the renderer takes no part.
    bool (*measure)(BaseRenderer& renderer, LineDrawRecord*& record, uint64_t& vertexCount);
    // Writes the job's data, taking its references on the shared payloads.
    void (*setupJob)(BaseRenderer& renderer, const Matrix4x4f& view, const Matrix4x4f& inverseView, const RendererCallbackContext& context,
                     void* jobData);
    // On a worker: builds into output (null when the device gave none) and
    // drops the job's references.
    void (*runJob)(void* jobData, void* output);
};

// The per-type callback body: renderers of one type, one view.
void PrepareLineGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context, const LineGeometryRoad& road);

// Gives a node whose renderer part is filled a copy of the record (from the
// node pages), the line draw and batch-draw callbacks and the callback flags
// of a node that joins batches and never draws instanced (its strip is in
// world space already, with nothing per instance). Without page memory the
// node keeps no copy and draws nothing; false then.
bool AttachLineDrawRecord(RenderNode& node, const LineDrawRecord& record, PerThreadPageAllocator& allocator);

// The node of a line-type renderer: none while the record holds no
// vertices; else the renderer's common node with the record attached.
int32_t AddLineTypeRenderNode(Renderer& renderer, const LineDrawRecord& record, RenderNodeQueue& queue, const RenderNodeAddContext& context);

