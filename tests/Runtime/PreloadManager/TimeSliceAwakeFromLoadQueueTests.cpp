// The lock-free queues from the loading thread to the main thread and the
// time-sliced integration over them.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Runtime/Allocator/FailingHeap.h"
#include "tests/Support/LogCapture.h"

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

TEST(SingleProducerBlockQueue, EntriesBeyondTheMaximumAreDroppedUntilTheReaderFreesABlock)
{
    EXPECT_EQ(TimeSliceAwakeFromLoadQueue().GetInstanceIDQueue().GetMaxCapacity(), 4294967295u);
    IDQueue queue(kMemTempAlloc, 1536);
    for (int32_t i = 0; i < 1536; ++i)
        ASSERT_TRUE(queue.Push(i));
    ASSERT_EQ(queue.GetBlockCount(), 2u);
    EXPECT_EQ(queue.GetBlockCapacity(1), 512u) << "the last block is cut to the maximum";
    EXPECT_FALSE(queue.Push(1536));
    EXPECT_EQ(queue.GetLiveCapacity(), 1536u);
    int32_t value = 0;
    for (int32_t i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE(queue.Peek(value));
        queue.Pop();
    }
    ASSERT_TRUE(queue.Peek(value)) << "reading on frees the first block";
    EXPECT_EQ(value, 1024);
    EXPECT_EQ(queue.GetLiveCapacity(), 512u);
    EXPECT_TRUE(queue.Push(1537));
    EXPECT_EQ(queue.GetBlockCapacity(1), 1024u);
    std::vector<int32_t> rest;
    while (queue.Peek(value))
    {
        rest.push_back(value);
        queue.Pop();
    }
    ASSERT_EQ(rest.size(), 513u);
    EXPECT_EQ(rest.back(), 1537) << "the dropped entry is gone, the later one came through";
}

TEST(SingleProducerBlockQueue, ABlockThatCannotBeAllocatedDropsEntriesWithOneErrorPerQueue)
{
    TimeSliceAwakeFromLoadQueue queue;
    ScopedLogCapture log;
    uint64_t refused = 0;
    {
        // Blocks of a mebibyte and more cannot be had.
        FailingHeapScope heap(1 << 20);
        for (int32_t i = 0; i < 300000; ++i)
            refused += queue.AddInstanceID(i) ? 0 : 1;
    }
    EXPECT_EQ(refused, 300000u - (1024u << 8) + 1024u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message,
              "The time-sliced awake queue of instance ids could not allocate a block of 262144 entries; entries are dropped until one can be allocated.");
    EXPECT_TRUE(queue.AddInstanceID(300000)) << "the heap is back";
    AsyncUploadCommand command;
    EXPECT_TRUE(queue.AddUpload(AsyncUploadHandle{&command, 1}, 1));
    EXPECT_EQ(log.Count(), 1u);
    queue.Free();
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
