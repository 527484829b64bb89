/*
 * Checks the two end-of-frame queues, one for this frame and one for the next, which are static
 * and so shared by all tests. Callbacks are queued by address, and Run works through the current
 * queue, including items added to it meanwhile, before the next-frame items get their turn.
 * Recorders append their ids to a global list that shows the order; counting callbacks show that
 * items queued from several threads run once each on the main thread.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"

namespace
{
std::vector<int> gRan;

class Recorder final : public EndOfFrameCallback
{
public:
    explicit Recorder(int id, Recorder* queueWhenRun = nullptr, bool queueForNextFrame = false)
        : m_ID(id), m_QueueWhenRun(queueWhenRun), m_QueueForNextFrame(queueForNextFrame)
    {
    }
    void Invoke() override
    {
        gRan.push_back(m_ID);
        // Queuing from inside Invoke puts the new item in while a queue is being run, which is the
        // case the first test needs.
        if (m_QueueWhenRun)
            Enqueue(m_QueueWhenRun, m_QueueForNextFrame);
    }

private:
    int m_ID;
    Recorder* m_QueueWhenRun;
    bool m_QueueForNextFrame;
};

class EndOfFrameCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Run first, clear second: a recorder left in a queue would write its id to the list.
        EndOfFrameCallback::RunBothQueues();
        gRan.clear();
    }
    void TearDown() override { EndOfFrameCallback::RunBothQueues(); }
};

TEST_F(EndOfFrameCallbackTest, ThisFrameItemsRunNowAndNextFrameItemsAtTheFollowingRun)
{
    // The items live on the stack, so the queue must not delete them, and they have to be run
    // before the test returns.
    Recorder queuedDuringRunForNext(4);
    Recorder queuedDuringRunForThis(3);
    Recorder first(1, &queuedDuringRunForThis, false);
    Recorder second(2, &queuedDuringRunForNext, true);
    Recorder nextFrame(5);
    EndOfFrameCallback::Enqueue(&first, false);
    EndOfFrameCallback::Enqueue(&nextFrame, true);
    EndOfFrameCallback::Enqueue(&second, false);
    // A null item is ignored, so the count below is 3 and not 4.
    EndOfFrameCallback::Enqueue(nullptr, false);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 3u);

    EndOfFrameCallback::Run();
    // An item queued for this frame while the queue runs joins the same run.
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3}));
    // Left are 5, queued before the run, and 4, which item 2 queued behind it. The next run
    // therefore gives 5, 4.
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 2u);
    EndOfFrameCallback::Run();
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 3, 5, 4}));
    EndOfFrameCallback::Run();
    EXPECT_EQ(gRan.size(), 5u) << "each item runs once; the queue keeps nothing";
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
}

TEST_F(EndOfFrameCallbackTest, CleanUpRunsTheCurrentQueueThenTheOther)
{
    Recorder next(2);
    Recorder current(1);
    // Queued in the opposite order to the expected one, so the result depends on the queue and not
    // on the time of queuing.
    EndOfFrameCallback::Enqueue(&next, true);
    EndOfFrameCallback::Enqueue(&current, false);
    EndOfFrameCallback::RunBothQueues();
    EXPECT_EQ(gRan, (std::vector<int>{1, 2}));
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
}

// Counts its runs and the thread they ran on.
class CountingCallback final : public EndOfFrameCallback
{
public:
    void Invoke() override
    {
        // Relaxed order is enough, because the totals are read only after the producers have been
        // joined and the last runs are over.
        runs.fetch_add(1, std::memory_order_relaxed);
        ranElsewhere = ranElsewhere || std::this_thread::get_id() != mainThread;
    }
    std::atomic<int> runs{0};
    std::thread::id mainThread;
    bool ranElsewhere = false;
};

TEST_F(EndOfFrameCallbackTest, ItemsFromFourThreadsRunOnceEachOnTheMainThread)
{
    constexpr int kThreads = 4;
    constexpr int kItemsPerThread = 10000;
    std::unique_ptr<CountingCallback[]> items(new CountingCallback[kThreads * kItemsPerThread]);
    // Set before the producers start, since the items are handed to the queue from then on.
    for (int i = 0; i < kThreads * kItemsPerThread; ++i)
        items[i].mainThread = std::this_thread::get_id();

    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
    {
        producers.emplace_back([&, t] {
            // Each thread has its own range, so thread 2's item 3 is index 20003. Odd items go to
            // the next frame's queue, even ones to this frame's.
            for (int i = 0; i < kItemsPerThread; ++i)
                EndOfFrameCallback::Enqueue(&items[t * kItemsPerThread + i], (i & 1) != 0);
            finished.fetch_add(1, std::memory_order_release);
        });
    }
    // Frames end while the producers still queue.
    while (finished.load(std::memory_order_acquire) < kThreads)
        EndOfFrameCallback::Run();
    for (std::thread& producer : producers)
        producer.join();
    // Two runs are needed: the first can leave items queued for the next frame, and the second
    // runs those.
    EndOfFrameCallback::Run();
    EndOfFrameCallback::Run();

    int wrongCount = 0;
    bool ranElsewhere = false;
    for (int i = 0; i < kThreads * kItemsPerThread; ++i)
    {
        // Counts lost items and items run twice alike.
        wrongCount += items[i].runs.load() != 1;
        ranElsewhere = ranElsewhere || items[i].ranElsewhere;
    }
    EXPECT_EQ(wrongCount, 0);
    EXPECT_FALSE(ranElsewhere);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
}
} // namespace
