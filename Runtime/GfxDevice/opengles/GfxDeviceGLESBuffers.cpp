// Vertex, index and compute buffers of the OpenGL ES device: storage from
// the buffer pool, whole uploads, and writes through a mapped range (or a
// CPU copy where the context cannot map buffers).
#include <GLES3/gl3.h>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
const char* const kBuffersFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESBuffers";
// Update modes of mapped writes beyond the static, dynamic and stream ones.
constexpr uint32_t kGLESBufferModeCircular = 4;
constexpr uint32_t kMapInvalidating = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
constexpr uint32_t kMapKeeping = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
static_assert(kMapInvalidating == 0x36 && kMapKeeping == 0x32);

DataBufferGLES& StorageOf(BufferGLES& buffer)
{
    if (!buffer.storage)
        buffer.SetData(nullptr);
    return *buffer.storage;
}
} // namespace

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    void* memory = AllocateMemory(sizeof(BufferGLES), alignof(BufferGLES), kMemGfxDevice, 0, kBuffersFile, __LINE__);
    if (!memory)
        return nullptr;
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

void GfxDeviceGLES::UpdateBufferData(GfxBuffer* buffer, const void* data, size_t, size_t size)
{
    if (buffer && CheckWholeBufferData(*buffer, size))
        static_cast<BufferGLES*>(buffer)->SetData(data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* gfxBuffer, size_t offset, size_t size)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(gfxBuffer);
    const size_t whole = buffer ? static_cast<size_t>(buffer->desc.size) : 0;
    if (!buffer || offset > whole || buffer->mapped)
        return nullptr;
    if (size == 0 || size > whole - offset)
        size = whole - offset;
    buffer->writeOffset = offset;
    if (m_Api.capsGLES->hasMapBufferRange)
    {
        const uint32_t mode = buffer->desc.usage;
        uint32_t access = kMapKeeping;
        if (mode == kGLESBufferModeDynamic || mode == kGfxBufferUsagePersistent)
        {
            // Renamed through the pool instead of re-specified: storage that
            // a frame the GPU has not passed may still read goes back to the
            // pool and a free one of the buffer's size comes, so storage
            // serves again frames later instead of the driver allocating
            // (and clearing) new storage on every write.
            buffer->SetData(nullptr);
            access = kMapInvalidating;
        }
        else if (mode == kGLESBufferModeStream)
        {
            if (offset == 0)
                StorageOf(*buffer).Allocate(static_cast<int64_t>(whole), nullptr);
        }
        else if (mode != kGLESBufferModeCircular)
            return nullptr;
        void* mapped = StorageOf(*buffer).Map(static_cast<int64_t>(offset), static_cast<int64_t>(size), access);
        buffer->mapped = mapped != nullptr;
        return mapped;
    }
    if (!buffer->cpuCopy)
        buffer->cpuCopy = static_cast<uint8_t*>(AllocateMemory(whole ? whole : 1, 16, kMemGfxDevice, 0, kBuffersFile, __LINE__));
    return buffer->cpuCopy ? buffer->cpuCopy + offset : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* gfxBuffer, size_t bytesWritten)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(gfxBuffer);
    if (!buffer)
        return;
    const size_t room = static_cast<size_t>(buffer->desc.size) - buffer->writeOffset;
    if (bytesWritten > room)
        bytesWritten = room;
    if (buffer->mapped)
    {
        buffer->storage->FlushMapped(0, static_cast<int64_t>(bytesWritten));
        buffer->storage->Unmap();
        buffer->mapped = false;
        return;
    }
    if (!buffer->cpuCopy)
        return;
    if (bytesWritten > 0)
    {
        DataBufferGLES& storage = StorageOf(*buffer);
        storage.EnsureSize(static_cast<int64_t>(buffer->writeOffset + bytesWritten));
        storage.Upload(static_cast<int64_t>(buffer->writeOffset), static_cast<int64_t>(bytesWritten), buffer->cpuCopy + buffer->writeOffset);
    }
    if (buffer->desc.usage == kGLESBufferModeStatic)
    {
        FreeMemory(buffer->cpuCopy, kMemGfxDevice);
        buffer->cpuCopy = nullptr;
    }
}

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

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (gles && gles->storage && gles->storage->GetName() != 0)
        m_Api.SetObjectLabel(0, gles->storage->GetName(), name);
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    const BufferGLES* gles = static_cast<const BufferGLES*>(buffer);
    const uint32_t name = gles && gles->storage ? gles->storage->GetName() : 0;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(name));
}
