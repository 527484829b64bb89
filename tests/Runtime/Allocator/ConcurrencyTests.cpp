#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include "Runtime/Allocator/HeapFreeRace.h"
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

// Several threads allocate, reallocate and free under labels of different
// allocators (and free some under the wrong label): ownership and counters
// stay exact.
TEST(MemoryManagerConcurrency, CountersReturnToTheirStartValues)
{
    MemoryManager& manager = *GetMemoryManager();
    const MemLabelId labels[] = {kMemDefault, kMemTexture, kMemBaseObject, kMemNewDelete};
    int32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = manager.GetAllocator(labels[i])->GetNumberOfAllocations();

    auto work = [&labels](uint32_t seed) {
        std::vector<std::pair<unsigned char*, MemLabelId>> live;
        for (int step = 0; step < 20000; ++step)
        {
            seed = seed * 1664525u + 1013904223u;
            if (live.size() < 64 && (seed >> 28) < 10)
            {
                const MemLabelId label = labels[(seed >> 8) & 3];
                const size_t size = 1 + (seed >> 12) % 2048;
                auto* block = static_cast<unsigned char*>(AllocateMemory(size, 16, label, 0, "tests/Runtime/Allocator/ConcurrencyTests", __LINE__));
                ASSERT_NE(block, nullptr);
                block[0] = static_cast<unsigned char>(size);
                live.push_back({block, label});
            }
            else if (!live.empty())
            {
                auto [block, label] = live.back();
                live.pop_back();
                if ((seed >> 4) % 5 == 0)
                {
                    const unsigned char first = block[0];
                    block = static_cast<unsigned char*>(ReallocateMemory(block, 4000, 16, kMemDefault, 0, "tests/Runtime/Allocator/ConcurrencyTests", __LINE__));
                    ASSERT_EQ(block[0], first);
                    label = kMemDefault;
                }
                FreeMemory(block, (seed >> 6) % 7 == 0 ? kMemDefault : label);
            }
        }
        for (auto [block, label] : live)
            FreeMemory(block, label);
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back(work, 17 + t * 7919);
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.GetAllocator(labels[i])->GetNumberOfAllocations(), before[i]) << i;
}

// Two threads meet here before each step, spinning, so that their next
// calls start together; a waiter that spins long gives way (one core).
class SpinBarrier
{
public:
    void ArriveAndWait()
    {
        const int target = (m_Arrived.fetch_add(1, std::memory_order_acq_rel) / 2 + 1) * 2;
        for (int spins = 0; m_Arrived.load(std::memory_order_acquire) < target; ++spins)
            if (spins > 256)
                std::this_thread::yield();
    }

private:
    std::atomic<int> m_Arrived{0};
};

// A block handed to two freeing threads at once (a double free that races
// with itself): one free takes it, the other is refused, and the block is
// handed out again once at most: the two threads' next blocks of its size
// (which come from their thread caches first) are never the same block.
TEST(MemoryManagerConcurrency, ABlockFreedByTwoThreadsAtOnceIsTakenByOneAndHandedOutOnce)
{
    BaseAllocator& allocator = *GetMemoryManager()->GetAllocator(kMemDefault);
    constexpr size_t kSize = 200;
    constexpr int kRounds = 2000;
    SpinBarrier barrier;
    void* block = nullptr;
    bool freed[2] = {};
    void* next[2] = {};
    int bothFreed = 0, neitherFreed = 0, handedTwice = 0;
    auto freer = [&](int side) {
        for (int r = 0; r < kRounds; ++r)
        {
            if (side == 0)
                block = allocator.Allocate(kSize, 16);
            barrier.ArriveAndWait();
            freed[side] = allocator.TryDeallocate(block);
            // Both frees end before either thread allocates again: a free
            // arriving after the block was handed out anew would be a free
            // of the new block.
            barrier.ArriveAndWait();
            next[side] = allocator.Allocate(kSize, 16);
            barrier.ArriveAndWait();
            if (side == 0)
            {
                bothFreed += freed[0] && freed[1] ? 1 : 0;
                neitherFreed += !freed[0] && !freed[1] ? 1 : 0;
                handedTwice += next[0] == next[1] ? 1 : 0;
                allocator.Deallocate(next[0]);
                if (next[1] != next[0])
                    allocator.Deallocate(next[1]);
            }
            barrier.ArriveAndWait();
        }
    };
    std::thread other(freer, 1);
    freer(0);
    other.join();
    EXPECT_EQ(bothFreed, 0);
    EXPECT_EQ(neitherFreed, 0);
    EXPECT_EQ(handedTwice, 0);
}

// The same meeting forced, so that it happens on one core as well: one free
// has read the block's header and waits while another thread frees the
// block, then goes on. Exactly one of them frees it, and the two threads'
// next blocks of its size (from their thread caches first) differ.
TEST(MemoryManagerConcurrency, AFreeThatReadTheHeaderBeforeAnotherFreedTheBlockIsRefused)
{
    BaseAllocator& allocator = *GetMemoryManager()->GetAllocator(kMemDefault);
    constexpr size_t kSize = 200;
    void* const block = allocator.Allocate(kSize, 16);
    bool heldFreed = false;
    void* heldNext = nullptr;
    bool otherFreed = false;
    {
        ScopedHeapFreeRace race(block);
        std::thread held([&] {
            heldFreed = allocator.TryDeallocate(block);
            heldNext = allocator.Allocate(kSize, 16);
        });
        race.WaitUntilHeld();
        otherFreed = allocator.TryDeallocate(block);
        race.Release();
        held.join();
    }
    void* const otherNext = allocator.Allocate(kSize, 16);
    EXPECT_NE(heldFreed, otherFreed) << "one free takes the block, the other is refused";
    EXPECT_NE(heldNext, otherNext) << "the block is handed out once";
    allocator.Deallocate(otherNext);
    if (heldNext != otherNext)
        allocator.Deallocate(heldNext);
}
