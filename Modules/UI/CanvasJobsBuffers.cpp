// The vertex and index buffers a canvas's batches draw from: their creation and sharing between the
// canvas and its queued draws, the canvas vertex format, and the release of a canvas's batches.
#include "Modules/UI/CanvasJobs.h"
#include <algorithm>
#include <cassert>
#include <new>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasJobsSupport.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/Threads/CurrentThread.h"

namespace UI
{
namespace
{
// A dynamic buffer of at least one byte, its contents set to zero bytes so the device owns it.
GfxBuffer* CreateCanvasGeometryBuffer(GfxDevice& device, uint64_t bytes, uint32_t stride, uint32_t target)
{
    GfxBufferDesc desc;
    // Asking for at least one byte means a canvas with vertices but no indices still requests a
    // real index buffer, which the reuse test in EnsureCanvasGeometryBuffers needs to find
    // non-null.
    desc.size = std::max<uint64_t>(bytes, 1);
    desc.stride = stride;
    desc.target = target;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}
} // namespace

void RetainCanvasGeometryBuffers(CanvasGeometryBuffers& buffers)
{
    assert(IsMainThread());
    ++buffers.referenceCount;
}

void ReleaseCanvasGeometryBuffers(CanvasGeometryBuffers* buffers)
{
    if (!buffers)
        return;
    assert(IsMainThread());
    // With a queued draw still holding the pair, the canvas's release takes the count from 2 to 1
    // and the buffers live on for that draw.
    if (--buffers->referenceCount > 0)
        return;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (buffers->vertexBuffer)
            device.DeleteBuffer(buffers->vertexBuffer);
        if (buffers->indexBuffer)
            device.DeleteBuffer(buffers->indexBuffer);
    }
    // The label is copied out first because it lives inside the object that is destroyed and freed
    // next.
    const MemLabelId label = buffers->label;
    buffers->~CanvasGeometryBuffers();
    FreeMemory(buffers, label);
}

uint32_t CanvasVertexChannelMask(int32_t channelsFlag)
{
    // These three channels are in every canvas vertex. Each optional bit added below must have its
    // bytes counted in CanvasVertexStride.
    uint32_t mask = (1u << kShaderChannelPosition) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (channelsFlag & kCanvasChannelNormal)
        mask |= 1u << kShaderChannelNormal;
    if (channelsFlag & kCanvasChannelTangent)
        mask |= 1u << kShaderChannelTangent;
    if (channelsFlag & kCanvasChannelUV1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (channelsFlag & kCanvasChannelUV2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (channelsFlag & kCanvasChannelUV3)
        mask |= 1u << kShaderChannelTexCoord3;
    return mask;
}

uint32_t CanvasVertexStride(int32_t channelsFlag)
{
    // Position takes 12 bytes, colour 4 and the first uv set 8. With normals and UV1 the stride
    // becomes 24 + 12 + 8 = 44.
    uint32_t stride = 24;
    if (channelsFlag & kCanvasChannelNormal)
        stride += 12;
    if (channelsFlag & kCanvasChannelTangent)
        stride += 16;
    for (const int32_t uv : {kCanvasChannelUV1, kCanvasChannelUV2, kCanvasChannelUV3})
    {
        if (channelsFlag & uv)
            stride += 8;
    }
    return stride;
}

void EnsureCanvasGeometryBuffers(BatchGenerator& generator, uint32_t vertexTotal, uint32_t indexTotal, int32_t channelsFlag)
{
    const uint32_t stride = CanvasVertexStride(channelsFlag);
    // Set before the early return because kept buffers can still change format: UV1 alone and UV2
    // alone both give a stride of 32 but different masks.
    generator.m_VertexChannelMask = CanvasVertexChannelMask(channelsFlag);
    // Widened before multiplying, since 200,000,000 vertices of 24 bytes would overflow 32 bits.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexTotal;
    const uint64_t indexBytes = static_cast<uint64_t>(kCanvasIndexSize) * indexTotal;
    CanvasGeometryBuffers* current = generator.m_Buffers;
    // A count of 1 means no queued draw reads these buffers, so they can be rewritten. Larger
    // buffers than needed are kept, even when both totals are 0.
    if (current && current->referenceCount == 1 && current->vertexBuffer && current->indexBuffer &&
        current->vertexBuffer->desc.size >= vertexBytes && current->vertexBuffer->desc.stride == stride &&
        current->indexBuffer->desc.size >= indexBytes)
        return;
    ReleaseCanvasGeometryBuffers(current);
    // Cleared so that the return below leaves no pointer to a pair that may have been freed.
    generator.m_Buffers = nullptr;
    if ((vertexBytes == 0 && indexBytes == 0) || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    void* memory = AllocateMemory(sizeof(CanvasGeometryBuffers), alignof(CanvasGeometryBuffers), kMemRenderer, 0, kCanvasJobsSourceFile, __LINE__);
    // The count starts at 1 for the generator's own reference.
    CanvasGeometryBuffers* buffers = new (memory) CanvasGeometryBuffers{kMemRenderer, 1, nullptr, nullptr};
    buffers->vertexBuffer = CreateCanvasGeometryBuffer(device, vertexBytes, stride, kGfxBufferTargetVertex);
    buffers->indexBuffer = CreateCanvasGeometryBuffer(device, indexBytes, kCanvasIndexSize, kGfxBufferTargetIndex);
    generator.m_Buffers = buffers;
}

void ReleaseCanvasBatches(BatchGenerator& generator)
{
    // The jobs must finish first, as they work on the generator's data and write into the buffers
    // released below.
    WaitForCanvasJobs(generator);
    generator.ReleaseAll();
    generator.ResetForUpdate();
    ReleaseCanvasGeometryBuffers(generator.m_Buffers);
    generator.m_Buffers = nullptr;
}
} // namespace UI
