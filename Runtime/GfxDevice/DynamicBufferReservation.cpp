#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
const char kDynamicReservationSourceFile[] = "Runtime/Graphics/Mesh/DynamicVBO";
constexpr uint64_t kDynamicVertexStep = 64 * 1024;
constexpr uint64_t kDynamicIndexStep = 2 * 1024;

struct DynamicBufferSlot
{
    GfxBuffer* buffer;
    int32_t kind;
    void* scratch;
    // The device that made the buffer: only it may delete it.
    GfxDevice* device;
};

// One per thread that ever reserved; zero-filled at creation.
struct DynamicBufferThreadState
{
    DynamicBufferThreadState* next;
    DynamicBufferSlot slots[2];
    uint64_t chunkStart[2];
    uint64_t chunkEnd[2];
    // The stride of the last chunk: its end is a multiple of it, so a chunk
    // of the same stride starts there without a division.
    uint32_t lastStride[2];
    // The buffer's size while chunks follow one another in it, else 0: a
    // chunk of the last stride that ends within it is placed at once.
    uint64_t sequenceLimit[2];
};

std::atomic<int32_t> gDynamicReservationMode{kDynamicReservationUndecided};
std::atomic<DynamicBufferThreadState*> gDynamicBufferStates{nullptr};
std::atomic<bool> gDynamicCleanupRegistered{false};
// The device that made the buffers, for the shutdown clean-up.
std::atomic<GfxDevice*> gDynamicBufferDevice{nullptr};
// The engine links statically into the executable: the initial-exec model
// reaches the slot without a call on every reservation.
thread_local DynamicBufferThreadState* tDynamicBufferState __attribute__((tls_model("initial-exec"))) = nullptr;

void PushDynamicBufferState(DynamicBufferThreadState* state)
{
    DynamicBufferThreadState* head = gDynamicBufferStates.load(std::memory_order_relaxed);
    do
        state->next = head;
    while (!gDynamicBufferStates.compare_exchange_weak(head, state, std::memory_order_release, std::memory_order_relaxed));
}

DynamicBufferThreadState* GetDynamicBufferState()
{
    if (tDynamicBufferState)
        return tDynamicBufferState;
    void* memory = AllocateMemory(sizeof(DynamicBufferThreadState), alignof(DynamicBufferThreadState), kMemGfxDevice, 0,
                                  kDynamicReservationSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(DynamicBufferThreadState));
    tDynamicBufferState = static_cast<DynamicBufferThreadState*>(memory);
    PushDynamicBufferState(tDynamicBufferState);
    return tDynamicBufferState;
}

void CleanupDynamicBuffersAtShutdown()
{
    CleanupDynamicBuffers();
}

void SettleDynamicReservation(GfxDevice& device)
{
    // Straight to the device's mode: a thread reserving meanwhile must never see a passing one.
    int32_t undecided = kDynamicReservationUndecided;
    const int32_t chosen = ChooseDynamicReservationMode(device.GetRenderer());
    if (gDynamicReservationMode.compare_exchange_strong(undecided, chosen, std::memory_order_acq_rel))
    {
        bool registered = false;
        if (gDynamicCleanupRegistered.compare_exchange_strong(registered, true))
            GlobalCallbacks::Get().beforeCleanupAllObjects.Register(&CleanupDynamicBuffersAtShutdown);
    }
}

GfxBuffer* CreateDynamicBufferOfSize(GfxDevice& device, int32_t kind, uint64_t size)
{
    const bool vertices = kind == kGeometryBufferVertex;
    const uint64_t minimum = vertices ? kDynamicVertexBufferMinimum : kDynamicIndexBufferMinimum;
    const uint64_t step = vertices ? kDynamicVertexStep : kDynamicIndexStep;
    GfxBufferDesc desc;
    desc.size = size > minimum ? size : minimum;
    desc.size = (desc.size + step - 1) / step * step;
    desc.target = vertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    gDynamicBufferDevice.store(&device, std::memory_order_relaxed);
    return buffer;
}

