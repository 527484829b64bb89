#pragma once
// Drawing a render loop's group of sorted items that share the mesh
// renderers' batch callback: instanced when the pass has an instancing
// layout, one draw per run of static-batch pieces, small meshes combined in
// world space (dynamic batches), else each node through its own callback.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class InstancingBatcher;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMeshData;
class VertexDeclaration;
struct Matrix4x4f;
struct RenderNode;
struct VertexChannelsInfo;

// One item of the render loop's sorted list (16 bytes).
struct BatchInstanceData
{
    uint32_t nodeIndex = 0;
    int32_t subMesh = 0;
    uint32_t unused[2] = {};
};
static_assert(sizeof(BatchInstanceData) == 16);

struct BatchRenderingSettings
{
    bool dynamicBatching = false;
    // The pass's instancing layout, or null.
    const InstancingBatcher* instancing = nullptr;
    // Values instanced nodes' blocks lack (may be null).
    const ShaderPropertySheet* material = nullptr;
};

// Limits of the batching paths.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxMeshChannelVertices = 900;
constexpr uint32_t kDynamicBatchMaxVertices = 65535;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kStaticBatchMaxIndices = 393216;

// One mesh of a dynamic batch.
struct DynamicBatchItem
{
    const Matrix4x4f* world = nullptr;
    // Null when the sub-mesh's first index lies outside the index data.
    const uint16_t* indices = nullptr;
    const uint8_t* vertices = nullptr;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // The non-transformed channels: byte offset in the source vertex, size,
    // stride of their stream; the stride of the position stream.
    uint32_t otherOffset = 0;
    uint32_t otherSize = 0;
    uint32_t otherStride = 0;
    uint32_t positionStride = 0;
    uint32_t transformFlags = 0;
};

namespace BatchRendering
{
void RenderNodes(GfxDevice& device, RenderNodeQueue& queue, const BatchInstanceData* items, uint32_t itemCount,
                 const BatchRenderingSettings& settings, uint32_t channelMask);
// Whether one mesh may join a dynamic batch.
bool CanDynamicBatch(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount, int32_t baseVertex);
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const RenderNode* nodes, const BatchInstanceData* items,
                     uint32_t itemCount, VertexDeclaration* declaration);
void DrawDynamicBatches(GfxDevice& device, const RenderNode* nodes, const BatchInstanceData* items, uint32_t itemCount,
                        uint32_t channelMask, int32_t topology);
// Re-bases count 16-bit indices by (destinationOffset - sourceFirstVertex);
// strips after the first are stitched with degenerate indices and padded to
// an even count. The indices written.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t sourceFirstVertex,
                               uint32_t destinationOffset, bool strip);
// Transforms one mesh's vertices into the batch; its vertex count.
uint32_t TransformBatchVertices(uint8_t* destination, const DynamicBatchItem& item);
// The requested mask with channels 3 to 11 filled in between the lowest and
// the highest requested one.
uint32_t FillBatchChannelMask(uint32_t channelMask);
} // namespace BatchRendering

// The batch slot of mesh renderers' nodes (a RenderNodeBatchDrawCallback):
// the batch renderer's run of draws (a BatchRendererBatch) instanced with the
// per-instance values it collected when it instances, else through
// RenderNodes with its dynamic batching choice; the pass result is the
// shader's channel mask.
void DrawMeshNodeBatch(RenderNodeQueue& queue, const void* batch, const void* passResult);

// Position, normal and tangent absent or float 3, 3, 4 from offset 0 of
// stream 0; the other channels 3 to 11 following in stream 0 without gaps,
// their total size a multiple of 4.
bool IsVertexLayoutDynamicBatchable(const VertexChannelsInfo& channels);
