// Dynamic batches: small meshes re-based and transformed to world space into
// the shared dynamic geometry buffers, drawn as one mesh.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryArena.h"
#include "Runtime/Graphics/Mesh/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
// Channels 0 to 2 (position, normal, tangent) go through the transform; channels 3 to 11 are
// handed to the kernel as one block of bytes per vertex.
constexpr uint32_t kFirstOtherChannel = 3;
constexpr uint32_t kLastOtherChannel = 11;

// The low four bits of dimension hold the component count, so the upper bits are masked off before
// multiplying. Three floats give 4 * 3 = 12 bytes.
uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return GetVertexFormatSize(channel.format) * (channel.dimension & 0xF);
}

DynamicBatchItem MakeSourceLayout(const SharedMeshData& mesh, uint32_t mask);

// The source layout of a mesh's batched channels; meshes of one batch mostly
// share it, so it is worked out once per distinct layout.
struct BatchSourceLayout
{
    VertexChannelsInfo channels{};
    bool valid = false;
    DynamicBatchItem item;
};

// The item record of one mesh of the batch.
DynamicBatchItem MakeDynamicBatchItem(const RenderNode& node, const SharedSubMesh& sub, uint32_t mask, BatchSourceLayout& cache)
{
    const SharedMeshData& mesh = *node.rendererData.mesh;
    // The mask is not part of the comparison, so a cache must serve one mask only.
    // DrawDynamicBatches keeps to this by creating its cache after the mask is final.
    if (!cache.valid || !(cache.channels == mesh.GetChannels()))
    {
        cache.item = MakeSourceLayout(mesh, mask);
        cache.channels = mesh.GetChannels();
        cache.valid = true;
    }
    // The cached item holds only strides, offsets, sizes and flags. The pointers and ranges of
    // this mesh are filled into the copy, so they never leak into the next item.
    DynamicBatchItem item = cache.item;
    item.world = &node.worldMatrix;
    // Indices are 16 bit, while firstIndexByte counts bytes: the range check is done in bytes and
    // the pointer is advanced by half of that. A sub-mesh starting at byte 12 begins at index 6.
    const size_t indexBytes = mesh.GetIndices().size() * 2;
    if (sub.firstIndexByte + size_t(sub.indexCount) * 2 <= indexBytes)
        item.indices = mesh.GetIndices().data() + sub.firstIndexByte / 2;
    item.vertices = mesh.GetVertexData().data();
    item.indexCount = sub.indexCount;
    item.firstVertex = sub.firstVertex;
    item.vertexCount = sub.vertexCount;
    // A sub-mesh claiming vertices the data does not hold adds nothing.
    if ((size_t(sub.firstVertex) + sub.vertexCount) * item.positionStride > mesh.GetVertexData().size())
    {
        item.indices = nullptr;
        item.vertexCount = 0;
    }
    return item;
}

DynamicBatchItem MakeSourceLayout(const SharedMeshData& mesh, uint32_t mask)
{
    DynamicBatchItem item;
    // Positions and other channels are interleaved in one vertex, so both use the same stride.
    // otherOffset starts at the stride, which is past any channel, so that the minimum below can
    // only lower it.
    item.positionStride = mesh.GetVertexStride();
    item.otherStride = item.positionStride;
    item.otherOffset = item.positionStride;
    const VertexChannelsInfo& channels = mesh.GetChannels();
    for (uint32_t c = kFirstOtherChannel; c <= kLastOtherChannel; ++c)
    {
        if (!(mask & (1u << c)) || !channels.channels[c].IsValid())
            continue;
        // The smallest offset and the summed size describe a single block, which requires the
        // selected channels to lie next to each other. With a stride of 32 and one 8-byte channel
        // at offset 24, the block is offset 24, size 8.
        item.otherOffset = std::min<uint32_t>(item.otherOffset, channels.channels[c].offset);
        item.otherSize += ChannelBytes(channels.channels[c]);
    }
    if (item.otherSize == 0)
        item.otherOffset = 0;
    if ((mask & 2) && channels.channels[1].IsValid())
        item.transformFlags |= kBatchTransformNormals;
    if ((mask & 4) && channels.channels[2].IsValid())
        item.transformFlags |= kBatchTransformTangents;
    return item;
}

// An upper bound of the indices one item adds, used to reserve room before anything is written. It
// has to match CopyRebasedIndices: a strip of 5 takes 6 as the first item (one of padding) and 8
// later (two more for the stitch). Quads turn 4 indices into 6, and an incomplete last quad is
// dropped.
uint32_t ItemBatchIndices(int32_t topology, uint32_t n, bool first)
{
    if (topology == kPrimitiveTriangleStrip)
        return n + (n & 1) + (first ? 0 : 2);
    if (topology == kPrimitiveQuads)
        return n / 4 * 6;
    return n;
}

