// The preload manager's queue, loading thread and main-thread steps, driven by
// recording operations.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <cerrno>
#include <functional>
#include <algorithm>
#include <climits>
#include <pthread.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "tests/Runtime/PreloadManager/PreloadManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
const char* const kStackSizeOption = "preload-manager-thread-stack-size";

class PreloadManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The tests set options, lockstep or thread creation before they first ask for the
        // manager, so none may be left from an earlier test with its thread already running.
        DestroyPreloadManager();
    }
    void TearDown() override
    {
        // The manager goes before the test gives up its references, so that no operation, nor the
        // log it writes to, disappears while the loading thread may still be using it.
        DestroyPreloadManager();
        for (RecordingOperation* operation : m_Operations)
            operation->Release();
        // The boot config outlives the fixture, so a stack size set by one test must not reach the
        // next.
        GetBootConfig().Set(kStackSizeOption, nullptr);
        ObjectModelTest::TearDown();
    }

    // Queued; the test keeps one reference.
    // The set-up runs before the loading thread can see the operation.
    RecordingOperation* Queue(const char* name, int priority = 0, const std::function<void(RecordingOperation&)>& setUp = nullptr)
    {
        // Create hands over one reference, which TearDown releases. A reference count of 1 in the
        // tests below therefore means that the manager holds none.
        RecordingOperation* operation = RecordingOperation::Create(name, m_Log);
        operation->SetPriority(priority);
        if (setUp)
            setUp(*operation);
        m_Operations.push_back(operation);
        GetPreloadManager().AddToQueue(operation);
        return operation;
    }

    // Each entry of the log that starts with the prefix, without it.
    std::vector<std::string> Filtered(const std::vector<std::string>& log, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
        {
            // With the prefix "perform ", the entry "perform a" gives "a" and "integrate a" is
            // skipped. The log's order is kept.
            if (entry.compare(0, prefix.size(), prefix) == 0)
                out.push_back(entry.substr(prefix.size()));
        }
        return out;
    }

    OperationLog m_Log;
    std::vector<RecordingOperation*> m_Operations;
};

TEST(PreloadManagerLimits, BudgetsByPriorityAndStackSizes)
{
    // Pairs of priority and budget in milliseconds. The rows 0, 2 and 4 have budgets of their own;
    // the values between them and those outside the range (-1 and 5) share 4.
    const int32_t budgets[][2] = {{-1, 4}, {0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}};
    for (const auto& row : budgets)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(row[0]), row[1]) << row[0];

    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // Rounds the platform's minimum up to whole pages. With 4096-byte pages, a minimum of 16384
    // stays as it is, and a request of 16385 bytes must then give 20480.
    const uint64_t minimum = (static_cast<uint64_t>(PTHREAD_STACK_MIN) + page - 1) / page * page;
    // Zero is passed through and not raised to the minimum: it stands for the platform's default
    // stack, as the next test shows with a real thread.
    EXPECT_EQ(PreloadManager::GetEffectiveStackSize(0), 0u);
    EXPECT_EQ(PreloadManager::GetEffectiveStackSize(1), minimum);
    EXPECT_EQ(PreloadManager::GetEffectiveStackSize(minimum + 1), minimum + page);
    // Four pages are already a whole number of pages, but can lie below the platform's minimum,
    // which then wins.
    EXPECT_EQ(PreloadManager::GetEffectiveStackSize(4 * page), std::max<uint64_t>(4 * page, minimum));
}

