// Groups, fences, dependencies, waiting, workers and manual fences.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Runtime/Jobs/JobTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Ranks the jobs that record into it: next is the rank to hand out, and order[id] keeps the rank
// of the job with that id, or -1 if it has not run. The slots are plain ints, so a test must wait
// for its jobs before it reads them.
struct OrderLog
{
    std::atomic<int> next{0};
    int order[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

struct OrderedJob
{
    OrderLog* log;
    int id;
};

void RecordOrder(void* data)
{
    OrderedJob* const job = static_cast<OrderedJob*>(data);
    // fetch_add returns the value before the addition, so the first job to get here stores 0. In a
    // chain that runs in order, the job with id 2 finds next at 2 and order[2] becomes 2.
    job->log->order[job->id] = job->log->next.fetch_add(1);
}

// Gives each test a queue of its own with a single worker. Once m_Blocker holds that worker,
// released jobs stay put until the test thread runs them in a helping wait or lets the worker go,
// which lets the tests look at states in between.
class JobQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Queue = MakeTestQueue(1); }
    void TearDown() override
    {
        // The release must come before the wait, because the blocking job ends only when it is
        // released. Tests that released the blocker themselves, or never used it, pass through
        // here as well, so both calls have to accept that.
        m_Blocker.Release();
        m_Queue->WaitForGroup(m_Blocker.fence.group, m_Blocker.fence.tag, kJobWaitRunJobs);
        // Members are destroyed in reverse order of declaration, so m_Blocker would go before
        // m_Queue. Resetting the queue here ends it while the blocker still exists.
        m_Queue.reset();
    }

    std::unique_ptr<JobQueue> m_Queue;
    WorkerBlocker m_Blocker;
};
}

// A group's tag advances by two over one use, and the fence holds the value it will reach at the
// end. If the tag is 10 at creation, the fence says 12 and reads as done once the group's tag gets
// there.
TEST_F(JobQueueTest, FenceNamesTheGroupAtTagPlusTwo)
{
    std::atomic<int> counter{0};
    JobGroup* const group = m_Queue->CreateJobGroup(1, m_Queue->GetRootFence());
    // CreateJobGroup(1, ...) leaves one job node at the head of m_Cell, and nothing has filled it
    // yet. The function and data have to be set before ScheduleGroup, since a worker may run the
    // node right after.
    static_cast<JobNode*>(group->m_Cell.GetHead())->Set(reinterpret_cast<void*>(&Increment), &counter, 0);
    // The tag is read before scheduling: once released, the group can run on the worker and its
    // tag can move at any moment.
    const uint32_t tag = TagOf(group);
    const JobFence fence = m_Queue->ScheduleGroup(group, kJobScheduleReleaseNow);
    EXPECT_EQ(fence.group, group);
    EXPECT_EQ(fence.tag, tag + 2);
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    EXPECT_TRUE(m_Queue->IsFenceDone(fence));
    EXPECT_EQ(counter.load(), 1);
}

// A group without jobs has nothing to wait for, so scheduling it answers the default fence rather
// than one naming the group. That fence reads as done.
TEST_F(JobQueueTest, EmptyGroupGivesCompleteNullFence)
{
    const JobFence fence = m_Queue->ScheduleGroup(m_Queue->CreateJobGroup(0, m_Queue->GetRootFence()), kJobScheduleReleaseNow);
    EXPECT_EQ(fence, JobFence());
    EXPECT_TRUE(m_Queue->IsFenceDone(fence));
}

// Group objects are used again, so the pointer in a fence does not tell one use from another; the
// tag does. The test gets the same group twice and checks that the old fence stays done while the
// new use is still pending.
TEST_F(JobQueueTest, FenceOfRecycledGroupReadsComplete)
{
    std::atomic<int> counter{0};
    m_Blocker.Block(*m_Queue);
    // With the worker held, this thread runs the job and recycles the group.
    JobFence old = m_Queue->CreateSingleJobGroup(&Increment, &counter, m_Queue->GetRootFence(), kJobScheduleReleaseNow);
    m_Queue->WaitForGroup(old.group, old.tag, kJobWaitRunJobs);
    ASSERT_EQ(counter.load(), 1);
    // The pool hands back the most recently recycled group: find its next use.
    JobFence reuse;
    std::vector<JobFence> held;
    // Deferred groups remain in use, so every pass takes a different group out of the pool until
    // the old one comes up. The limit of 64 ends the search if it does not, and the assertion
    // below then reports it.
    for (int i = 0; i < 64 && reuse.group != old.group; ++i)
    {
        reuse = m_Queue->CreateSingleJobGroup(&Increment, &counter, m_Queue->GetRootFence(), kJobScheduleDeferred);
        held.push_back(reuse);
    }
    ASSERT_EQ(reuse.group, old.group);
    EXPECT_GE(reuse.tag, old.tag + 2);
    EXPECT_FALSE(m_Queue->IsFenceDone(reuse));
    EXPECT_TRUE(m_Queue->IsFenceDone(old)) << "the old use's tag has moved on";
    m_Blocker.Release();
    // The held jobs point at counter on this stack, so all of them have to finish before the test
    // returns. Waiting also releases those that are still deferred.
    for (const JobFence& fence : held)
        m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
}

