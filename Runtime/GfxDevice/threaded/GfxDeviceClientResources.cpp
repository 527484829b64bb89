// The client's operations on resources that no command carries: the ones the
// real device answers from any thread, the ones the base builds from other
// operations (which the client then records), and the ones that run on the
// real device inside a context bracket while a render thread owns it.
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

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Real->GetVertexDeclaration(channels);
}

// The base fills the buffer through the client's recorded operations.
GfxBuffer* GfxDeviceClient::GetDefaultVertexBuffer(int32_t type, int32_t vertexCount)
{
    if (CallerHoldsDevice())
        return m_Real->GetDefaultVertexBuffer(type, vertexCount);
    return GfxDevice::GetDefaultVertexBuffer(type, vertexCount);
}

// With a render thread the real device waits for its own jobs there; the
// client waits for the fences it was given.
void GfxDeviceClient::SyncPendingJobs()
{
    if (CallerHoldsDevice())
        return m_Real->SyncPendingJobs();
    GfxDevice::SyncPendingJobs();
}

GfxGpuFenceHandle GfxDeviceClient::CreateGPUFenceHandle()
{
    return m_Real->CreateGPUFenceHandle();
}

// Skinning and blend shapes are compute dispatches, which the client records.
void GfxDeviceClient::SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount,
                                int32_t bonesPerVertex, uint32_t channels)
{
    if (CallerHoldsDevice())
        return m_Real->SkinOnGPU(streams, matrices, output, vertexCount, bonesPerVertex, channels);
    GfxDevice::SkinOnGPU(streams, matrices, output, vertexCount, bonesPerVertex, channels);
}

void GfxDeviceClient::ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int32_t firstVertex, int32_t vertexCount,
                                       uint32_t channels, float weight)
{
    if (CallerHoldsDevice())
        return m_Real->ApplyBlendShapes(vertices, blendShapeVertices, firstVertex, vertexCount, channels, weight);
    GfxDevice::ApplyBlendShapes(vertices, blendShapeVertices, firstVertex, vertexCount, channels, weight);
}

// The record stays valid while the render thread may read it (its maker keeps
// a ring of them).
void GfxDeviceClient::SetFrameTimingParams(const FrameTimingParams& params)
{
    if (!Writes(kGfxCmd_SetFrameTimingParams))
        return m_Real->SetFrameTimingParams(params);
    WritePointerCommand(kGfxCmd_SetFrameTimingParams, &params);
}

// Ids come from the process-wide allocators on the calling thread.
TextureID GfxDeviceClient::CreateTextureID()
{
    return GfxDevice::CreateTextureID();
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    GfxDevice::FreeTextureID(texture);
}

// The base forgets the registration here and deletes the texture through the
// client, which records it.
void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (CallerHoldsDevice())
        return m_Real->UnregisterNativeTexture(texture);
    GfxDevice::UnregisterNativeTexture(texture);
}

// Asynchronous texture creation needs the device on the calling thread: with
// a render thread the client declines it and textures upload the usual way.
bool GfxDeviceClient::QueryAsyncTextureUpload(TextureID texture, int32_t dimension, int32_t width, int32_t height, GraphicsFormat format,
                                              bool* out)
{
    if (CallerHoldsDevice())
        return m_Real->QueryAsyncTextureUpload(texture, dimension, width, height, format, out);
    return GfxDevice::QueryAsyncTextureUpload(texture, dimension, width, height, format, out);
}

void* GfxDeviceClient::CreateAsyncTextureUploadDesc(TextureID texture, int32_t dimension, const void* data, int32_t width, int32_t height,
                                                    GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    if (CallerHoldsDevice())
        return m_Real->CreateAsyncTextureUploadDesc(texture, dimension, data, width, height, format, mipCount, flags);
    return GfxDevice::CreateAsyncTextureUploadDesc(texture, dimension, data, width, height, format, mipCount, flags);
}

bool GfxDeviceClient::CreateAsyncTexture(void* desc, void** outHandle)
{
    if (CallerHoldsDevice())
        return m_Real->CreateAsyncTexture(desc, outHandle);
    return GfxDevice::CreateAsyncTexture(desc, outHandle);
}

void GfxDeviceClient::UploadAsyncTextureData(void* desc, void* handle)
{
    if (CallerHoldsDevice())
        return m_Real->UploadAsyncTextureData(desc, handle);
    GfxDevice::UploadAsyncTextureData(desc, handle);
}

void GfxDeviceClient::ReleaseAsyncTextureHandle(void* handle)
{
    if (CallerHoldsDevice())
        return m_Real->ReleaseAsyncTextureHandle(handle);
    GfxDevice::ReleaseAsyncTextureHandle(handle);
}

void GfxDeviceClient::FinishAsyncTextureUpload(void* desc)
{
    if (CallerHoldsDevice())
        return m_Real->FinishAsyncTextureUpload(desc);
    GfxDevice::FinishAsyncTextureUpload(desc);
}

// Pending state goes to the real device with the draw that follows; the
// client marks what the draw writes.
void GfxDeviceClient::BeforeDrawCall()
{
    MarkBoundSurfacesDrawn();
    if (CallerHoldsDevice())
        m_Real->BeforeDrawCall();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireContext();
    void* pointer = m_Real->GetNativeTexturePointer(texture);
    ReleaseContext();
    return pointer;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (!buffer)
        return nullptr;
    AcquireContext();
    void* pointer = m_Real->GetNativeBufferPointer(buffer);
    ReleaseContext();
    return pointer;
}

int32_t GfxDeviceClient::CreateBufferID()
{
    return GfxDevice::CreateBufferID();
}

void GfxDeviceClient::FreeBufferID(int32_t id)
{
    GfxDevice::FreeBufferID(id);
}

// The real device's GPU fences pass on the render thread; without it at hand
// the client answers as the base does (passed, nothing to release).
bool GfxDeviceClient::HasGPUFencePassed(uint32_t fenceValue)
{
    if (CallerHoldsDevice())
        return m_Real->HasGPUFencePassed(fenceValue);
    return GfxDevice::HasGPUFencePassed(fenceValue);
}

void GfxDeviceClient::ReleaseGPUFence(uint32_t fenceValue)
{
    if (CallerHoldsDevice())
        m_Real->ReleaseGPUFence(fenceValue);
}

// A device may act on it (the OpenGL ES device binds its default framebuffer).
void GfxDeviceClient::SetBackBufferActive()
{
    if (!Writes(kGfxCmd_SetBackBufferActive))
        return m_Real->SetBackBufferActive();
    WriteEmpty(kGfxCmd_SetBackBufferActive);
}
