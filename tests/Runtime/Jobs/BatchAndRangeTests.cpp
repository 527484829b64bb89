// Job batches and block ranges.
#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Jobs/JobTestSupport.h"

TEST(JobBatch, KicksItselfAtMaxJobsAndWorkerCountMeansWorkers)
{
    std::unique_ptr<JobQueue> queue = MakeTestQueue(1);
    WorkerBlocker blocker;
    // With the only worker held, kicked jobs stay in the queue, so the checks on the batch do not
    // race with their execution.
    blocker.Block(*queue);
    std::atomic<int> counter{0};
    JobFence fences[4];
    {
        JobBatch batch(0, 4, queue.get());
        for (int i = 0; i < 3; ++i)
            batch.ScheduleJob(fences[i], &Increment, &counter);
        EXPECT_TRUE(batch.HasPendingGroups());
        EXPECT_EQ(batch.GetPendingJobs(), 3);
        // The limit is 4, so this call reaches it and the batch kicks without being asked. The
        // pending count drops from 3 to 0, not to 4.
        batch.ScheduleJob(fences[3], &Increment, &counter);
        EXPECT_FALSE(batch.HasPendingGroups()) << "the fourth job kicks";
        EXPECT_EQ(batch.GetPendingJobs(), 0);
    }
    // kWorkerCount is not a limit itself: it is resolved against the queue the batch was given, 1
    // here and 3 for the next queue.
    EXPECT_EQ(JobBatch(0, JobBatch::kWorkerCount, queue.get()).GetMaxJobs(), 1);
    std::unique_ptr<JobQueue> three = MakeTestQueue(3);
    EXPECT_EQ(JobBatch(0, JobBatch::kWorkerCount, three.get()).GetMaxJobs(), 3);
    // Must come before the waits, as the worker is still held until now. The waiting thread may
    // also run jobs itself.
    blocker.Release();
    for (const JobFence& fence : fences)
        queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    EXPECT_EQ(counter.load(), 4);
}

TEST(JobBatch, WaitingOnUnkickedGroupRunsIt)
{
    std::unique_ptr<JobQueue> queue = MakeTestQueue(1);
    std::atomic<int> counter{0};
    JobBatch batch(0, JobBatch::kUnlimited, queue.get());
    JobFence single;
    JobFence each;
    batch.ScheduleJob(single, &Increment, &counter);
    // Depends on the single job, so waiting for this group has to bring that one along: 1 + 5
    // iterations + 1 completion = 7.
    batch.ScheduleJobForEach(
        each, [](void* data, uint32_t) { Increment(data); }, &counter, 5, &Increment, &single);
    // Nothing has been kicked, so no worker can take these jobs. The wait finishes only because
    // kJobWaitRunJobs lets this thread run the group and its dependency.
    queue->WaitForGroup(each.group, each.tag, kJobWaitRunJobs);
    EXPECT_EQ(counter.load(), 7) << "one job, five iterations and the completion";
    // Running the groups does not take them out of the batch. It still holds them until the kick.
    EXPECT_TRUE(batch.HasPendingGroups());
    batch.KickJobs();
    EXPECT_FALSE(batch.HasPendingGroups());
    // The worker drops the batch's references; both groups go back to the pool.
    ASSERT_TRUE(WaitUntilTrue([&] { return single.group->m_Count.load() == 0 && each.group->m_Count.load() == 0; }));
}

namespace
{
// Each call takes the next number of the run; the completion and the
// dependent job note theirs, the iterations count how many ran before them.
struct BatchRunLog
{
    // Iterations may run on two workers at once, so the two counters are atomic. The plain fields
    // are each written by one job and read only after the wait on the dependent job.
    std::atomic<int> next{0};
    std::atomic<int> iterations{0};
    int iterationsAtCompletion = -1;
    int completionTurn = -1;
    int dependentTurn = -1;
};
}