// Two parties can be last to let go of a deferred group: the thread that finishes its job and the
// queue that still lists it. The scheduler reference in m_Count decides which one recycles it, so
// that it enters the pool once.
TEST_F(JobQueueTest, ExactlyOnePartyRecyclesWhenWaiterFinishesQueuedGroup)
{
    std::atomic<int> counter{0};
    m_Blocker.Block(*m_Queue);
    const JobFence fence = m_Queue->CreateSingleJobGroup(&Increment, &counter, m_Queue->GetRootFence(), kJobScheduleDeferred);
    EXPECT_NE(fence.group->m_Count.load() & kJobGroupSchedulerReference, 0u);
    // The waiter releases and runs the held group; the queue still holds it.
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(m_Queue->IsFenceDone(fence));
    // The job's share of the count is gone and just the queue's bit is left. Recycling on the
    // finished job alone would let the group be used anew while the queue still points at it.
    EXPECT_EQ(fence.group->m_Count.load(), kJobGroupSchedulerReference) << "not recycled by the finishing thread";
    // The pool hands out the latest recycled group first, so had the waiter recycled this one, the
    // new group would be the same object.
    JobGroup* const other = m_Queue->CreateJobGroup(0, JobFence());
    EXPECT_NE(other, fence.group);
    m_Queue->ScheduleGroup(other, kJobScheduleReleaseNow);
    // The worker dequeues it, clears bit 31 and recycles it.
    m_Blocker.Release();
    m_Queue->WaitForGroup(m_Blocker.fence.group, m_Blocker.fence.tag, kJobWaitRunJobs);
    ASSERT_TRUE(WaitUntilTrue([&] { return fence.group->m_Count.load() == 0; }));
    // The count reads 0 a moment before the worker's push reaches the pool.
    const bool reused = WaitUntilTrue([&] {
        // The probe group is empty and scheduled at once, so it does not stay in use between
        // tries. Afterwards next serves for its address alone, because the group may already have
        // gone back.
        JobGroup* const next = m_Queue->CreateJobGroup(0, JobFence());
        m_Queue->ScheduleGroup(next, kJobScheduleReleaseNow);
        return next == fence.group;
    });
    EXPECT_TRUE(reused);
}

TEST_F(JobQueueTest, ForEachCompletionRunsOnceAfterAllIterationsBeforeFence)
{
    // The starting values are chosen to fail: if the completion did not run,
    // iterationsAtCompletion would stay -1 and fenceDoneAtCompletion would stay true.
    struct State
    {
        std::atomic<int> iterations{0};
        std::atomic<int> completions{0};
        int iterationsAtCompletion = -1;
        bool fenceDoneAtCompletion = true;
        JobFence fence;
        std::mutex mutex;
        std::set<ThreadId> iterationThreads;
        ThreadId completionThread{};
    } state;
    // The completion reads state.fence, which is assigned after CreateForEachGroup returns. With
    // the worker blocked and the group deferred, nothing can run before that assignment.
    m_Blocker.Block(*m_Queue);
    state.fence = m_Queue->CreateForEachGroup(
        [](void* data, uint32_t) {
            State* const s = static_cast<State*>(data);
            {
                // The worker and the waiting test thread may run iterations at the same time, and
                // std::set does not allow concurrent inserts.
                std::lock_guard<std::mutex> lock(s->mutex);
                s->iterationThreads.insert(GetCurrentThreadID());
            }
            s->iterations.fetch_add(1);
        },
        &state, 4,
        [](void* data) {
            State* const s = static_cast<State*>(data);
            s->completions.fetch_add(1);
            s->iterationsAtCompletion = s->iterations.load();
            // The completion still belongs to the group, so the tag has not reached the fence's
            // value here. Were the fence done already, a waiter could go on and destroy state
            // while this function writes to it.
            s->fenceDoneAtCompletion = JobQueue::IsGroupDone(s->fence.group, s->fence.tag);
            s->completionThread = GetCurrentThreadID();
        },
        m_Queue->GetRootFence(), kJobScheduleDeferred);
    m_Blocker.Release();
    m_Queue->WaitForGroup(state.fence.group, state.fence.tag, kJobWaitRunJobs);
    EXPECT_EQ(state.completions.load(), 1);
    EXPECT_EQ(state.iterationsAtCompletion, 4);
    EXPECT_FALSE(state.fenceDoneAtCompletion);
    // The completion runs on a thread that also ran an iteration, not on one brought in for it.
    // Which of the two threads that is depends on timing, hence the set.
    EXPECT_EQ(state.iterationThreads.count(state.completionThread), 1u);
    EXPECT_TRUE(m_Queue->IsFenceDone(state.fence));
}

TEST_F(JobQueueTest, JobOnHeldDeferredGroupIsReleasedWithIt)
{
    OrderLog log;
    OrderedJob first{&log, 0};
    OrderedJob second{&log, 1};
    m_Blocker.Block(*m_Queue);
    const JobFence held = m_Queue->CreateSingleJobGroup(&RecordOrder, &first, m_Queue->GetRootFence(), kJobScheduleDeferred);
    // The tag shows the stage of a group: with a fence tag of 12 it reads 10 while held, 11 once
    // released and 12 when done. The blocked worker keeps both groups from getting past 11 during
    // these checks.
    EXPECT_EQ(TagOf(held.group), held.tag - 2);
    const JobFence dependent = m_Queue->CreateSingleJobGroup(&RecordOrder, &second, held, kJobScheduleReleaseNow);
    EXPECT_EQ(TagOf(held.group), held.tag - 1) << "released by the dependent's schedule";
    EXPECT_EQ(TagOf(dependent.group), dependent.tag - 1);
    m_Blocker.Release();
    m_Queue->WaitForGroup(dependent.group, dependent.tag, kJobWaitRunJobs);
    EXPECT_EQ(log.order[0], 0);
    EXPECT_EQ(log.order[1], 1);
}

