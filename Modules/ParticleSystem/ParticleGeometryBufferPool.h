#pragma once
// Reusable vertex and index buffers for the particle geometry of a view,
// kept mapped between uses so that handing one out costs a list scan. A
// request the pool cannot serve gets an empty chunk (the caller takes a
// temporary buffer for the frame) and makes the pool grow at the next frame
// boundary: too small buffers are replaced by larger ones (sizes are powers
// of 1.5) and a frame that found every buffer taken adds one. Buffers are
// mapped, unmapped, made and deleted only on the side of the device that
// owns the graphics API, once a frame, through the device's frame callback.
//
// Each entry serves one view per frame slot: the main thread hands out in the
// acquire slot while the device side re-maps the entries of the other slot.
// An entry still waiting for the device side is not handed out, so no view
// gets a mapping that is about to be replaced.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct GfxBuffer;

// A buffer handed out; empty: null buffer and pointer.
struct ParticleGeometryChunk
{
    GfxBuffer* buffer = nullptr;
    uint8_t valid = 0;
    // 1 vertex, 2 index.
    uint32_t kind = 0;
    uint64_t offset = 0;
    void* mapped = nullptr;
};

class ParticleGeometryBufferPool
{
public:
    static constexpr uint64_t kInitialVertexBytes = 32768;
    static constexpr uint64_t kInitialIndexBytes = 8192;

    // The mapping and the flags are read by the main thread while the device
    // side writes them: both go through std::atomic_ref.
    struct Entry
    {
        GfxBuffer* buffer;
        void* mapped;
        uint8_t inUse[2];
    };
    using EntryList = dynamic_array<Entry>;

    ParticleGeometryBufferPool();
    ~ParticleGeometryBufferPool();
    ParticleGeometryBufferPool(const ParticleGeometryBufferPool&) = delete;
    ParticleGeometryBufferPool& operator=(const ParticleGeometryBufferPool&) = delete;

    // The module's pool.
    static ParticleGeometryBufferPool& Get();
    // The device's frame callback: the module's pool's OnFrame.
    static void OnDeviceFrame(GfxDevice& device, int32_t side);
    // Whether the device may keep pooled buffers: it offers persistent
    // geometry buffers, they are not forbidden, and its geometry does not
    // come from scratch memory.
    static bool DeviceAllowsPool(const GfxDevice& device);

    // Main thread. A mapped buffer of at least bytes of the kind, or an empty chunk.
    ParticleGeometryChunk Acquire(GfxDevice& device, uint32_t kind, uint64_t bytes);
    // Side 0 (main thread) flips the acquire slot; side 1 (the device's
    // thread) completes the render fences, deletes the retired buffers,
    // replaces and adds buffers as asked and maps the entries of its slot again.
    void OnFrame(GfxDevice& device, int32_t side);
    // Ends every mapping on the device side, waits for the device, gives
    // every buffer back to the render buffer manager and frees the lists; a
    // later Acquire creates the pool again.
    void Shutdown();

    // Tests, with no frame in progress.
    bool IsCreated() const { return !m_Lists[0].empty(); }
    // Tests: the lists, the retired buffers and what the pool will grow to.
    const EntryList& GetEntries(uint32_t kind) const { return m_Lists[ListOf(kind)]; }
    size_t GetRetiredCount() const { return m_Retired.size(); }
    uint64_t GetWantedSize(uint32_t kind) const { return m_WantedSize[ListOf(kind)].load(std::memory_order_relaxed); }
    uint64_t GetWantedCount(uint32_t kind) const { return m_WantedCount[ListOf(kind)].load(std::memory_order_relaxed); }

private:
    static uint32_t ListOf(uint32_t kind) { return kind == 1 ? 0u : 1u; }
    void Create(GfxDevice& device);
    // New entries are all zero.
    static void Resize(EntryList& list, size_t count);
    void ReplaceBuffers(GfxDevice& device, uint32_t list, uint32_t slot);
    void AddEntries(GfxDevice& device, uint32_t list);
    GfxBuffer* NewBuffer(GfxDevice& device, uint32_t list) const;
    void FreeLists();

    EntryList m_Lists[2];
    std::atomic<uint64_t> m_WantedSize[2];
    std::atomic<uint64_t> m_WantedCount[2];
    dynamic_array<GfxBuffer*> m_Retired;
    SemaphoreReadWriteLock m_Lock;
    uint32_t m_AcquireSlot = 0;
    uint32_t m_DeviceSlot = 0;
    // The device the frame callback went to.
    GfxDevice* m_CallbackDevice = nullptr;
    bool m_ShutdownRegistered = false;
    std::atomic<bool> m_ShuttingDown{false};
};