TEST(JobBatch, HeldUntilKickedThenCompletionAndDependentRunInOrder)
{
    std::unique_ptr<JobQueue> queue = MakeTestQueue(2);
    // Both workers must be asleep first. Then the probe below really wakes one, and its search for
    // more work happens after the batch was filled.
    ASSERT_TRUE(WaitUntilTrue([&] { return queue->GetSleepingWorkerCount() == 2; }));
    const int32_t pendingBefore = queue->GetPendingJobs();
    BatchRunLog log;
    JobBatch batch(0, JobBatch::kUnlimited, queue.get());
    JobFence each;
    JobFence dependent;
    batch.ScheduleJobForEach(
        each,
        [](void* data, uint32_t) {
            auto* log = static_cast<BatchRunLog*>(data);
            log->next.fetch_add(1);
            log->iterations.fetch_add(1);
        },
        &log, 8,
        [](void* data) {
            auto* log = static_cast<BatchRunLog*>(data);
            // Reads the count before taking a turn. If the completion ran early, this would be
            // less than 8.
            log->iterationsAtCompletion = log->iterations.load();
            log->completionTurn = log->next.fetch_add(1);
        },
        nullptr);
    batch.ScheduleJob(
        dependent, [](void* data) { static_cast<BatchRunLog*>(data)->dependentTurn = static_cast<BatchRunLog*>(data)->next.fetch_add(1); },
        &log, &each);
    // Eight iterations and the dependent job make 9. The completion is not counted as a job of its
    // own.
    EXPECT_EQ(queue->GetPendingJobs(), pendingBefore + 9) << "appended jobs are counted";
    // A worker that runs a released job looks for more before it sleeps
    // again: the batch's groups are not among what it finds.
    std::atomic<int> probe{0};
    const JobFence probeFence = queue->CreateSingleJobGroup(&Increment, &probe, JobFence(), kJobScheduleReleaseNow);
    // kJobWaitNoJobs keeps this thread from running the probe, so a worker must have done it and
    // then looked for more.
    queue->WaitForGroup(probeFence.group, probeFence.tag, kJobWaitNoJobs);
    ASSERT_EQ(probe.load(), 1);
    ASSERT_TRUE(WaitUntilTrue([&] { return queue->GetSleepingWorkerCount() == 2; }));
    EXPECT_EQ(log.next.load(), 0) << "nothing runs before the kick";
    // Until a group is done, its own tag stands two below the tag in its fence. This shows both
    // groups as unfinished without waiting on them.
    EXPECT_EQ(TagOf(each.group), each.tag - 2);
    EXPECT_EQ(TagOf(dependent.group), dependent.tag - 2);

    batch.KickJobs();
    queue->WaitForGroup(dependent.group, dependent.tag, kJobWaitNoJobs);
    EXPECT_EQ(log.iterationsAtCompletion, 8);
    // Turns are numbered from 0: the iterations take 0 to 7 in some order, the completion takes 8
    // and the dependent job 9.
    EXPECT_EQ(log.completionTurn, 8);
    EXPECT_EQ(log.dependentTurn, 9);
    EXPECT_TRUE(queue->IsFenceDone(each));
    EXPECT_EQ(queue->GetPendingJobs(), pendingBefore);
    ASSERT_TRUE(WaitUntilTrue([&] { return each.group->m_Count.load() == 0 && dependent.group->m_Count.load() == 0; }));
}

TEST(JobBatch, GlobalBatchExists)
{
    ASSERT_NE(GetGlobalJobBatch(), nullptr);
    // The shared batch has no limit, so it does not kick by job count. Without the explicit kick
    // below, the job would stay in the batch.
    EXPECT_EQ(GetGlobalJobBatch()->GetMaxJobs(), JobBatch::kUnlimited);
    std::atomic<int> counter{0};
    JobFence fence;
    GetGlobalJobBatch()->ScheduleJob(fence, &Increment, &counter);
    GetGlobalJobBatch()->KickJobs();
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 1);
}