// Three groups are held, each depending on the one before, and the last is released at once.
// Releasing d has to walk back through c and b to a; stopping after one step would leave a held
// and the chain stuck.
TEST_F(JobQueueTest, DependencyWalkOverChainOfThree)
{
    OrderLog log;
    OrderedJob jobs[4] = {{&log, 0}, {&log, 1}, {&log, 2}, {&log, 3}};
    m_Blocker.Block(*m_Queue);
    const JobFence a = m_Queue->CreateSingleJobGroup(&RecordOrder, &jobs[0], m_Queue->GetRootFence(), kJobScheduleDeferred);
    const JobFence b = m_Queue->CreateSingleJobGroup(&RecordOrder, &jobs[1], a, kJobScheduleDeferred);
    const JobFence c = m_Queue->CreateSingleJobGroup(&RecordOrder, &jobs[2], b, kJobScheduleDeferred);
    const JobFence d = m_Queue->CreateSingleJobGroup(&RecordOrder, &jobs[3], c, kJobScheduleReleaseNow);
    for (const JobFence& fence : {a, b, c, d})
        EXPECT_EQ(TagOf(fence.group), fence.tag - 1);
    m_Blocker.Release();
    // Waiting for d covers the whole chain, since d cannot start before c has finished, nor c
    // before b, nor b before a. The log can be read after this one wait.
    m_Queue->WaitForGroup(d.group, d.tag, kJobWaitRunJobs);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(log.order[i], i);
}

TEST_F(JobQueueTest, WaitingOnHeldGroupRunsItsFirstJobHere)
{
    struct State
    {
        std::atomic<int> ran{0};
        ThreadId thread{};
    } state;
    m_Blocker.Block(*m_Queue);
    const JobFence fence = m_Queue->CreateSingleJobGroup(
        [](void* data) {
            State* const s = static_cast<State*>(data);
            s->thread = GetCurrentThreadID();
            s->ran.fetch_add(1);
        },
        &state, m_Queue->GetRootFence(), kJobScheduleDeferred);
    // The worker is blocked, so this wait can end only if it releases the deferred group and runs
    // the job on the calling thread. That is also why state.thread needs no lock: one thread
    // writes and reads it.
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    EXPECT_EQ(state.ran.load(), 1);
    EXPECT_TRUE(IsCurrentThread(state.thread));
}

// The sole worker waits inside its job for a second job. If that wait merely slept, no thread
// would be left to run the inner job and both waits would hang.
TEST_F(JobQueueTest, WorkerWaitingOnFenceRunsThatJobItself)
{
    struct State
    {
        JobQueue* queue;
        ThreadId outer{};
        ThreadId inner{};
    } state{m_Queue.get()};
    const JobFence outer = m_Queue->CreateSingleJobGroup(
        [](void* data) {
            State* const s = static_cast<State*>(data);
            s->outer = GetCurrentThreadID();
            const JobFence inner = s->queue->CreateSingleJobGroup(
                [](void* innerData) { static_cast<State*>(innerData)->inner = GetCurrentThreadID(); }, s,
                s->queue->GetRootFence(), kJobScheduleReleaseNow);
            // kJobWaitNoJobs does not stop a worker from running the very job it waits for; the
            // equal thread ids at the end of the test prove that it did.
            s->queue->WaitForGroup(inner.group, inner.tag, kJobWaitNoJobs);
        },
        &state, m_Queue->GetRootFence(), kJobScheduleReleaseNow);
    // The main thread does not help, so only the worker can run the inner job.
    m_Queue->WaitForGroup(outer.group, outer.tag, kJobWaitNoJobs);
    EXPECT_FALSE(IsCurrentThread(state.outer));
    EXPECT_EQ(state.inner, state.outer);
}

// Released jobs wait in the releasing thread's own queue. A thread that then
// blocks on something else leaves them to the worker, which must be woken from
// its sleep (it sleeps after a few microseconds without work) and steal them.
TEST_F(JobQueueTest, SleepingWorkerStealsJobsOfABlockedThread)
{
    for (int round = 0; round < 100; ++round)
    {
        // The pause is far longer than the few microseconds a worker stays up without work, so in
        // nearly every round the job meets a sleeping worker.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        std::atomic<bool> ran{false};
        const JobFence fence = m_Queue->CreateSingleJobGroup(
            [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran, m_Queue->GetRootFence(),
            kJobScheduleReleaseNow);
        ASSERT_TRUE(WaitUntilTrue([&] { return ran.load(); })) << "round " << round;
        // The flag is set inside the job, a little before its group is done. The wait closes that
        // gap, so no round starts with the last one's group still finishing.
        m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    }
}

// Workers that steal tiny single jobs hold off while the jobs' owner keeps
// scheduling; once the owner stops using its queue and waits elsewhere, they
// must still take every job it left.
TEST(JobQueueStealing, TinyJobsOfAnOwnerThatStopsUsingItsQueueAllRun)
{
    constexpr int kJobs = 2000;
    const std::unique_ptr<JobQueue> queue = MakeTestQueue(4, "Tiny");
    for (int round = 0; round < 3; ++round)
    {
        std::atomic<int> ran{0};
        std::vector<JobFence> fences;
        fences.reserve(kJobs);
        for (int i = 0; i < kJobs; ++i)
            fences.push_back(queue->CreateSingleJobGroup(&Increment, &ran, queue->GetRootFence(), kJobScheduleReleaseNow));
        // Looks at the fences without helping. A wait with kJobWaitRunJobs would run leftover jobs
        // on this thread and hide one that the workers had failed to take.
        const auto allDone = [&] {
            for (const JobFence& fence : fences)
            {
                if (!queue->IsFenceDone(fence))
                    return false;
            }
            return true;
        };
        ASSERT_TRUE(WaitUntilTrue(allDone)) << "round " << round << ": " << ran.load() << " of " << kJobs;
        // A fence is done only after its job has run, so with all 2000 fences done the counter
        // must stand at exactly 2000; more would mean that a job ran twice.
        EXPECT_EQ(ran.load(), kJobs);
    }
}

// Jobs released one after another while sleepers are still waking: later jobs
// lean on the wake-ups already sent, and none may be left with every worker
// asleep while the releasing thread does not help.
TEST(JobQueueWaking, EveryJobOfABurstRunsWhileSleepersAreStillWaking)
{
    const std::unique_ptr<JobQueue> queue = MakeTestQueue(4, "Burst");
    for (int round = 0; round < 60; ++round)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        // Burst sizes go from 1 to 9 and start over: round 0 gives 1, round 8 gives 9, round 9
        // gives 1 again. That covers bursts below, at and above the four workers, and 9 is also
        // the size of fences.
        const int burst = 1 + round % 9;
        std::atomic<int> ran{0};
        JobFence fences[9];
        for (int i = 0; i < burst; ++i)
            fences[i] = queue->CreateSingleJobGroup(&Increment, &ran, queue->GetRootFence(), kJobScheduleReleaseNow);
        ASSERT_TRUE(WaitUntilTrue([&] { return ran.load() == burst; })) << "round " << round << ": " << ran.load() << " of " << burst;
        // All jobs have counted by now, but their groups may still be finishing. Each is waited
        // for before the fences and the counter go out of scope.
        for (int i = 0; i < burst; ++i)
            queue->WaitForGroup(fences[i].group, fences[i].tag, kJobWaitRunJobs);
    }
}