TEST_F(PreloadManagerTest, TheLoadingThreadTakesItsNamePriorityAndStack)
{
    // Deliberately not a multiple of the page size: with 4096-byte pages it becomes 25 pages,
    // 102400 bytes, unless the platform's minimum is larger. It must be set before the thread is
    // started.
    GetBootConfig().Set(kStackSizeOption, "100001");
    RecordingOperation* operation = Queue("a");
    ASSERT_TRUE(StepUntilPerformed(*operation));
    EXPECT_EQ(GetPreloadManager().GetThreadStackSize(), PreloadManager::GetEffectiveStackSize(100001));
    // StepUntilPerformed does not raise the thread's priority, unlike
    // WaitForAllAsyncOperationsToComplete in the next test, so the ordinary loading priority is
    // seen here.
    EXPECT_EQ(operation->priorityWhilePerforming.load(), PreloadManager::kLoadingThreadPriority);
    // The system keeps the first 15 bytes of "Loading.PreloadManager".
    EXPECT_EQ(operation->threadName, "Loading.Preload");
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    // A thread's stack is fixed when it is created, so the second value needs a new manager with a
    // new thread.
    DestroyPreloadManager();

    GetBootConfig().Set(kStackSizeOption, "0");
    operation = Queue("b");
    ASSERT_TRUE(StepUntilPerformed(*operation));
    EXPECT_EQ(GetPreloadManager().GetThreadStackSize(), 0u) << "0 leaves the platform's default";
}

