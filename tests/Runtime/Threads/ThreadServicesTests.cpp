/*
 * Tests the small services under the threading code: sleep, yield, thread identity, the fatal
 * stop, thread-local keys, clocks, the 128-bit swap, heap block ownership and the system call
 * table. ServicesTest routes the system calls to fakes that record into gServices, so results
 * depend on set values and not on real time. Tests that need true thread behaviour use the real
 * calls and join their threads before checking. Several services keep state for the whole process,
 * such as the main thread id and the startup time source.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Threads/ScopedHeapBlock.h"
#include "Runtime/Threads/ThreadLocal.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "tests/Runtime/Threads/ThreadTestSupport.h"

namespace
{
struct FakeServices
{
    std::vector<SleepRequest> sleeps;
    int yields = 0;
    int aborts = 0;
    int keyCreateResult = 0;
    uint64_t now = 0;
    std::vector<int> stopCodes;
    int stopResult = 0;
};
// Global because the fakes are plain functions without a context. SetUp replaces it with a fresh
// value so nothing carries over between tests.
FakeServices gServices;

int FakeSleep(int64_t seconds, int64_t nanoseconds)
{
    gServices.sleeps.push_back({seconds, nanoseconds});
    return 0;
}
int FakeYield()
{
    ++gServices.yields;
    return 0;
}
void FakeAbort() { ++gServices.aborts; }
int FailingKeyCreate(pthread_key_t*) { return EAGAIN; }
uint64_t FakeClock() { return gServices.now; }
// The value returned here decides what FatalStop does next, so tests set stopResult before they
// trigger a stop.
int RecordingStop(int code, void*)
{
    gServices.stopCodes.push_back(code);
    return gServices.stopResult;
}

class ServicesTest : public OsCallsTest
{
protected:
    void SetUp() override
    {
        OsCallsTest::SetUp();
        gServices = FakeServices();
        m_Calls.sleep = FakeSleep;
        m_Calls.yieldThread = FakeYield;
        m_Calls.abortProcess = FakeAbort;
        m_Calls.monotonicNanoseconds = FakeClock;
        Install();
    }
};
}

TEST(SleepRequest, SecondsSplitIntoWholeSecondsAndMicrosecondNanoseconds)
{
    struct Case { double seconds; long long wholeSeconds; long long nanoseconds; };
    const Case cases[] = {
        {0.0000015, 0, 1000},   // one whole microsecond
        {0.0, 0, 0},
        {0.0000009, 0, 0},      // below the resolution
        {0.25, 0, 250000000},
        {2.5, 2, 500000000},
        {1.0, 1, 0},
        {0.9999999999, 1, 0},   // rounds up in single precision: no negative remainder
    };
    for (const Case& c : cases)
    {
        // The fraction is cut down to whole microseconds and then given in nanoseconds: 0.0000015
        // s is 1.5 microseconds, which becomes 1 and so 1000. Splitting 2.5 gives 2 seconds and
        // 500000000 nanoseconds.
        const SleepRequest request = GetSleepRequest(c.seconds);
        EXPECT_EQ(request.seconds, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(request.nanoseconds, c.nanoseconds) << c.seconds;
    }
}

TEST_F(ServicesTest, SleepEntersTheSystemOnceEvenForZero)
{
    ThreadSleep(0.0000015);
    ThreadSleep(0.0);
    // A sleep of zero is passed on as well, so there are two entries. The assertion guards the
    // indexing below.
    ASSERT_EQ(gServices.sleeps.size(), 2u);
    EXPECT_EQ(gServices.sleeps[0].seconds, 0);
    EXPECT_EQ(gServices.sleeps[0].nanoseconds, 1000);
    EXPECT_EQ(gServices.sleeps[1].seconds, 0);
    EXPECT_EQ(gServices.sleeps[1].nanoseconds, 0);
}

TEST_F(ServicesTest, ThreadYieldGoesToTheSystem)
{
    ThreadYield();
    YieldProcessor(); // a processor hint only
    // YieldProcessor leaves the count alone, so the 1 comes from ThreadYield.
    EXPECT_EQ(gServices.yields, 1);
}

TEST(CurrentThread, MainThreadIsTheRecordedOne)
{
    SetMainThreadID(GetCurrentThreadID());
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(IsCurrentThread(GetCurrentThreadID()));
    EXPECT_EQ(GetMainThreadID(), GetCurrentThreadID());

    // Both flags start as true, so the checks below pass only if the other thread wrote to them.
    bool otherIsMain = true;
    bool otherIsCurrent = true;
    // Taken on this thread before the other starts. Asked inside the lambda, the id would be that
    // of the other thread.
    const ThreadId mainId = GetCurrentThreadID();
    std::thread other([&] {
        otherIsMain = IsMainThread();
        otherIsCurrent = IsCurrentThread(mainId);
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherIsCurrent);

    ResetMainThreadID();
    EXPECT_FALSE(IsMainThread());
    // The recorded id belongs to the whole process, so it is set again for the code that runs
    // after this test.
    SetMainThreadID(GetCurrentThreadID());
}

TEST_F(ServicesTest, FatalStopReturnsTheCallbackResultOrAborts)
{
    struct Case { bool install; int callbackResult; int returned; int aborts; };
    // A callback that returns something other than 0 has dealt with the stop, and its value is
    // passed on. With 0, or with no callback, the process is aborted; the fake abort returns, so
    // FatalStop comes back with 0.
    const Case cases[] = {{true, 7, 7, 0}, {true, 0, 0, 1}, {false, 0, 0, 1}};
    for (const Case& c : cases)
    {
        gServices.aborts = 0;
        gServices.stopCodes.clear();
        gServices.stopResult = c.callbackResult;
        // Clears the callback of the case before, which the case without one would otherwise still
        // call.
        ResetFatalStopCallback();
        if (c.install)
            SetFatalStopCallback(RecordingStop, nullptr);
        EXPECT_EQ(FatalStop(42), c.returned);
        EXPECT_EQ(gServices.aborts, c.aborts);
        EXPECT_EQ(gServices.stopCodes.size(), c.install ? 1u : 0u);
    }
}

TEST_F(ServicesTest, FailedKeyCreationStopsWithItsCode)
{
    m_Calls.threadLocalKeyCreate = FailingKeyCreate;
    Install();
    // A result other than 0 keeps FatalStop from aborting, so key creation goes on and reports the
    // invalid key to its caller.
    gServices.stopResult = 1;
    SetFatalStopCallback(RecordingStop, nullptr);
    EXPECT_EQ(ThreadLocalKeyCreate(), kInvalidThreadLocalKey);
    ASSERT_EQ(gServices.stopCodes.size(), 1u);
    EXPECT_EQ(gServices.stopCodes[0], 0x1000001);
    EXPECT_EQ(gServices.aborts, 0);
}

TEST(ThreadLocalKeys, ValuesArePerThreadAndRenewForgetsThem)
{
    ThreadLocalKeyHolder holder;
    ASSERT_NE(holder.GetKey(), kInvalidThreadLocalKey);
    int mine = 1;
    holder.SetValue(&mine);
    // Starts with a value that is not null, so the null below must come from the other thread's
    // own empty slot.
    void* seenElsewhere = &mine;
    std::thread other([&] { seenElsewhere = holder.GetValue(); });
    other.join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(holder.GetValue(), &mine);

    // Renewing leaves the holder with a valid key that has no value, even on the thread that had
    // stored one.
    holder.Renew();
    ASSERT_NE(holder.GetKey(), kInvalidThreadLocalKey);
    EXPECT_EQ(holder.GetValue(), nullptr);

    const ThreadLocalKey key = ThreadLocalKeyCreate();
    ASSERT_NE(key, kInvalidThreadLocalKey);
    ThreadLocalSetValue(key, &mine);
    EXPECT_EQ(ThreadLocalGetValue(key), &mine);
    ThreadLocalKeyDelete(key);
    // Reading through the invalid key gives null, so a caller whose key creation failed sees an
    // empty slot.
    EXPECT_EQ(ThreadLocalGetValue(kInvalidThreadLocalKey), nullptr);
}

TEST_F(ServicesTest, TicksAreNanosecondsAndStartupTimeCountsFromTheFirstCall)
{
    EXPECT_EQ(GetTicksToNanosecondsRatio(), 1.0);
    gServices.now = 123456789;
    EXPECT_EQ(GetTimeTicks(), 123456789u);
    EXPECT_DOUBLE_EQ(GetUptimeSeconds(), 0.123456789);

    gServices.now = 5000000000u;
    // Only differences are compared: an earlier call in the same process may already have fixed
    // the starting point.
    const double first = GetTimeSinceStartup();
    gServices.now = 6500000000u;
    EXPECT_NEAR(GetTimeSinceStartup() - first, 1.5, 1e-6);

    // Another source answers for the startup time only; the ticks stay real.
    SetTimeSinceStartupSource([] { return 42.5; });
    EXPECT_EQ(GetTimeSinceStartup(), 42.5);
    EXPECT_EQ(GetTimeTicks(), 6500000000u);
    SetTimeSinceStartupSource(nullptr);
    // Null brings the built-in source back. The difference is still 1.5, so the starting point
    // survived the exchange.
    EXPECT_NEAR(GetTimeSinceStartup() - first, 1.5, 1e-6);
}

// A named function, so that the installed source can be compared by its address.
double FixedStartupTime() { return 42.5; }

TEST_F(ServicesTest, AnInstalledSourceAnswersTheStartupTimeWhileTheTicksKeepTheirClock)
{
    gServices.now = 7000000000u;
    SetTimeSinceStartupSource(&FixedStartupTime);
    EXPECT_EQ(GetTimeSinceStartupSource(), &FixedStartupTime);
    EXPECT_EQ(GetTimeSinceStartup(), 42.5);
    EXPECT_EQ(GetTimeTicks(), 7000000000u);
    SetTimeSinceStartupSource(nullptr);
    const double first = GetTimeSinceStartup();
    // From 7.0 to 7.25 seconds on the fake clock, hence the 0.25 below.
    gServices.now = 7250000000u;
    EXPECT_NEAR(GetTimeSinceStartup() - first, 0.25, 1e-6);
}

TEST(TimeTicks, RealClockNeverGoesBack)
{
    const uint64_t a = GetTimeTicks();
    const uint64_t b = GetTimeTicks();
    // Two readings may fall on the same tick, so equal values are accepted.
    EXPECT_LE(a, b);
    EXPECT_GE(GetTimeSinceStartup(), 0.0);
}

TEST(CompareAndSwap128, SwapsBothHalvesOrReportsTheCurrentValue)
{
    Atomic128 cell{1, 2};
    Atomic128 expected{1, 2};
    EXPECT_TRUE(GetOsCalls().compareAndSwap128(&cell, &expected, Atomic128{3, 4}));
    EXPECT_EQ(cell.low, 3u);
    EXPECT_EQ(cell.high, 4u);

    // The high half matches and the low half does not, so a swap that compared only one of them
    // could succeed wrongly. On failure the expected value is overwritten with the current 3 and
    // 4, and the cell stays as it was.
    Atomic128 stale{1, 4};
    EXPECT_FALSE(GetOsCalls().compareAndSwap128(&cell, &stale, Atomic128{9, 9}));
    EXPECT_EQ(stale.low, 3u);
    EXPECT_EQ(stale.high, 4u);
    EXPECT_EQ(cell.low, 3u);
}

TEST(CompareAndSwap128, ConcurrentIncrementsOfBothHalvesStayPaired)
{
    Atomic128 cell{0, 0};
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                // The halves are loaded separately, so they may come from different moments. Such
                // a pair makes the swap fail, and the failure fills expected with a matching pair,
                // which is why the empty loop needs no new load.
                Atomic128 expected{__atomic_load_n(&cell.low, __ATOMIC_RELAXED), __atomic_load_n(&cell.high, __ATOMIC_RELAXED)};
                while (!GetOsCalls().compareAndSwap128(&cell, &expected, Atomic128{expected.low + 1, expected.high + 2}))
                {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 20000 steps give 80000 in the low half and, at two per step, 160000 in the high half.
    EXPECT_EQ(cell.low, uint64_t(kThreads) * kIncrements);
    EXPECT_EQ(cell.high, uint64_t(kThreads) * kIncrements * 2);
}

TEST(ScopedHeapBlock, OwnsUntilReleasedOrReset)
{
    void* kept = nullptr;
    {
        ScopedHeapBlock block(AllocateMemory(64, 16, kMemTempOverflow, 0, "tests/Runtime/Threads", __LINE__), kMemTempOverflow);
        ASSERT_NE(block.Get(), nullptr);
        EXPECT_EQ(block.GetLabel(), kMemTempOverflow);
        // The label changes together with the block, because memory must be freed under the label
        // it was allocated with.
        block.Reset(AllocateMemory(32, 16, kMemDefault, 0, "tests/Runtime/Threads", __LINE__), kMemDefault);
        // Release empties the holder, so the end of the scope leaves the second block alone and
        // the test has to free it, under kMemDefault.
        kept = block.Release();
        EXPECT_EQ(block.Get(), nullptr);
    }
    ASSERT_NE(kept, nullptr);
    FreeMemory(kept, kMemDefault);
}

TEST(OsCallsTable, ResetRestoresTheSystemCalls)
{
    // Starts as a full copy of the system table, so the entries that are not replaced keep working
    // while the fake is installed.
    OsCalls fake = GetSystemOsCalls();
    fake.yieldThread = FakeYield;
    SetOsCalls(fake);
    EXPECT_EQ(GetOsCalls().yieldThread, &FakeYield);
    ResetOsCalls();
    EXPECT_EQ(GetOsCalls().yieldThread, GetSystemOsCalls().yieldThread);
    EXPECT_EQ(GetOsCalls().mapPages, GetSystemOsCalls().mapPages);
}

namespace
{
int CountListedEntriesOfOrder(int32_t order)
{
    int count = 0;
    for (const StaticInitCleanupEntry* entry = gStaticInitCleanupList.head; entry; entry = entry->GetNext())
        count += entry->GetOrder() == order ? 1 : 0;
    return count;
}
}

TEST(ThreadLocalKeys, HolderListsItsRenewalFirstAmongStaticCleanups)
{
    // Counted first because other holders in the process may already be listed under the same
    // order. Only the difference of one belongs to this holder.
    const int before = CountListedEntriesOfOrder(-1000000);
    {
        ThreadLocalKeyHolder holder;
        EXPECT_EQ(CountListedEntriesOfOrder(-1000000), before + 1);
    }
    // The holder takes its entry out when it is destroyed; otherwise the list would point at an
    // object that no longer exists.
    EXPECT_EQ(CountListedEntriesOfOrder(-1000000), before);
}
