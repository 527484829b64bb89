#pragma once
// Per-thread dynamic buffers: every thread that generates geometry owns one
// growing vertex buffer and one index buffer and reserves chunks of them, so
// reserving takes no lock. Chunks follow one another until the buffer wraps
// (mode 2) or all start at offset 0 (mode 1, for devices that rename whole
// buffers); the mode is settled once by the first reservation. A chunk is
// reserved, written, released and drawn on the same thread; handles that
// are not fixed are resolved on the thread that draws.
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"

class GfxDevice;

constexpr int32_t kDynamicReservationUndecided = 5;
constexpr int32_t kDynamicReservationChunksAtZero = 1;
constexpr int32_t kDynamicReservationChunksInSequence = 2;

constexpr uint64_t kDynamicVertexBufferMinimum = 1024 * 1024;
constexpr uint64_t kDynamicIndexBufferMinimum = 128 * 1024;

// Reserves count x stride bytes (stride > 0) in the calling thread's buffer
// of the kind and records the chunk's start and end.
void ReserveDynamicBufferSpace(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride);
// Reserves, then a handle (not fixed) naming the thread's buffer of the kind.
GeometryBufferHandle GetDynamicBufferChunk(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride);
// Fixed and kind-0 handles as they are; else the calling thread's current buffer of the kind.
GeometryBufferHandle ResolveGeometryBufferHandle(const GeometryBufferHandle& handle);
// 0 for fixed or kind-0 handles; else the calling thread's chunk start of the kind.
uint64_t GetGeometryBufferOffset(const GeometryBufferHandle& handle);
// The calling thread's current chunk end of the kind (what is used so far).
uint64_t GetDynamicBufferChunkEnd(int32_t kind);
// The calling thread's current chunk of the kind, named by its kind so that
// the thread that draws it finds its own (ResolveDynamicVBOChunk).
DynamicVBOChunkHandle GetCurrentDynamicChunk(int32_t kind);
// A chunk named by kind becomes the calling thread's current chunk of the
// kind (null buffer when it has none); any other chunk as it is.
DynamicVBOChunkHandle ResolveDynamicVBOChunk(const DynamicVBOChunkHandle& chunk);

// Deletes every thread's buffers that the device made; each thread's next
// reservation makes new ones. Buffers of another device are left to it.
void ReleaseAllThreadDynamicBuffers(GfxDevice& device);
// The frame's temporary buffers and every thread's dynamic buffers go
// (registered with the shutdown callbacks by the first reservation).
void CleanupDynamicBuffers();

int32_t GetDynamicReservationMode();
// The mode the first reservation settles on for a device type: 1 for OpenGL
// ES 2 and 3 and OpenGL core (the capability that would keep them on 2 is
// never set here) and the devices that rename buffers, else 2.
int32_t ChooseDynamicReservationMode(int32_t deviceType);
// Tests: buffers released through the device and the mode undecided again.
void ResetDynamicBufferReservationForTests(GfxDevice& device);
