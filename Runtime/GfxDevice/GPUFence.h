#pragma once
// GPU fences: points in the stream of submitted GPU work that other work
// (another queue, or the CPU) waits for or asks about. Fences are pooled: a
// fence stays alive while someone holds it or the GPU has not passed it yet,
// then goes back to the free list it was taken from. The pool is made with
// the device and polled once a frame by its present. Reference counts and
// lists are lock-free: fences may be released on the render thread.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/AtomicNode.h"

class GfxDevice;
class AtomicStack;

constexpr int32_t kGPUFencePoolListCount = 2;
constexpr int32_t kGPUFencesPerPoolList = 32;
// The pool index of a fence no list has claimed yet.
constexpr int32_t kGPUFenceUnassigned = 2;

struct alignas(16) GPUFence
{
    // The links of the list the fence sits in (its own address in the
    // first payload word).
    AtomicNode links;
    // The free list it returns to; kGPUFenceUnassigned while new.
    int32_t poolIndex = kGPUFenceUnassigned;
    // The device's stamp; 0 for none.
    uint64_t nativeHandle = 0;
    // The holders' references, plus one while in flight.
    std::atomic<int32_t> refCount{0};
    // Moves on each time the GPU is found past the fence: a holder that
    // kept the value sees the fence passed when it changes.
    std::atomic<int32_t> completionVersion{1};

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one has the device release the native
    // side and returns the fence to its free list.
    void Release();
    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }
    int32_t GetCompletionVersion() const { return completionVersion.load(std::memory_order_acquire); }
};

class GPUFencePool
{
public:
    GPUFencePool();
    ~GPUFencePool();
    GPUFencePool(const GPUFencePool&) = delete;
    GPUFencePool& operator=(const GPUFencePool&) = delete;

    // A fence of the free list (0 or 1), a new one when it is empty, put in
    // flight with one reference for it. The caller stamps it on the device
    // (InsertGPUFence) and retains it when it keeps it.
    GPUFence* CreateFence(int32_t poolIndex);
    // Looks at every fence in flight once: a fence the device reports passed
    // gets a new completion version and loses its in-flight reference; the
    // others wait for the next update. A call while another thread updates
    // does nothing.
    void Update(GfxDevice& device);

    // A fence whose last reference went.
    void ReturnFence(GPUFence& fence);

    int32_t GetFreeCount(int32_t poolIndex) const;
    int32_t GetInFlightCount() const { return m_InFlightCount.load(std::memory_order_acquire); }
    int32_t GetAllocatedCount() const { return m_AllocatedCount.load(std::memory_order_acquire); }

private:
    GPUFence* AllocateFence();

    AtomicStack* m_FreeLists[kGPUFencePoolListCount] = {};
    AtomicStack* m_InFlight[2] = {};
    std::atomic<int32_t> m_Current{0};
    std::atomic<bool> m_Updating{false};
    std::atomic<int32_t> m_FreeCounts[kGPUFencePoolListCount] = {};
    std::atomic<int32_t> m_InFlightCount{0};
    std::atomic<int32_t> m_AllocatedCount{0};
};

// Device creation makes the pool, its destruction destroys it; null
// between the two.
void CreateGPUFencePool();
void DestroyGPUFencePool();
GPUFencePool* GetGPUFencePool();
