// What scripts set and get on a mesh: positions and channels checked
// against the vertex count, indices checked against the vertices and
// sub-meshes; each failure logs the text scripts see and changes nothing.
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SubMeshIndices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr uint32_t kPositionBit = 1u << kShaderChannelPosition;
} // namespace

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    const uint32_t old = GetVertexCount();
    if (old > count && !IndicesFitVertexCount(count))
    {
        LogError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                 __LINE__);
        return false;
    }
    UnshareMeshData();
    const uint32_t others = GetAvailableChannels() & ~kPositionBit;
    // Positions are stored as Float32 x3 whatever they were.
    ChannelFormatTable formats = kDefaultChannelFormats;
    ResizeVertices(count, GetAvailableChannels() | kPositionBit, formats, kPositionBit);
    if (count > old && old != 0 && others)
        m_SharedMeshData->GetVertexData().FillDefaultValues(old, count - old, others);
    // Copied as one block when the positions have a stream of their own.
    VertexData source;
    source.InitSingleChannel(count, kShaderChannelPosition, {kChannelFormatFloat32, 3});
    VertexData& target = m_SharedMeshData->GetVertexData();
    ConvertVertexChannels(count, kPositionBit, source, reinterpret_cast<const uint8_t*>(positions), target, target.GetDataPointer());
    MarkModified(kPositionBit, false);
    if (count != old)
        RecalculateBounds();
    return true;
}

void Mesh::SetChannel(int32_t channel, uint8_t format, int32_t dimension, const void* data)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.channels[channel] = {format, uint8_t(dimension)};
    const uint32_t bit = 1u << channel;
    AddChannels(bit, formats);
    UnshareMeshData();
    VertexData source;
    source.InitSingleChannel(GetVertexCount(), channel, {format, uint8_t(dimension)});
    VertexData& target = m_SharedMeshData->GetVertexData();
    ConvertVertexChannels(GetVertexCount(), bit, source, static_cast<const uint8_t*>(data), target, target.GetDataPointer());
    MarkModified(bit, false);
}

uint8_t Mesh::GetChannelFormat(int32_t channel) const
{
    return HasChannel(channel) ? GetVertexData().GetChannel(channel).format : 0;
}

int32_t Mesh::GetChannelDimension(int32_t channel) const
{
    return HasChannel(channel) ? int32_t(GetVertexData().GetChannel(channel).GetDimension()) : 0;
}

bool Mesh::GetIndices(int32_t subMesh, bool addBaseVertex, dynamic_array<uint32_t>& out) const
{
    out.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        LogError("Failed getting indices. Submesh index is out of bounds.", __LINE__);
        return false;
    }
    const SubMesh& source = GetSubMesh(subMesh);
    const SubMeshIndices indices(*m_SharedMeshData, source);
    out.resize_uninitialized(indices.count);
    const uint32_t base = addBaseVertex ? source.baseVertex : 0u;
    for (uint32_t i = 0; i < indices.count; ++i)
        out[i] = indices[i] + base;
    return true;
}

// Replaces the sub-mesh's indices by the new ones, widening the buffer to
// 32 bits when one of them (lowest to highest) needs more than 16 bits;
// later sub-meshes move along.
void Mesh::StoreIndices(SubMesh& target, const int32_t* indices, uint32_t count, int32_t lowest, int32_t highest)
{
    const bool was32 = Uses32BitIndices();
    const bool needs32 = was32 || (count != 0 && (lowest < 0 || highest > 0xFFFF));
    const size_t oldSize = was32 ? 4 : 2;
    const size_t size = needs32 ? 4 : 2;
    dynamic_array<uint8_t>& buffer = m_SharedMeshData->GetIndexBuffer();
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    const size_t targetIndex = size_t(&target - subMeshes.data());
    dynamic_array<uint8_t> stored(GetMemoryLabel());
    uint32_t total = 0;
    for (const SubMesh& subMesh : subMeshes)
        total += subMesh.indexCount;
    stored.resize_uninitialized((size_t(total) - target.indexCount + count) * size);
    uint8_t* out = stored.data();
    for (size_t s = 0; s < subMeshes.size(); ++s)
    {
        SubMesh& subMesh = subMeshes[s];
        const uint32_t firstByte = uint32_t(out - stored.data());
        if (s == targetIndex)
        {
            if (needs32)
            {
                if (count)
                    std::memcpy(out, indices, size_t(count) * 4);
            }
            else
            {
                for (uint32_t i = 0; i < count; ++i)
                {
                    const uint16_t narrow = uint16_t(indices[i]);
                    std::memcpy(out + 2 * size_t(i), &narrow, 2);
                }
            }
            out += size_t(count) * size;
            subMesh.indexCount = count;
        }
        else if (needs32 == was32)
        {
            const size_t bytes = std::min<size_t>(size_t(subMesh.indexCount) * oldSize,
                                                  subMesh.firstByte < buffer.size() ? buffer.size() - subMesh.firstByte : 0);
            if (bytes)
                std::memcpy(out, buffer.data() + subMesh.firstByte, bytes);
            std::memset(out + bytes, 0, size_t(subMesh.indexCount) * size - bytes);
            out += size_t(subMesh.indexCount) * size;
        }
        else
        {
            const SubMeshIndices old(*m_SharedMeshData, subMesh);
            for (uint32_t i = 0; i < subMesh.indexCount; ++i, out += 4)
            {
                const uint32_t value = i < old.count ? old[i] : 0;
                std::memcpy(out, &value, 4);
            }
        }
        subMesh.firstByte = firstByte;
    }
    buffer.swap(stored);
    m_SharedMeshData->SetIndexFormat(needs32 ? kMeshIndexFormat32 : kMeshIndexFormat16);
}

bool Mesh::SetIndices(const int32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds, int32_t baseVertex)
{
    if (!indices && count != 0)
    {
        LogError("failed setting triangles. triangles is NULL", __LINE__);
        return false;
    }
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        LogError("Failed setting triangles. Submesh index is out of bounds.", __LINE__);
        return false;
    }
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", __LINE__);
        return false;
    }
    // A negative base vertex (or index) would reach below vertex 0: refused like an index past the end.
    const uint32_t vertexCount = GetVertexCount();
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (uint32_t i = 0; i < count; ++i)
    {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
    if (count != 0 && (int64_t(lowest) + baseVertex < 0 || int64_t(highest) + baseVertex >= int64_t(vertexCount)))
    {
        LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %u, VertexCount: %u",
                        count, vertexCount)
                     .c_str(),
                 __LINE__);
        return false;
    }
    UnshareMeshData();
    SubMesh& target = m_SharedMeshData->GetSubMeshes()[size_t(subMesh)];
    StoreIndices(target, indices, count, lowest, highest);
    target.topology = topology;
    target.baseVertex = uint32_t(baseVertex);
    // The range of stored values, known from the check when none is negative.
    if (count == 0 || lowest < 0)
    {
        RecalculateSubMeshVertexRange(subMesh);
    }
    else
    {
        target.firstVertex = uint32_t(lowest);
        target.vertexCount = uint32_t(highest - lowest) + 1;
    }
    if (calculateBounds)
        RecalculateSubMeshBounds(subMesh);
    if (m_CollisionMeshes.HasAny())
        m_CollisionMeshes.dirty = 1;
    MarkModified(0, true);
    return true;
}