TEST(BlockRanges, Splitting)
{
    struct Case
    {
        const char* name;
        uint64_t items;
        uint64_t minimum;
        int workers;
        int blocks;
        uint64_t firstSize;
        uint64_t lastSize;
    };
    // The minimum guides the number of blocks and is not a floor for their size: 20 items at a
    // minimum of 16 give two blocks of 10. However many workers there are, 16 blocks is the most,
    // so 100000 items make blocks of 6250. Zero items give zero blocks, but zero workers still
    // give one.
    const Case cases[] = {
        {"3 workers, 1000 items, 16 minimum", 1000, 16, 3, 8, 125, 125},
        {"no workers", 1000, 16, 0, 1, 1000, 1000},
        {"few items", 20, 16, 7, 2, 10, 10},
        {"never above 16", 100000, 1, 64, 16, 6250, 6250},
        {"nothing", 0, 16, 3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlockRange ranges[kMaxBlockRanges];
        const int blocks = SplitIntoBlockRangesForWorkerCount(ranges, c.items, c.minimum, c.workers);
        ASSERT_EQ(blocks, c.blocks);
        // With no blocks there is no first range to check, and blocks - 1 would index before the
        // array.
        if (blocks == 0)
            continue;
        EXPECT_EQ(ranges[0].rangeSize, c.firstSize);
        EXPECT_EQ(ranges[blocks - 1].rangeSize, c.lastSize);
        // The end of the last range equals the item count only if no items were lost or added at
        // the tail.
        EXPECT_EQ(GetEndOfBlockRanges(ranges, blocks), c.items);
    }
}

TEST(BlockRanges, TenItemsInThreeBlocks)
{
    BlockRange ranges[3];
    ASSERT_EQ(SplitIntoBlockRanges(ranges, 10, 3), 3);
    // The block size is rounded up: 10 / 3 gives 4, so the blocks hold 4, 4 and the remaining 2.
    // Each range also stores the total of 3.
    const BlockRange expected[3] = {{0, 4, 3}, {4, 4, 3}, {8, 2, 3}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, expected[i].startIndex);
        EXPECT_EQ(ranges[i].rangeSize, expected[i].rangeSize);
        EXPECT_EQ(ranges[i].rangesTotal, expected[i].rangesTotal);
    }
}

TEST(BlockRanges, StealAndEnd)
{
    BlockRange ranges[3] = {{0, 4, 3}, {4, 0, 3}, {8, 2, 3}};
    // A thief takes from the back: range 2 covers items 8 and 9, so 9 goes first and the size
    // drops to 1. Range 1 is empty and is passed over, and range 0 is the caller's own.
    EXPECT_EQ(StealFromBlockRanges(ranges, 3, 0), 9);
    EXPECT_EQ(ranges[2].rangeSize, 1u);
    EXPECT_EQ(StealFromBlockRanges(ranges, 3, 0), 8);
    EXPECT_EQ(StealFromBlockRanges(ranges, 3, 0), -1) << "only the own range is left";
    // Range 2 still starts at 8 but is empty now, so the end is that of range 0, 0 + 4. Empty
    // ranges do not count, and when all are empty the answer is 0, even with a start of 5.
    EXPECT_EQ(GetEndOfBlockRanges(ranges, 3), 4u);
    BlockRange empty[2] = {{0, 0, 2}, {5, 0, 2}};
    EXPECT_EQ(GetEndOfBlockRanges(empty, 2), 0u);
}

TEST(BlockRanges, CappedBlockCount)
{
    // Here the worker count is the limit: 1000 items at 16 would allow far more blocks, but 3
    // workers get 3, where the uncapped split above makes 8. Zero workers still get one block.
    EXPECT_EQ(BlockCountForWorkerCountCapped(1000, 16, 3), 3);
    EXPECT_EQ(BlockCountForWorkerCountCapped(1000, 16, 1), 1);
    EXPECT_EQ(BlockCountForWorkerCountCapped(10, 16, 7), 1) << "below 2 answers 1";
    EXPECT_EQ(BlockCountForWorkerCountCapped(1000, 16, 0), 1);
}

