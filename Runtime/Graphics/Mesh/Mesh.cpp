#include "Runtime/Graphics/Mesh/Mesh.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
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

// Grows a min-max box by a point; the first point starts it.
void Encapsulate(MinMaxAABB& box, const Vector3f& point, bool& first)
{
    if (first)
    {
        box = MinMaxAABB(point, point);
        first = false;
        return;
    }
    box.m_Min = Vector3f(std::fmin(box.m_Min.x, point.x), std::fmin(box.m_Min.y, point.y), std::fmin(box.m_Min.z, point.z));
    box.m_Max = Vector3f(std::fmax(box.m_Max.x, point.x), std::fmax(box.m_Max.y, point.y), std::fmax(box.m_Max.z, point.z));
}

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
    bool needs32 = m_Uses32BitIndices;
    for (uint32_t i = 0; i < count && !needs32; ++i)
        needs32 = uint32_t(indices[i]) > 0xFFFFu;
    const uint32_t total = static_cast<uint32_t>(m_IndexBuffer.size() / (m_Uses32BitIndices ? 4 : 2));
    dynamic_array<uint32_t> all(kMemTempAlloc);
    all.reserve(total - replacedCount + count);
    for (uint32_t i = 0; i < first; ++i)
        all.push_back(ReadIndex(i));
    for (uint32_t i = 0; i < count; ++i)
        all.push_back(uint32_t(indices[i]));
    for (uint32_t i = first + replacedCount; i < total; ++i)
        all.push_back(ReadIndex(i));

    m_Uses32BitIndices = needs32;
    const size_t size = needs32 ? 4 : 2;
    m_IndexBuffer.resize(all.size() * size, true);
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (needs32)
            std::memcpy(m_IndexBuffer.data() + i * 4, &all[i], 4);
        else
        {
            const uint16_t narrow = static_cast<uint16_t>(all[i]);
            std::memcpy(m_IndexBuffer.data() + i * 2, &narrow, 2);
        }
    }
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

void Mesh::RecalculateSubMeshBounds(MeshSubMesh& subMesh) const
{
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(m_Channels[kMeshChannelVertex].data.data());
    MinMaxAABB box;
    bool empty = true;
    for (uint32_t i = 0; i < subMesh.indexCount && positions; ++i)
    {
        const int64_t vertex = int64_t(ReadIndex(subMesh.firstIndex + i)) + subMesh.baseVertex;
        if (vertex >= 0 && vertex < int64_t(m_VertexCount))
            Encapsulate(box, positions[vertex], empty);
    }
    subMesh.localAABB = ToCenterExtent(box, empty);
}

void Mesh::RecalculateBounds()
{
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(m_Channels[kMeshChannelVertex].data.data());
    MinMaxAABB box;
    bool empty = true;
    for (uint32_t v = 0; v < m_VertexCount && positions; ++v)
        Encapsulate(box, positions[v], empty);
    m_Bounds = ToCenterExtent(box, empty);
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
