// The mesh's device buffers: uploads of the vertex streams and the index
// buffer, the buffer set renderers bind, sub-mesh draw ranges and the release
// of CPU copies after the upload.
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kMeshBuffersSource = "Runtime/Graphics/Mesh/MeshBuffers.cpp";
// A stream carrying at least one of these channels gets the skinning target bit and a resource id
// in CreateGpuBuffers, provided the mesh has bone weights and the device supports it.
constexpr uint32_t kMeshSkinningStreamChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) |
                                                 (1u << kShaderChannelTangent) | (1u << kShaderChannelBlendWeights) |
                                                 (1u << kShaderChannelBlendIndices);
constexpr uint32_t kMeshBlendShapeStreamChannels =
    (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);

void LogMeshBuffersError(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kMeshBuffersSource, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Appends a triangle list made from quads or, for any other topology value, from a strip. Too few
// indices for one primitive append nothing, and spare indices after the last full quad are
// ignored. The source must not lie inside the output array, since the resize may move it.
template <class Index>
void AppendTriangleListsForUpload(dynamic_array<uint8_t>& out, const uint8_t* source, uint32_t count, int32_t topology)
{
    const bool quads = topology == kMeshTopologyQuads;
    if (count < (quads ? 4u : 3u))
        return;
    // Room for the most the list can take, written in place, cut to what was written.
    const size_t before = out.size();
    // 8 quad indices make 2 quads and 12 list indices; a strip of 5 makes up to 3 triangles, so 9.
    // A strip may end up with fewer because degenerate triangles are dropped.
    const size_t most = quads ? size_t(count / 4) * 6 : size_t(count - 2) * 3;
    out.resize_uninitialized(before + most * sizeof(Index));
    Index* write = reinterpret_cast<Index*>(out.data() + before);
    const Index* const first = write;
    // Copying through memcpy lets the source start at any byte offset, whatever the alignment of
    // the index type.
    auto read = [source](uint32_t i) {
        Index value;
        std::memcpy(&value, source + size_t(i) * sizeof(Index), sizeof(Index));
        return value;
    };
    if (quads)
    {
        for (uint32_t q = 0; q + 4 <= count; q += 4)
        {
            // Quad 0,1,2,3 becomes 0,1,2 and 0,2,3: both halves share the diagonal and keep the
            // winding.
            const Index a = read(q), b = read(q + 1), c = read(q + 2), d = read(q + 3);
            write[0] = a;
            write[1] = b;
            write[2] = c;
            write[3] = a;
            write[4] = c;
            write[5] = d;
            write += 6;
        }
    }
    else
    {
        for (uint32_t j = 0; j + 3 <= count; ++j)
        {
            const Index a = read(j), b = read(j + 1), c = read(j + 2);
            // Repeated indices are how strips are stitched together; such triangles have no area.
            // Skipping one doesn't disturb the winding, because the parity below comes from the
            // position in the strip and not from the number of triangles written.
            if (a == b || a == c || b == c)
                continue;
            // Every second strip triangle has reversed winding, so its first two corners are
            // swapped. Strip 0,1,2,3 gives 0,1,2 and then 2,1,3.
            const bool odd = (j & 1u) != 0;
            write[0] = odd ? b : a;
            write[1] = odd ? a : b;
            write[2] = c;
            write += 3;
        }
    }
    // Gives back the room reserved for dropped triangles, so the caller can work out the index
    // count from the growth of the array.
    out.resize_uninitialized(before + size_t(write - first) * sizeof(Index));
}

void DeleteMeshGpuBuffer(GfxDevice& device, GfxBuffer*& buffer)
{
    if (!buffer)
        return;
    // Read before the delete, as the buffer can't be used after it. The id is a separate resource
    // and is given back here; CreateOrUpdateMeshGpuBuffer leaves it alone so that it can pass to
    // the next buffer.
    const uint32_t id = buffer->desc.id;
    device.DeleteBuffer(buffer);
    buffer = nullptr;
    if (id != 0)
        device.FreeBufferID(int32_t(id));
}

// The id takes part, so a buffer whose resource id has changed is never updated in place.
bool SameBufferDesc(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.stride == b.stride && a.target == b.target && a.usage == b.usage && a.reserved == b.reserved &&
           a.id == b.id;
}

// Leaves the slot with a buffer holding the data, or null when the device couldn't create one. A
// buffer with an equal description and one of the listed usages is rewritten in place and keeps
// its pointer; otherwise it is replaced, so pointers taken earlier from the slot go stale.
void CreateOrUpdateMeshGpuBuffer(GfxDevice& device, GfxBuffer*& slot, const GfxBufferDesc& desc, const void* data, uint32_t flags,
                                 const char* name)
{
    if (slot && SameBufferDesc(slot->desc, desc) && (desc.usage == 1 || desc.usage == 2 || desc.usage == 4))
    {
        GfxBufferRange range;
        range.size = uint32_t(desc.size);
        range.data = data;
        device.UpdateBufferRanges(slot, &range, 1, 0, uint32_t(desc.size));
        return;
    }
    // A kept resource id outlives the old buffer: it is handed on in desc.
    if (slot)
    {
        device.DeleteBuffer(slot);
        slot = nullptr;
    }
    slot = device.CreateBuffer(desc);
    if (!slot)
        return;
    device.UpdateBuffer(slot, data, flags);
    device.SetBufferName(slot, name);
}
} // namespace

