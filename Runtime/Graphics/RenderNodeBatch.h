#pragma once
// What passes between a render node and the batch renderer that draws it:
// the callback flags a node sets for the batch renderer to read, and the
// batch its batch-draw callback is handed.
#include <cstdint>

class InstancingBatcher;
struct InstanceRecord;

// Node callback flags (RenderNode::nodeFlags).
constexpr uint32_t kBatchNodeMayDynamicBatch = 1u << 0;
constexpr uint32_t kBatchNodeMayInstance = 1u << 1;
constexpr uint32_t kBatchNodeMayInstanceProcedurally = 1u << 2;
constexpr uint32_t kBatchNodeMayInstanceAlone = 1u << 3;

// What a node's batch-draw callback is handed (as its batch argument; the
// pass result is the third argument).
struct BatchRendererBatch
{
    uint32_t passResult = 0;
    // recordCount 16-byte records; while instancing, each draw's first record
    // (node, sub-mesh) is followed by its per-instance built-in vectors.
    const InstanceRecord* records = nullptr;
    uint32_t recordCount = 0;
    uint32_t recordsPerDraw = 1;
    bool dynamicBatching = false;
    bool singlePass = true;
    // Bits 2-3 of the instancing flags.
    uint8_t instancingFlags = 0;
    // Null when not instancing.
    const InstancingBatcher* instancer = nullptr;
    void* userData = nullptr;
};

// The draws of a batch: each one's first record names its node and sub-mesh
// (the per-instance values after it are skipped).
uint32_t GetBatchDrawCount(const BatchRendererBatch& batch);
// draw < GetBatchDrawCount(batch).
void GetBatchDraw(const BatchRendererBatch& batch, uint32_t draw, uint32_t& nodeIndex, int32_t& subMesh);