// Only the slots the device made: another live device's buffers are its own to delete.
void ReleaseDynamicBufferSlots(GfxDevice& device, DynamicBufferThreadState& state)
{
    for (int i = 0; i < 2; ++i)
    {
        if (state.slots[i].buffer && state.slots[i].device != &device)
            continue;
        if (state.slots[i].buffer)
            device.DeleteBuffer(state.slots[i].buffer);
        state.slots[i] = DynamicBufferSlot{nullptr, 0, nullptr, nullptr};
        state.chunkStart[i] = state.chunkEnd[i] = 0;
        state.lastStride[i] = 0;
        state.sequenceLimit[i] = 0;
    }
}

// At process exit every state goes (their buffers went with the device).
struct DynamicBufferStatesExit
{
    ~DynamicBufferStatesExit()
    {
        DynamicBufferThreadState* state = gDynamicBufferStates.exchange(nullptr);
        while (state)
        {
            DynamicBufferThreadState* next = state->next;
            FreeMemory(state, kMemGfxDevice);
            state = next;
        }
    }
} gDynamicBufferStatesExit;
} // namespace

int32_t ChooseDynamicReservationMode(int32_t deviceType)
{
    switch (deviceType)
    {
        case 8: case 11: case 17:
        case 13: case 16: case 18: case 21: case 22: case 23:
            return kDynamicReservationChunksAtZero;
        default:
            return kDynamicReservationChunksInSequence;
    }
}

int32_t GetDynamicReservationMode()
{
    return gDynamicReservationMode.load(std::memory_order_acquire);
}

namespace
{
// Kept out of line so that the quick path of a reservation saves no registers.
__attribute__((noinline)) void ReserveDynamicBufferSpaceSlow(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride)
{
    if ((kind != kGeometryBufferVertex && kind != kGeometryBufferIndex) || stride == 0)
        return;
    DynamicBufferThreadState* state = GetDynamicBufferState();
    if (!state)
        return;
    const int slotIndex = kind - 1;
    DynamicBufferSlot& slot = state->slots[slotIndex];
    const uint64_t size = static_cast<uint64_t>(count) * stride;
    uint64_t previousEnd = state->chunkEnd[slotIndex];
    if (slot.buffer && slot.device != &device)
    {
        // Made by another device that is still alive (a gone one released its
        // buffers): this device cannot draw from it.
        slot.device->DeleteBuffer(slot.buffer);
        slot.buffer = nullptr;
    }
    if (!slot.buffer)
    {
        SettleDynamicReservation(device);
        slot.buffer = CreateDynamicBufferOfSize(device, kind, size);
        slot.kind = kind;
        slot.device = &device;
        previousEnd = 0;
        if (slot.buffer)
            device.UpdateBuffer(slot.buffer, nullptr, 0);
    }
    if (!slot.buffer)
    {
        state->chunkStart[slotIndex] = state->chunkEnd[slotIndex] = 0;
        state->lastStride[slotIndex] = 0;
        state->sequenceLimit[slotIndex] = 0;
        return;
    }
    const uint64_t capacity = slot.buffer->desc.size;
    const bool inSequence = GetDynamicReservationMode() != kDynamicReservationChunksAtZero;
    if (inSequence)
    {
        const uint64_t start = stride == state->lastStride[slotIndex] ? previousEnd : (previousEnd + stride - 1) / stride * stride;
        state->lastStride[slotIndex] = stride;
        state->sequenceLimit[slotIndex] = capacity;
        if (start + size <= capacity)
        {
            state->chunkStart[slotIndex] = start;
            state->chunkEnd[slotIndex] = start + size;
            return;
        }
    }
    // From the start: the buffer wraps, or grows when the chunk is larger.
    if (size > capacity)
    {
        device.DeleteBuffer(slot.buffer);
        slot.buffer = CreateDynamicBufferOfSize(device, kind, size);
        if (slot.buffer)
            device.UpdateBuffer(slot.buffer, nullptr, 0);
    }
    // Chunks at zero never take the quick path: a stride of 0 matches none.
    const bool sequenceGoesOn = inSequence && slot.buffer;
    state->lastStride[slotIndex] = sequenceGoesOn ? stride : 0;
    state->sequenceLimit[slotIndex] = sequenceGoesOn ? slot.buffer->desc.size : 0;
    state->chunkStart[slotIndex] = 0;
    state->chunkEnd[slotIndex] = slot.buffer ? size : 0;
}
} // namespace

