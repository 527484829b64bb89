#include "Runtime/Graphics/Mesh/Mesh.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gMeshType;

const char* const kMeshChannelMessageNames[kMeshChannelCount] = {
    "vertices", "normals", "tangents", "colors", "uv",  "uv2",           "uv3",
    "uv4",      "uv5",     "uv6",      "uv7",    "uv8", "blend weights", "blend indices"};

uint32_t ElementSize(int32_t format, int32_t dimension)
{
    return static_cast<uint32_t>(dimension) * (format == kMeshChannelFloat ? 4u : 1u);
}

// A min-max box grown point by point, kept in registers. Each component is
// what fmin and fmax over the points give: a NaN gives way to the other
// values (a component that is NaN in every point stays NaN).
struct BoundsOfPoints
{
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    math4::float4 low = math4::Splat(kInfinity);
    math4::float4 high = math4::Splat(-kInfinity);
    bool empty = true;

    void Add(const Vector3f& point)
    {
        empty = false;
        const math4::float4 p = math4::Set(point.x, point.y, point.z, point.z);
        // The point first: a NaN lane of the point keeps the box's lane.
        low = math4::Min(p, low);
        high = math4::Max(p, high);
    }
    void Merge(const BoundsOfPoints& other)
    {
        empty = empty && other.empty;
        low = math4::Min(other.low, low);
        high = math4::Max(other.high, high);
    }
    MinMaxAABB Box() const
    {
        float lows[4], highs[4];
        math4::Store(lows, low);
        math4::Store(highs, high);
        for (int i = 0; i < 3; ++i)
            if (lows[i] > highs[i]) // no point had a number here
                lows[i] = highs[i] = std::numeric_limits<float>::quiet_NaN();
        return MinMaxAABB(Vector3f(lows[0], lows[1], lows[2]), Vector3f(highs[0], highs[1], highs[2]));
    }
};

AABB ToCenterExtent(const MinMaxAABB& box, bool empty)
{
    return empty ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : AABB(box.GetCenter(), box.GetExtent());
}
} // namespace

const char* GetMeshChannelMessageName(int32_t channel)
{
    return channel >= 0 && channel < kMeshChannelCount ? kMeshChannelMessageNames[channel] : "";
}

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

const Type* Mesh::GetClassType()
{
    return &gMeshType;
}

const Type* Mesh::GetType() const
{
    return &gMeshType;
}

void Mesh::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gMeshType, NamedObject::GetClassType(), "Mesh", "", 43, sizeof(Mesh), false);
    desc.init.factory = &ProduceObjectOfClass<Mesh>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Mesh::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, "Runtime/Graphics/Mesh/Mesh.cpp", line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

bool Mesh::HasChannel(int32_t channel) const
{
    return channel >= 0 && channel < kMeshChannelCount && m_Channels[channel].dimension != 0;
}

bool Mesh::IndicesFitVertexCount(uint32_t vertexCount) const
{
    for (const MeshSubMesh& subMesh : m_SubMeshes)
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            const int64_t index = int64_t(ReadIndex(subMesh.firstIndex + i)) + subMesh.baseVertex;
            if (index >= int64_t(vertexCount))
                return false;
        }
    return true;
}

void Mesh::ResizeVertices(uint32_t count)
{
    for (int32_t c = 0; c < kMeshChannelCount; ++c)
    {
        Channel& channel = m_Channels[c];
        if (channel.dimension == 0)
            continue;
        const uint32_t stride = ElementSize(channel.format, channel.dimension);
        const size_t oldBytes = channel.data.size();
        channel.data.resize(size_t(count) * stride);
        if (channel.data.size() > oldBytes)
            std::memset(channel.data.data() + oldBytes, c == kMeshChannelColor ? 0xFF : 0, channel.data.size() - oldBytes);
    }
    m_VertexCount = count;
}

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count < m_VertexCount && !IndicesFitVertexCount(count))
    {
        LogError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                 __LINE__);
        return false;
    }
    const bool countChanged = count != m_VertexCount;
    Channel& position = m_Channels[kMeshChannelVertex];
    if (position.dimension == 0 || position.format != kMeshChannelFloat || position.dimension != 3)
    {
        position.format = kMeshChannelFloat;
        position.dimension = 3;
        position.data.clear();
        position.data.resize(size_t(m_VertexCount) * 12);
    }
    ResizeVertices(count);
    if (count != 0)
        std::memcpy(position.data.data(), positions, size_t(count) * sizeof(Vector3f));
    if (countChanged)
        RecalculateBounds();
    return true;
}

void Mesh::SetChannel(int32_t channel, int32_t format, int32_t dimension, const void* data)
{
    Channel& target = m_Channels[channel];
    target.format = format;
    target.dimension = dimension;
    const size_t bytes = size_t(m_VertexCount) * ElementSize(format, dimension);
    target.data.resize(bytes, true);
    if (bytes != 0)
        std::memcpy(target.data.data(), data, bytes);
}

