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
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kScriptAccessSource = "Runtime/Graphics/Mesh/MeshScriptAccess.cpp";
constexpr uint32_t kPositionBit = 1u << kShaderChannelPosition;

// The length errors of channel arrays carry no object.
void LogChannelOutOfBounds(int32_t channel, int32_t line)
{
    const core::string message =
        Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", GetMeshChannelMessageName(channel));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kScriptAccessSource, line));
}

// One whole channel from a script array: vertex count elements replace it,
// none remove it, another length is refused.
void SetScriptChannel(Mesh& mesh, int32_t channel, uint8_t format, int32_t dimension, const void* data, uint32_t count)
{
    const uint32_t bit = 1u << channel;
    // Null data counts as removal whatever the count, so only a real array is measured. On a mesh
    // of 4 vertices, 4 elements replace the channel, 0 remove it and 3 are refused; SetChannel
    // itself does not check the length.
    if (data && count != 0 && count != mesh.GetVertexCount())
        return LogChannelOutOfBounds(channel, __LINE__);
    if (!data || count == 0)
    {
        mesh.RemoveChannels(bit);
        mesh.MarkModified(bit, false);
        return;
    }
    mesh.SetChannel(channel, format, dimension, data);
}

// i counts indices, not bytes, and is widened before scaling so that a large one does not wrap.
// The copy goes through memcpy because the source is an untyped pointer with no promised
// alignment.
uint32_t ReadSourceIndex(const void* source, bool source16, uint32_t i)
{
    if (source16)
    {
        uint16_t value;
        std::memcpy(&value, static_cast<const uint8_t*>(source) + size_t(i) * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(source) + size_t(i) * 4, 4);
    return value;
}

// 16-bit buffers keep the low bits.
void WriteBufferIndex(uint8_t* out, uint32_t size, uint32_t value)
{
    if (size == 4)
    {
        std::memcpy(out, &value, 4);
        return;
    }
    // 70000 is stored as 4464 (70000 - 65536).
    const uint16_t narrow = uint16_t(value);
    std::memcpy(out, &narrow, 2);
}
} // namespace

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    const uint32_t old = GetVertexCount();
    // Only shrinking can leave an index pointing past the last vertex, so growing skips the scan.
    // The refusal comes before unsharing and resizing, which keeps the mesh as it was.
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
    // Vertices added to a mesh that had some get defaults in the other channels: going from 4 to 6
    // fills 2 vertices from vertex 4 on. The positions are left out, as the copy below writes them
    // for all vertices.
    if (count > old && old != 0 && others)
        m_SharedMeshData->GetVertexData().FillDefaultValues(old, count - old, others);
    // Copied as one block when the positions have a stream of their own.
    VertexData source;
    // Describes the caller's array as a vertex buffer with a single channel, so the general
    // converter can read it in place.
    source.InitSingleChannel(count, kShaderChannelPosition, {kChannelFormatFloat32, 3});
    VertexData& target = m_SharedMeshData->GetVertexData();
    ConvertVertexChannels(count, kPositionBit, source, reinterpret_cast<const uint8_t*>(positions), target, target.GetDataPointer());
    MarkModified(kPositionBit, false);
    // A new count recomputes the bounds here; moving the same number of vertices does not, so a
    // caller that needs fresh bounds then has to ask for them.
    if (count != old)
        RecalculateBounds();
    return true;
}

// Reads GetVertexCount() elements of the given format and dimension from data, so the caller must
// have matched the length, as SetScriptChannel does. The channel is added first so the converter
// has somewhere to write, and the vertex data is looked up only after unsharing, which can put
// another payload behind m_SharedMeshData.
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

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetScriptChannel(*this, kShaderChannelNormal, kChannelFormatFloat32, 3, normals, count);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    SetScriptChannel(*this, kShaderChannelTangent, kChannelFormatFloat32, 4, tangents, count);
}

void Mesh::SetColors32(const ColorRGBA* colors, uint32_t count)
{
    // Shares its channel with SetColors, which hands over four floats per vertex; here each
    // component is a byte read as a fraction, 255 being 1.
    SetScriptChannel(*this, kShaderChannelColor, kChannelFormatUNorm8, 4, colors, count);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    SetScriptChannel(*this, kShaderChannelColor, kChannelFormatFloat32, 4, colors, count);
}

