/*
 * Checks how ranged tasks split their items into blocks and run one job per block, both without a
 * job queue and on real workers. The splitting cases pin the arithmetic first; the marking task
 * then shows that the items land in the blocks this arithmetic predicts. The worker count used for
 * splitting can be overridden for the whole process, so the test that sets it puts back -1 at its
 * end. Tests that create a job queue destroy it only after their fences are done. The last test
 * chains tasks in one batch by passing fences on by hand.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Marks each item with the block that visited it.
class MarkingTask final : public r2RangedTask
{
public:
    // Marks start at -1, which is no block number, so an item that no job visited stands out.
    MarkingTask(int32_t count, int32_t perJob) : r2RangedTask(nullptr, perJob), marks(static_cast<size_t>(count), -1) {}
    int32_t GetItemCount() const override { return static_cast<int32_t>(marks.size()); }
    void Execute() override { Run(Job, true); }

    // A static function receives the task as a plain pointer. Blocks cover separate item ranges,
    // so the marks need no lock, while the job counter is shared between workers and has to be
    // atomic.
    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<MarkingTask*>(self);
        const r2BlockItems items = task->Block(block);
        for (int32_t i = items.begin; i < items.end; ++i)
            task->marks[static_cast<size_t>(i)] = static_cast<int>(block);
        task->jobs.fetch_add(1);
    }

    std::vector<int> marks;
    std::atomic<int> jobs{0};
};

// A chain link that logs its number when its job runs.
class LoggingBatchTask final : public r2BatchRangedTask
{
public:
    // With a minimum of one item per job, a count of 1 gives one block and a count of 0 gives
    // none. The log is held by reference and must outlive the jobs.
    LoggingBatchTask(JobBatch* batch, int32_t count, int number, std::vector<int>& log)
        : r2BatchRangedTask(batch, nullptr, 1), m_count(count), m_number(number), m_log(log)
    {
    }
    int32_t GetItemCount() const override { return m_count; }
    JobFence Schedule(const JobFence& dependsOn) override { return ScheduleRanged(Job, dependsOn); }

    static void Job(void* self, uint32_t)
    {
        auto* task = static_cast<LoggingBatchTask*>(self);
        // This push takes no lock; it relies on the fences to keep two links of the chain from
        // running at once.
        task->m_log.push_back(task->m_number);
    }

private:
    int32_t m_count;
    int m_number;
    std::vector<int>& m_log;
};

struct SplitCase
{
    uint64_t items;
    uint64_t perJob;
    int workers;
    int blocks;
    uint64_t firstBlockSize;
};
} // namespace

TEST(R2TaskTest, SplittingFollowsTheWorkerCountThePerJobMinimumAndTheSixteenBlockCap)
{
    // With workers, the block count is the smallest of 2 x workers + 2, the items divided by the
    // per-job minimum and rounded up, and 16. So 100 workers would allow 202 blocks, cut to 16 of
    // 6250 items, and 10 items at 3 per job give blocks of 3, 3, 3 and 1.
    const SplitCase cases[] = {
        {500, 50, 0, 1, 500},    // no workers: one block
        {1, 250, 3, 1, 1},       // fewer items than a job takes
        {1000, 50, 3, 8, 125},   // min(2 x 3 + 2, 20, 16)
        {100000, 1, 100, 16, 6250},
        {10, 3, 8, 4, 3},        // the last block takes the rest
    };
    for (const SplitCase& c : cases)
    {
        BlockRange ranges[kMaxBlockRanges];
        const int blocks = SplitIntoBlockRangesForWorkerCount(ranges, c.items, c.perJob, c.workers);
        ASSERT_EQ(blocks, c.blocks) << c.items << " items, " << c.workers << " workers";
        EXPECT_EQ(ranges[0].rangeSize, c.firstBlockSize);
        // Each block must start where the running sum stands, which catches gaps and overlaps; the
        // final sum catches a missing tail.
        uint64_t covered = 0;
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_EQ(ranges[b].startIndex, covered);
            covered += ranges[b].rangeSize;
        }
        EXPECT_EQ(covered, c.items);
    }
}

TEST(R2TaskTest, ARangedTaskVisitsEveryItemOnceInBlockOrderAndSchedulesNothingWithoutItems)
{
    // No queue exists here, yet three pretended workers give 2 x 3 + 2 = 8 blocks of 125 items, so
    // item 124 belongs to block 0 and item 125 to block 1.
    r2SetTaskWorkerCountOverride(3);
    MarkingTask task(1000, 50);
    task.Execute();
    EXPECT_EQ(task.m_blockCount, 8);
    EXPECT_EQ(task.jobs.load(), 8);
    for (size_t i = 0; i < task.marks.size(); ++i)
        ASSERT_EQ(task.marks[i], static_cast<int>(i / 125)) << i;

    MarkingTask empty(0, 50);
    empty.Execute();
    EXPECT_EQ(empty.m_blockCount, 0);
    EXPECT_EQ(empty.jobs.load(), 0);
    EXPECT_FALSE(empty.m_fence.NamesGroup());
    r2SetTaskWorkerCountOverride(-1);
}

TEST(R2TaskTest, ARangedTaskOnRealWorkersCoversItsItemsAndEmptiesItsFence)
{
    CreateJobQueue("Rigid2D task test", "Rigid2D worker", 3);
    MarkingTask task(1000, 50);
    task.Execute();
    // Execute waits for its jobs, so the marks can be read at once without a call to Sync.
    EXPECT_FALSE(task.m_fence.NamesGroup());
    EXPECT_EQ(task.jobs.load(), task.m_blockCount);
    EXPECT_EQ(std::count(task.marks.begin(), task.marks.end(), -1), 0);
    DestroyJobQueue();
}

TEST(R2TaskTest, ASingleBlockTaskRunForAnImmediateSyncRunsOnTheCallingThreadAndMoreBlocksOnTheQueue)
{
    CreateJobQueue("Rigid2D single block test", "Rigid2D worker", 3);
    struct ThreadTask final : r2RangedTask
    {
        ThreadTask(int32_t count, int32_t perJob) : r2RangedTask(nullptr, perJob), count(count) {}
        int32_t GetItemCount() const override { return count; }
        void Execute() override { RunSingleBlockHere(Job); }
        static void Job(void* self, uint32_t block)
        {
            auto* task = static_cast<ThreadTask*>(self);
            task->threads[block] = std::this_thread::get_id();
            task->jobs.fetch_add(1);
        }
        int32_t count;
        std::thread::id threads[kMaxBlockRanges];
        std::atomic<int> jobs{0};
    };
    // 40 items lie under the minimum of 250, so there is one block and its job runs inside
    // Execute.
    ThreadTask single(40, 250);
    single.Execute();
    EXPECT_EQ(single.m_blockCount, 1);
    EXPECT_EQ(single.jobs.load(), 1) << "done before any sync";
    EXPECT_EQ(single.threads[0], std::this_thread::get_id());
    EXPECT_FALSE(single.m_fence.NamesGroup());

    ThreadTask several(1000, 50);
    several.Execute();
    EXPECT_TRUE(several.m_fence.NamesGroup());
    // The sync must come before the counter is read and before the queue is destroyed.
    several.Sync();
    EXPECT_EQ(several.jobs.load(), several.m_blockCount);
    EXPECT_GT(several.m_blockCount, 1);
    DestroyJobQueue();
}

TEST(R2TaskTest, AChainPassesOverAnEmptyRangedTaskSoTheNextDependsOnTheOneBefore)
{
    CreateJobQueue("Rigid2D chain test", "Rigid2D worker", 2);
    {
        std::vector<int> log;
        JobBatch batch(0, JobBatch::kUnlimited);
        LoggingBatchTask first(&batch, 1, 1, log);
        LoggingBatchTask empty(&batch, 0, 2, log);
        LoggingBatchTask last(&batch, 1, 3, log);
        const JobFence afterFirst = first.Schedule(JobFence());
        EXPECT_TRUE(afterFirst.NamesGroup());
        // An empty link hands back the fence it was given. An empty fence instead would lose the
        // order between the links on either side of it.
        EXPECT_EQ(empty.Schedule(afterFirst), afterFirst);
        EXPECT_EQ(empty.m_blockCount, 0);
        JobFence done = last.Schedule(afterFirst);
        batch.KickJobs();
        SyncFence(done);
        EXPECT_EQ(log, (std::vector<int>{1, 3}));
    }
    DestroyJobQueue();
}