void Mesh::RemoveChannel(int32_t channel)
{
    Channel& target = m_Channels[channel];
    target.format = 0;
    target.dimension = 0;
    target.data.clear_dealloc();
}

void Mesh::GetChannelFloats(int32_t channel, int32_t dimension, float* out) const
{
    const Channel& source = m_Channels[channel];
    const int32_t stored = source.dimension;
    const uint32_t stride = ElementSize(source.format, stored);
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        const uint8_t* element = source.data.data() + size_t(v) * stride;
        for (int32_t d = 0; d < dimension; ++d)
        {
            float value = 0.0f;
            if (d < stored)
            {
                if (source.format == kMeshChannelFloat)
                    std::memcpy(&value, element + d * 4, 4);
                else
                    value = element[d] / 255.0f;
            }
            out[size_t(v) * dimension + d] = value;
        }
    }
}

uint32_t Mesh::ReadIndex(uint32_t position) const
{
    if (m_Uses32BitIndices)
    {
        uint32_t value;
        std::memcpy(&value, m_IndexBuffer.data() + size_t(position) * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, m_IndexBuffer.data() + size_t(position) * 2, 2);
    return value;
}

// Replaces replacedCount indices at first by the new ones, widening the
// buffer to 32 bits when a value needs it.
void Mesh::StoreIndices(uint32_t first, uint32_t replacedCount, const int32_t* indices, uint32_t count)
{
    // Some index needs more than 16 bits (a negative one included).
    uint32_t bits = 0;
    for (uint32_t i = 0; i < count; ++i)
        bits |= uint32_t(indices[i]);
    const bool needs32 = m_Uses32BitIndices || bits > 0xFFFFu;
    const size_t oldSize = m_Uses32BitIndices ? 4 : 2;
    const uint32_t total = static_cast<uint32_t>(m_IndexBuffer.size() / oldSize);
    const size_t size = needs32 ? 4 : 2;
    dynamic_array<uint8_t> stored(kMemGeometry);
    stored.resize_uninitialized((size_t(total) - replacedCount + count) * size);
    uint8_t* out = stored.data();
    // The kept indices before and after the replaced run, widened when the
    // new ones need 32 bits.
    auto keep = [&](uint32_t from, uint32_t to) {
        if (to <= from)
            return;
        if (needs32 == m_Uses32BitIndices)
        {
            std::memcpy(out, m_IndexBuffer.data() + size_t(from) * size, size_t(to - from) * size);
            out += size_t(to - from) * size;
            return;
        }
        for (uint32_t i = from; i < to; ++i, out += 4)
        {
            const uint32_t value = ReadIndex(i);
            std::memcpy(out, &value, 4);
        }
    };
    keep(0, first);
    if (needs32 && count != 0)
        std::memcpy(out, indices, size_t(count) * 4);
    else if (!needs32)
    {
        uint16_t* narrow = reinterpret_cast<uint16_t*>(out); // the buffer is allocated, 2 bytes per index
        for (uint32_t i = 0; i < count; ++i)
            narrow[i] = static_cast<uint16_t>(indices[i]);
    }
    out += size_t(count) * size;
    keep(first + replacedCount, total);
    m_IndexBuffer.swap(stored);
    m_Uses32BitIndices = needs32;
}

void Mesh::SetSubMeshCount(int32_t count)
{
    if (count <= 0)
    {
        m_SubMeshes.clear();
        m_IndexBuffer.clear();
        m_Uses32BitIndices = false;
        return;
    }
    const uint32_t wanted = static_cast<uint32_t>(count);
    if (wanted < m_SubMeshes.size())
    {
        m_IndexBuffer.resize(size_t(m_SubMeshes[wanted].firstIndex) * (m_Uses32BitIndices ? 4 : 2));
        m_SubMeshes.resize(wanted);
        return;
    }
    const uint32_t end = static_cast<uint32_t>(m_IndexBuffer.size() / (m_Uses32BitIndices ? 4 : 2));
    while (m_SubMeshes.size() < wanted)
    {
        MeshSubMesh subMesh;
        subMesh.firstIndex = end;
        m_SubMeshes.push_back(subMesh);
    }
}

bool Mesh::GetIndices(int32_t subMesh, bool addBaseVertex, dynamic_array<uint32_t>& out) const
{
    out.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        LogError("Failed getting indices. Submesh index is out of bounds.", __LINE__);
        return false;
    }
    const MeshSubMesh& source = m_SubMeshes[subMesh];
    out.resize(source.indexCount, true);
    const uint32_t base = addBaseVertex ? uint32_t(source.baseVertex) : 0u;
    for (uint32_t i = 0; i < source.indexCount; ++i)
        out[i] = ReadIndex(source.firstIndex + i) + base;
    return true;
}