TEST_F(PreloadManagerTest, HigherPriorityFirstAndQueueOrderAtEqualPriority)
{
    // The expected order relies on all three being queued before the first perform: b, queued
    // second, overtakes a by its priority, while a and c keep their queue order.
    Queue("a");
    Queue("b", 1);
    Queue("c");
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const std::vector<std::string> log = m_Log.Take();
    EXPECT_EQ(Filtered(log, "perform "), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(Filtered(log, "integrate "), (std::vector<std::string>{"b", "a", "c"}));
    for (RecordingOperation* operation : m_Operations)
    {
        EXPECT_TRUE(operation->IsDone());
        // The wait raises the loading thread's priority before the first perform, and the check
        // after this loop shows that it puts it back.
        EXPECT_EQ(operation->priorityWhilePerforming.load(), PreloadManager::kWaitingThreadPriority);
        EXPECT_EQ(operation->GetRefCount(), 1) << "the manager let go of its references";
    }
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), PreloadManager::kLoadingThreadPriority);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, AHeldActivationBlocksWhatFollowsUntilAllowedButNotAWaitForAll)
{
    RecordingOperation* held = Queue("held");
    RecordingOperation* next = Queue("next");
    // Changed before StepUntilPerformed starts the thread; the flag is a plain bool, so it should
    // not be written while the thread may read it.
    held->allowSceneActivation = false;
    ASSERT_TRUE(StepUntilPerformed(*held));
    // The held activation does not stop the loading thread: the second operation is performed as
    // well, and it is just its integration that waits.
    ASSERT_TRUE(StepUntilPerformed(*next));
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    // 0.9 is what Perform reports; 1.0 comes from IntegrateMainThread, which has not run yet.
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(next->IsDone()) << "the operation behind the held one waits";

    held->SetAllowSceneActivation(true);
    // A frame integrates within its time budget, which a loaded machine may
    // spend on the held operation alone: the next frames take the rest.
    for (int frame = 0; frame < 100 && !next->IsDone(); ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(next->IsDone());
    EXPECT_EQ(Filtered(m_Log.Take(), "integrate "), (std::vector<std::string>{"held", "next"}));

    RecordingOperation* refused = Queue("refused");
    refused->allowSceneActivation = false;
    // Activation is still refused here and nobody will allow it. A wait that respected the refusal
    // would not return, so it integrates the operation regardless.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(refused->IsDone());
}

TEST_F(PreloadManagerTest, AnOperationThatMustCompleteNextFrameTakesEverythingQueuedWithIt)
{
    RecordingOperation* earlier = Queue("earlier");
    RecordingOperation* urgent = Queue("urgent");
    urgent->mustCompleteNextFrame = true;
    // A single frame, with no thread started beforehand: it has to start the thread, wait for both
    // performs and integrate both. The earlier operation is not urgent itself but stands before
    // the urgent one in the queue.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(earlier->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, TheThreadWaitsAfterAnUnloadUntilItIsIntegrated)
{
    // The flag goes through the set-up because it has to be in place before the thread can choose
    // what to perform after this operation.
    RecordingOperation* unload = Queue("unload", 0, [](RecordingOperation& operation) { operation.canPerformWhileObjectsLoading = false; });
    RecordingOperation* after = Queue("after");
    ASSERT_TRUE(StepUntilPerformed(*unload));
    // Gives the thread time to start the second operation wrongly. On a slow machine the sleep may
    // be too short to catch that, but it cannot make correct code fail.
    ThreadSleep(0.03);
    EXPECT_FALSE(after->performStarted.load());
    EXPECT_TRUE(GetPreloadManager().UpdatePreloadingSingleStep(0, 4));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // The order is the proof: "perform after" comes behind "integrate unload", whereas two
    // ordinary operations could both be performed before the first integration.
    EXPECT_EQ(m_Log.Take(), (std::vector<std::string>{"perform unload", "integrate unload", "perform after", "integrate after"}));
}

// The completion and cleanup callbacks are plain functions without captures, so they count in
// globals. A test that reads the counters sets them to zero first.
int gCompletions = 0;
int gCleanups = 0;
void CountCompletion(Object*, void*)
{
    ++gCompletions;
}
void CountCleanup(void*)
{
    ++gCleanups;
}

TEST_F(PreloadManagerTest, StopIntegratesWhatWasPerformedAndCancelsWhatNeverStarted)
{
    gCompletions = 0;
    gCleanups = 0;
    GameObject* target = NewRegisteredObject<GameObject>();
    RecordingOperation* running = Queue("running");
    RecordingOperation* waiting = Queue("waiting");
    SetCompletionCallback(*running, &CountCompletion, target, nullptr, &CountCleanup);
    SetCompletionCallback(*waiting, &CountCompletion, target, nullptr, &CountCleanup);
    // Keeps the loading thread inside the first perform, so that Stop finds one operation under
    // way and one still queued.
    running->gateOpen = false;
    // Stop's own steps (unlimited budget) let the perform finish: the quit is raised by then.
    running->onTimeSlice = [running](int32_t budget) {
        // The time-sliced step is thus called while Perform is still waiting at its gate. A step
        // with an ordinary budget leaves the gate closed, so the perform cannot end before Stop is
        // at work.
        if (budget == INT_MAX)
            running->gateOpen = true;
    };
    GetPreloadManager().StartThreadIfNeeded(false);
    for (int i = 0; i < 2000 && !running->performStarted; ++i)
        ThreadSleep(0.001);
    // Without a perform under way Stop could cancel both operations and the counts below would
    // mean nothing, so the test ends here.
    ASSERT_TRUE(running->performStarted.load());

    GetPreloadManager().Stop();
    EXPECT_TRUE(running->IsDone());
    EXPECT_FALSE(waiting->performStarted.load());
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_EQ(gCompletions, 1);
    // Cleanup runs for both operations, completion just for the integrated one: whatever a
    // callback's user data owns is given back even when its load is cancelled.
    EXPECT_EQ(gCleanups, 2);
    EXPECT_EQ(waiting->GetRefCount(), 1);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning());
    EXPECT_EQ(m_Log.Take(), (std::vector<std::string>{"perform running", "integrate running"}));
}

// In lockstep one frame's step waits for the loading thread and integrates
// without a budget: a slow perform, a thread held until integration and the
// operations behind them all complete in the first frame, whatever the
// thread's speed; a refused activation still holds, and the frame ends.
TEST_F(PreloadManagerTest, InLockstepEveryLoadTheThreadCanPerformCompletesInTheFrameOfItsStep)
{
    struct LockstepCase
    {
        const char* name;
        bool slowPerform;
        bool blocksThread;
        bool refusesActivation;
    };
    const LockstepCase cases[] = {
        {"slow", true, false, false},
        {"blocking", false, true, false},
        {"refused", false, false, true},
    };
    // Lockstep is a static setting that outlives the manager, and the fixture does not reset it,
    // so the test switches it off itself at the end.
    PreloadManager::SetLockstep(true);
    for (const LockstepCase& row : cases)
    {
        std::vector<int32_t> budgets;
        RecordingOperation* first = Queue(row.name, 0, [&row, &budgets](RecordingOperation& operation) {
            operation.canPerformWhileObjectsLoading = !row.blocksThread;
            operation.allowSceneActivation = !row.refusesActivation;
            // The callback refers to this row's vector while the operation lives on until
            // TearDown. It must therefore be integrated before the row ends, which the second
            // frame below sees to.
            operation.onTimeSlice = [&budgets](int32_t budget) { budgets.push_back(budget); };
            operation.gateOpen = !row.slowPerform;
        });
        RecordingOperation* next = Queue("next");
        // In the slow row the gate opens 50 ms after this thread starts, so the frame must really
        // wait for the perform. In the other rows the gate is open already and the store changes
        // nothing.
        std::thread opener([first] {
            ThreadSleep(0.05);
            first->gateOpen = true;
        });
        GetPreloadManager().UpdatePreloading();
        // Destroying a std::thread that is still joinable ends the process, so the join comes
        // before the end of the row.
        opener.join();
        EXPECT_EQ(first->IsDone(), !row.refusesActivation) << row.name;
        EXPECT_EQ(next->IsDone(), !row.refusesActivation) << row.name;
        EXPECT_EQ(next->GetState(), row.refusesActivation ? PreloadManagerOperation::kOperationPerformed
                                                          : PreloadManagerOperation::kOperationDone)
            << row.name << ": the one behind a refused activation is performed, not integrated";
        for (int32_t budget : budgets)
            EXPECT_EQ(budget, INT_MAX) << row.name;
        // Lets the refused row finish in one more frame. For the other rows, whose operations are
        // done by now, this frame has nothing left to do.
        first->SetAllowSceneActivation(true);
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(first->IsDone() && next->IsDone()) << row.name;
        // Empties the log so that the next row starts without this one's entries.
        m_Log.Take();
    }
    PreloadManager::SetLockstep(false);
    EXPECT_FALSE(PreloadManager::IsLockstep());
}

namespace
{
// Refuses every thread, as the system does when no stack can be mapped; a
// caller that asks again and again ends the process with code 3 instead of
// hanging the test.
int RefuseThreadCreation(ThreadHandle*, const ThreadCreateAttributes&, ThreadBodyFunction, void*)
{
    static int refused = 0;
    // The 200th request exits with 3, which does not match the expected code 1, so endless asking
    // shows up as a failed test.
    if (++refused == 200)
        _exit(3);
    return EAGAIN;
}

using PreloadManagerStartDeathTest = PreloadManagerTest;
} // namespace

// The start waits for its first scene: without a loading thread it used to
// ask for the thread again for ever. Under an address-space limit (here one
// far above any need) a refusal is said to be for want of memory.
TEST_F(PreloadManagerStartDeathTest, AStartWhoseLoadingThreadCannotBeCreatedEndsWithCodeOneAndSaysWhy)
{
    // The child process starts the test program afresh and runs this test up to the statement
    // below, instead of going on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's standard error, hence the redirection of standard
    // output. Exit code 1 is the wanted end, 3 means that the thread was asked for 200 times, and
    // 0 that the wait returned as if nothing had happened. Error 11 is EAGAIN on Linux, the value
    // RefuseThreadCreation returns.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log prints on standard output
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(1) << 50;
            setrlimit(RLIMIT_AS, &limit);
            OsCalls calls = GetSystemOsCalls();
            calls.createThread = RefuseThreadCreation;
            SetOsCalls(calls);
            SetStartingUp(true);
            Queue("first scene");
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
            _exit(0);
        },
        testing::ExitedWithCode(1), "The loading thread could not be started: nothing can be loaded \\(error 11\\): out of memory for its stack");
}