// Keeps the original indices at the front and appends a triangle list for each quad or strip
// sub-mesh, so both forms live in one buffer. With 40 bytes of 16-bit indices and one sub-mesh of
// 8 quad indices, the list starts at byte 40, has 12 indices and the buffer grows to 64 bytes.
// Returns false, with the output untouched, when no sub-mesh needs a list; the caller then uploads
// the CPU indices directly.
bool Mesh::BuildIndexDrawForms(dynamic_array<uint8_t>& converted)
{
    const uint32_t indexSize = m_SharedMeshData->GetIndexSize();
    bool hasListForm = false;
    for (const SubMesh& piece : m_SharedMeshData->GetSubMeshes())
        hasListForm |= piece.topology == kMeshTopologyQuads || piece.topology == kMeshTopologyTriangleStrip;
    if (!hasListForm)
        return false;
    // The sub-meshes are written to below, so the data must belong to this mesh alone. This comes
    // before the references are taken, because the payload may be replaced here.
    UnshareMeshData();
    const dynamic_array<uint8_t>& source = m_SharedMeshData->GetIndexBuffer();
    size_t listBytes = 0;
    // An upper bound: a quad sub-mesh needs 1.5 list indices per source index and a strip fewer
    // than 3. Reserving it once avoids growing the array for each sub-mesh.
    for (const SubMesh& piece : m_SharedMeshData->GetSubMeshes())
        if (piece.topology == kMeshTopologyQuads || piece.topology == kMeshTopologyTriangleStrip)
            listBytes += size_t(piece.indexCount) * 3 * indexSize;
    converted.reserve(source.size() + listBytes);
    converted.resize_uninitialized(source.size());
    std::memcpy(converted.data(), source.data(), source.size());
    for (SubMesh& piece : m_SharedMeshData->GetSubMeshes())
    {
        if (piece.topology != kMeshTopologyQuads && piece.topology != kMeshTopologyTriangleStrip)
            continue;
        const size_t before = converted.size();
        // Ranges were checked when the indices were stored; a range
        // past the buffer still appends nothing.
        const uint64_t end = uint64_t(piece.firstByte) + uint64_t(piece.indexCount) * indexSize;
        if (end <= source.size())
        {
            if (indexSize == 4)
                AppendTriangleListsForUpload<uint32_t>(converted, source.data() + piece.firstByte, piece.indexCount, piece.topology);
            else
                AppendTriangleListsForUpload<uint16_t>(converted, source.data() + piece.firstByte, piece.indexCount, piece.topology);
        }
        // Set even when nothing was appended; the count is then 0, so stale values from an earlier
        // upload can't be drawn.
        piece.drawFormFirstByte = uint32_t(before);
        piece.drawFormIndexCount = uint32_t((converted.size() - before) / indexSize);
    }
    return true;
}

