/*
 * Hands out ranges of one device buffer per kind by moving that pool's offset forward, and
 * replaces the buffer with one of at least twice the size when a request does not fit. Reserve
 * puts each outgrown buffer on one list; EndFrame shifts that list to a second one, whose buffers
 * the following EndFrame deletes. Callers share one arena through GetDynamicGeometryArena.
 */
#include "Runtime/Graphics/Mesh/DynamicGeometryArena.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr uint64_t kArenaMinimumBytes = 64 * 1024;
}

DynamicGeometryArena::DynamicGeometryArena() : m_Retired(kMemGfxDevice), m_RetiredLastFrame(kMemGfxDevice) {}

DynamicGeometryRange DynamicGeometryArena::Reserve(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride)
{
    DynamicGeometryRange range;
    const uint64_t bytes = static_cast<uint64_t>(count) * stride;
    // A zero byte count also catches a stride of 0, by which the rounding below divides.
    if ((kind != kDynamicGeometryVertices && kind != kDynamicGeometryIndices) || bytes == 0)
        return range;
    // With offset 100 and stride 32 the start becomes 131 / 32 * 32 = 128.
    Pool& pool = m_Pools[kind - 1];
    // Ranges start at a multiple of their stride.
    const uint64_t start = (pool.offset + stride - 1) / stride * stride;
    if (!pool.buffer || start + bytes > pool.buffer->desc.size)
    {
        uint64_t capacity = pool.buffer ? pool.buffer->desc.size * 2 : kArenaMinimumBytes;
        while (capacity < bytes)
            capacity *= 2;
        GfxBufferDesc desc;
        desc.size = capacity;
        desc.target = kind == kDynamicGeometryVertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
        desc.usage = kGfxBufferUsageDynamic;
        GfxBuffer* buffer = device.CreateBuffer(desc);
        if (!buffer)
            return range;
        if (pool.buffer)
            m_Retired.push_back(pool.buffer);
        pool.buffer = buffer;
        pool.offset = 0;
        // The second pass goes no deeper: the new pool starts at offset 0 and its capacity is at
        // least the bytes asked for.
        return Reserve(device, kind, count, stride);
    }
    pool.offset = static_cast<uint32_t>(start + bytes);
    range.buffer = pool.buffer;
    range.kind = kind;
    range.offset = static_cast<uint32_t>(start);
    return range;
}

void DynamicGeometryArena::EndFrame(GfxDevice& device)
{
    for (GfxBuffer* buffer : m_RetiredLastFrame)
        device.DeleteBuffer(buffer);
    m_RetiredLastFrame.clear();
    // The list just cleared goes back to m_Retired, which so starts the next frame empty.
    m_RetiredLastFrame.swap(m_Retired);
    for (Pool& pool : m_Pools)
        pool.offset = 0;
}

void DynamicGeometryArena::Release(GfxDevice& device)
{
    // The first call moves the current frame's outgrown buffers to the second list, the second
    // call deletes them.
    EndFrame(device);
    EndFrame(device);
    for (Pool& pool : m_Pools)
    {
        if (pool.buffer)
            device.DeleteBuffer(pool.buffer);
        pool = Pool();
    }
}

uint32_t DynamicGeometryArena::GetOffset(int32_t kind) const
{
    return kind == kDynamicGeometryVertices || kind == kDynamicGeometryIndices ? m_Pools[kind - 1].offset : 0;
}

DynamicGeometryArena& GetDynamicGeometryArena()
{
    static DynamicGeometryArena sArena;
    return sArena;
}
