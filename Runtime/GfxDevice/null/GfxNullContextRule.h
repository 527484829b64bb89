#pragma once
// The real device's context is current on one thread at a time. The null device
// keeps that rule so that tests of the render thread notice a hand-over gone
// wrong: acquiring while another thread holds the context, or releasing on a
// thread that does not hold it, is logged and counted and changes nothing.
// Acquires nest on the holding thread.
#include <atomic>
#include <cstdint>

class GfxNullContextRule
{
public:
    void Acquire();
    void Release();
    bool IsHeldByCurrentThread() const;
    uint32_t GetViolationCount() const { return m_Violations.load(std::memory_order_relaxed); }

    // Violations of every rule in the process since the last call, which
    // resets the count: the test runner fails a test that leaves any, so a
    // test that provokes them on purpose takes them.
    static uint32_t TakeUncheckedViolations();

private:
    void Violation(const char* message, int line);

    std::atomic<uintptr_t> m_Holder{0}; // a token of the holding thread, 0 when free
    int32_t m_Depth = 0; // touched only by the holder
    std::atomic<uint32_t> m_Violations{0};
};
