#pragma once
// The shared dynamic geometry buffers: per kind (vertices, indices) one
// device buffer that the frame's geometry is reserved from, front to back.
// A reservation that does not fit moves to a larger buffer; the outgrown one
// lives through the next frame end, since earlier ranges of the frame point
// into it and geometry jobs whose fences nobody waited for are only completed
// after the arena retires the frame.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct GfxBuffer;

constexpr int32_t kDynamicGeometryVertices = 1;
constexpr int32_t kDynamicGeometryIndices = 2;

struct DynamicGeometryRange
{
    GfxBuffer* buffer = nullptr;
    int32_t kind = 0;
    // Byte offset of the range in the buffer.
    uint32_t offset = 0;
    // Not mapped by the arena: callers write through the device.
    void* mapped = nullptr;
};

class DynamicGeometryArena
{
public:
    DynamicGeometryArena();

    // An empty range (null buffer) for a bad kind, an empty request or when the device makes no buffer.
    DynamicGeometryRange Reserve(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride);
    // Retires the frame: reservations start again at offset 0; the buffers
    // outgrown in the frame before go.
    void EndFrame(GfxDevice& device);
    // Deletes every buffer through the device (before the device goes).
    void Release(GfxDevice& device);
    uint32_t GetOffset(int32_t kind) const;

private:
    struct Pool
    {
        GfxBuffer* buffer = nullptr;
        uint32_t offset = 0;
    };
    Pool m_Pools[2];
    dynamic_array<GfxBuffer*> m_Retired;
    dynamic_array<GfxBuffer*> m_RetiredLastFrame;
};

DynamicGeometryArena& GetDynamicGeometryArena();