// The releasing thread wakes only a few sleepers itself; the rest must be woken
// by the workers woken first, until every job that waits has a worker: here
// each job holds its worker until all of them run at once.
TEST(JobQueueWaking, SleepersWakeEachOtherUntilEveryWaitingJobHasAWorker)
{
    constexpr int kWorkers = 6;
    const std::unique_ptr<JobQueue> queue = MakeTestQueue(kWorkers, "Tree");
    for (int round = 0; round < 5; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::atomic<int> running{0};
        const JobFence fence = queue->CreateForEachGroup(
            [](void* data, uint32_t) {
                std::atomic<int>& count = *static_cast<std::atomic<int>*>(data);
                count.fetch_add(1);
                // An iteration keeps its worker until all six have arrived, so one worker cannot
                // serve two of them. kWorkers is a constant expression and needs no capture, which
                // lets the lambda convert to a plain function pointer.
                WaitUntilTrue([&count] { return count.load() >= kWorkers; });
            },
            &running, kWorkers, nullptr, queue->GetRootFence(), kJobScheduleReleaseNow);
        // This thread just polls. If it helped, it would take one iteration itself and five woken
        // workers would be enough to pass.
        ASSERT_TRUE(WaitUntilTrue([&] { return running.load() == kWorkers; })) << "round " << round << ": " << running.load();
        queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    }
}

// A job already running on the worker cannot be taken over, so the main thread has to sleep until
// it ends. The helper ends the job only after it has seen the main thread registered as a waiter.
TEST_F(JobQueueTest, MainThreadBlocksOnItsWaitingSemaphore)
{
    ASSERT_TRUE(IsMainThread());
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    struct State
    {
        std::atomic<bool>* release;
        std::atomic<bool>* started;
    } state{&release, &started};
    const JobFence fence = m_Queue->CreateSingleJobGroup(
        [](void* data) {
            State* const s = static_cast<State*>(data);
            s->started->store(true);
            WaitUntilTrue([s] { return s->release->load(); });
        },
        &state, m_Queue->GetRootFence(), kJobScheduleReleaseNow);
    // The wait below must not begin until the worker has the job. Otherwise the helping main
    // thread could pick it up itself and then sit in it, waiting for a release that depends on its
    // own waiter node.
    ASSERT_TRUE(WaitUntilTrue([&] { return started.load(); }));
    std::atomic<bool> waiterSeen{false};
    std::thread helper([&] {
        // A waiter node in the running group's dependants: the main thread sleeps.
        waiterSeen = WaitUntilTrue([&] { return fence.group->m_Cell.GetHead() != nullptr; });
        release.store(true);
    });
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    // The helper reads fence and writes waiterSeen and release, all on this stack, so it is joined
    // before the results are checked.
    helper.join();
    EXPECT_TRUE(waiterSeen.load());
    EXPECT_TRUE(m_Queue->IsFenceDone(fence));
}

