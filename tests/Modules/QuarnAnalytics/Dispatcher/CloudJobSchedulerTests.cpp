/*
 * Checks that the scheduler runs its jobs one at a time on a worker, in the order given, and that
 * it can be started and stopped repeatedly. Each job gets a pointer to a struct on the test's
 * stack, writes what it saw there, and the test reads it back. Stop comes before those reads,
 * because it returns only when the jobs already scheduled have run.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include "tests/Support/SanitizerBuild.h"

namespace CloudJobSchedulerTests
{
// The two order fields are plain ints: each is written by one job and read after Stop. -1 means
// that the job did not run.
struct Recorder
{
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> order{0};
    int firstSeen = -1;
    int secondSeen = -1;
    std::atomic<int> done{0};
};

void SleepingFirst(void* data)
{
    Recorder& r = *static_cast<Recorder*>(data);
    // fetch_add returns the earlier count, so anything but 0 means that the other job is still
    // inside.
    if (r.running.fetch_add(1) != 0)
        r.overlapped = true;
    // Holds the first job open for 30 ms, so that a second job run in parallel would find running
    // at 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    r.firstSeen = r.order.fetch_add(1);
    r.running.fetch_sub(1);
    r.done.fetch_add(1);
}

void CheckingSecond(void* data)
{
    Recorder& r = *static_cast<Recorder*>(data);
    if (r.running.fetch_add(1) != 0)
        r.overlapped = true;
    r.secondSeen = r.order.fetch_add(1);
    r.running.fetch_sub(1);
    r.done.fetch_add(1);
}

TEST(CloudJobScheduler, StartsOnceAndStopsOnce)
{
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start());
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.Stop());
    // A stopped scheduler starts again.
    EXPECT_TRUE(scheduler.Start());
}

TEST(CloudJobScheduler, JobsRunInOrderWithoutOverlapAndStopFinishesThem)
{
    Recorder r;
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    EXPECT_TRUE(scheduler.Schedule(&SleepingFirst, &r));
    EXPECT_TRUE(scheduler.Schedule(&CheckingSecond, &r));
    // Stop lets the worker finish what it holds.
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_EQ(r.done.load(), 2);
    EXPECT_FALSE(r.overlapped.load());
    EXPECT_EQ(r.firstSeen, 0);
    EXPECT_EQ(r.secondSeen, 1);
}

TEST(CloudJobScheduler, JobAfterStopIsDropped)
{
    Recorder r;
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.Stop());
    // Schedule reports true even with the scheduler stopped, so the drop shows only in the job's
    // count staying at 0.
    EXPECT_TRUE(scheduler.Schedule(&CheckingSecond, &r));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(r.done.load(), 0);
}

struct DeepParse
{
    std::string text;
    std::atomic<int> result{-1};
};

void ParseDeep(void* data)
{
    DeepParse& parse = *static_cast<DeepParse*>(data);
    RemoteSettingsMembers members;
    parse.result = ParseRemoteSettingsMembers(parse.text.c_str(), members) ? 1 : 0;
}

// The remote configuration is parsed on the worker, whose stack is the
// engine's worker stack (Thread::kWorkerStackSize).
TEST(CloudJobScheduler, DeepJSONDocumentParsesInsideAJob)
{
    // A Debug build's sanitizer frames are many times larger than the
    // parser's own and overflow that stack; the plain builds check it.
    if (kSanitizerBuild)
        GTEST_SKIP() << "sanitizer frames do not fit the worker stack";
    DeepParse parse;
    // Builds 512 nested objects around the value 1, closed by 512 braces below.
    for (int i = 0; i < 512; ++i)
        parse.text += "{\"a\":";
    parse.text += "1";
    parse.text.append(512, '}');
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    scheduler.Schedule(&ParseDeep, &parse);
    // Waits for the parse; without it result could still be -1, and parse could go out of scope
    // under the job.
    scheduler.Stop();
    EXPECT_EQ(parse.result.load(), 1);
}
} // namespace CloudJobSchedulerTests
