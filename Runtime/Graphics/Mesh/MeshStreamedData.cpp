// A streamed mesh: its vertex bytes lie in a resource file and reach the
// device through the asynchronous upload; the payload holds their layout only.
#include <cstdint>
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"

void Mesh::AfterDataRead()
{
    NamedObject::AfterDataRead();
    // Tools without a graphics device keep the mesh as it was read.
    if (m_StreamData.path.empty() || m_PendingAsyncUpload || !IsGfxDeviceCreated())
        return;
    // The path and size come from data: the file must lie in the data folder
    // and hold the bytes the layout needs.
    if (!IsSafeDataPath(TextSpan(m_StreamData.path.c_str())))
    {
        LogError(Format("The mesh '%s' names the resource file '%s', which lies outside the data folder; its vertices are not loaded.",
                        GetName(), m_StreamData.path.c_str())
                     .c_str(),
                 __LINE__);
        return;
    }
    const VertexData& vertices = GetVertexData();
    if (uint64_t(m_StreamData.size) < vertices.GetDataSize())
    {
        LogError(Format("The mesh '%s' streams %u bytes where its layout of %u vertices needs %llu; its vertices are not loaded.", GetName(),
                        m_StreamData.size, vertices.GetVertexCount(), static_cast<unsigned long long>(vertices.GetDataSize()))
                     .c_str(),
                 __LINE__);
        return;
    }
    MeshAsyncUploadRequest* request = AcquireMeshAsyncUploadRequest();
    if (!request)
        return;
    FillAsyncUploadCommand(*request);
    m_SharedMeshData->GetVertexData() = VertexData(request->targetLayout);
    m_PendingAsyncUpload = request;
    StartMeshAsyncUpload(*request);
}

void Mesh::FillAsyncUploadCommand(MeshAsyncUploadRequest& request)
{
    UnshareMeshData();
    request.path = m_StreamData.path.c_str();
    request.fileOffset = m_StreamData.offset;
    request.size = m_StreamData.size;
    request.usageFlags = uint32_t(m_DirtyFlags >> 2) & 3u;

    VertexData source(GetVertexData());
    source.FreeDataBlock();
    source.RecalculateStreams();
    ChannelFormatTable formats;
    uint32_t changed = 0;
    ResolveDeviceVertexFormats(GetGraphicsCaps(), source, formats, changed);
    if (changed == 0)
    {
        request.targetLayout = VertexData(source);
    }
    else
    {
        const uint32_t mask = source.GetChannelMask();
        VertexData target;
        target.LayoutChannels(source.GetVertexCount(), mask, 0, ChooseStreamLayout(mask), formats);
        request.targetLayout = std::move(target);
    }
    request.sourceLayout = std::move(source);

    // A mesh that keeps no CPU indices hands them to the request here, on the
    // loading thread, so that no worker touches the mesh. Strips and quads
    // draw from triangle-list forms: the request owns that larger copy and
    // the mesh lets its own indices go once the upload is done.
    dynamic_array<uint8_t>& indices = m_SharedMeshData->GetIndexBuffer();
    request.indexSize = m_SharedMeshData->GetIndexSize();
    const bool drawForms = !indices.empty() && BuildIndexDrawForms(request.indexArray);
    request.takeIndexData = !m_KeepIndices && !drawForms;
    if (request.takeIndexData)
        request.indexArray.swap(indices);
    const dynamic_array<uint8_t>& uploaded = request.indexArray.empty() ? indices : request.indexArray;
    request.indexCount = uint32_t(uploaded.size() / request.indexSize);
    request.indexData = uploaded.data();
    request.bufferName = GetName();
    request.collision = &m_CollisionMeshes;
    request.mesh = this;
}

void Mesh::CompleteAsyncUpload()
{
    MeshAsyncUploadRequest* request = m_PendingAsyncUpload;
    if (!request)
        return;
    if (WaitForMeshAsyncUpload(*request) == kMeshAsyncUploadDone)
    {
        if (m_GpuIndexBuffer || m_GpuVertexBuffers[0])
            ReleaseGpuBuffers();
        m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(GetVertexData().GetChannels());
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            m_GpuVertexBuffers[s] = request->vertexBuffers[s];
            request->vertexBuffers[s] = nullptr;
        }
        m_GpuIndexBuffer = request->indexBuffer;
        request->indexBuffer = nullptr;
        // The batching paths read the buffers from the payload.
        m_SharedMeshData->m_GPUIndexBuffer = m_GpuIndexBuffer;
        m_SharedMeshData->m_GPUVertexBuffer = m_GpuVertexBuffers[0];
        m_DirtyFlags &= uint8_t(~(kMeshVerticesDirty | kMeshIndicesDirty));
        // Collision meshes are made from the vertices the mesh holds; a mesh
        // whose vertices live only on the device has none to make them from.
        if (request->collision && GetVertexData().GetDataPointer())
            request->collision->Prebake(*this);
        FreeIndicesIfNotKept();
    }
    else
    {
        LogError("Failed loading async data for mesh", __LINE__);
        // The indices handed over come back; the read never reached them.
        if (request->takeIndexData && m_SharedMeshData->GetIndexBuffer().empty())
        {
            UnshareMeshData();
            m_SharedMeshData->GetIndexBuffer().swap(request->indexArray);
        }
    }
    m_PendingAsyncUpload = nullptr;
    ReleaseMeshAsyncUploadRequest(request);
}

AsyncUploadHandle Mesh::GetAsyncUploadHandle() const
{
    return m_PendingAsyncUpload ? m_PendingAsyncUpload->readHandle : AsyncUploadHandle();
}