// The one worker runs a job that only a kicked group's job can end; that
// group sits in the group queue, so only the helping main thread can take it.
// (A watchdog ends the job after a few seconds should the wait sleep instead.)
TEST_F(JobQueueTest, AHelpingWaitReleasesAndRunsAKickedGroupThatNoWorkerTakes)
{
    struct State
    {
        WorkerBlocker* blocker;
        std::atomic<bool> ran{false};
        ThreadId thread{};
    } state{&m_Blocker};
    // The worker is taken first, so that the group kicked below finds no worker to run it.
    m_Blocker.Block(*m_Queue);
    JobFence kicked;
    {
        JobBatch batch(0, JobBatch::kUnlimited, m_Queue.get());
        batch.ScheduleJob(kicked, [](void* data) {
            State* const s = static_cast<State*>(data);
            s->thread = GetCurrentThreadID();
            s->ran.store(true);
            s->blocker->Release();
        }, &state);
        batch.KickJobs();
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool waitEnded = false;
    std::atomic<bool> watchdogReleased{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping, so a wait that ended early is noticed even if
        // the notification came first. A false result means that five seconds passed with
        // waitEnded still unset.
        if (!ended.wait_for(lock, std::chrono::seconds(5), [&] { return waitEnded; }))
        {
            watchdogReleased.store(true);
            m_Blocker.Release();
        }
    });
    // This waits for the blocking job, not for the kicked one. The main thread has to pick up the
    // unrelated kicked group while it helps; that job calls Release, which ends the blocker and
    // with it this wait.
    m_Queue->WaitForGroup(m_Blocker.fence.group, m_Blocker.fence.tag, kJobWaitRunJobs);
    {
        // Setting the flag under the mutex keeps the change from falling between the watchdog's
        // check and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(mutex);
        waitEnded = true;
    }
    ended.notify_one();
    watchdog.join();
    m_Queue->WaitForGroup(kicked.group, kicked.tag, kJobWaitRunJobs);
    // The wait would also have ended through the watchdog, so this check is what shows that the
    // kicked job did the release.
    EXPECT_FALSE(watchdogReleased.load());
    EXPECT_TRUE(state.ran.load());
    EXPECT_TRUE(IsCurrentThread(state.thread));
}

// The first quit state sticks: asking for kQuitNow afterwards changes nothing. TearDown then waits
// on and destroys a queue that is already shut down, which has to work too.
TEST_F(JobQueueTest, ShutdownTwiceActsOnce)
{
    m_Queue->Shutdown(JobQueue::kQuitWhenNoJob);
    EXPECT_TRUE(m_Queue->IsShutDown());
    m_Queue->Shutdown(JobQueue::kQuitNow);
    EXPECT_EQ(m_Queue->GetQuitState(), JobQueue::kQuitWhenNoJob);
}

TEST_F(JobQueueTest, WorkersAreNamedByThePattern)
{
    // The fixture's queue has one worker, so a second queue is needed to see the number in the
    // name count up from 0.
    std::unique_ptr<JobQueue> queue = MakeTestQueue(2, "Job");
    EXPECT_STREQ(queue->GetWorker(0).GetName(), "Job.Worker 0");
    EXPECT_STREQ(queue->GetWorker(1).GetName(), "Job.Worker 1");
    EXPECT_EQ(queue->GetWorker(0).GetTempAllocatorSize(), 65536u);
}

TEST_F(JobQueueTest, CombineFencesOfEqualFencesSchedulesNothing)
{
    std::atomic<int> counter{0};
    JobBatch batch(0, JobBatch::kUnlimited, m_Queue.get());
    const JobFence fence = m_Queue->CreateSingleJobGroup(&Increment, &counter, m_Queue->GetRootFence(), kJobScheduleReleaseNow);
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    // Taken after the job has finished, so that the count does not move by itself and a difference
    // can only come from CombineFences.
    const int32_t pending = m_Queue->GetPendingJobs();
    JobFence fences[3] = {fence, fence, fence};
    JobFence combined;
    CombineFences(combined, batch, fences, 3, kMemTempJobAlloc);
    // Three copies of one fence combine to that same fence, with no group made. A count of zero,
    // further down, overwrites the earlier result with the default fence.
    EXPECT_EQ(combined, fence);
    EXPECT_EQ(m_Queue->GetPendingJobs(), pending);
    CombineFences(combined, batch, fences, 0, kMemTempJobAlloc);
    EXPECT_EQ(combined, JobFence());
}

TEST_F(JobQueueTest, CombineFencesWaitsForAll)
{
    std::atomic<int> counter{0};
    JobBatch batch(0, JobBatch::kUnlimited, m_Queue.get());
    // With the worker held none of the three jobs can finish, so the combined fence is certain to
    // be pending when it is checked.
    m_Blocker.Block(*m_Queue);
    JobFence fences[3];
    batch.ScheduleJob(fences[0], &Increment, &counter);
    batch.ScheduleJob(fences[1], &Increment, &counter);
    // The three fences are in different states: two belong to a batch that has not been kicked and
    // one to a deferred group. Combining has to get all of them going, or the wait on the result
    // would not end.
    fences[2] = m_Queue->CreateSingleJobGroup(&Increment, &counter, m_Queue->GetRootFence(), kJobScheduleDeferred);
    JobFence combined;
    CombineFences(combined, batch, fences, 3, kMemTempJobAlloc);
    EXPECT_FALSE(batch.HasPendingGroups()) << "kicked before combining";
    EXPECT_FALSE(m_Queue->IsFenceDone(combined));
    m_Blocker.Release();
    m_Queue->WaitForGroup(combined.group, combined.tag, kJobWaitRunJobs);
    EXPECT_EQ(counter.load(), 3);
    for (const JobFence& fence : fences)
        EXPECT_TRUE(m_Queue->IsFenceDone(fence));
}

// ---------------------------------------------------------------- manual fences

namespace
{
// The hook is a plain function without a data argument, so its queue and stage travel in globals.
// A stage of -1 matches no call and leaves the hook idle.
JobQueue* gHookQueue = nullptr;
int gHookStage = -1;

// Completes the fence from within the outer completion of the same fence, standing in for another
// thread that gets there first. The stage picks the point at which this happens.
void CompleteInsideHook(int stage, const JobFence& fence)
{
    if (stage != gHookStage)
        return;
    gHookStage = -1; // the inner call must not recurse
    EXPECT_TRUE(gHookQueue->CompleteManualJobFenceGroup(fence));
}
}