// After a Stop the next load starts the thread anew; a synchronous load that
// cannot create it used to wait for ever.
TEST_F(PreloadManagerTest, ASynchronousLoadAfterAStopWhoseThreadCannotBeCreatedIsCancelledAndSaysWhy)
{
    gCompletions = 0;
    gCleanups = 0;
    GameObject* target = NewRegisteredObject<GameObject>();
    // This load starts a thread successfully and Stop ends it, so the refusal below meets a
    // manager that has already worked once.
    RecordingOperation* before = Queue("before");
    ASSERT_TRUE(GetPreloadManager().WaitForAllAsyncOperationsToComplete());
    GetPreloadManager().Stop();
    ASSERT_FALSE(GetPreloadManager().IsThreadRunning());

    // Installed after Stop, so the count starts with the request made for the next load. A wait
    // that kept asking would get its thread at the 21st call and fail the expectations instead of
    // hanging.
    RefuseTheNextTwentyThreadCreations();
    RecordingOperation* after = Queue("after");
    SetCompletionCallback(*after, &CountCompletion, target, nullptr, &CountCleanup);
    ScopedLogCapture log;
    const bool performed = GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // Puts the system's thread creation back before the last load, which needs a real thread.
    ResetOsCalls();

    EXPECT_FALSE(performed);
    EXPECT_EQ(CountThreadCreationCalls(), 1) << "the thread is asked for once";
    EXPECT_TRUE(before->IsDone());
    EXPECT_FALSE(after->IsDone());
    EXPECT_FALSE(after->performStarted.load());
    EXPECT_EQ(gCompletions, 0);
    // The cancelled load gives up its callback data without reporting completion.
    EXPECT_EQ(gCleanups, 1);
    EXPECT_EQ(after->GetRefCount(), 1) << "the manager holds the cancelled load no more";
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(log.CountContaining("The loading thread could not be started: the queued loads are cancelled"), 1u);
    EXPECT_EQ(m_Log.Take(), (std::vector<std::string>{"perform before", "integrate before"}));

    // A later load gets its thread again.
    RecordingOperation* again = Queue("again");
    EXPECT_TRUE(GetPreloadManager().WaitForAllAsyncOperationsToComplete());
    EXPECT_TRUE(again->IsDone());
}

