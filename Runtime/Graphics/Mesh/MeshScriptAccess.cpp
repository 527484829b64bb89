// What scripts set and get on a mesh: positions and channels checked
// against the vertex count, indices checked against the vertices and
// sub-meshes; each failure logs the text scripts see and changes nothing.
#include <algorithm>
#include <cstring>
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
    const StridedChannel target = GetVertexData().GetChannelPointer(kShaderChannelPosition);
    for (uint32_t v = 0; target.pointer && v < count; ++v)
        std::memcpy(target.pointer + size_t(v) * target.stride, positions + v, sizeof(Vector3f));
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
// 32 bits when a value needs it; later sub-meshes move along.
void Mesh::StoreIndices(SubMesh& target, const int32_t* indices, uint32_t count)
{
    // Some index needs more than 16 bits (a negative one included).
    uint32_t bits = 0;
    for (uint32_t i = 0; i < count; ++i)
        bits |= uint32_t(indices[i]);
    const bool was32 = Uses32BitIndices();
    const bool needs32 = was32 || bits > 0xFFFFu;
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
            for (uint32_t i = 0; i < count; ++i, out += size)
            {
                const uint32_t value = uint32_t(indices[i]);
                if (needs32)
                    std::memcpy(out, &value, 4);
                else
                {
                    const uint16_t narrow = uint16_t(value);
                    std::memcpy(out, &narrow, 2);
                }
            }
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
    for (uint32_t i = 0; i < count; ++i)
    {
        const int64_t vertex = int64_t(indices[i]) + baseVertex;
        if (vertex < 0 || vertex >= int64_t(vertexCount))
        {
            LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %u, VertexCount: %u",
                            count, vertexCount)
                         .c_str(),
                     __LINE__);
            return false;
        }
    }
    UnshareMeshData();
    SubMesh& target = m_SharedMeshData->GetSubMeshes()[size_t(subMesh)];
    StoreIndices(target, indices, count);
    target.topology = topology;
    target.baseVertex = uint32_t(baseVertex);
    RecalculateSubMeshVertexRange(subMesh);
    if (calculateBounds)
        RecalculateSubMeshBounds(subMesh);
    if (m_CollisionMeshes.HasAny())
        m_CollisionMeshes.dirty = 1;
    MarkModified(0, true);
    return true;
}