// A manual group is done when CompleteManualJobFenceGroup is called on it. The dependent is
// scheduled with release-now, yet it stays back until that call.
TEST_F(JobQueueTest, ManualFenceCompletesAndReleasesDependants)
{
    std::atomic<int> counter{0};
    const JobFence manual = m_Queue->CreateManualJobGroup();
    const JobFence dependent = m_Queue->CreateSingleJobGroup(&Increment, &counter, manual, kJobScheduleReleaseNow);
    EXPECT_FALSE(m_Queue->IsFenceDone(manual));
    EXPECT_TRUE(m_Queue->CompleteManualJobFenceGroup(manual));
    EXPECT_TRUE(m_Queue->IsFenceDone(manual));
    m_Queue->WaitForGroup(dependent.group, dependent.tag, kJobWaitRunJobs);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobQueueTest, ManualFenceErrorsLogEachTextAndAnswerFalse)
{
    ScopedLogCapture capture;
    EXPECT_FALSE(m_Queue->CompleteManualJobFenceGroup(JobFence()));

    const JobFence done = m_Queue->CreateManualJobGroup();
    ASSERT_TRUE(m_Queue->CompleteManualJobFenceGroup(done));
    EXPECT_FALSE(m_Queue->CompleteManualJobFenceGroup(done));

    m_Blocker.Block(*m_Queue);
    // The blocker's fence names a group with a real job that is still running, so it is refused
    // for not being manual rather than for being complete.
    EXPECT_FALSE(m_Queue->CompleteManualJobFenceGroup(m_Blocker.fence));

    gHookQueue = m_Queue.get();
    JobQueue::SetManualFenceHookForTests(&CompleteInsideHook);
    gHookStage = 0;
    EXPECT_FALSE(m_Queue->CompleteManualJobFenceGroup(m_Queue->CreateManualJobGroup()));
    // The hook sets the stage back to -1 when it fires, so it must be armed again for the second
    // point. In both cases the inner call succeeds and the outer one answers false.
    gHookStage = 1;
    EXPECT_FALSE(m_Queue->CompleteManualJobFenceGroup(m_Queue->CreateManualJobGroup()));
    // The hook is set through a static function and not on this queue, so it is taken out here
    // before later tests complete manual fences.
    JobQueue::SetManualFenceHookForTests(nullptr);

    const char* const expected[] = {
        "JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed",
        "JobQueue::CompleteManualJobFenceGroup was called on a non-manual JobFence",
        "JobQueue::CompleteManualJobFenceGroup tag changed on another thread",
        "JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed.",
    };
    // Five calls above answer false but four lines are expected: one of the first two, the null
    // fence or the completed one, is refused silently. The first and last texts differ by the
    // final full stop alone, and the comparison is exact.
    ASSERT_EQ(capture.Count(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(capture.Entry(i).message, expected[i]);
        EXPECT_EQ(capture.Entry(i).file, "Runtime/Jobs/Internal/JobQueue");
    }
}

// ---------------------------------------------------------------- the main queue

TEST(MainJobQueue, WorkerCountFromProcessorCount)
{
    struct Case
    {
        int requested;
        int processors;
        int expected;
    };
    // A request of -1 means one less than the processors, held to 1..128: 8 gives 7, 1 gives 0 and
    // so 1, 200 gives 199 and so 128. An explicit request is held to the same range but not to the
    // processors, so 3 on one processor stays 3.
    const Case cases[] = {{-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7}, {-1, 200, 128}, {0, 8, 1}, {500, 8, 128}, {3, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobQueueWorkerCount(c.requested, c.processors), c.expected) << c.requested << " " << c.processors;
}

TEST(MainJobQueue, StartedWithTheRuntimeAndNamedJobWorker)
{
    JobQueue* const queue = GetJobQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_GE(GetJobQueueThreadCount(), 1);
    EXPECT_STREQ(queue->GetWorker(0).GetName(), "Job.Worker 0");
    EXPECT_EQ(queue->GetWorker(0).GetTempAllocatorSize(), 262144u);
    EXPECT_TRUE(queue->GetFlag1());
}

// Reusing a fence that still names a running group makes ScheduleJob wait for that group before it
// overwrites the fence; otherwise nothing would be left to wait for the first job with.
TEST(MainJobQueue, ScheduleOnFenceOfRunningGroupWaitsFirst)
{
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::atomic<bool> firstDone{false};
    struct State
    {
        std::atomic<bool>* release;
        std::atomic<bool>* started;
        std::atomic<bool>* done;
    } state{&release, &started, &firstDone};
    JobFence fence;
    ScheduleJob(
        fence,
        [](void* data) {
            State* const s = static_cast<State*>(data);
            s->started->store(true);
            WaitUntilTrue([s] { return s->release->load(); });
            s->done->store(true);
        },
        &state, kJobScheduleReleaseNow);
    // A copy is kept because the second ScheduleJob overwrites fence while the helper is still
    // looking at the first group.
    const JobFence first = fence;
    ASSERT_TRUE(WaitUntilTrue([&] { return started.load(); }));
    std::thread helper([&] {
        // A node in the group's dependants shows that the main thread is waiting inside the second
        // ScheduleJob. Releasing the first job earlier could let it finish beforehand, and the
        // test would prove nothing.
        WaitUntilTrue([&] { return first.group->m_Cell.GetHead() != nullptr; });
        release.store(true);
    });
    std::atomic<int> counter{0};
    ScheduleJob(fence, &Increment, &counter);
    EXPECT_TRUE(firstDone.load()) << "the earlier group finished before the fence was reused";
    helper.join();
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(fence, JobFence());
}

TEST(MainJobQueue, ListForEachAndSyncFences)
{
    std::atomic<int> counter{0};
    JobListEntry list[3] = {{&Increment, &counter}, {&Increment, &counter}, {&Increment, &counter}};
    JobFence fences[3];
    ScheduleJobList(fences[0], list, 3);
    ScheduleJobForEach(
        fences[1], [](void* data, uint32_t) { Increment(data); }, &counter, 10, nullptr);
    ScheduleJobDepends(fences[2], &Increment, &counter, fences[1]);
    JobFence untouched;
    // A list of zero jobs leaves the fence at its default, so it can still be synced or depended
    // on.
    ScheduleJobList(untouched, list, 0);
    EXPECT_EQ(untouched, JobFence());
    SyncFences(fences, 3);
    // Three jobs from the list, ten iterations and one dependent job make 14.
    EXPECT_EQ(counter.load(), 14);
    for (const JobFence& fence : fences)
        EXPECT_TRUE(IsFenceDone(fence));
}

TEST(MainJobQueue, ManyJobsFromSeveralThreads)
{
    std::atomic<int> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 500; ++i)
            {
                JobFence fence;
                ScheduleJobForEach(
                    fence, [](void* data, uint32_t) { Increment(data); }, &counter, 4, nullptr, i % 2);
                // Every third round (i = 0, 3, 6, ...) waits without helping and the others run
                // jobs meanwhile, so both kinds of wait compete from four threads. The sync also
                // lets fence leave scope with its group finished.
                SyncFence(fence, i % 3 == 0 ? kJobWaitNoJobs : kJobWaitRunJobs);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter.load(), 4 * 500 * 4);
}

// Workers keep the groups they complete until they go to sleep; waiting for
// that makes the pool counts below independent of how many cores run the test.
void WaitUntilJobWorkersSleep()
{
    const JobQueue& queue = *GetJobQueue();
    // After five seconds the loop gives up without a failure, so a worker that stays awake cannot
    // hang the test; the pool counts are then less exact.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (queue.GetSleepingWorkerCount() < queue.GetWorkerCount() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A worker counts itself a sleeper just before it hands its groups back.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A thread takes the shared pool's groups in bulk; when it ends they go back,
// so threads that come and go do not make the pools allocate anew each time.
TEST(MainJobQueue, ThreadsThatEndHandTheirPooledGroupsBack)
{
    constexpr int kLiveGroups = 1024;
    std::atomic<int> counter{0};
    auto holdGroupsAtOnce = [&counter] {
        std::vector<JobFence> fences(kLiveGroups);
        {
            // One batch gathers all 1024 jobs before any fence is synced, so that their groups are
            // in use together instead of a few being used over and over.
            JobBatch batch(0, JobBatch::kUnlimited);
            for (JobFence& fence : fences)
                batch.ScheduleJob(fence, &Increment, &counter);
        }
        SyncFences(fences.data(), kLiveGroups);
    };
    // The first wave fills the pools. Without it the last wave would have to allocate in any case,
    // and the comparison would say nothing about groups handed back.
    holdGroupsAtOnce();
    // Everything this thread keeps goes to the shared pool, which the next
    // thread to schedule takes whole.
    FlushLocalPoolChains(true);
    WaitUntilJobWorkersSleep();
    const size_t before = CountAllocatedJobGroups();
    std::thread([&counter] {
        JobFence fence;
        ScheduleJob(fence, &Increment, &counter);
        SyncFence(fence);
    }).join();
    WaitUntilJobWorkersSleep();
    holdGroupsAtOnce();
    // Half a wave is allowed for groups that other threads happen to keep. If before is 1100,
    // anything below 1612 passes, while a stranded pool would force about 1024 new groups and go
    // well past that.
    EXPECT_LT(CountAllocatedJobGroups(), before + kLiveGroups / 2) << "the ended thread stranded the groups it took";
}

// A thread that stays, scheduling now and then (as the render thread does),
// keeps none of the shared pool: the main thread's next wave of groups comes
// from the pool, not from new allocations.
TEST(MainJobQueue, AThreadThatSchedulesNowAndThenLeavesThePooledGroupsToTheMainThread)
{
    ASSERT_TRUE(IsMainThread());
    constexpr int kLiveGroups = 1024;
    std::atomic<int> counter{0};
    auto holdGroupsAtOnce = [&counter] {
        std::vector<JobFence> fences(kLiveGroups);
        {
            JobBatch batch(0, JobBatch::kUnlimited);
            for (JobFence& fence : fences)
                batch.ScheduleJob(fence, &Increment, &counter);
        }
        SyncFences(fences.data(), kLiveGroups);
    };
    holdGroupsAtOnce();
    FlushLocalPoolChains(true);
    WaitUntilJobWorkersSleep();
    const size_t before = CountAllocatedJobGroups();

    std::mutex mutex;
    std::condition_variable changed;
    bool scheduled = false, done = false;
    std::thread sometimes([&] {
        JobFence fence;
        ScheduleJob(fence, &Increment, &counter);
        SyncFence(fence);
        std::unique_lock<std::mutex> lock(mutex);
        scheduled = true;
        changed.notify_all();
        // The thread stays alive here through the main thread's second wave, so whatever it kept
        // from the pool cannot come back by its ending.
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return scheduled; });
    }
    WaitUntilJobWorkersSleep();
    holdGroupsAtOnce();
    // Counted before done is set, while the other thread still exists with all that it holds.
    const size_t after = CountAllocatedJobGroups();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    sometimes.join();
    EXPECT_LT(after, before + kLiveGroups / 2) << "the waiting thread holds the groups it took";
}

void WaitUntilOpen(void* gate)
{
    while (!static_cast<std::atomic<bool>*>(gate)->load())
        std::this_thread::yield();
}

// The main thread takes the shared pool whole whenever it runs short. A
// thread that schedules now and then (as the render thread does) used to find
// that pool emptied at each of its jobs and allocate a new group, the main
// thread's spares growing by as much, round after round.
TEST(MainJobQueue, AThreadThatSchedulesNowAndThenReusesItsGroupsWhileTheMainThreadTakesThePoolWhole)
{
    ASSERT_TRUE(IsMainThread());
    // One worker is held by the gate job, and the other thread waits with kJobWaitNoJobs, so a
    // second worker is needed to run its job.
    if (GetJobQueue()->GetWorkerCount() < 2)
        GTEST_SKIP() << "a worker is held by the main thread's job";
    std::atomic<int> counter{0};
    constexpr int kRounds = 20;
    size_t before = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        // What the main thread and the workers keep goes to the shared pool,
        // which the main thread's job then takes whole; that job's group
        // stays in use while the other thread schedules.
        FlushLocalPoolChains(true);
        WaitUntilJobWorkersSleep();
        std::atomic<bool> gate{false};
        JobFence held;
        ScheduleJob(held, &WaitUntilOpen, &gate);
        // Round 0 may allocate groups that the pools did not have yet, so the count starts in
        // round 1. The 18 rounds after it may add one group in all; one for each round would fail
        // clearly.
        if (round == 1)
            before = CountAllocatedJobGroups();
        std::thread([&counter] {
            JobFence fence;
            ScheduleJob(fence, &Increment, &counter);
            SyncFence(fence, kJobWaitNoJobs);
        }).join();
        // The gate opens only after the other thread has ended, which keeps the main thread's
        // group in use throughout. The sync has to follow in the same round, as the job reads gate
        // from this scope.
        gate = true;
        SyncFence(held);
    }
    EXPECT_EQ(counter.load(), kRounds);
    EXPECT_LE(CountAllocatedJobGroups(), before + 1) << "the other thread allocated anew in the later rounds";
}

