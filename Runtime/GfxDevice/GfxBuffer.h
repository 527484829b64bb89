#pragma once
// Device buffers: the description a buffer is made from and the record every
// back end extends. The device links every buffer it makes into one list.
#include <cstddef>
#include <cstdint>

// Bits of GfxBufferDesc::target.
constexpr uint32_t kGfxBufferTargetVertex = 0x1;
constexpr uint32_t kGfxBufferTargetIndex = 0x2;
constexpr uint32_t kGfxBufferTargetCompute = 0x10;

// GfxBufferDesc::usage.
constexpr uint32_t kGfxBufferUsageStatic = 0;
constexpr uint32_t kGfxBufferUsageDynamic = 1;
// Dynamic, and drawn from while mapped for writing: a write may get fresh
// storage (the GPU may still read the old), and the GPU may read the buffer
// between BeginBufferWrite and EndBufferWrite. Meant for devices with
// persistent geometry buffers (GfxDevice::HasPersistentGeometryBuffers);
// elsewhere a dynamic buffer.
constexpr uint32_t kGfxBufferUsagePersistent = 5;

struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t stride = 0;
    uint32_t target = 0;
    uint32_t usage = 0;
    uint32_t reserved = 0;
    // The compute id of a compute buffer (CreateBufferID), else 0.
    uint32_t id = 0;
};

struct GfxBuffer
{
    GfxBufferDesc desc;
    // Links of the device's buffer list (both null when unlinked).
    GfxBuffer* prev = nullptr;
    GfxBuffer* next = nullptr;
    // The threaded client's staging record of the buffer (its writes in
    // progress); null on buffers the client did not see.
    struct ClientBufferStaging* clientStaging = nullptr;
};

// One piece of an UpdateBufferRanges call.
struct GfxBufferRange
{
    uint32_t offset = 0;
    uint32_t size = 0;
    const void* data = nullptr;
};
