/*
 * Hands out vertex and index buffers for short-lived geometry and remembers them in one
 * process-wide list until ReleaseTemporaryGeometryBuffers gives them all back. A buffer comes from
 * the render buffer pool when there is one, else from the device, and its record keeps which,
 * because the release must go the same way while the pool lives. Handles from
 * AcquireTemporaryGeometryBuffer must not be used after that release.
 */
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint64_t kTemporaryVertexStep = 64 * 1024;
constexpr uint64_t kTemporaryIndexStep = 2 * 1024;

// One acquired buffer. Without the pool (before graphics start, some tests)
// the device makes the buffer and deletes it on release.
struct TemporaryGeometryBuffer
{
    GeometryBufferHandle handle;
    // Kept for the release, which gets no device argument.
    GfxDevice* device;
    bool fromPool;
};

dynamic_array<TemporaryGeometryBuffer>& InUseTemporaryGeometryBuffers()
{
    static dynamic_array<TemporaryGeometryBuffer> sInUse(kMemGfxDevice);
    return sInUse;
}
} // namespace

bool DeviceUsesScratchGeometryBuffers(int32_t deviceType)
{
    switch (deviceType)
    {
        case 13: case 16: case 18: case 21: case 22: case 23:
            return true;
        default:
            return false;
    }
}

GeometryBufferHandle AcquireTemporaryGeometryBuffer(GfxDevice& device, int32_t kind, uint64_t byteSize)
{
    GeometryBufferHandle handle;
    if (kind != kGeometryBufferVertex && kind != kGeometryBufferIndex)
        return handle;
    const uint64_t step = kind == kGeometryBufferVertex ? kTemporaryVertexStep : kTemporaryIndexStep;
    // Rounds up to whole steps: 65537 vertex bytes become 131072, and 2049 index bytes become
    // 4096. Zero stays zero here, so both branches below ask for one step instead.
    const uint64_t size = (byteSize + step - 1) / step * step;
    const uint32_t target = kind == kGeometryBufferVertex ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    TemporaryGeometryBuffer record{handle, &device, false};
    if (RenderBufferManager* pool = RenderBufferManager::Get())
    {
        record.handle.buffer = pool->GetTempGfxBuffer(size == 0 ? step : size, target, 0);
        record.fromPool = true;
    }
    else
    {
        GfxBufferDesc desc;
        desc.size = size == 0 ? step : size;
        desc.target = target;
        desc.usage = kGfxBufferUsageDynamic;
        record.handle.buffer = device.CreateBuffer(desc);
    }
    // A failed creation returns the empty handle and leaves no record, so the release loop meets
    // only real buffers.
    if (!record.handle.buffer)
        return handle;
    record.handle.fixed = true;
    record.handle.kind = kind;
    InUseTemporaryGeometryBuffers().push_back(record);
    return record.handle;
}

void ReleaseTemporaryGeometryBuffers()
{
    dynamic_array<TemporaryGeometryBuffer>& inUse = InUseTemporaryGeometryBuffers();
    RenderBufferManager* pool = RenderBufferManager::Get();
    for (const TemporaryGeometryBuffer& record : inUse)
    {
        // Without the pool (it goes first at shutdown) the device deletes the buffer.
        if (record.fromPool && pool)
            pool->ReleaseTempGfxBuffer(record.handle.buffer);
        else
            record.device->DeleteBuffer(record.handle.buffer);
    }
    // Emptied so that a second release does not return the same buffers again.
    inUse.clear();
}

uint32_t GetTemporaryGeometryBufferCount()
{
    return static_cast<uint32_t>(InUseTemporaryGeometryBuffers().size());
}
