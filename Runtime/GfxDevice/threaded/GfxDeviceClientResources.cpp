// The client's operations on resources. Until their commands exist they run on
// the real device on the calling thread.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

GfxBuffer* GfxDeviceClient::CreateDynamicBuffer(void** outScratch, uint32_t target, uint32_t usage)
{
    return m_Real->CreateDynamicBuffer(outScratch, target, usage);
}

void GfxDeviceClient::AllocateDynamicBufferMemory(void* scratch, GfxBuffer* buffer, uint32_t size)
{
    m_Real->AllocateDynamicBufferMemory(scratch, buffer, size);
}

void* GfxDeviceClient::MapDynamicBuffer(GfxBuffer* buffer)
{
    return m_Real->MapDynamicBuffer(buffer);
}

void GfxDeviceClient::DrawInstancedData(const GfxInstancedDrawData& data)
{
    m_Real->DrawInstancedData(data);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Real->GetVertexDeclaration(channels);
}

GfxBuffer* GfxDeviceClient::GetDefaultVertexBuffer(int32_t type, int32_t vertexCount)
{
    return m_Real->GetDefaultVertexBuffer(type, vertexCount);
}

void GfxDeviceClient::SyncPendingJobs()
{
    m_Real->SyncPendingJobs();
}

GfxGpuFenceHandle GfxDeviceClient::CreateGPUFenceHandle()
{
    return m_Real->CreateGPUFenceHandle();
}

void GfxDeviceClient::SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount,
                                int32_t bonesPerVertex, uint32_t channels)
{
    m_Real->SkinOnGPU(streams, matrices, output, vertexCount, bonesPerVertex, channels);
}

void GfxDeviceClient::ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int32_t firstVertex, int32_t vertexCount,
                                       uint32_t channels, float weight)
{
    m_Real->ApplyBlendShapes(vertices, blendShapeVertices, firstVertex, vertexCount, channels, weight);
}

void GfxDeviceClient::SetFrameTimingParams(const FrameTimingParams& params)
{
    m_Real->SetFrameTimingParams(params);
}

TextureID GfxDeviceClient::CreateTextureID()
{
    return m_Real->CreateTextureID();
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    m_Real->FreeTextureID(texture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    m_Real->UnregisterNativeTexture(texture);
}

bool GfxDeviceClient::QueryAsyncTextureUpload(TextureID texture, int32_t dimension, int32_t width, int32_t height, GraphicsFormat format,
                                              bool* out)
{
    return m_Real->QueryAsyncTextureUpload(texture, dimension, width, height, format, out);
}

void* GfxDeviceClient::CreateAsyncTextureUploadDesc(TextureID texture, int32_t dimension, const void* data, int32_t width, int32_t height,
                                                    GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    return m_Real->CreateAsyncTextureUploadDesc(texture, dimension, data, width, height, format, mipCount, flags);
}

bool GfxDeviceClient::CreateAsyncTexture(void* desc, void** outHandle)
{
    return m_Real->CreateAsyncTexture(desc, outHandle);
}

void GfxDeviceClient::UploadAsyncTextureData(void* desc, void* handle)
{
    m_Real->UploadAsyncTextureData(desc, handle);
}

void GfxDeviceClient::ReleaseAsyncTextureHandle(void* handle)
{
    m_Real->ReleaseAsyncTextureHandle(handle);
}

void GfxDeviceClient::FinishAsyncTextureUpload(void* desc)
{
    m_Real->FinishAsyncTextureUpload(desc);
}

bool GfxDeviceClient::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    return m_Real->CaptureScreenshot(left, bottom, width, height, rgba32);
}

bool GfxDeviceClient::ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                                 int32_t destY)
{
    return m_Real->ReadPixels(dst, left, bottom, width, height, destX, destY);
}

void GfxDeviceClient::BeforeDrawCall()
{
    m_Real->BeforeDrawCall();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    return m_Real->GetNativeTexturePointer(texture);
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    return m_Real->GetNativeBufferPointer(buffer);
}

int32_t GfxDeviceClient::CreateBufferID()
{
    return m_Real->CreateBufferID();
}

void GfxDeviceClient::FreeBufferID(int32_t id)
{
    m_Real->FreeBufferID(id);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, uint32_t offset, size_t size, const void* data)
{
    m_Real->SetComputeUniform(program, offset, size, data);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data)
{
    m_Real->UpdateComputeConstantBuffers(count, handles, data);
}

void GfxDeviceClient::UpdateComputeResources(ComputeProgramHandle program, const void* resources)
{
    m_Real->UpdateComputeResources(program, resources);
}

bool GfxDeviceClient::HasGPUFencePassed(uint32_t fenceValue)
{
    return m_Real->HasGPUFencePassed(fenceValue);
}

void GfxDeviceClient::ReleaseGPUFence(uint32_t fenceValue)
{
    m_Real->ReleaseGPUFence(fenceValue);
}

void GfxDeviceClient::SetBackBufferActive()
{
    m_Real->SetBackBufferActive();
}