void Mesh::CreateGpuBuffers()
{
    // The dirty bits stay set when there is no device, so a later call can still upload.
    if (!IsGfxDeviceCreated())
        return;
    const Vector3f& center = m_LocalAABB.m_Center;
    // A NaN or infinity in any component makes the sum non-finite, so one test covers all three.
    // Finite values large enough to overflow when squared are caught as well. The mesh is then
    // cleared instead of uploaded.
    const float centerLength = center.x * center.x + center.y * center.y + center.z * center.z;
    if (!std::isfinite(centerLength))
    {
        const Vector3f& extent = m_LocalAABB.m_Extent;
        const core::string message = Format(
            "Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
            "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without any "
            "errors.",
            GetName(), center.x - extent.x, center.y - extent.y, center.z - extent.z, center.x + extent.x, center.y + extent.y,
            center.z + extent.z);
        LogMeshBuffersError(message.c_str(), GetInstanceID(), __LINE__);
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        Clear(true);
        return;
    }

    const uint32_t indexSize = m_SharedMeshData->GetIndexSize();
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    // Has to run before the payload is acquired below, because building the lists may unshare the
    // data and the upload must see the payload that holds the new draw ranges. The lists are
    // rebuilt only when the indices are dirty; a change of vertices alone leaves the index buffer
    // and its ranges valid.
    const bool useConverted = (m_DirtyFlags & kMeshIndicesDirty) && !m_SharedMeshData->GetIndexBuffer().empty() &&
                              !m_SharedMeshData->GetSubMeshes().empty() && BuildIndexDrawForms(converted);

    // Holds a reference for the length of the upload; ReleaseSharedMeshData at the end is its
    // counterpart.
    SharedMeshData* const payload = AcquireSharedMeshData();
    GfxDevice& device = GetGfxDevice();
    const char* const name = GetName();

    if (m_DirtyFlags & kMeshVerticesDirty)
    {
        const VertexData& vertices = payload->GetVertexData();
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool skinning = payload->HasBoneWeights() && caps.hasSkinningReadableVertexBuffers;
        const bool blendShapes = !m_Shapes.vertices.empty() && !m_Shapes.channels.empty() && caps.hasBlendShapeVertexBuffers;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            GfxBuffer*& buffer = m_GpuVertexBuffers[s];
            const StreamInfo& stream = vertices.GetStream(s);
            // An empty stream gives up a buffer left from an earlier layout and the loop goes on
            // to look for more. An empty stream without a buffer ends it, so layouts are expected
            // to fill streams from 0 without gaps.
            if (stream.channelMask == 0 || vertices.GetVertexCount() == 0 || !vertices.GetDataPointer())
            {
                if (!buffer)
                    break;
                DeleteMeshGpuBuffer(device, buffer);
                continue;
            }
            GfxBufferDesc desc;
            desc.size = uint64_t(vertices.GetVertexCount()) * stream.stride;
            desc.stride = stream.stride;
            desc.target = kGfxBufferTargetVertex;
            if (skinning && (stream.channelMask & kMeshSkinningStreamChannels))
            {
                desc.target |= kMeshBufferTargetSkinning;
                // A buffer that already has an id passes it on, so the id stays the same across
                // uploads; a new one is requested only when there is none.
                desc.id = buffer && buffer->desc.id != 0 ? buffer->desc.id : uint32_t(device.CreateBufferID());
            }
            if (blendShapes && (stream.channelMask & kMeshBlendShapeStreamChannels))
                desc.target |= kMeshBufferTargetBlendShapes;
            // A resource id that moves to the new buffer is not given back.
            if (buffer && buffer->desc.id != 0 && buffer->desc.id != desc.id)
                DeleteMeshGpuBuffer(device, buffer);
            CreateOrUpdateMeshGpuBuffer(device, buffer, desc, vertices.GetDataPointer() + stream.offset, 1, name);
        }
        m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertices.GetChannels());
    }

    if (m_DirtyFlags & kMeshIndicesDirty)
    {
        const dynamic_array<uint8_t>& cpuIndices = payload->GetIndexBuffer();
        // Fewer bytes than one index count as empty, and the old index buffer is dropped.
        if (cpuIndices.size() / indexSize == 0)
        {
            DeleteMeshGpuBuffer(device, m_GpuIndexBuffer);
        }
        else
        {
            const dynamic_array<uint8_t>& data = useConverted ? converted : cpuIndices;
            GfxBufferDesc desc;
            // Rounds down to whole indices: 7 bytes of 16-bit indices upload 6.
            desc.size = uint64_t(data.size() / indexSize) * indexSize;
            desc.stride = indexSize;
            desc.target = kGfxBufferTargetIndex;
            CreateOrUpdateMeshGpuBuffer(device, m_GpuIndexBuffer, desc, data.data(), useConverted ? 0 : 1, name);
        }
    }

    // The batching paths read the buffers from the payload.
    payload->m_GPUIndexBuffer = m_GpuIndexBuffer;
    payload->m_GPUVertexBuffer = m_GpuVertexBuffers[0];
    device.ReleaseSharedMeshData(payload);
    m_DirtyFlags &= uint8_t(~(kMeshVerticesDirty | kMeshIndicesDirty));
}