bool Mesh::SetIndices(const int32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds,
                      int32_t baseVertex)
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
    if (topology == 0 && count % 3 != 0)
    {
        LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", __LINE__);
        return false;
    }
    // A negative base vertex (or index) would reach below vertex 0: refused like an index past the end.
    for (uint32_t i = 0; i < count; ++i)
    {
        const int64_t vertex = int64_t(indices[i]) + baseVertex;
        if (vertex < 0 || vertex >= int64_t(m_VertexCount))
        {
            LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %u, VertexCount: %u",
                            count, m_VertexCount)
                         .c_str(),
                     __LINE__);
            return false;
        }
    }
    MeshSubMesh& target = m_SubMeshes[subMesh];
    const uint32_t replaced = target.indexCount;
    StoreIndices(target.firstIndex, replaced, indices, count);
    target.indexCount = count;
    target.baseVertex = baseVertex;
    target.topology = topology;
    for (size_t s = size_t(subMesh) + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstIndex = m_SubMeshes[s].firstIndex - replaced + count;
    if (calculateBounds)
        RecalculateSubMeshBounds(target);
    return true;
}

void Mesh::Clear(bool keepVertexLayout)
{
    SetSubMeshCount(0);
    if (m_VertexCount == 0)
        return;
    if (keepVertexLayout)
        ResizeVertices(0);
    else
    {
        for (int32_t c = 0; c < kMeshChannelCount; ++c)
            RemoveChannel(c);
        m_VertexCount = 0;
    }
}

namespace
{
template <class Index>
void AddIndexedPoints(BoundsOfPoints& bounds, const Vector3f* positions, int64_t vertexCount, const uint8_t* indexBytes,
                      const MeshSubMesh& subMesh)
{
    const uint8_t* indices = indexBytes + size_t(subMesh.firstIndex) * sizeof(Index);
    auto add = [&](BoundsOfPoints& box, uint32_t i) {
        Index index;
        std::memcpy(&index, indices + size_t(i) * sizeof(Index), sizeof(Index));
        const int64_t vertex = int64_t(index) + subMesh.baseVertex;
        if (vertex >= 0 && vertex < vertexCount)
            box.Add(positions[vertex]);
    };
    // Two boxes grown side by side, so that neither waits on the other's last point.
    BoundsOfPoints even, odd;
    uint32_t i = 0;
    for (; i + 1 < subMesh.indexCount; i += 2)
    {
        add(even, i);
        add(odd, i + 1);
    }
    if (i < subMesh.indexCount)
        add(even, i);
    bounds.Merge(even);
    bounds.Merge(odd);
}
} // namespace

void Mesh::RecalculateSubMeshBounds(MeshSubMesh& subMesh) const
{
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(m_Channels[kMeshChannelVertex].data.data());
    BoundsOfPoints bounds;
    if (positions && m_Uses32BitIndices)
        AddIndexedPoints<uint32_t>(bounds, positions, m_VertexCount, m_IndexBuffer.data(), subMesh);
    else if (positions)
        AddIndexedPoints<uint16_t>(bounds, positions, m_VertexCount, m_IndexBuffer.data(), subMesh);
    subMesh.localAABB = ToCenterExtent(bounds.Box(), bounds.empty);
}

void Mesh::RecalculateBounds()
{
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(m_Channels[kMeshChannelVertex].data.data());
    BoundsOfPoints bounds;
    for (uint32_t v = 0; v < m_VertexCount && positions; ++v)
        bounds.Add(positions[v]);
    m_Bounds = ToCenterExtent(bounds.Box(), bounds.empty);
    for (MeshSubMesh& subMesh : m_SubMeshes)
        RecalculateSubMeshBounds(subMesh);
}

void Mesh::RecalculateNormals()
{
    if (!HasChannel(kMeshChannelVertex))
        return;
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(m_Channels[kMeshChannelVertex].data.data());
    dynamic_array<Vector3f> normals(m_VertexCount, Vector3f(0, 0, 0), kMemTempAlloc);
    for (const MeshSubMesh& subMesh : m_SubMeshes)
    {
        if (subMesh.topology != 0)
            continue;
        for (uint32_t i = 0; i + 2 < subMesh.indexCount; i += 3)
        {
            uint32_t corner[3];
            bool inside = true;
            for (uint32_t k = 0; k < 3; ++k)
            {
                const int64_t vertex = int64_t(ReadIndex(subMesh.firstIndex + i + k)) + subMesh.baseVertex;
                inside = inside && vertex >= 0 && vertex < int64_t(m_VertexCount);
                corner[k] = uint32_t(vertex);
            }
            if (!inside)
                continue;
            // The unnormalised cross product weights each face by its area.
            const Vector3f face = Cross(positions[corner[1]] - positions[corner[0]], positions[corner[2]] - positions[corner[0]]);
            for (uint32_t k = 0; k < 3; ++k)
                normals[corner[k]] = normals[corner[k]] + face;
        }
    }
    for (Vector3f& normal : normals)
    {
        const float length = Magnitude(normal);
        normal = length > 1e-20f ? normal * (1.0f / length) : Vector3f(0, 0, 0);
    }
    SetChannel(kMeshChannelNormal, kMeshChannelFloat, 3, normals.data());
}
