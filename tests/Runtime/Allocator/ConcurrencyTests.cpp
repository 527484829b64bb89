#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <thread>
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
