/*
 * Checks a free list that hands out nodes and takes them back, first alone and then under four
 * threads. Nodes are recycled without being constructed again, and a new one is built only when
 * the list is empty. The payload records its value, its current owner and the number of
 * destructions, which is what the tests compare.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Utilities/ConcurrentFreeList.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
struct Payload
{
    Payload() = default;
    explicit Payload(int v) : value(v) {}
    ~Payload() { ++gDestroyed; }
    // The default of -1 tells a pre-filled node from one built with an argument.
    int value = -1;
    std::atomic<int> owner{0};
    static inline int gDestroyed = 0;
};
}

TEST(ConcurrentFreeList, RecyclesNodesAndBuildsNewOnesWhenEmpty)
{
    const LabelAllocationWatch watch(kMemDefault);
    Payload::gDestroyed = 0;
    {
        ConcurrentFreeList<Payload> list(2, kMemDefault);
        EXPECT_EQ(watch.Blocks(), 2);
        // The argument counts only when a node is built; the two pre-filled nodes ignore 5 and 6,
        // and the third call builds one with 7.
        Payload* a = list.Allocate(5);
        Payload* b = list.Allocate(6);
        EXPECT_EQ(a->value, -1); // pre-filled, default-constructed
        EXPECT_EQ(b->value, -1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
        Payload* c = list.Allocate(7);
        EXPECT_EQ(c->value, 7);
        EXPECT_EQ(watch.Blocks(), 3);
        c->value = 70;
        list.Free(c);
        // The freed node is the only one in the list, so it must come back; 8 is ignored.
        Payload* again = list.Allocate(8);
        EXPECT_EQ(again, c);
        EXPECT_EQ(again->value, 70); // recycled as freed
        list.Free(a);
        list.Free(b);
        // All three nodes are back before the list ends: 2 pre-filled + 1 built = 3 destructions.
        list.Free(again);
    }
    EXPECT_EQ(Payload::gDestroyed, 3);
    EXPECT_EQ(watch.Blocks(), 0);
}

TEST(ConcurrentFreeList, HoldsUnderThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // Four threads holding three nodes each can need 12, more than the 8 pre-filled, so nodes can
    // also be built while others are recycled.
    ConcurrentFreeList<Payload> list(8, kMemDefault);
    std::atomic<int> errors{0};
    std::vector<std::thread> threads;
    // Numbering starts at 1 because owner 0 means the node is free.
    for (int t = 1; t <= kThreads; ++t)
    {
        threads.emplace_back([&list, &errors, t] {
            Payload* held[3] = {};
            for (int round = 0; round < kRounds; ++round)
            {
                for (Payload*& node : held)
                {
                    node = list.Allocate();
                    // A node handed to two threads at once shows up here.
                    if (node->owner.exchange(t) != 0)
                        ++errors;
                }
                for (Payload* node : held)
                {
                    // The owner is cleared before Free, since another thread may receive the node
                    // right after it.
                    if (node->owner.exchange(0) != t)
                        ++errors;
                    list.Free(node);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(errors.load(), 0);
}
