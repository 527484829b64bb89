#pragma once
// The records the device client hands out while the render thread creates the
// real objects behind them: render surfaces, buffer staging, compute programs
// and constant buffers, asynchronous read-back. The main thread allocates and
// owns a record's own fields; the render thread fills in only the real object
// (and the read-back completion), before any command that needs it.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/RenderSurface.h"

struct GfxBuffer;

// ClientRenderSurface::useState.
constexpr int32_t kClientSurfaceClean = 0;
constexpr int32_t kClientSurfaceDrawn = 2;
constexpr int32_t kClientSurfaceUnboundAfterDraw = 3;

// A render surface as the client gives it out: the common part, then the real
// device's surface (null until created), the alias value and the use state.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface = nullptr;
    int32_t aliasValue = 0;
    int32_t useState = kClientSurfaceClean;
};
static_assert(sizeof(ClientRenderSurface) == 56, "the client reports 56 bytes per surface record");

// A record of the given role: zeroed, samples 1, mip count 1, dimension 2,
// marked as a client record. Null without memory (logged by the allocator).
ClientRenderSurface* AllocClientRenderSurface(bool colorSurface);
// A record for SetClientRenderSurfaceAlias: same defaults, depth role.
ClientRenderSurface* AllocClientRenderSurfaceAlias();
// Free a record of each kind and clear the pointer.
void FreeClientRenderSurface(ClientRenderSurface*& record);
void FreeClientRenderSurfaceAlias(ClientRenderSurface*& record);
// Makes the record an alias of a real surface: its common part, the surface
// itself and the value; the use state is cleared.
void SetClientRenderSurfaceAlias(ClientRenderSurface& record, RenderSurfaceBase* real, int32_t value);
// The record behind a surface handle, or null for surfaces the client did not make.
inline ClientRenderSurface* AsClientRenderSurface(RenderSurfaceBase* surface)
{
    return surface && surface->clientRecord ? static_cast<ClientRenderSurface*>(surface) : nullptr;
}
// The real surface a handle stands for: a client record's real surface, any
// other surface itself.
inline RenderSurfaceBase* RealSurfaceOf(RenderSurfaceBase* surface)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    return record ? record->realSurface : surface;
}
// Copies the fields every surface shares; the destination's own fields stay.
void CopyRenderSurfaceCommonPart(RenderSurfaceBase& destination, const RenderSurfaceBase& source);
// Before the real device creates the platform surface: the record's common
// part goes into the real surface, which is not a client record.
void PrepareRealSurfaceFromRecord(const ClientRenderSurface& record);

// The staged write of a buffer between BeginBufferWrite and EndBufferWrite.
struct ClientBufferStaging
{
    // The staging memory; kClientStagingInPlace when the real device gave
    // memory written in place; null when no write is in progress.
    void* data = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
};
inline void* const kClientStagingInPlace = reinterpret_cast<void*>(~uintptr_t(0));

// Attaches a staging record to a buffer the real device created.
void AttachClientBufferStaging(GfxBuffer& buffer);
// The buffer's staging record, or null when it has none.
ClientBufferStaging* GetClientBufferStaging(const GfxBuffer& buffer);
// Frees the record and any staging memory it holds.
void FreeClientBufferStaging(GfxBuffer& buffer);
// Staging memory of size bytes (alignment 32), or null; freed by ReleaseStagingMemory.
void* AllocateStagingMemory(uint64_t size);
void ReleaseStagingMemory(ClientBufferStaging& staging);

// A compute program handle: the real program, stored when created.
struct ClientComputeProgram
{
    void* real = nullptr;
};
// A compute constant buffer handle.
struct ClientComputeConstantBuffer
{
    void* real = nullptr;
    int32_t size = 0;
};
ClientComputeProgram* AllocClientComputeProgram();
void FreeClientComputeProgram(ClientComputeProgram* holder);
ClientComputeConstantBuffer* AllocClientComputeConstantBuffer(int32_t size);
void FreeClientComputeConstantBuffer(ClientComputeConstantBuffer* record);

// A read-back as the client gives it out. status (the base's) is what the
// main thread has seen; the worker publishes the outcome of a request through
// the two atomics, status first, then the request index (release).
struct ThreadedAsyncReadbackData : GfxAsyncReadbackData
{
    GfxAsyncReadbackData* real = nullptr;
    int32_t requestIndex = 0;
    std::atomic<int32_t> completedRequest{-1};
    std::atomic<uint32_t> completedStatus{kAsyncReadbackFailed};

    // Main thread: takes the published status when it is that of the latest
    // request. True when it was.
    bool TakeCompletedStatus();
    // Render thread.
    void PublishCompletion(int32_t request, uint32_t value);
};
ThreadedAsyncReadbackData* AllocThreadedAsyncReadbackData();
void FreeThreadedAsyncReadbackData(ThreadedAsyncReadbackData* data);
// AsyncReadbackRequest travels whole.
static_assert(sizeof(AsyncReadbackRequest) == 56, "the read-back request is a 56-byte block");
