/*
 * Tests the engine thread class against scripted system calls and against real threads. The
 * scripted tests share one global record, which the fixture resets before installing the
 * replacement calls; a test sets results in it, drives a Thread and reads back what was requested.
 * The replacement for creation never runs the entry function, so a thread started there counts as
 * running until WaitForExit. The real-thread tests use the system table, in places with one entry
 * replaced or with a scoped object that makes starts fail. In both groups the captured log shows
 * which failures were reported.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Allocator/HeapThreadRecordRefusal.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/SystemThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Runtime/Threads/ThreadTestSupport.h"

namespace
{
// A scheduler and thread creation that never touch the system: creation records
// its attributes, scheduling reports what the test configured.
struct FakeSystem
{
    // A nonzero value makes FakeCreate fail with it, before any handle is written.
    int createResult = 0;
    int createCalls = 0;
    ThreadCreateAttributes attributes;
    // Nonzero because an idle thread reports handle 0, and different from self so that a join
    // looks like a self-join only when a test makes the two equal.
    ThreadHandle nextHandle = 0x5151;

    int policy = SCHED_RR;
    int minimum = 1;
    int maximum = 99;
    // The priority FakeGetScheduling reports; FakeCreate and FakeSetScheduling both update it.
    int current = 25;
    // Priorities passed to FakeSetScheduling, in call order. An empty list proves that the system
    // was not asked for a change.
    std::vector<int> requested;
    int readBack = -1; // -1: report the requested value

    int joinResult = 0;
    int joinCalls = 0;
    ThreadHandle self = 0x7777;
};
// The replacement functions have no parameter that could carry test state, so they reach it
// through this global. It needs no lock, since no second thread exists while they are installed.
FakeSystem gFake;

// Counts the call and keeps the attributes even when it goes on to fail, so a test can check a
// refused start as well.
int FakeCreate(ThreadHandle* handle, const ThreadCreateAttributes& attributes, ThreadBodyFunction, void*)
{
    ++gFake.createCalls;
    gFake.attributes = attributes;
    if (gFake.createResult != 0)
        return gFake.createResult;
    *handle = gFake.nextHandle;
    // Acts like a system that grants the priority at creation: level 4 asks for 35, the next query
    // reports 35, and no later correction is needed. Without scheduling settings the previous
    // value stays.
    if (attributes.setScheduling)
        gFake.current = attributes.priority;
    return 0;
}

int FakeGetScheduling(ThreadHandle, int* policy, int* priority)
{
    *policy = gFake.policy;
    *priority = gFake.current;
    return 0;
}

int FakeSetScheduling(ThreadHandle, int, int priority)
{
    gFake.requested.push_back(priority);
    // With readBack at -1 the request is granted as it stands; a request for 35 with readBack 30
    // leaves 30 to be reported next.
    gFake.current = gFake.readBack < 0 ? priority : gFake.readBack;
    return 0;
}

// The policy argument is ignored, so the range is the same whichever policy is asked about.
int FakeMinimum(int) { return gFake.minimum; }
int FakeMaximum(int) { return gFake.maximum; }

// Returns at once and leaves the result pointer unwritten; there is no thread behind the handle to
// wait for.
int FakeJoin(ThreadHandle, void**)
{
    ++gFake.joinCalls;
    return gFake.joinResult;
}

ThreadHandle FakeSelf() { return gFake.self; }

void* NoEntry(void*) { return nullptr; }

class FakeThreadTest : public OsCallsTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it fills m_Calls with the system table and would overwrite the
        // replacements set below.
        OsCallsTest::SetUp();
        // The record outlives a test, so results and counts left by an earlier one are dropped
        // here.
        gFake = FakeSystem();
        m_Calls.createThread = FakeCreate;
        m_Calls.getScheduling = FakeGetScheduling;
        m_Calls.setScheduling = FakeSetScheduling;
        m_Calls.priorityMinimum = FakeMinimum;
        m_Calls.priorityMaximum = FakeMaximum;
        m_Calls.joinThread = FakeJoin;
        m_Calls.currentThread = FakeSelf;
        Install();
    }
};

using RealThreadTest = OsCallsTest;
}

TEST(ThreadDefaults, NewThreadIsIdleWithLevelTwoAndSmallTempAllocator)
{
    Thread thread;
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    EXPECT_STREQ(thread.GetName(), "");
    EXPECT_EQ(thread.GetHandle(), ThreadHandle(0));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(ThreadPriorityTable, LevelsMapToPrioritiesAndBack)
{
    struct Case { int level; int priority; };
    // Levels 2 and 3 share priority 25, and levels outside 0 to 5 fall back to 25 too.
    const Case cases[] = {{0, 15}, {1, 20}, {2, 25}, {3, 25}, {4, 35}, {5, 45}, {-1, 25}, {6, 25}, {100, 25}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPriorityForLevel(c.level), c.priority) << "level " << c.level;

    struct Back { int priority; int current; int level; };
    // The second number is the level held so far. 25 gives level 2, the lower of the two that
    // share it, even when 4 is held. 30 and 0 belong to no level, so the held level comes back: 4
    // and 1.
    const Back backs[] = {{15, 3, 0}, {20, 3, 1}, {25, 4, 2}, {35, 0, 4}, {45, 0, 5}, {30, 4, 4}, {0, 1, 1}};
    for (const Back& b : backs)
        EXPECT_EQ(GetLevelForPriority(b.priority, b.current), b.level) << "priority " << b.priority;
}

TEST_F(FakeThreadTest, CreationWithDefaultStackRequestsTheLevelPriority)
{
    struct Case { int level; int priority; };
    const Case cases[] = {{0, 15}, {1, 20}, {2, 25}, {3, 25}, {4, 35}, {5, 45}, {9, 25}};
    for (const Case& c : cases)
    {
        // FakeCreate left the previous case's priority here; each case starts from 25 again.
        gFake.current = 25;
        Thread thread;
        // The thread is idle, so this only stores the level; Run turns it into a priority.
        thread.SetPriority(c.level);
        ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
        EXPECT_TRUE(gFake.attributes.setScheduling);
        EXPECT_EQ(gFake.attributes.policy, SCHED_OTHER);
        EXPECT_EQ(gFake.attributes.priority, c.priority) << "level " << c.level;
        EXPECT_EQ(gFake.attributes.stackSize, 0u);
        EXPECT_EQ(thread.GetDefaultPriority(), c.priority);
        EXPECT_EQ(thread.GetHandle(), gFake.nextHandle);
        EXPECT_TRUE(thread.IsRunning());
        thread.WaitForExit();
    }
    // The priority was already in place, so no level needed a change.
    EXPECT_TRUE(gFake.requested.empty());
}

// Level 5 maps to 45, which lies above the lowered maximum, so creation asks for 30 instead.
TEST_F(FakeThreadTest, CreationClampsToThePolicyRange)
{
    gFake.maximum = 30;
    Thread thread;
    thread.SetPriority(5);
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    EXPECT_EQ(gFake.attributes.priority, 30);
    thread.WaitForExit();
}

// A nonzero stack size selects other attributes than the default start: the size is passed on
// unchanged and the scheduling settings are left out. The last argument to Run is the processor.
TEST_F(FakeThreadTest, ExplicitStackSizeCarriesNoSchedulingSettings)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 262144, 3));
    EXPECT_FALSE(gFake.attributes.setScheduling);
    EXPECT_EQ(gFake.attributes.stackSize, 262144u);
    EXPECT_EQ(thread.GetProcessor(), 3);
    thread.WaitForExit();
}

TEST_F(FakeThreadTest, SetPriorityOnRunningThreadTranslatesTheReadBack)
{
    // Level 4 asks for 35; the system may grant something else, and the stored
    // level follows what it reports.
    struct Case { int level; int requested; int readBack; int storedLevel; };
    // In {4, 35, 30, 4} the reported 30 matches no level, so the level just asked for stays. In
    // {1, 20, 45, 5} the reported 45 matches level 5, which replaces the requested 1.
    const Case cases[] = {
        {4, 35, 25, 2}, {4, 35, 35, 4}, {5, 45, 15, 0}, {0, 15, 20, 1}, {4, 35, 30, 4}, {1, 20, 45, 5},
    };
    for (const Case& c : cases)
    {
        gFake.current = 25;
        // The record lives across the cases, and the check below expects exactly one request from
        // this one.
        gFake.requested.clear();
        // The thread starts with requests granted as asked; the case's own read-back is set after
        // Run so that it affects SetPriority alone.
        gFake.readBack = -1;
        Thread thread;
        ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
        gFake.readBack = c.readBack;
        thread.SetPriority(c.level);
        ASSERT_EQ(gFake.requested.size(), 1u);
        EXPECT_EQ(gFake.requested[0], c.requested);
        EXPECT_EQ(thread.GetPriority(), c.storedLevel) << "level " << c.level << " read back " << c.readBack;
        thread.WaitForExit();
    }
}

// The skip depends on the priority, not on the level: going from 2 to 3 stores the new level, but
// both map to 25, so the system is not called.
TEST_F(FakeThreadTest, SetPrioritySkipsTheSystemWhenNothingChanges)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    thread.SetPriority(2);
    thread.SetPriority(3); // maps to 25, the current priority
    EXPECT_TRUE(gFake.requested.empty());
    EXPECT_EQ(thread.GetPriority(), 3);
    thread.WaitForExit();

    thread.SetPriority(4); // idle: stored only
    EXPECT_TRUE(gFake.requested.empty());
    EXPECT_EQ(thread.GetPriority(), 4);
}

TEST_F(FakeThreadTest, JoiningItselfLogsBothErrorsAndClearsTheHandle)
{
    Thread thread;
    thread.SetName("Loader");
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    // Makes the caller look like the started thread: FakeSelf now returns the handle FakeCreate
    // gave out.
    gFake.self = gFake.nextHandle;
    gFake.joinResult = EDEADLK;
    // The self-join is logged first and the join is still attempted, so its error makes a second
    // entry. The handle is cleared despite the failure.
    thread.WaitForExit(false);

    const std::vector<CapturedLogEntry> logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "***Thread 'Loader' tried to join itself!***");
    EXPECT_EQ(logged[0].file, "Runtime/Threads/Posix/PlatformThread");
    // The path and line are part of the expected log output, so changing what the layer passes for
    // them fails this test.
    EXPECT_EQ(logged[0].line, 126);
    EXPECT_EQ(logged[1].message, "Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_EQ(logged[1].file, "Runtime/Threads/Posix/PlatformThread");
    EXPECT_EQ(logged[1].line, 133);
    // Masked, because an entry's mode may carry further bits beside the error bits.
    for (const CapturedLogEntry& entry : logged)
        EXPECT_EQ(entry.mode & kLogModeError, kLogModeError);
    EXPECT_EQ(thread.GetHandle(), ThreadHandle(0));
    EXPECT_FALSE(thread.IsRunning());
}

TEST_F(FakeThreadTest, FailedJoinIsLoggedAndTheCallerContinues)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    gFake.joinResult = ESRCH;
    thread.WaitForExit();
    const std::vector<CapturedLogEntry> logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Error joining threads: " + std::to_string(ESRCH));
    EXPECT_EQ(logged[0].line, 133);
    EXPECT_EQ(thread.GetHandle(), ThreadHandle(0));

    // A second wait has nothing left to join.
    thread.WaitForExit();
    // The failed join already cleared the handle, so the second wait made no call.
    EXPECT_EQ(gFake.joinCalls, 1);
}

// Handle 0 means there is nothing to join, so the wait makes no system call, logs nothing and
// leaves no quit request behind.
TEST_F(FakeThreadTest, WaitForExitOnNeverStartedThreadOnlyClearsRunning)
{
    Thread thread;
    thread.WaitForExit();
    EXPECT_EQ(gFake.joinCalls, 0);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_TRUE(Logged().empty());
}

// The quit flag outlives the join: it can still be read after WaitForExit and is cleared by the
// next Run.
TEST_F(FakeThreadTest, WaitForExitSignalsQuitOnlyWhenAsked)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsQuitSignaled());

    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    EXPECT_FALSE(thread.IsQuitSignaled()); // Run clears an earlier request
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
}

TEST_F(FakeThreadTest, CreationFailureIsLoggedAndLeavesTheThreadIdle)
{
    gFake.createResult = EAGAIN;
    Thread thread;
    thread.SetName("Worker");
    EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0));
    EXPECT_EQ(thread.GetHandle(), ThreadHandle(0));
    EXPECT_FALSE(thread.IsRunning());

    const std::vector<CapturedLogEntry> logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].file, "Runtime/Threads/Posix/PlatformThread");
    // Only the quoted thread name and the error number are checked, which leaves the rest of the
    // wording free to change.
    EXPECT_NE(logged[0].message.find("'Worker'"), std::string::npos);
    EXPECT_NE(logged[0].message.find(std::to_string(EAGAIN)), std::string::npos);

    // Nothing to join afterwards.
    thread.WaitForExit();
    EXPECT_EQ(gFake.joinCalls, 0);
}

// The second Run is turned down before it reaches the system, as the single creation call shows,
// and leaves one log entry.
TEST_F(FakeThreadTest, RunningAgainBeforeJoiningIsRefused)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0));
    EXPECT_EQ(gFake.createCalls, 1);
    EXPECT_EQ(Logged().size(), 1u);
    thread.WaitForExit();
}

namespace
{
// Filled in by the thread body and read by the test. The defaults are wrong answers on purpose: a
// body that never ran leaves isMainThread true and policy -1, and the checks fail.
struct BodyReport
{
    std::atomic<bool> ran{false};
    bool isMainThread = true;
    char name[32] = {};
    int policy = -1;
};

void* ReportingEntry(void* userData)
{
    BodyReport* report = static_cast<BodyReport*>(userData);
    report->isMainThread = IsMainThread();
    pthread_getname_np(pthread_self(), report->name, sizeof(report->name));
    sched_param param{};
    pthread_getschedparam(pthread_self(), &report->policy, &param);
    // Stored last, so whoever sees true also sees the fields written above, even before the join.
    report->ran.store(true);
    return report;
}

// The argument is the Thread that runs this body, so that object must outlive it. Without a quit
// request the loop never ends.
void* RunUntilQuit(void* userData)
{
    Thread* thread = static_cast<Thread*>(userData);
    while (!thread->IsQuitSignaled())
        ThreadYield();
    return nullptr;
}
}

TEST_F(RealThreadTest, BodyRunsNamedUnderTimeSharingAndIsNotTheMainThread)
{
    // Records the test's own thread as the main one, which gives IsMainThread a known answer on
    // both threads.
    SetMainThreadID(GetCurrentThreadID());
    BodyReport report;
    Thread thread;
    thread.SetName("WorkerWithALongName");
    thread.SetPriority(4);
    ASSERT_TRUE(thread.Run(ReportingEntry, &report, 0));
    thread.WaitForExit();

    EXPECT_TRUE(report.ran.load());
    EXPECT_FALSE(report.isMainThread);
    EXPECT_STREQ(report.name, "WorkerWithALong"); // the system keeps 15 bytes
    EXPECT_EQ(report.policy, SCHED_OTHER);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetHandle(), ThreadHandle(0));
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(Logged().empty());
}

TEST_F(RealThreadTest, QuitRequestEndsAPollingEntry)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(RunUntilQuit, &thread, 128 * 1024));
    // The request has to be made before the join; with false the join would wait forever on the
    // polling loop.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(Logged().empty());
}

// The running flag drops when the body has ended, without help from WaitForExit. The handle
// remains and still has to be joined.
TEST_F(RealThreadTest, RunningClearsBeforeTheJoin)
{
    BodyReport report;
    Thread thread;
    ASSERT_TRUE(thread.Run(ReportingEntry, &report, 0));
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(report.ran.load());
    thread.WaitForExit();
}

namespace
{
// RecordingSetName runs on the started thread. The test itself reads and clears the list without
// the lock, which works because it does so only before Run or after the join.
std::mutex gNameMutex;
std::vector<std::string> gNamesSet;

int RecordingSetName(const char* name)
{
    std::lock_guard<std::mutex> guard(gNameMutex);
    gNamesSet.push_back(name);
    return 0;
}
}

// The replaced call takes no thread argument, so a thread can only name itself, from inside its
// own start.
TEST_F(RealThreadTest, ThreadNamesItselfWithAtMostFifteenBytes)
{
    m_Calls.setCurrentThreadName = RecordingSetName;
    Install();
    struct Case { const char* name; const char* systemName; };
    // A null systemName means that no call is expected, as for the empty name. Of the 16
    // characters in the last case 15 are passed on, while GetName still returns the full name.
    const Case cases[] = {
        {"", nullptr},
        {"Job.Worker 1", "Job.Worker 1"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
        {"SixteenCharsLong", "SixteenCharsLon"},
    };
    for (const Case& c : cases)
    {
        gNamesSet.clear();
        Thread thread;
        thread.SetName(c.name);
        EXPECT_STREQ(thread.GetName(), c.name);
        ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
        thread.WaitForExit();
        if (!c.systemName)
        {
            EXPECT_TRUE(gNamesSet.empty());
            continue;
        }
        ASSERT_EQ(gNamesSet.size(), 1u) << c.name;
        EXPECT_EQ(gNamesSet[0], c.systemName);
    }
}

// The refusal hook answers for the real system call: an engine thread does
// not start and keeps the error, logged by the layer unless its caller
// reports it; hooks nest, and threads start again once the last one ends.
TEST_F(RealThreadTest, TheRefusalHookRefusesEngineThreadsWithItsErrorLoggedUnlessTheCallerReports)
{
    Thread thread;
    thread.SetName("Refused");
    {
        // Refuses with EAGAIN unless another error is given, and only for as long as the object
        // lives.
        ScopedThreadCreationRefusal refusal;
        EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0));
        EXPECT_EQ(thread.GetStartError(), EAGAIN);
        EXPECT_FALSE(thread.IsRunning());
        {
            ScopedThreadCreationRefusal inner(ENOMEM);
            EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0, -1, Thread::StartFailure::kCallerReports));
            EXPECT_EQ(thread.GetStartError(), ENOMEM);
            EXPECT_EQ(inner.GetRefusedCount(), 1);
        }
        EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0, -1, Thread::StartFailure::kCallerReports));
        EXPECT_EQ(thread.GetStartError(), EAGAIN) << "the outer hook's error again";
        // Starts refused by the inner hook count here too: one before it, one during it and one
        // after it.
        EXPECT_EQ(refusal.GetRefusedCount(), 3);
    }
    const std::vector<CapturedLogEntry> logged = Logged();
    ASSERT_EQ(logged.size(), 1u) << "only the start the layer reports";
    EXPECT_NE(logged[0].message.find("'Refused'"), std::string::npos);

    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    // A successful start clears the error kept from the refused ones.
    EXPECT_EQ(thread.GetStartError(), 0);
    thread.WaitForExit();
}

// A thread whose heap records cannot be made does not start, as one the
// system refuses: an engine thread keeps ENOMEM, logged by the layer unless
// its caller reports it, and a system thread gives ENOMEM; neither body runs.
TEST_F(RealThreadTest, AThreadWhoseHeapRecordsCannotBeMadeDoesNotStartAndSaysSoAsARefusedOne)
{
    Thread thread;
    thread.SetName("Recordless");
    SystemThread system;
    std::atomic<int> ran{0};
    {
        ScopedHeapThreadRecordRefusal refusal;
        EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0));
        EXPECT_EQ(thread.GetStartError(), ENOMEM);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_FALSE(thread.Run(NoEntry, nullptr, 0, -1, Thread::StartFailure::kCallerReports));
        // A system thread returns the error from Start instead of logging it, so the log count
        // below stays at one.
        EXPECT_EQ(system.Start([&] { ran.fetch_add(1); }), ENOMEM);
        EXPECT_FALSE(system.Joinable());
    }
    const std::vector<CapturedLogEntry> logged = Logged();
    ASSERT_EQ(logged.size(), 1u) << "only the start the layer reports";
    // The number is ENOMEM as Linux defines it.
    EXPECT_NE(logged[0].message.find("'Recordless': error 12"), std::string::npos) << logged[0].message;
    EXPECT_EQ(ran.load(), 0);

    // The same two objects start normally once the refusal has ended, so the failed attempts left
    // nothing in them that blocks a start.
    ASSERT_TRUE(thread.Run(NoEntry, nullptr, 0));
    thread.WaitForExit();
    ASSERT_EQ(system.Start([&] { ran.fetch_add(1); }), 0);
    system.Join();
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(RealThreadTest, ASystemThreadRunsItsBodyOrGivesTheRefusalsErrorWithoutAWord)
{
    std::atomic<int> ran{0};
    SystemThread thread;
    EXPECT_FALSE(thread.Joinable());
    {
        ScopedThreadCreationRefusal refusal(EAGAIN);
        EXPECT_EQ(thread.Start([&] { ran.fetch_add(1); }), EAGAIN);
        EXPECT_FALSE(thread.Joinable());
    }
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(ran.load(), 0);

    std::atomic<bool> calledFromItself{false};
    ASSERT_EQ(thread.Start([&] {
        // Taken inside the body, where the answer must be true; the same question from the test's
        // thread below must give false.
        calledFromItself = thread.IsCallingThread();
        ran.fetch_add(1);
    }),
              0);
    EXPECT_TRUE(thread.Joinable());
    EXPECT_FALSE(thread.IsCallingThread());
    thread.Join();
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(calledFromItself.load());

    // Detached, it runs on alone.
    std::atomic<bool> finished{false};
    ASSERT_EQ(thread.Start([&] { finished = true; }), 0);
    thread.Detach();
    EXPECT_FALSE(thread.Joinable());
    // The body writes to a local of this test, so the wait also keeps that local in place until
    // the detached thread has stored to it.
    EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
}