uint32_t CopyRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, int32_t delta, bool strip, bool stitch);

// Writes the batch's indices and vertices; the indices written.
uint32_t FillDynamicBatch(uint16_t* indices, uint8_t* vertices, uint32_t stride, const dynamic_array<DynamicBatchItem>& items,
                          int32_t topology)
{
    const bool strip = topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> quads(kMemTempAlloc);
    uint32_t written = 0;
    uint32_t vertexOffset = 0;
    // Vertices and indices advance separately: an item without indices still writes its vertices,
    // and the items after it are re-based past them.
    for (const DynamicBatchItem& item : items)
    {
        const uint16_t* source = item.indices;
        uint32_t count = source ? item.indexCount : 0;
        if (source && topology == kPrimitiveQuads)
        {
            quads.resize(count / 4 * 6);
            for (uint32_t q = 0; q < count / 4; ++q)
            {
                const uint16_t* quad = source + q * 4;
                // Splits the quad along its 0-2 diagonal into two triangles that keep its winding.
                const uint16_t expanded[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
                std::memcpy(quads.data() + q * 6, expanded, sizeof(expanded));
            }
            source = quads.data();
            count = count / 4 * 6;
        }
        // Strips are stitched to what the batch already holds.
        if (source)
            written += CopyRebasedIndices(indices + written, source, count, int32_t(vertexOffset) - int32_t(item.firstVertex), strip,
                                          strip && written != 0);
        vertexOffset += BatchRendering::TransformBatchVertices(vertices + size_t(vertexOffset) * stride, item);
    }
    return written;
}
} // namespace

namespace
{
// Re-based indices; with stitch, two degenerate indices join them to the
// index before destination.
uint32_t CopyRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, int32_t delta, bool strip, bool stitch)
{
    uint32_t written = 0;
    if (count == 0)
        return 0;
    if (stitch)
    {
        // Repeating the last old index and the first new one yields only triangles without area
        // between the strips. This reads the index before destination, so stitch may be set only
        // when one has been written.
        destination[0] = destination[-1];
        destination[1] = uint16_t(source[0] + delta);
        written = 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        destination[written++] = uint16_t(source[i] + delta);
    // An odd strip repeats its last index to reach an even length. As the stitch adds two, the
    // next strip then starts at an even position and keeps its winding: a strip of 3 is written as
    // a, b, c, c.
    if (strip && (count & 1))
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}
} // namespace

// Returns the number of indices written, including stitch and padding, so destination needs up to
// three more than count for a strip. A non-zero destinationOffset is taken as the sign that a
// strip precedes this one, and then destination[-1] must hold its last index.
uint32_t BatchRendering::CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t sourceFirstVertex,
                                               uint32_t destinationOffset, bool strip)
{
    const int32_t delta = int32_t(destinationOffset) - int32_t(sourceFirstVertex);
    return CopyRebasedIndices(destination, source, count, delta, strip, strip && destinationOffset != 0);
}

// Both source pointers are moved to the sub-mesh's first vertex, so the kernel counts from 0 to
// vertexCount. Its return value is what FillDynamicBatch advances the vertex offset by.
uint32_t BatchRendering::TransformBatchVertices(uint8_t* destination, const DynamicBatchItem& item)
{
    BatchTransformSource source;
    source.positions = item.vertices + size_t(item.firstVertex) * item.positionStride;
    source.positionStride = item.positionStride;
    source.others = item.vertices + size_t(item.firstVertex) * item.otherStride + item.otherOffset;
    source.otherSize = item.otherSize;
    source.otherStride = item.otherStride;
    return TransformBatchVertexKernel(destination, *item.world, item.vertexCount, source, item.transformFlags);
}

