/*
 * One global state steps from kWatching through kHeld to kReleased, and the free that takes the
 * first step spins until the last.
 */
#include "Runtime/Allocator/HeapFreeRace.h"
#include <sched.h>

namespace
{
enum : int
{
    kWatching,
    kHeld,
    kReleased,
};
std::atomic<int> gState{kWatching};
} // namespace

std::atomic<const void*> HeapFreeRace::gBlock{nullptr};

void HeapFreeRace::Meet(const void* block)
{
    int watching = kWatching;
    // Just one free wins this exchange; a second finds kHeld or kReleased and returns.
    if (gBlock.load(std::memory_order_acquire) != block ||
        !gState.compare_exchange_strong(watching, kHeld, std::memory_order_acq_rel))
        return;
    // Yielding, so that on one core the other free gets to run.
    while (gState.load(std::memory_order_acquire) != kReleased)
        sched_yield();
}

ScopedHeapFreeRace::ScopedHeapFreeRace(const void* block)
{
    // Stored before the release below, so a free that sees the block sees this reset.
    gState.store(kWatching, std::memory_order_relaxed);
    HeapFreeRace::gBlock.store(block, std::memory_order_release);
}

ScopedHeapFreeRace::~ScopedHeapFreeRace()
{
    HeapFreeRace::gBlock.store(nullptr, std::memory_order_release);
    // Otherwise a free still held would spin forever.
    Release();
}

void ScopedHeapFreeRace::WaitUntilHeld() const
{
    while (gState.load(std::memory_order_acquire) != kHeld)
        sched_yield();
}

void ScopedHeapFreeRace::Release()
{
    gState.store(kReleased, std::memory_order_release);
}
