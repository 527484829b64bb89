// The main-thread synchronization context: work posted from workers runs in
// order at the next frame, reposts a frame later, Send runs inline on the
// main thread and blocks a worker until its frame, failures are logged.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibThreading.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace SynchronizationContextTests
{
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;

// Checks when and on which thread callbacks given to the engine's synchronization context run,
// reaching the context by managed invocation. Work wraps a WorkProbe method in a delegate,
// CallContext posts or sends it, and ExecuteTasks plays the part of one frame. The probe and the
// log sink append to one shared record, which this lock guards because a worker may be calling
// while the main thread records. Tests compare what TakeWorkCalls hands back after each frame. The
// fixture installs the context first, since ExecuteTasks serves only the one that is current.
std::mutex gWorkCallsLock;
std::vector<std::string> gWorkCalls;
std::vector<int32_t> gWorkThreadIds;

// The swap empties the record while the lock is held, so an expectation covers just the calls made
// since the previous take. The thread ids are left alone.
std::vector<std::string> TakeWorkCalls()
{
    std::lock_guard<std::mutex> lock(gWorkCallsLock);
    std::vector<std::string> calls;
    calls.swap(gWorkCalls);
    return calls;
}

struct WorkProbe : KavexObject
{
    // The cast is unchecked, so the state passed along with this callback has to be a managed
    // string.
    void Run(KavexObject* state)
    {
        std::lock_guard<std::mutex> lock(gWorkCallsLock);
        gWorkCalls.push_back(Scripting::ScriptingStringToCoreString(static_cast<KavexString*>(state)).c_str());
        gWorkThreadIds.push_back(CorlibCurrentManagedThreadId());
    }
    void Repost(KavexObject* state);
    // Leaves no entry of its own; its trace in the record is the "logged" entry written by
    // WorkLogSink, which needs a ScopedWorkLogSink to be active.
    void Fail(KavexObject*) { CorlibRaise("InvalidOperationException", "posted work failed"); }
};

// Stands in for the debug log's handler: records the exceptions it is given.
struct WorkLogSink : KavexObject
{
    // Formatted messages are dropped, so ordinary log output cannot disturb the expected list.
    void LogFormat(int32_t, QuarnEngine::Object*, KavexString*, KavexArrayOf<KavexObject*>*) {}
    void LogException(KavexException* exception, QuarnEngine::Object*)
    {
        std::lock_guard<std::mutex> lock(gWorkCallsLock);
        gWorkCalls.push_back(std::string("logged ") + Scripting::ScriptingStringToCoreString(exception->m_Message).c_str());
    }
};

// Points the script logger at a WorkLogSink for the scope.
class ScopedWorkLogSink
{
public:
    ScopedWorkLogSink()
    {
        KavexClass* debug = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Debug");
        m_Logger = static_cast<QuarnEngine::ScriptLogger*>(ScriptingInvocation(debug, "get_scriptLogger").InvokeChecked());
        m_Previous = m_Logger->m_Sink;
        // The sink is a reference inside a managed object, so it is stored through the write
        // barrier to let the collector see the change; the destructor does the same.
        KavexGCWriteBarrier(&m_Logger->m_Sink, static_cast<QuarnEngine::LogSink*>(KavexObjectNew(gKavexClassSlot<WorkLogSink>)));
    }
    ~ScopedWorkLogSink() { KavexGCWriteBarrier(&m_Logger->m_Sink, m_Previous); }

private:
    QuarnEngine::ScriptLogger* m_Logger;
    QuarnEngine::LogSink* m_Previous;
};

KavexClass* ContextClass()
{
    return KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "QuarnSynchronizationContext");
}

void CallContext(SynchronizationContext* context, const char* name, SendOrPostCallback* callback, const char* state)
{
    ScriptingInvocation call(context, name);
    call.Arguments().AddObject(callback);
    call.Arguments().AddObject(KavexStringNew(state));
    call.InvokeChecked();
}

SendOrPostCallback* Work(const char* method)
{
    // Created on first use, because the runtime must be up before an object can be allocated, then
    // shared by all delegates.
    static WorkProbe* probe = nullptr;
    if (!probe)
    {
        probe = static_cast<WorkProbe*>(KavexObjectNew(gKavexClassSlot<WorkProbe>));
        // A native static is no root to rely on, so a handle keeps the probe alive. It is never
        // released, and the probe lasts as long as the runtime.
        KavexGCHandleNew(probe, false);
    }
    return static_cast<SendOrPostCallback*>(CorlibDelegateCreate(
        gKavexClassSlot<SendOrPostCallback>, probe, FindKavexMethod(gKavexClassSlot<WorkProbe>, method)));
}

void ExecuteTasks()
{
    ScriptingInvocation(ContextClass(), "ExecuteTasks").InvokeChecked();
}

void WorkProbe::Repost(KavexObject* state)
{
    // Records first and posts second, so "two" lands in the running frame while "reposted" has to
    // wait for the next ExecuteTasks.
    Run(state);
    CallContext(CorlibGetSynchronizationContext(), "Post", Work("Run"), "reposted");
}

// Runs the body on a thread the collector knows.
template <class Body>
std::thread Worker(Body body)
{
    return std::thread([body] {
        // The thread must be attached before the body allocates strings and delegates or invokes
        // managed code.
        KavexThreadAttach(KavexDomainGet());
        body();
    });
}

class QuarnSynchronizationContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ScriptingInvocation(ContextClass(), "InitializeSynchronizationContext").InvokeChecked();
        m_Context = CorlibGetSynchronizationContext();
        ASSERT_NE(m_Context, nullptr);
        ASSERT_EQ(KavexObjectGetClass(m_Context), ContextClass());
        // Drops whatever an earlier test left behind. The ids can be cleared without the lock
        // because the tests join their workers before they end.
        TakeWorkCalls();
        gWorkThreadIds.clear();
    }
    void TearDown() override { CorlibSetSynchronizationContext(nullptr); }
    SynchronizationContext* m_Context = nullptr;
};

TEST_F(QuarnSynchronizationContextTest, WorkerPostsRunInOrderOnTheMainThreadAndRepostsWaitAFrame)
{
    SynchronizationContext* context = m_Context;
    // Work posted through a copy joins the same queue.
    ScriptingInvocation copy(context, "CreateCopy");
    auto* copied = static_cast<SynchronizationContext*>(copy.InvokeChecked());
    ASSERT_NE(copied, nullptr);
    std::thread worker = Worker([context, copied] {
        CallContext(context, "Post", Work("Run"), "one");
        CallContext(copied, "Post", Work("Repost"), "two");
        CallContext(context, "Post", Work("Run"), "three");
    });
    // With the worker finished, all three posts are queued, so the empty record that follows shows
    // that Post ran nothing on the worker.
    worker.join();
    EXPECT_TRUE(TakeWorkCalls().empty());
    ExecuteTasks();
    EXPECT_EQ(TakeWorkCalls(), (std::vector<std::string>{"one", "two", "three"}));
    const int32_t mainThread = CorlibCurrentManagedThreadId();
    // Three ids are present here, one each for "one", "two" and "three".
    for (int32_t id : gWorkThreadIds)
        EXPECT_EQ(id, mainThread);
    ExecuteTasks();
    EXPECT_EQ(TakeWorkCalls(), (std::vector<std::string>{"reposted"}));
    // A third frame finds nothing, which shows that work leaves the queue once it has run.
    ExecuteTasks();
    EXPECT_TRUE(TakeWorkCalls().empty());
}

TEST_F(QuarnSynchronizationContextTest, SendRunsInlineOnTheMainThreadAndOtherContextsRunNothing)
{
    CallContext(m_Context, "Send", Work("Run"), "inline");
    EXPECT_EQ(TakeWorkCalls(), (std::vector<std::string>{"inline"}));
    // The frame after an inline Send must add nothing, or the callback would have been queued as
    // well as run.
    ExecuteTasks();
    EXPECT_TRUE(TakeWorkCalls().empty());

    // Only a QuarnSynchronizationContext as the current one runs its queue.
    CallContext(m_Context, "Post", Work("Run"), "queued");
    SynchronizationContext* own = m_Context;
    // Keeps the context and its queued callback alive while another context takes its place as the
    // current one.
    KavexGCHandleNew(own, false);
    auto* plain = static_cast<SynchronizationContext*>(KavexObjectNew(gKavexClassSlot<SynchronizationContext>));
    CorlibSetSynchronizationContext(plain);
    ExecuteTasks();
    EXPECT_TRUE(TakeWorkCalls().empty());
    CorlibSetSynchronizationContext(own);
    ExecuteTasks();
    EXPECT_EQ(TakeWorkCalls(), (std::vector<std::string>{"queued"}));
}

TEST_F(QuarnSynchronizationContextTest, WorkerSendWaitsForTheFrameAndFailuresAreLoggedWithoutStoppingIt)
{
    ScopedWorkLogSink sink;
    SynchronizationContext* context = m_Context;
    // Atomic because the worker sets it while the main thread polls it.
    std::atomic<bool> returned{false};
    std::thread worker = Worker([context, &returned] {
        CallContext(context, "Post", Work("Fail"), "");
        CallContext(context, "Post", Work("Run"), "after failure");
        CallContext(context, "Send", Work("Fail"), "");
        returned = true;
    });
    // Frames run until the sender is released.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Send holds the worker until a frame runs its callback, so joining straight away would
    // deadlock; the main thread has to keep running frames. The deadline bounds this loop.
    while (!returned && std::chrono::steady_clock::now() < deadline)
    {
        ExecuteTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(returned);
    // The posts may be spread over several frames, but their order holds: the first failure is
    // logged, the next callback still runs, and the sent failure comes last.
    EXPECT_EQ(TakeWorkCalls(), (std::vector<std::string>{"logged posted work failed", "after failure",
                                                         "logged posted work failed"}));
}
} // namespace SynchronizationContextTests

KX_CLASS("SynchronizationContextTests.dll", "SynchronizationContextTests", "WorkProbe",
         SynchronizationContextTests::WorkProbe, KavexObject)
    KX_METHOD(Run)
    KX_METHOD(Repost)
    KX_METHOD(Fail)
KX_END()
KX_CLASS("SynchronizationContextTests.dll", "SynchronizationContextTests", "WorkLogSink",
         SynchronizationContextTests::WorkLogSink, KavexObject)
    kx.Implements<QuarnEngine::LogSink>();
    // The script logger reaches the sink through the LogSink interface, so both of its methods are
    // registered with the class.
    KX_METHOD(LogFormat)
    KX_METHOD(LogException)
KX_END()
