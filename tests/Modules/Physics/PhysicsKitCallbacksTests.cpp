// The kit's callbacks: the error stream's lines, cuts and silences; the
// dispatcher's worker count and jobs; the completion wait that runs pending
// jobs itself; the allocator's alignment; a Bullet step run on a worker.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Physics/OwnJobQueue.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsKitCallbacksTests
{

// Drives the kit's callback objects directly, without a physics scene. The error stream is checked
// through captured log entries and the allocator through the addresses it returns. The dispatcher
// and the completion task run on a small job queue put up for the test, with kit tasks that live
// on the test's stack, so each test waits for its task's release before it returns. Atomics carry
// the state between the test thread and the workers.
TEST(PhysicsKitErrorStream, ReportsBecomeErrorsDebugInformationAlsoAPlainLineAndWarningsAreSilent)
{
    struct Case
    {
        int32_t code;
        std::vector<int32_t> modes;
    } cases[] = {
        {PhysicsKit::kErrorPerfWarning, {}},
        {PhysicsKit::kErrorDebugWarning, {}},
        {PhysicsKit::kErrorInvalidParameter, {kLogModeError}},
        {PhysicsKit::kErrorDebugInfo, {kLogModeLog, kLogModeError}},
    };
    PhysicsKitErrorStream stream;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        ScopedLogCapture log;
        stream.ReportError(c.code, "shape is not valid", "Kit/Shape.cpp", 42);
        // Fatal on a mismatch, because the loop below indexes the entries by the expected count.
        ASSERT_EQ(log.Count(), c.modes.size());
        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            EXPECT_EQ(log.Entry(i).message, "[Physics.Kit] shape is not valid");
            EXPECT_EQ(log.Entry(i).mode, c.modes[i]);
        }
        if (!c.modes.empty())
        {
            // File and line are checked on the last entry, which for debug information is the
            // error after the plain line.
            EXPECT_EQ(log.Entry(c.modes.size() - 1).file, "Kit/Shape.cpp");
            EXPECT_EQ(log.Entry(c.modes.size() - 1).line, 42);
        }
    }
}

TEST(PhysicsKitErrorStream, ALongMessageIsCutAtTheBufferWithThePrefixCounted)
{
    PhysicsKitErrorStream stream;
    ScopedLogCapture log;
    const std::string message(20000, 'x');
    stream.ReportError(PhysicsKit::kErrorInternal, message.c_str(), "", 0);
    ASSERT_EQ(log.Count(), 1u);
    // The prefix takes 14 of these characters, so 10225 of the 20000 x's are kept.
    EXPECT_EQ(log.Entry(0).message.size(), 10239u);
    EXPECT_EQ(log.Entry(0).message.rfind("[Physics.Kit] xxx", 0), 0u);
}

TEST(PhysicsKitAllocator, BlocksAreSixteenByteAligned)
{
    PhysicsKitAllocator allocator;
    // One size below 16, one above it that is no multiple, and one exact multiple.
    for (const size_t size : {1u, 24u, 4096u})
    {
        void* block = allocator.Allocate(size, "Test", "Kit/Test.cpp", 1);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        allocator.Deallocate(block);
    }
}

namespace
{
struct CountingKitTask final : PhysicsKit::Task
{
    void Run() override { runs.fetch_add(1); }
    void Release() override { releases.fetch_add(1); }
    const char* GetName() const override { return "Counting"; }
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
};

// Holds the queue's only worker until released.
struct WorkerHold
{
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    static void Run(void* self)
    {
        auto* hold = static_cast<WorkerHold*>(self);
        hold->started.store(true);
        while (!hold->released.load())
            std::this_thread::yield();
    }
};

// Completes the completion task from a kit task, as a world's step does:
// last, when the job releases it.
struct CompletingKitTask final : PhysicsKit::Task
{
    void Run() override {}
    // Completing here instead of in Run means that the wait can end only after the job has
    // released its task. The pointer must be set before the task is submitted.
    void Release() override { completion->Run(); }
    const char* GetName() const override { return "Completing"; }
    PhysicsKitCompletionTask* completion = nullptr;
};
} // namespace

TEST(PhysicsKitJobDispatcher, TheWorkerCountIsTheQueuesWorkersPlusOneAndTasksRunAsJobs)
{
    OwnJobQueue queue(3);
    PhysicsKitJobDispatcher dispatcher;
    EXPECT_EQ(dispatcher.GetWorkerCount(), 4u);
    CountingKitTask task;
    dispatcher.SubmitTask(task);
    // Waits for the release, which comes after the run, so the task on the stack is finished with.
    // The test thread runs jobs as well while it waits.
    while (task.releases.load() == 0)
        ExecuteOneJobQueueJob();
    EXPECT_EQ(task.runs.load(), 1);
    EXPECT_EQ(task.releases.load(), 1);
}

TEST(PhysicsKitCompletionTask, TheWaitRunsThePendingKitJobItselfWhileTheWorkersAreBusy)
{
    OwnJobQueue queue(1);
    WorkerHold hold;
    JobFence holdFence;
    ScheduleJob(holdFence, &WorkerHold::Run, &hold);
    // The worker must have taken the hold first. Otherwise it could run the kit task itself, or
    // the wait below could pick up the hold and spin for ever, since this same thread ends it.
    while (!hold.started.load())
        std::this_thread::yield();

    PhysicsKitJobDispatcher dispatcher;
    PhysicsKitCompletionTask completion;
    EXPECT_STREQ(completion.GetName(), "Completion Task");
    completion.Prepare(nullptr);
    EXPECT_FALSE(completion.IsDone());
    CompletingKitTask task;
    task.completion = &completion;
    dispatcher.SubmitTask(task);
    // The only worker is still held, so this returns only if the waiting thread runs the kit job.
    completion.Wait();
    EXPECT_TRUE(completion.IsDone());
    hold.released.store(true);
    // The hold lives on this stack, so its job must have ended before the test returns.
    SyncFence(holdFence);
}
} // namespace PhysicsKitCallbacksTests