void Mesh::SetUVs(int32_t uvIndex, const float* values, int32_t dimension, uint32_t count)
{
    // A slot outside 0 to 7 or a dimension outside 1 to 4 is ignored without a log. count is in
    // vertices, not floats: 4 vertices of dimension 2 need 8 values.
    if (uvIndex < 0 || uvIndex > 7 || dimension < 1 || dimension > 4)
        return;
    SetScriptChannel(*this, kShaderChannelTexCoord0 + uvIndex, kChannelFormatFloat32, dimension, values, count);
}

bool Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    UnshareMeshData();
    if (count == 0)
    {
        RemoveChannels(kShaderChannelsSkin);
        return true;
    }
    if (count != GetVertexCount() || !weights)
    {
        LogError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", __LINE__);
        return false;
    }
    // The old weights go first, since the variable-count array would otherwise stay beside the new
    // four-bone weights. SetBoneWeightsUnchecked relies on the length test above.
    ClearSkinCache();
    m_SharedMeshData->GetVariableBoneCountWeights().m_Data.clear_dealloc();
    SetBoneWeightsUnchecked(weights, count);
    MarkModified(kShaderChannelsSkin, false);
    return true;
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
    // A negative base vertex is held as its unsigned wraparound, and unsigned addition undoes it:
    // index 5 with base -2 gives 3.
    const uint32_t base = addBaseVertex ? source.baseVertex : 0u;
    for (uint32_t i = 0; i < indices.count; ++i)
        out[i] = indices[i] + base;
    return true;
}

bool Mesh::GetTriangles(int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out) const
{
    out.clear();
    const MeshTrianglesResult result = AppendSubMeshTriangles(out, subMesh, applyBaseVertex);
    if (result == MeshTrianglesResult::kSubMeshOutOfBounds)
        LogError("Failed getting triangles. Submesh index is out of bounds.", __LINE__);
    else if (result == MeshTrianglesResult::kTopologyWithoutTriangles)
        LogError("Failed getting triangles. Submesh topology is lines or points.", __LINE__);
    return result == MeshTrianglesResult::kSuccess;
}

// Lays the index buffer out anew: the sub-mesh's span takes count indices
// (the source's, or its old ones cut or padded with zeros for a span-only
// change) and every other sub-mesh keeps its indices, packed one after the
// other. A 16-bit buffer becomes 32-bit when widen is set and a 32-bit
// source holds an index 16 bits cannot; otherwise it keeps the low bits.
void Mesh::WriteSubMeshIndexData(int32_t subMeshIndex, const void* indices, uint32_t count, uint32_t flags, bool widen)
{
    const bool spanOnly = (flags & kSubMeshIndicesSpanOnly) != 0 || !indices;
    const bool source16 = (flags & kSubMeshIndicesSource16Bit) != 0;
    const bool was32 = Uses32BitIndices();
    bool needs32 = was32;
    // A 32-bit buffer is never narrowed, so only a 16-bit one is scanned. Values are compared as
    // unsigned, so a script index of -1, valid with a base vertex of 1, also forces 32 bits and
    // keeps its full value.
    if (!was32 && widen && !spanOnly && !source16)
    {
        for (uint32_t i = 0; i < count && !needs32; ++i)
            needs32 = ReadSourceIndex(indices, false, i) > 0xFFFF;
    }
    const uint32_t oldSize = was32 ? 4 : 2;
    const uint32_t size = needs32 ? 4 : 2;
    dynamic_array<uint8_t>& buffer = m_SharedMeshData->GetIndexBuffer();
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    // Summed in 64 bits so that large counts do not wrap the total. With 16-bit sub-meshes of 6, 3
    // and 6 indices, giving the second one 9 makes 21 indices in 42 bytes, with the spans starting
    // at bytes 0, 12 and 30.
    uint64_t total = 0;
    for (size_t s = 0; s < subMeshes.size(); ++s)
        total += s == size_t(subMeshIndex) ? count : subMeshes[s].indexCount;
    // Built beside the old buffer, which the other sub-meshes are still read from. Zeroed storage
    // supplies the padding for a span that gets longer than its old contents.
    dynamic_array<uint8_t> stored(GetMemoryLabel());
    stored.resize_zeroed(size_t(total * size));
    uint8_t* out = stored.data();
    for (size_t s = 0; s < subMeshes.size(); ++s)
    {
        SubMesh& subMesh = subMeshes[s];
        const uint32_t firstByte = uint32_t(out - stored.data());
        // Taken before firstByte and indexCount are overwritten below, as it locates the old
        // indices through them.
        const SubMeshIndices old(*m_SharedMeshData, subMesh);
        const bool target = s == size_t(subMeshIndex);
        const uint32_t length = target ? count : subMesh.indexCount;
        if (target && !spanOnly)
        {
            if ((source16 ? 2u : 4u) == size)
                std::memcpy(out, indices, size_t(count) * size);
            else
                for (uint32_t i = 0; i < count; ++i)
                    WriteBufferIndex(out + size_t(i) * size, size, ReadSourceIndex(indices, source16, i));
        }
        else
        {
            // The old indices that are inside the buffer; the rest stay zero.
            const uint32_t kept = std::min(old.count, length);
            if (oldSize == size)
            {
                if (kept)
                    std::memcpy(out, old.data, size_t(kept) * size);
            }
            else
            {
                // Reached only when a 16-bit buffer is being widened, so no kept index loses bits.
                for (uint32_t i = 0; i < kept; ++i)
                    WriteBufferIndex(out + size_t(i) * size, size, old[i]);
            }
        }
        out += size_t(length) * size;
        subMesh.firstByte = firstByte;
        if (target)
            subMesh.indexCount = count;
    }
    // Buffer and format switch together, after the loop, because the views of the old indices
    // depend on both.
    buffer.swap(stored);
    m_SharedMeshData->SetIndexFormat(needs32 ? kMeshIndexFormat32 : kMeshIndexFormat16);
}

