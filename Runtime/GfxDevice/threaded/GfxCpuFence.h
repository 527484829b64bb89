#pragma once
// CPU fences: numbers that let the main thread wait until the render thread has
// executed everything written before them. Both sides count with the same rule:
// 0 is never a fence (it means "no worker"), so after 0xFFFFFFFF comes 1, and
// fences compare by their signed 32-bit difference, which survives the wrap.
#include <atomic>
#include <cstdint>

constexpr uint32_t NextGfxCpuFence(uint32_t last)
{
    return last == 0xFFFFFFFFu ? 1u : last + 1u;
}

// True once a counter at `reached` has got to `fence`.
constexpr bool HasGfxCpuFenceReached(uint32_t reached, uint32_t fence)
{
    return static_cast<int32_t>(reached - fence) >= 0;
}

// False for a fence ahead of the last one handed out: it was never issued (or is
// so old that it wrapped) and waiting for it could never end.
constexpr bool IsGfxCpuFenceIssued(uint32_t fence, uint32_t lastIssued)
{
    return static_cast<int32_t>(fence - lastIssued) <= 0;
}

// The render thread's count of executed fences, read by the main thread. The
// release store publishes everything the worker did before the fence.
class GfxCpuFenceCounter
{
public:
    uint32_t Get() const { return m_Reached.load(std::memory_order_acquire); }
    // Worker side, once per executed fence command.
    uint32_t Advance()
    {
        const uint32_t next = NextGfxCpuFence(m_Reached.load(std::memory_order_relaxed));
        m_Reached.store(next, std::memory_order_release);
        return next;
    }
    bool HasReached(uint32_t fence) const { return HasGfxCpuFenceReached(Get(), fence); }

private:
    std::atomic<uint32_t> m_Reached{0};
};
