#pragma once
// Whole GPU buffers handed out for one frame to geometry jobs (lines, trails,
// particles): taken from the temporary buffer pool and all given back when
// the device ends its geometry-job frame. Acquired where the jobs are
// scheduled and released at frame end, never concurrently: no lock.
#include <cstdint>

class GfxDevice;
struct GfxBuffer;

constexpr int32_t kGeometryBufferNone = 0;
constexpr int32_t kGeometryBufferVertex = 1;
constexpr int32_t kGeometryBufferIndex = 2;

// Names geometry for a draw: a specific buffer (fixed, from offset 0) or the
// current dynamic buffer of its kind on the thread that uses it.
struct GeometryBufferHandle
{
    GfxBuffer* buffer = nullptr;
    bool fixed = false;
    int32_t kind = kGeometryBufferNone;
    // The device's scratch memory bound to the buffer; null on devices without.
    void* scratch = nullptr;
    // Where the caller writes when the device mapped the buffer on acquisition.
    void* mapped = nullptr;
};

// Sizes round up to 64 KiB (vertices) or 2 KiB (indices). A fixed handle
// valid until the frame ends; an empty one (null buffer) for a bad kind or
// when no buffer could be made.
GeometryBufferHandle AcquireTemporaryGeometryBuffer(GfxDevice& device, int32_t kind, uint64_t byteSize);
// Gives every buffer acquired this frame back to the pool.
void ReleaseTemporaryGeometryBuffers();
// Buffers acquired and not yet given back.
uint32_t GetTemporaryGeometryBufferCount();
// Device types whose geometry comes from scratch memory: PS4, Metal, Direct3D
// 12, Vulkan, Switch, Xbox One D3D12.
bool DeviceUsesScratchGeometryBuffers(int32_t deviceType);