// Lists this mesh's streams first and then the additional ones, stopping in each at the first null
// slot. The additional mesh's buffers are taken as they stand, without uploading its pending
// changes. On too many streams it returns false with the output filled up to the limit.
bool Mesh::GetMeshBuffers(MeshBuffers& out, const Mesh* additionalStreams)
{
    // A mesh that is neither readable nor keeps its vertices may have no CPU bytes left; uploading
    // from it would make CreateGpuBuffers delete the existing vertex buffers.
    if ((m_IsReadable || m_KeepVertices) && (m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty)))
        CreateGpuBuffers();
    out.indexBuffer = m_GpuIndexBuffer;
    out.vertexBufferCount = 0;
    for (GfxBuffer* buffer : m_GpuVertexBuffers)
    {
        if (!buffer)
            break;
        out.vertexBuffers[out.vertexBufferCount++] = buffer;
    }
    if (!additionalStreams)
        return true;
    for (GfxBuffer* buffer : additionalStreams->m_GpuVertexBuffers)
    {
        if (!buffer)
            break;
        if (out.vertexBufferCount >= kMaxDrawVertexStreams)
        {
            const core::string message = Format("Meshes '%s' and '%s' combined use too many vertex streams (maximum is %d).", GetName(),
                                                additionalStreams->GetName(), kMaxDrawVertexStreams);
            LogMeshBuffersError(message.c_str(), GetInstanceID(), __LINE__);
            return false;
        }
        out.vertexBuffers[out.vertexBufferCount++] = buffer;
    }
    return true;
}

// An index out of range gives a default range. The list offsets refer to the device index buffer
// and are filled in by BuildIndexDrawForms, so they hold only after the indices have been
// uploaded.
MeshDrawRange Mesh::GetSubMeshDrawRange(int32_t index, bool tessellationActive) const
{
    MeshDrawRange range;
    const dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->GetSubMeshes();
    if (index < 0 || size_t(index) >= subMeshes.size())
        return range;
    const SubMesh& piece = subMeshes[size_t(index)];
    range.topology = piece.topology;
    range.firstByte = piece.firstByte;
    range.indexCount = piece.indexCount;
    range.baseVertex = piece.baseVertex;
    range.firstVertex = piece.firstVertex;
    range.vertexCount = piece.vertexCount;
    // Strips are drawn as strips unless tessellation is active, and quads stay quads only while it
    // is. The vertex fields need no change, because the list reuses the same index values.
    if ((tessellationActive && piece.topology == kMeshTopologyTriangleStrip) || (!tessellationActive && piece.topology == kMeshTopologyQuads))
    {
        range.topology = kMeshTopologyTriangles;
        range.firstByte = piece.drawFormFirstByte;
        range.indexCount = piece.drawFormIndexCount;
    }
    return range;
}

// Rebuilds the vertex data only when at least one channel has a format the device doesn't take;
// otherwise the data and its layout are left alone. The vertex count and the channel mask stay the
// same.
void Mesh::ConvertToDeviceFormats()
{
    const VertexData& vertices = m_SharedMeshData->GetVertexData();
    if (vertices.GetChannelMask() == 0)
        return;
    ChannelFormatTable formats = vertices.GetChannelFormats();
    uint32_t changed = 0;
    ResolveDeviceVertexFormats(GetGraphicsCaps(), vertices, formats, changed);
    if (changed == 0)
        return;
    const uint32_t mask = vertices.GetChannelMask();
    ResizeVertices(vertices.GetVertexCount(), mask, formats, changed, ChooseStreamLayout(mask));
}

// Clears the array in place, so the caller must have unshared the mesh data first, as
// UploadMeshData does.
void Mesh::FreeIndicesIfNotKept()
{
    if (!m_KeepIndices)
        m_SharedMeshData->GetIndexBuffer().clear_dealloc();
}

// Formats are converted before the upload, so the buffers are made from the final layout, and CPU
// copies are freed only after it. Passing false doesn't make an unreadable mesh readable again.
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    ConvertToDeviceFormats();
    if (m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty))
        CreateGpuBuffers();
    // Meshes with bone weights keep their CPU data even when marked unreadable.
    if (m_IsReadable || m_SharedMeshData->HasBoneWeights())
        return;
    // Freeing works on the payload itself, so sharing ends first; otherwise other holders of the
    // same data would lose their bytes.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedMeshData->GetVertexData().FreeDataBlock();
    FreeIndicesIfNotKept();
}
