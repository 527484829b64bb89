// The lock-free queues from the loading thread to the main thread and the
// time-sliced integration over them.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
using IDQueue = SingleProducerBlockQueue<int32_t>;

TEST(SingleProducerBlockQueue, BlocksDoubleFromOneThousandAndTwentyFourAndGoOnceReadPast)
{
    EXPECT_EQ(IDQueue::GetWriteCounterOffset() % IDQueue::kCacheLine, 0u);
    EXPECT_EQ(IDQueue::GetReadCounterOffset() % IDQueue::kCacheLine, 0u);
    EXPECT_GE(IDQueue::GetReadCounterOffset() - IDQueue::GetWriteCounterOffset(), IDQueue::kCacheLine);

    IDQueue queue(kMemTempAlloc);
    int32_t value = 0;
    EXPECT_FALSE(queue.Peek(value));
    EXPECT_TRUE(queue.IsEmpty());
    for (int32_t i = 0; i < 1024 + 2048 + 1; ++i)
        ASSERT_TRUE(queue.Push(i));
    ASSERT_EQ(queue.GetBlockCount(), 3u);
    EXPECT_EQ(queue.GetBlockCapacity(0), 1024u);
    EXPECT_EQ(queue.GetBlockCapacity(1), 2048u);
    EXPECT_EQ(queue.GetBlockCapacity(2), 4096u);
    for (int32_t i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE(queue.Peek(value));
        queue.Pop();
    }
    EXPECT_EQ(queue.GetBlockCount(), 3u) << "freed only when the reader moves past it";
    ASSERT_TRUE(queue.Peek(value));
    EXPECT_EQ(value, 1024);
    EXPECT_EQ(queue.GetBlockCount(), 2u);
}

TEST(SingleProducerBlockQueue, AMillionIdsFromAnotherThreadArriveCompleteAndInOrder)
{
    constexpr int32_t kCount = 1000000;
    IDQueue queue(kMemTempAlloc);
    std::thread producer([&queue] {
        for (int32_t i = 0; i < kCount; ++i)
            queue.Push(i);
    });
    int32_t expected = 0;
    bool ordered = true;
    while (expected < kCount)
    {
        int32_t value = -1;
        if (!queue.Peek(value))
        {
            ThreadYield();
            continue;
        }
        ordered = ordered && value == expected;
        queue.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TimeSliceAwakeFromLoadQueue, UploadsWaitUntilDoneAndHoldWhatFollows)
{
    TimeSliceAwakeFromLoadQueue queue;
    AsyncUploadCommand command;
    command.version = 5;
    queue.AddUpload(AsyncUploadHandle{&command, 5}, 100);
    queue.AddInstanceID(102);
    EXPECT_FALSE(queue.IntegrateTimeSliced(4));
    int32_t next = 0;
    ASSERT_TRUE(queue.GetInstanceIDQueue().Peek(next)) << "the ids wait behind the upload";
    EXPECT_FALSE(queue.IntegrateTimeSliced(0)) << "no budget, nothing integrated";
    command.version = 6;
    EXPECT_TRUE(queue.IntegrateTimeSliced(4));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TimeSliceAwakeFromLoadQueue, ABusyLoadingSetEndsTheSlice)
{
    std::atomic<int> stage{0};
    std::thread holder([&stage] {
        GetPersistentManager().Lock(kLoadingMutexHeld);
        stage = 1;
        while (stage != 2)
            ThreadSleep(0.001);
        GetPersistentManager().Unlock(kLoadingMutexHeld);
    });
    while (stage != 1)
        ThreadSleep(0.001);
    TimeSliceAwakeFromLoadQueue queue;
    queue.AddInstanceID(200);
    EXPECT_FALSE(queue.IntegrateTimeSliced(4));
    EXPECT_FALSE(queue.IsEmpty());
    stage = 2;
    holder.join();
    EXPECT_TRUE(queue.IntegrateTimeSliced(4));
}
} // namespace