// Gathers consecutive items until a limit is reached, writes them into the shared arena, draws
// them with one call and goes on with the item that did not fit.
void BatchRendering::DrawDynamicBatches(GfxDevice& device, const RenderNode* nodes, const BatchInstanceData* items, uint32_t itemCount,
                                        uint32_t channelMask, int32_t topology)
{
    const SharedMeshData* firstMesh = nullptr;
    for (uint32_t i = 0; i < itemCount && !firstMesh; ++i)
        firstMesh = nodes[items[i].nodeIndex].rendererData.mesh;
    if (!firstMesh)
        return;
    // The kernel always writes positions, and transforms tangents of meshes
    // with normals only together with the normals that precede them.
    uint32_t mask = channelMask | 1u;
    if ((mask & 4u) && firstMesh->GetChannels().channels[1].IsValid())
        mask |= 2u;
    VertexChannelsInfo layout;
    // Stride and declaration come from the first mesh found and serve the whole call, so the
    // meshes passed together must agree in their batched channels.
    const uint32_t stride = BuildBatchVertexLayout(layout, firstMesh->GetChannels(), mask);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    dynamic_array<DynamicBatchItem> batch(kMemTempAlloc);
    BatchSourceLayout sourceLayout;
    // The inner loop advances i. It breaks only when the batch already holds an item, so each pass
    // consumes at least one and the loop ends.
    for (uint32_t i = 0; i < itemCount;)
    {
        batch.clear();
        uint32_t vertices = 0;
        uint32_t indices = 0;
        for (; i < itemCount; ++i)
        {
            const RenderNode& node = nodes[items[i].nodeIndex];
            const SharedMeshData* mesh = node.rendererData.mesh;
            if (!mesh || mesh->GetSubMeshes().empty())
                continue;
            const SharedSubMesh& sub = mesh->GetSubMeshes()[size_t(ClampSubMeshIndex(items[i].subMesh, int32_t(mesh->GetSubMeshes().size())))];
            const uint32_t add = ItemBatchIndices(topology, sub.indexCount, batch.empty());
            // The first item is taken whatever its size. An item refused here is measured again as
            // the first of the next batch, where a strip no longer needs the two stitch indices.
            if (!batch.empty() && (indices + add >= kDynamicBatchMaxIndices || vertices + sub.vertexCount > kDynamicBatchMaxVertices))
                break;
            batch.push_back(MakeDynamicBatchItem(node, sub, mask, sourceLayout));
            vertices += sub.vertexCount;
            indices += add;
        }
        if (batch.empty() || vertices == 0 || indices == 0)
            continue;
        DynamicGeometryArena& arena = GetDynamicGeometryArena();
        const DynamicGeometryRange vertexRange = arena.Reserve(device, kDynamicGeometryVertices, vertices, stride);
        const DynamicGeometryRange indexRange = arena.Reserve(device, kDynamicGeometryIndices, indices, 2);
        // The items of this batch are already behind i, so continuing drops them and moves on to
        // the next batch.
        if (!vertexRange.buffer || !indexRange.buffer)
            continue;
        uint8_t* vertexData = static_cast<uint8_t*>(device.BeginBufferWrite(vertexRange.buffer, vertexRange.offset, size_t(vertices) * stride));
        uint16_t* indexData = static_cast<uint16_t*>(device.BeginBufferWrite(indexRange.buffer, indexRange.offset, size_t(indices) * 2));
        // A destination that could not be mapped gets nothing written.
        const uint32_t written = vertexData && indexData ? FillDynamicBatch(indexData, vertexData, stride, batch, topology) : 0;
        // The two buffers are mapped independently, so each one that was mapped is ended even if
        // the other failed, with a size of 0 when nothing was written.
        if (vertexData)
            device.EndBufferWrite(vertexRange.buffer, written ? size_t(vertices) * stride : 0);
        if (indexData)
            device.EndBufferWrite(indexRange.buffer, size_t(written) * 2);
        if (!written)
            continue;
        // The vertices are already in world space, so the draw must not apply a node's matrix
        // again.
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
        DrawBuffersRange range;
        range.topology = uint32_t(topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
        // The count actually written, since indices is only the reserved upper bound; items whose
        // index range was rejected add none.
        range.indexCount = written;
        range.vertexCount = vertices;
        GeometryJobFence fence = kNoGeometryJobFence;
        device.DrawDynamicBuffers({vertexRange.buffer, vertexRange.offset}, stride, {indexRange.buffer, indexRange.offset}, 2, fence, &range, 1,
                                  declaration);
    }
}

// Tells whether a layout fits the fixed reads of the batch transform: one stream, channels tightly
// packed in channel order. An absent channel takes no room, so a tangent sits at offset 24 after
// position and normal, but at 12 when there is no normal.
bool IsVertexLayoutDynamicBatchable(const VertexChannelsInfo& channels)
{
    // Position, normal, tangent: float 3, 3, 4, packed from offset 0.
    const uint8_t dimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int c = 0; c < 3; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        if (channel.stream != 0 || channel.format != 0 || (channel.dimension & 0xF) != dimensions[c] || channel.offset != offset)
            return false;
        offset += ChannelBytes(channel);
    }
    uint32_t others = 0;
    for (uint32_t c = kFirstOtherChannel; c <= kLastOtherChannel; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        // Format and dimension are free here, as these bytes are not transformed; only a gap or
        // another order is refused, which would break the single block MakeSourceLayout describes.
        if (channel.stream != 0 || channel.offset != offset)
            return false;
        offset += ChannelBytes(channel);
        others += ChannelBytes(channel);
    }
    // Only the total has to be a multiple of 4: sizes of 2 and 6 pass together, while 6 alone does
    // not. No other channels at all gives 0 and passes.
    return others % 4 == 0;
}
