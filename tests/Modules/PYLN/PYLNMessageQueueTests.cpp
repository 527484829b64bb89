// The transport's single-producer single-consumer queue: order and counts,
// recycling of consumed nodes without allocation, and a producer and a
// consumer thread that lose and reorder nothing.
#include <gtest/gtest.h>
#include <cstdint>
#include <thread>
#include "Modules/PYLN/PYLNMessageQueue.h"

namespace
{
// Turns plain numbers into queue items. The queue only carries the pointers and the tests compare
// them, so they are never dereferenced.
void* AsValue(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace

TEST(PYLNMessageQueue, FirstInFirstOutOnNodesMadeInAdvance)
{
    PYLNMessageQueue queue(4);
    // The queue makes one node more than asked for: 4 + 1 = 5.
    EXPECT_EQ(queue.GetAllocatedNodeCount(), 5u);
    void* value = nullptr;
    EXPECT_FALSE(queue.Pop(&value));
    for (uintptr_t i = 1; i <= 4; ++i)
        queue.Push(AsValue(i));
    EXPECT_EQ(queue.GetAllocatedNodeCount(), 5u) << "the nodes made in advance serve four items";
    EXPECT_EQ(queue.GetCount(), 4);
    queue.Push(AsValue(5));
    EXPECT_EQ(queue.GetAllocatedNodeCount(), 6u) << "a fifth unconsumed item needs a new node";
    for (uintptr_t i = 1; i <= 5; ++i)
    {
        ASSERT_TRUE(queue.Pop(&value));
        EXPECT_EQ(value, AsValue(i));
    }
    EXPECT_FALSE(queue.Pop(&value));
    EXPECT_EQ(queue.GetCount(), 0);
    // Runs 200 items through six nodes. Round 0 pushes a null pointer, which is a valid item: Pop
    // reports an empty queue through its return value, not through the item.
    for (int round = 0; round < 100; ++round)
    {
        queue.Push(AsValue(uintptr_t(round)));
        queue.Push(AsValue(uintptr_t(round) + 1000));
        ASSERT_TRUE(queue.Pop(&value));
        ASSERT_TRUE(queue.Pop(&value));
    }
    EXPECT_EQ(queue.GetAllocatedNodeCount(), 6u) << "consumed nodes are recycled";
}

TEST(PYLNMessageQueue, TwoThreadsLoseAndReorderNothingAndAllocateNothingOnceWarm)
{
    constexpr uintptr_t kItems = 60000;
    constexpr int32_t kMostOutstanding = 256;
    PYLNMessageQueue queue(1024);
    std::thread producer([&] {
        for (uintptr_t i = 1; i <= kItems; ++i)
        {
            // Only this thread pushes, so after the check the count can only fall. At most 256
            // items are outstanding, well within the 1024 asked for.
            while (queue.GetCount() >= kMostOutstanding)
                std::this_thread::yield();
            queue.Push(AsValue(i));
        }
    });
    uintptr_t expected = 1;
    bool inOrder = true;
    while (expected <= kItems)
    {
        void* value = nullptr;
        if (!queue.Pop(&value))
        {
            std::this_thread::yield();
            continue;
        }
        // Remembered and checked after the join. Leaving the test from inside the loop would
        // destroy a joinable thread and end the process.
        inOrder = inOrder && value == AsValue(expected);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    void* extra = nullptr;
    EXPECT_FALSE(queue.Pop(&extra));
    EXPECT_EQ(queue.GetAllocatedNodeCount(), 1025u) << "no node beyond those made in advance";
}