bool Mesh::SetSubMeshIndices(const void* indices, uint32_t count, int32_t subMesh, int32_t topology, uint32_t flags, int32_t baseVertex)
{
    UnshareMeshData();
    // Null is accepted with a count of 0, which empties the sub-mesh, and for span-only calls,
    // which read no source.
    if (!indices && count != 0 && !(flags & kSubMeshIndicesSpanOnly))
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
    // Also decides widening: an unchecked 32-bit source written to a 16-bit buffer keeps the low
    // bits instead.
    const bool checked = !(flags & (kSubMeshIndicesSpanOnly | kSubMeshIndicesNoCheck));
    if (checked)
    {
        // Script integers: the sum is taken in 64 bits, and one below vertex 0 fails as one past the end.
        const bool source16 = (flags & kSubMeshIndicesSource16Bit) != 0;
        const int64_t vertexCount = GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t raw = ReadSourceIndex(indices, source16, i);
            // A 32-bit index is read as signed, a 16-bit one as 0 to 65535. With 12 vertices,
            // index 2 on base 9 gives 11 and passes; on base 10 it gives 12 and fails.
            const int64_t value = (source16 ? int64_t(raw) : int64_t(int32_t(raw))) + baseVertex;
            if (value < 0 || value >= vertexCount)
            {
                LogError(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %u, VertexCount: %u",
                                count, uint32_t(vertexCount))
                             .c_str(),
                         __LINE__);
                return false;
            }
        }
    }
    WriteSubMeshIndexData(subMesh, indices, count, flags, checked);
    dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    if (flags & kSubMeshIndicesWholeMesh)
    {
        SubMesh& whole = subMeshes[0];
        whole.baseVertex = uint32_t(baseVertex);
        whole.firstVertex = 0;
        whole.vertexCount = GetVertexCount();
        whole.localAABB = m_LocalAABB;
        subMeshes[size_t(subMesh)].topology = topology;
    }
    else
    {
        // The base vertex is stored before the range and bounds are recomputed, as the vertices
        // the indices name depend on it.
        SubMesh& target = subMeshes[size_t(subMesh)];
        target.topology = topology;
        target.baseVertex = uint32_t(baseVertex);
        RecalculateSubMeshVertexRange(subMesh);
        if (!(flags & kSubMeshIndicesNoBounds))
            RecalculateSubMeshBounds(subMesh);
    }
    if (flags & kSubMeshIndicesCollisionDirty)
        m_CollisionMeshes.MarkDirty();
    MarkModified(0, true);
    return true;
}

bool Mesh::SetIndices(const int32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds, int32_t baseVertex)
{
    // Neither the 16-bit nor the no-check flag is passed, so script indices are range checked and
    // can widen the buffer. Collision data is marked dirty either way.
    const uint32_t flags = calculateBounds ? kSubMeshIndicesCollisionDirty : kSubMeshIndicesCollisionDirty | kSubMeshIndicesNoBounds;
    return SetSubMeshIndices(indices, count, subMesh, topology, flags, baseVertex);
}