void ReserveDynamicBufferSpace(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride)
{
    // Most chunks follow the last one of the same stride in the same buffer.
    DynamicBufferThreadState* state = tDynamicBufferState;
    const uint32_t slotIndex = static_cast<uint32_t>(kind) - 1u;
    if (state && slotIndex < 2 && stride != 0 && stride == state->lastStride[slotIndex] && state->slots[slotIndex].device == &device)
    {
        const uint64_t start = state->chunkEnd[slotIndex];
        const uint64_t end = start + static_cast<uint64_t>(count) * stride;
        if (end <= state->sequenceLimit[slotIndex])
        {
            state->chunkStart[slotIndex] = start;
            state->chunkEnd[slotIndex] = end;
            return;
        }
    }
    ReserveDynamicBufferSpaceSlow(device, kind, count, stride);
}


GeometryBufferHandle GetDynamicBufferChunk(GfxDevice& device, int32_t kind, uint32_t count, uint32_t stride)
{
    ReserveDynamicBufferSpace(device, kind, count, stride);
    GeometryBufferHandle handle;
    handle.kind = kind;
    handle.fixed = false;
    return ResolveGeometryBufferHandle(handle);
}

GeometryBufferHandle ResolveGeometryBufferHandle(const GeometryBufferHandle& handle)
{
    if (handle.fixed || handle.kind == kGeometryBufferNone)
        return handle;
    GeometryBufferHandle resolved;
    resolved.kind = handle.kind;
    const DynamicBufferThreadState* state = tDynamicBufferState;
    if (state && (handle.kind == kGeometryBufferVertex || handle.kind == kGeometryBufferIndex))
    {
        resolved.buffer = state->slots[handle.kind - 1].buffer;
        resolved.scratch = state->slots[handle.kind - 1].scratch;
    }
    return resolved;
}

uint64_t GetGeometryBufferOffset(const GeometryBufferHandle& handle)
{
    if (handle.fixed || (handle.kind != kGeometryBufferVertex && handle.kind != kGeometryBufferIndex) || !tDynamicBufferState)
        return 0;
    return tDynamicBufferState->chunkStart[handle.kind - 1];
}

uint64_t GetDynamicBufferChunkEnd(int32_t kind)
{
    if ((kind != kGeometryBufferVertex && kind != kGeometryBufferIndex) || !tDynamicBufferState)
        return 0;
    return tDynamicBufferState->chunkEnd[kind - 1];
}

DynamicVBOChunkHandle GetCurrentDynamicChunk(int32_t kind)
{
    DynamicVBOChunkHandle chunk;
    chunk.dynamicKind = kind;
    return ResolveDynamicVBOChunk(chunk);
}

DynamicVBOChunkHandle ResolveDynamicVBOChunk(const DynamicVBOChunkHandle& chunk)
{
    if (chunk.dynamicKind == kGeometryBufferNone)
        return chunk;
    GeometryBufferHandle handle;
    handle.kind = chunk.dynamicKind;
    DynamicVBOChunkHandle resolved;
    resolved.buffer = ResolveGeometryBufferHandle(handle).buffer;
    resolved.offset = resolved.buffer ? static_cast<uint32_t>(GetGeometryBufferOffset(handle)) : 0;
    resolved.dynamicKind = chunk.dynamicKind;
    return resolved;
}

void ReleaseAllThreadDynamicBuffers(GfxDevice& device)
{
    DynamicBufferThreadState* state = gDynamicBufferStates.exchange(nullptr, std::memory_order_acq_rel);
    while (state)
    {
        DynamicBufferThreadState* next = state->next;
        ReleaseDynamicBufferSlots(device, *state);
        PushDynamicBufferState(state);
        state = next;
    }
}

void CleanupDynamicBuffers()
{
    ReleaseTemporaryGeometryBuffers();
    if (GfxDevice* device = gDynamicBufferDevice.exchange(nullptr))
        ReleaseAllThreadDynamicBuffers(*device);
}

void ResetDynamicBufferReservationForTests(GfxDevice& device)
{
    ReleaseAllThreadDynamicBuffers(device);
    gDynamicBufferDevice.store(nullptr);
    gDynamicReservationMode.store(kDynamicReservationUndecided);
}