namespace
{
std::atomic<int> gWorkerCreationsLeft{0};

int CreateWhileAllowed(ThreadHandle* handle, const ThreadCreateAttributes& attributes, ThreadBodyFunction body, void* argument)
{
    // fetch_sub returns the old value: starting from 2, the calls see 2 and 1 and create a thread,
    // then see 0, -1 and so on and are refused. The error is the return value, as with
    // pthread_create, and errno is not touched.
    if (gWorkerCreationsLeft.fetch_sub(1) <= 0)
        return EAGAIN;
    // Goes to the system's own table and not to the installed one, which holds this very function
    // and would call it again without end.
    return GetSystemOsCalls().createThread(handle, attributes, body, argument);
}

// Jobs waited for by this thread, counted.
int RunWaitedJobs(JobQueue& queue)
{
    std::atomic<int> counter{0};
    JobFence fences[8];
    for (JobFence& fence : fences)
        fence = queue.CreateSingleJobGroup(&Increment, &counter, queue.GetRootFence(), kJobScheduleReleaseNow);
    // The waits must help with kJobWaitRunJobs: on a queue without workers this thread is the only
    // one that can run the jobs.
    for (JobFence& fence : fences)
        queue.WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    return counter.load();
}
} // namespace

// A queue whose workers the system refuses goes on with those that started,
// said in one line; with none, the thread that waits runs the jobs.
TEST(JobQueueWorkers, AQueueKeepsTheWorkersThatStartedAndSaysSoOnce)
{
    const struct
    {
        int allowed;
        int workers;
    } cases[] = {{2, 2}, {0, 0}};
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        gWorkerCreationsLeft = c.allowed;
        OsCalls calls = GetSystemOsCalls();
        calls.createThread = &CreateWhileAllowed;
        SetOsCalls(calls);
        std::unique_ptr<JobQueue> queue = MakeTestQueue(4, "Refused");
        // The refusal is needed only while the queue creates its workers, so the system calls come
        // back before anything is checked or run.
        ResetOsCalls();
        EXPECT_EQ(queue->GetWorkerCount(), c.workers);
        // Several creations fail in each case, yet a single line is logged: it gives the number
        // started out of four, not one message for each refusal.
        ASSERT_EQ(log.Count(), 1u) << c.allowed;
        EXPECT_EQ(log.Entry(0).message,
                  "Job queue 'Refused' started " + std::to_string(c.workers) + " of its 4 workers: the system refused a thread (error " +
                      std::to_string(EAGAIN) + ")");
        EXPECT_EQ(RunWaitedJobs(*queue), 8) << c.allowed;
        queue.reset();
    }
}

using JobQueueWorkersDeathTest = ::testing::Test;

// At start-up a queue without a single worker ends the start as when its
// memory runs out: nothing would run the jobs no thread waits for.
TEST_F(JobQueueWorkersDeathTest, AStartWhoseQueueHasNoWorkerEndsWithTheOutOfMemoryMessage)
{
    // By default a death test forks, and the child gets only the calling thread, although this
    // process already has job workers. The threadsafe style starts the test program anew and runs
    // this test up to the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Death tests match against standard error, hence the redirect in the child. The _exit(0)
    // after the queue is built makes a start that carries on end with code 0, which does not match
    // the expected 1.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log prints on standard output
            SetStartingUp(true);
            ScopedThreadCreationRefusal refusal;
            MakeTestQueue(2, "Start");
            _exit(0);
        },
        testing::ExitedWithCode(1), "Could not allocate memory: System out of memory!\nJob queue 'Start' started 0 of its 2 workers: the system refused a thread");
}
