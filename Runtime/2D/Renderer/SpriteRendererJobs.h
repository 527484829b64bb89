#pragma once
// Sprite renderers as render nodes, and their drawing. Nodes are prepared on
// workers where the geometry and materials are ready (the rest on the main
// thread). A node draws alone by copying its sprite's vertices into the
// dynamic vertex buffer with the tint and flips baked in, or with the
// following compatible small sprites as one batch: geometry jobs transform
// the batch's vertices to world space into shared dynamic buffers, drawn by
// one call per chunk with the identity matrix.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

class PerThreadPageAllocator;
struct GfxBuffer;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMeshData;
class SpriteRenderData;
class SpriteRenderer;
class VertexFormat;
struct BatchRendererBatch;
struct InstanceRecord;
struct PrepareBlock;
struct RenderNode;
struct RenderNodeAddContext;
struct Matrix4x4f;

// What a sprite node carries to its draw; lives in the node queue's pages.
struct SpriteDrawRecord
{
    // One reference owned by the record.
    SharedMeshData* geometry = nullptr;
    // Already deformed positions; always 0 (the vertex data is used).
    uint64_t alternativePositions = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;
    int32_t maskInteraction = 0;
    // One reference owned by the record, or null.
    ShaderPropertySheet* secondaryTextures = nullptr;
    VertexFormat* vertexFormat = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexBufferCount = 0;
    GfxBuffer* vertexBuffers[8] = {};
};

// Batch flags of sprite nodes: bit 0 batchable; bit 1 prepared in a batch of renderers.
constexpr uint32_t kSpriteNodeBatchable = 1u << 0;
constexpr uint32_t kSpriteNodePreparedInBatch = 1u << 1;

// Limits of merged sprites.
constexpr uint32_t kSpriteBatchMaxSpriteVertices = 300;
constexpr uint32_t kSpriteBatchMaxSpriteAttributes = 900;
constexpr uint32_t kSpriteBatchMaxVertices = 65535;
constexpr uint32_t kSpriteBatchMaxIndices = 32000;
constexpr uint32_t kSpriteJobMaxSprites = 64;
constexpr uint32_t kSpriteChunkMaxJobs = 88;
constexpr uint32_t kSpriteJobMinIndexBudget = 4000;

// Node preparation of renderer type 3.
void RegisterSpriteRendererNodePreparation();
void UnregisterSpriteRendererNodePreparation();
void PrepareSpriteNodesMainThread(PrepareBlock& block);
void PrepareSpriteNodesThreaded(PrepareBlock& block);

// The sprite part of a node whose renderer part is filled: pivot bounds,
// sprite id, draw record (taking the geometry reference, and the vertex
// format and device buffers of the data) and callbacks. The record is null
// without page memory; the node then draws nothing.
void AttachSpriteDrawRecord(SpriteRenderer& renderer, RenderNode& node, const SpriteRenderData& data, SharedMeshData* geometry,
                            uint32_t batchFlags, PerThreadPageAllocator& allocator);
// The node's bounds replaced by a box around the sprite's pivot.
void ApplySpritePivotSorting(const SpriteRenderer& renderer, RenderNode& node);

// Node callbacks.
void DrawSpriteSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t materialIndex);
void ReleaseSpriteDrawRecord(RenderNodeQueue& queue, uint32_t nodeIndex);

// The node's batch-draw callback: batch is the batch renderer's
// BatchRendererBatch, whose pass result is the shader's channel mask.
void DrawSpriteBatchCallback(RenderNodeQueue& queue, const void* batch, const void* passResult);
// A run of sprite nodes: instanced when the batch carries an instancing
// layout, else small compatible sprites merged (when the batch allows
// dynamic batching) and the rest drawn one by one.
void DrawSpriteBatch(RenderNodeQueue& queue, const BatchRendererBatch& batch);
// One batched draw of compatible sprites, one record (node, sub-mesh) each;
// mask holds the widened request. The nodes and their draw records are read
// (by job workers too) before it returns; the geometry jobs read copies.
void DrawSpriteBatchGeometry(RenderNodeQueue& queue, const InstanceRecord* records, uint32_t count, uint32_t mask);

// Whether a node may start or join a merged group for the widened request mask.
bool IsSpriteNodeBatchable(const RenderNode& node, uint32_t mask, bool batching);
// The end of the merged group that starts at first.
uint32_t FindSpriteBatchGroupEnd(const RenderNode* nodes, const InstanceRecord* records, uint32_t first, uint32_t count, uint32_t mask);

// Indices one geometry job takes before its record closes: an even share of
// a full batch per worker, at least kSpriteJobMinIndexBudget.
uint32_t GetSpriteJobIndexBudget(int32_t workerCount);

// How a batch's sprites fall into chunks (one draw each) and job records.
struct SpriteBatchPlanRecord
{
    uint32_t firstSprite;
    uint32_t spriteCount;
    uint32_t vertexCount;
    uint32_t indexCount;
};
struct SpriteBatchPlanChunk
{
    uint32_t firstRecord;
    uint32_t recordCount;
    uint32_t vertexCount;
    uint32_t indexCount;
};
void PlanSpriteBatchChunks(const uint32_t* vertexCounts, const uint32_t* indexCounts, uint32_t count, uint32_t indexBudget,
                           dynamic_array<SpriteBatchPlanChunk>& chunks, dynamic_array<SpriteBatchPlanRecord>& records);

// The same plan made one sprite at a time: a record closes at the index
// budget or at 64 sprites; a chunk ends before a sprite that would bring its
// indices to 32000 or more, or once its 88 records are used.
struct SpriteBatchPlanner
{
    uint32_t indexBudget;
    // The current chunk and its last record.
    SpriteBatchPlanChunk chunk{0, 0, 0, 0};
    SpriteBatchPlanRecord record{0, 0, 0, 0};
    bool recordOpen = false;

    // Whether a sprite with this many indices goes to the next chunk (never
    // the first sprite of a chunk).
    bool EndsChunkBefore(uint32_t indexCount) const
    {
        return (chunk.indexCount != 0 && chunk.indexCount + indexCount >= kSpriteBatchMaxIndices) ||
               (!recordOpen && chunk.recordCount == kSpriteChunkMaxJobs);
    }
    // The next chunk; its records follow the ones planned so far.
    void StartChunk()
    {
        chunk = SpriteBatchPlanChunk{chunk.firstRecord + chunk.recordCount, 0, 0, 0};
        recordOpen = false;
    }
    // Appends the sprite; true when it opened a record.
    bool Add(uint32_t sprite, uint32_t vertexCount, uint32_t indexCount)
    {
        const bool opened = !recordOpen;
        if (opened)
        {
            record = SpriteBatchPlanRecord{sprite, 0, 0, 0};
            ++chunk.recordCount;
            recordOpen = true;
        }
        ++record.spriteCount;
        record.vertexCount += vertexCount;
        record.indexCount += indexCount;
        chunk.vertexCount += vertexCount;
        chunk.indexCount += indexCount;
        if (record.indexCount >= indexBudget || record.spriteCount == kSpriteJobMaxSprites)
            recordOpen = false;
        return opened;
    }
};

// The 32-bit tint as batched vertices carry it: the colour in the active
// colour space, 8 bits per component; NaN components give 0.
uint32_t PackSpriteColor(const ColorRGBAf& color);
