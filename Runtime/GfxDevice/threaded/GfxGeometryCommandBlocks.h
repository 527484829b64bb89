/*
 * Lays out plain structs whose field order, widths and explicit padding are themselves the payload
 * format. Addresses are held as uint64_t, so the sizes do not depend on the pointer width, and the
 * padding members keep 8-byte fields on multiples of 8. The static_asserts stop the build when an
 * edit changes a block's size.
 */
#pragma once
// Fixed payload blocks of the geometry-job, dynamic-geometry and batching commands.
#include <cstdint>

// A chunk or range descriptor in its 32-byte slot (zero past the descriptor).
struct GfxGeometrySlot
{
    uint8_t bytes[32];
};

struct GfxReserveGeometryBlock
{
    int32_t bufferKind;
    // Fills bytes 4 to 7 so that count starts at 8. The stride then ends at 20, and padding2
    // rounds the block up to 24.
    int32_t padding;
    int64_t count;
    int32_t stride;
    int32_t padding2;
};
static_assert(sizeof(GfxReserveGeometryBlock) == 24);

struct GfxDrawDynamicBlock
{
    GfxGeometrySlot vertexChunk;
    GfxGeometrySlot indexChunk;
    int32_t stride;
    int32_t indexSize;
    uint32_t jobFence;
    int32_t padding;
    int64_t rangeCount;
    uint64_t declaration;
};
static_assert(sizeof(GfxDrawDynamicBlock) == 96);

struct GfxScheduleJobsBlock
{
    uint64_t job;
    int32_t count;
    int32_t padding;
};
static_assert(sizeof(GfxScheduleJobsBlock) == 16);

struct GfxScheduleDynamicJobsBlock
{
    uint32_t fence;
    int32_t padding;
    uint64_t userData;
    uint64_t itemJob;
    uint64_t combine;
    uint64_t fenceCallback;
    uint32_t itemCount;
    int32_t padding2;
    // The fields before this take 48 bytes, so the two 32-byte slots end at 112.
    GfxGeometrySlot vertexChunk;
    GfxGeometrySlot indexChunk;
};
static_assert(sizeof(GfxScheduleDynamicJobsBlock) == 112);

struct GfxBeginBatchingBlock
{
    int32_t drawValue0;
    int32_t drawValue1;
    uint32_t stride;
    int32_t padding;
    uint64_t userData;
    uint64_t vertexBudget;
    uint64_t indexBudget;
    int32_t topology;
    int32_t padding2;
};
static_assert(sizeof(GfxBeginBatchingBlock) == 48);

struct GfxBatchMeshBlock
{
    float transform[16];
    uint64_t vertices;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint64_t indices;
    uint32_t indexCount;
    uint32_t channelMask;
    uint32_t stride;
    int32_t reserved0;
    int32_t reserved1;
    // Rounds 108 bytes of fields up to 112, a multiple of 8.
    int32_t padding;
};
static_assert(sizeof(GfxBatchMeshBlock) == 112);

struct GfxFenceListBlock
{
    int32_t count;
    int32_t padding;
    uint64_t handles;
    uint64_t reserved[4];
};
static_assert(sizeof(GfxFenceListBlock) == 48);
