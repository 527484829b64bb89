// The operations of the OpenGL ES device whose GL work the device's other
// areas bring (programs, draws):
// until then they keep the device usable and draw nothing. Buffers already
// take their storage from the buffer pool.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
const char* const kPendingFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESPending";
} // namespace

// Programs.
void GfxDeviceGLES::SetInstanceProperties(const ShaderPropertySheet&) {}
bool GfxDeviceGLES::IsShaderActive(ShaderType)
{
    return false;
}
void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters*) {}
void GfxDeviceGLES::BeforeDrawCall() {}

// Buffers.
GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    void* memory = AllocateMemory(sizeof(BufferGLES), alignof(BufferGLES), kMemGfxDevice, 0, kPendingFile, __LINE__);
    const bool withCounter = (desc.target & (kGLESBufferTargetAppend | kGLESBufferTargetCounter)) != 0;
    BufferGLES* buffer = new (memory) BufferGLES(desc, withCounter);
    LinkBuffer(buffer);
    // Compute buffers are found by their id when kernels and targets bind them.
    if ((desc.target & kGfxBufferTargetCompute) && desc.id != 0 && HasCompute())
        GetComputeBuffers().Add(buffer, false);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer)
        static_cast<BufferGLES*>(buffer)->SetData(data);
}

void GfxDeviceGLES::UpdateBufferData(GfxBuffer* buffer, const void* data, size_t, size_t)
{
    UpdateBuffer(buffer, data, 0);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer*, size_t) {}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    UnlinkBuffer(buffer);
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ForgetComputeBuffer(*gles);
    gles->~BufferGLES();
    FreeMemory(gles, kMemGfxDevice);
}

// Render surfaces.
size_t GfxDeviceGLES::GetRenderSurfaceStructSize(bool)
{
    return sizeof(RenderSurfaceGLES);
}
