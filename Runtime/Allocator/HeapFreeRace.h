#pragma once
// A test hook of the default heap: two frees of one block forced to meet.
// While an instance lives, the first free of the watched block that has read
// the block's header waits there, before it marks the block, until the test
// releases it; a free of the block meanwhile runs through. That is the
// interleaving of two threads freeing one block at once, made to happen on
// any number of cores.
#include <atomic>

class ScopedHeapFreeRace
{
public:
    explicit ScopedHeapFreeRace(const void* block);
    ~ScopedHeapFreeRace();
    ScopedHeapFreeRace(const ScopedHeapFreeRace&) = delete;
    ScopedHeapFreeRace& operator=(const ScopedHeapFreeRace&) = delete;

    // Returns once a free of the block waits in the hook.
    void WaitUntilHeld() const;
    // Lets the waiting free go on.
    void Release();
};

namespace HeapFreeRace
{
// The watched block; null while no hook lives (the free path's one test).
extern std::atomic<const void*> gBlock;
// Called by a free of the watched block once it has read the header.
void Meet(const void* block);
} // namespace HeapFreeRace
