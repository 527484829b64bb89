/*
 * Tests the plain and the capped semaphore by counting the posts that reach the system and by
 * scripting what waits return. The hooks are plain functions, so they find the running fixture's
 * counters through gCounters, which SetUp fills before it installs the table. CountingPost still
 * posts for real, so the tests with threads wake real waiters. The scripted waits touch no
 * semaphore and only hand out the next listed result.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Threads/ThreadTestSupport.h"

namespace
{
// Counts the posts made through the seam; waits may be scripted to fail.
struct SemaphoreCounters
{
    std::atomic<int> posts{0};
    std::atomic<int> waits{0};
    // A script must hold one result for each wait the code makes, as the fakes read on without
    // checking the end.
    std::vector<int> waitResults; // consumed in order by the fake waits
    size_t nextWaitResult = 0;
    uint64_t now = 0;
    uint64_t lastDeadline = 0;
};
SemaphoreCounters* gCounters = nullptr;

int CountingPost(sem_t* semaphore)
{
    gCounters->posts.fetch_add(1);
    // Goes to the system table and not to the installed one, where this entry is CountingPost
    // itself and the call would never end.
    return GetSystemOsCalls().semaphorePost(semaphore);
}

int ScriptedWait(sem_t*)
{
    gCounters->waits.fetch_add(1);
    return gCounters->waitResults[gCounters->nextWaitResult++];
}

int ScriptedWaitUntil(sem_t*, uint64_t deadline)
{
    gCounters->lastDeadline = deadline;
    gCounters->waits.fetch_add(1);
    return gCounters->waitResults[gCounters->nextWaitResult++];
}

uint64_t FakeSemaphoreClock() { return gCounters->now; }

class SemaphoreTest : public OsCallsTest
{
protected:
    void SetUp() override
    {
        OsCallsTest::SetUp();
        gCounters = &m_Counters;
        m_Calls.semaphorePost = CountingPost;
        Install();
    }
    void TearDown() override
    {
        // gCounters is cleared after the base has finished, so a post made during its teardown
        // still finds the counters.
        OsCallsTest::TearDown();
        gCounters = nullptr;
    }

    SemaphoreCounters m_Counters;
};
}

TEST_F(SemaphoreTest, ZeroTimeoutReturnsAtOnceWithoutASignal)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0));
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    semaphore.Signal(2);
    // A timeout of -1 waits without limit, so this returns only because Signal(2) left wake-ups
    // behind. 0 just polls, and a positive value is in milliseconds.
    EXPECT_TRUE(semaphore.WaitForSignal(-1));
    EXPECT_TRUE(semaphore.WaitForSignal(1));
    EXPECT_EQ(m_Counters.posts.load(), 3);
}

TEST_F(SemaphoreTest, ResetForgetsBankedSignals)
{
    Semaphore semaphore;
    semaphore.Signal(3);
    semaphore.Reset();
    EXPECT_FALSE(semaphore.WaitForSignal(0));
}

// Before Create there is nothing to post to or wait on. Signal is dropped, and even an unlimited
// wait returns false instead of blocking.
TEST_F(SemaphoreTest, DestroyedSemaphoreIgnoresSignalsAndWaits)
{
    PlatformSemaphore semaphore;
    EXPECT_FALSE(semaphore.IsCreated());
    semaphore.Signal();
    EXPECT_FALSE(semaphore.WaitForSignal(-1));
    semaphore.Create();
    EXPECT_TRUE(semaphore.IsCreated());
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.IsCreated());
    EXPECT_EQ(m_Counters.posts.load(), 0);
}

TEST_F(SemaphoreTest, InterruptedWaitsAreRetried)
{
    // results are error codes returned directly. EINTR leads to another wait, 0 means a signal was
    // consumed, and any other code listed here ends the wait with false.
    struct Case { int timeoutMs; std::vector<int> results; bool consumed; int waits; };
    const Case cases[] = {
        {-1, {EINTR, EINTR, 0}, true, 3},
        {-1, {EINVAL}, false, 1},
        {5, {EINTR, 0}, true, 2},
        {5, {EINTR, ETIMEDOUT}, false, 2},
        {0, {ETIMEDOUT}, false, 1},
    };
    m_Calls.semaphoreWait = ScriptedWait;
    m_Calls.semaphoreWaitUntil = ScriptedWaitUntil;
    m_Calls.monotonicNanoseconds = FakeSemaphoreClock;
    Install();
    m_Counters.now = 7000;
    for (const Case& c : cases)
    {
        m_Counters.waitResults = c.results;
        m_Counters.nextWaitResult = 0;
        m_Counters.waits.store(0);
        PlatformSemaphore semaphore;
        semaphore.Create();
        EXPECT_EQ(semaphore.WaitForSignal(c.timeoutMs), c.consumed) << c.timeoutMs;
        EXPECT_EQ(m_Counters.waits.load(), c.waits);
        if (c.timeoutMs >= 0)
        {
            // The clock stands still at 7000, so the deadline is exact: 5 ms gives 7000 + 5000000
            // = 5007000 nanoseconds. Waits without a limit set no deadline.
            EXPECT_EQ(m_Counters.lastDeadline, 7000u + uint64_t(c.timeoutMs) * 1000000u);
        }
        semaphore.Destroy();
    }
}

TEST_F(SemaphoreTest, CappedSemaphoreNeverBanksMoreThanItsCap)
{
    CappedSemaphore semaphore(4);
    // Signal returns how many wake-ups were accepted: 4 of 10 from an empty count, and then none
    // while the count is at the cap.
    EXPECT_EQ(semaphore.Signal(10), 4);
    EXPECT_EQ(semaphore.GetCount(), 4);
    EXPECT_EQ(semaphore.Signal(1), 0);
    EXPECT_EQ(semaphore.GetCount(), 4);
    EXPECT_EQ(m_Counters.posts.load(), 0); // nobody was waiting

    // Banked wake-ups are taken without blocking.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_EQ(semaphore.GetCount(), 2);
    EXPECT_EQ(semaphore.Signal(1), 1);
    EXPECT_EQ(semaphore.GetCount(), 3);

    CappedSemaphore unset;
    EXPECT_EQ(unset.Signal(5), 0); // cap 0 banks nothing
}

namespace
{
struct Waiter
{
    CappedSemaphore* semaphore;
    std::atomic<int>* woken;
};

void* WaitOnce(void* userData)
{
    Waiter* waiter = static_cast<Waiter*>(userData);
    waiter->semaphore->WaitForSignal();
    waiter->woken->fetch_add(1);
    return nullptr;
}
}

// A count below zero is the number of waiters. From -2, Signal(10) rises to the cap 4 and so
// accepts 6: two are posted to the sleeping threads and four stay banked without a post.
TEST_F(SemaphoreTest, CappedSemaphoreWakesExactlyTheWaitersTheSignalReleases)
{
    CappedSemaphore semaphore(4);
    std::atomic<int> woken{0};
    Waiter waiter{&semaphore, &woken};
    Thread threads[3];
    for (Thread& thread : threads)
        ASSERT_TRUE(thread.Run(WaitOnce, &waiter, 0));
    // Without this wait a thread could arrive after the signals and take a banked wake-up, which
    // would change the number of posts.
    ASSERT_TRUE(WaitUntil([&] { return semaphore.GetCount() == -3; }));

    EXPECT_EQ(semaphore.Signal(1), 1);
    EXPECT_EQ(semaphore.GetCount(), -2);
    EXPECT_EQ(m_Counters.posts.load(), 1);
    ASSERT_TRUE(WaitUntil([&] { return woken.load() == 1; }));

    EXPECT_EQ(semaphore.Signal(10), 6);
    EXPECT_EQ(semaphore.GetCount(), 4);
    EXPECT_EQ(m_Counters.posts.load(), 3);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 4);
}

TEST_F(SemaphoreTest, SemaphoreHandsEachSignalToOneWaiter)
{
    Semaphore semaphore;
    std::atomic<int> consumed{0};
    struct Shared
    {
        Semaphore* semaphore;
        std::atomic<int>* consumed;
    } shared{&semaphore, &consumed};
    // The lambda captures nothing, so it can be passed as a plain function; everything it needs
    // comes through userData.
    auto entry = [](void* userData) -> void* {
        Shared* s = static_cast<Shared*>(userData);
        for (int i = 0; i < 100; ++i)
        {
            s->semaphore->WaitForSignal();
            s->consumed->fetch_add(1);
        }
        return nullptr;
    };
    Thread threads[2];
    for (Thread& thread : threads)
        ASSERT_TRUE(thread.Run(entry, &shared, 0));
    // Two threads take 100 signals each, so 200 are just enough. A lost one would leave a thread
    // blocked, and an extra one would make the last poll succeed.
    semaphore.Signal(200);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(consumed.load(), 200);
    EXPECT_FALSE(semaphore.WaitForSignal(0));
}