// Frames that find an asynchronous load queued and cannot have the loading
// thread: the first asks for it once, cancels the load and says so once; the
// frames after it neither ask again nor say it again.
TEST_F(PreloadManagerTest, AnAsynchronousLoadWhoseThreadCannotBeCreatedIsCancelledOnceNotRetriedEachFrame)
{
    gCompletions = 0;
    gCleanups = 0;
    GameObject* target = NewRegisteredObject<GameObject>();
    RecordingOperation* before = Queue("before");
    ASSERT_TRUE(GetPreloadManager().WaitForAllAsyncOperationsToComplete());
    GetPreloadManager().Stop();

    RefuseTheNextTwentyThreadCreations();
    RecordingOperation* after = Queue("after");
    SetCompletionCallback(*after, &CountCompletion, target, nullptr, &CountCleanup);
    ScopedLogCapture log;
    // The first frame cancels the load and empties the queue, so the other four find nothing that
    // needs a thread. Five requests or five messages would mean a retry in each frame.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloading();
    ResetOsCalls();

    EXPECT_EQ(CountThreadCreationCalls(), 1) << "the thread is asked for once";
    // Counts the captured messages whatever their text, so a differently worded repeat fails here
    // as well.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.CountContaining("The loading thread could not be started: the queued loads are cancelled (error 11)"), 1u);
    EXPECT_TRUE(before->IsDone());
    EXPECT_FALSE(after->IsDone());
    EXPECT_EQ(gCompletions, 0);
    EXPECT_EQ(gCleanups, 1);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

TEST(PreloadLoadProgress, GrowsWithTheLoadedShareUpToItsScale)
{
    std::atomic<float> shown{0.0f};
    LoadProgress progress;
    progress.output = &shown;
    progress.scale = 0.9f;
    progress.total = 4.0f;
    progress.Step();
    progress.Step();
    // Two steps of four at a scale of 0.9: 2 / 4 * 0.9 = 0.45.
    EXPECT_FLOAT_EQ(shown.load(), 0.45f);
    // Makes six steps against a total of four; the share stops at 1, so the output stays at 1 *
    // 0.9.
    for (int i = 0; i < 4; ++i)
        progress.Step();
    EXPECT_FLOAT_EQ(shown.load(), 0.9f) << "never past the total";
    // With nothing to load there is no share to divide: the output goes straight to 1, not to the
    // scale of 0.9.
    progress.total = 0.0f;
    progress.Step();
    EXPECT_FLOAT_EQ(shown.load(), 1.0f);
}
} // namespace