TEST(BlockRanges, PackerFillsBlocksAcrossSources)
{
    BlockPacker packer(4);
    // Blocks hold 4 items, so 6 become a full block and a range of 2 that leaves room for 2 more.
    const BlockPacker::Added first = packer.AddSource(6);
    EXPECT_EQ(first.firstRange, 0u);
    EXPECT_EQ(first.rangeCount, 2u);
    // Two of the three items fill the open block and the last one starts a new block, so this
    // source also needs two ranges.
    const BlockPacker::Added second = packer.AddSource(3);
    EXPECT_EQ(second.firstRange, 2u);
    EXPECT_EQ(second.rangeCount, 2u);
    ASSERT_EQ(packer.GetBlockCount(), 3u);
    // Block 0: source 0 items 0..3; block 1: source 0 items 4..5, source 1 items 0..1; block 2: source 1 item 2.
    const auto& ranges = packer.GetRanges();
    const auto& ids = packer.GetSourceIds();
    // Offsets count within the source, not within the block, which is why the third range starts
    // again at 0.
    const BlockPacker::Range expected[4] = {{0, 4}, {4, 2}, {0, 2}, {2, 1}};
    const int32_t expectedIds[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ranges[i].offset, expected[i].offset);
        EXPECT_EQ(ranges[i].count, expected[i].count);
        EXPECT_EQ(ids[i], expectedIds[i]);
    }
    // Ranges 1 and 2 belong to different sources, yet share this block.
    EXPECT_EQ(packer.GetBlocks()[1].firstRange, 1u);
    EXPECT_EQ(packer.GetBlocks()[1].rangeCount, 2u);
}

TEST(BlockRanges, ParallelForOverRangesWithStealing)
{
    constexpr uint64_t kItems = 10000;
    struct State
    {
        BlockRange ranges[kMaxBlockRanges];
        int count = 0;
        std::atomic<int> hits[kItems];
        std::mutex stealLock;
    };
    auto state = std::make_unique<State>();
    for (auto& hit : state->hits)
        hit.store(0);
    // One range per job index. The count must be stored before scheduling, because the jobs pass
    // it on when they steal.
    state->count = SplitIntoBlockRangesForWorkers(state->ranges, kItems, 64);
    JobFence fence;
    ScheduleJobForEach(
        fence,
        [](void* data, uint32_t index) {
            State* const s = static_cast<State*>(data);
            for (;;)
            {
                int64_t item;
                {
                    // One lock covers both taking and stealing, since a thief changes another
                    // job's range. Without it an owner and a thief could both take the last item.
                    // It is released before the item is worked on.
                    std::lock_guard<std::mutex> lock(s->stealLock);
                    BlockRange& own = s->ranges[index];
                    if (own.rangeSize > 0)
                    {
                        // The owner takes from the front while thieves take from the back: {0, 4}
                        // gives item 0 and becomes {1, 3}.
                        item = static_cast<int64_t>(own.startIndex);
                        ++own.startIndex;
                        --own.rangeSize;
                    }
                    else
                    {
                        item = StealFromBlockRanges(s->ranges, s->count, static_cast<int>(index));
                    }
                }
                // A negative item means the own range and all the others are empty. Ranges only
                // shrink, so no work can turn up later and the job may end.
                if (item < 0)
                    return;
                s->hits[item].fetch_add(1);
            }
        },
        state.get(), static_cast<uint32_t>(state->count), nullptr);
    SyncFence(fence);
    // Exactly 1 catches both faults: 0 is an item nobody took, and 2 is one taken by both owner
    // and thief.
    for (uint64_t i = 0; i < kItems; ++i)
        ASSERT_EQ(state->hits[i].load(), 1) << i;
}
