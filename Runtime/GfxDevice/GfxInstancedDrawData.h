#pragma once
// A batch of draws handed to the device at once (DrawInstancedData): items
// that share one program, each with its own geometry, textures, ranges and
// optional per-draw constants and per-instance values, which the device
// puts into one or two uniform buffers for the whole batch.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

struct DrawBuffersRange;
struct GfxBuffer;
struct GfxTextureParam;
class VertexDeclaration;

constexpr int32_t kGfxDrawGeometryMaxStreams = 4;

// The buffers and layout an item draws from.
struct GfxDrawGeometry
{
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    // 0: the index buffer's own.
    uint32_t indexSize = 0;
    int32_t streamCount = 0;
    GfxBuffer* streams[kGfxDrawGeometryMaxStreams] = {};
    int32_t strides[kGfxDrawGeometryMaxStreams] = {};
};

// Per-instance values shared with the thread that made them: the last
// holder to release the block frees it.
struct GfxSharedInstanceData
{
    std::atomic<int32_t> references{1};
    uint32_t instanceCount = 0;
    uint32_t elementSize = 0;
    MemLabelId label;

    // The values follow the header.
    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this + 1); }
};
// One reference; null when the size overflows or allocation fails.
GfxSharedInstanceData* CreateGfxSharedInstanceData(uint32_t instanceCount, uint32_t elementSize, MemLabelId label);
void RetainGfxSharedInstanceData(GfxSharedInstanceData* block);
// Frees the block with its last reference; null does nothing.
void ReleaseGfxSharedInstanceData(GfxSharedInstanceData* block);

// Bits of GfxInstancedDrawItem::flags.
constexpr uint8_t kGfxDrawItemNewGeometry = 0x2;
constexpr uint8_t kGfxDrawItemOddNegativeScale = 0x4;

struct GfxInstancedDrawItem
{
    uint8_t flags = 0;
    // This item's ranges follow the previous items' in the batch's range array.
    uint16_t rangeCount = 0;
    // Its textures follow the previous items' in the batch's texture array:
    // the fragment stage's first, then the vertex stage's.
    uint16_t fragmentTextureCount = 0;
    uint16_t vertexTextureCount = 0;
    // Its instances' values (one reference the batch hands over), or null.
    GfxSharedInstanceData* instances = nullptr;
};

struct GfxInstancedDrawData
{
    int32_t itemCount = 0;
    const GfxInstancedDrawItem* items = nullptr;
    const DrawBuffersRange* ranges = nullptr;
    const GfxTextureParam* textures = nullptr;
    // One per item carrying kGfxDrawItemNewGeometry (the first item always
    // takes the first); the others keep the previous item's.
    const GfxDrawGeometry* geometries = nullptr;
    // Per-draw constants: itemCount blocks of perDrawSize bytes, perDrawStride
    // apart, bound as the uniform block at perDrawBinding (-1 none).
    const uint8_t* perDrawData = nullptr;
    uint32_t perDrawSize = 0;
    uint32_t perDrawStride = 0;
    int32_t perDrawBinding = -1;
    // Per-instance values are bound at instanceBinding (-1 none), at most
    // instanceLimit instances per draw.
    int32_t instanceBinding = -1;
    uint32_t instanceLimit = 0xFFFFFFFFu;
};
