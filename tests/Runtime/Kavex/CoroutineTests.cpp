// Coroutines step by step: when each kind of yielded value resumes, nested
// enumerators, waiting for another coroutine or an asynchronous operation,
// and the record's memory going exactly once.
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "tests/Runtime/Kavex/CoroutineTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CoroutineTests
{
namespace
{

// The tests start coroutines from prepared Steps enumerators on a Host component, drive time with
// Pass or Frame, and compare gSteps, where "2:1" is the second MoveNext of enumerator 2. The first
// step runs inside Start itself, so gSteps already has entries before a pass is made. Wrappers
// that go through Start or Keep are finalised in the fixture's TearDown, which then expects the
// live record count to be back at its baseline. A TestOperation finishes only when a test sets
// m_Done and calls InvokeCompletionEvent; no pass completes it.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
    bool m_Done = false;
};

// Stores the bare pointer and adds no reference, so the caller's own reference must keep the
// operation alive. Two wrappers may point to the same operation.
KavexObject* NewOperationWrapper(AsyncOperation* operation)
{
    auto* wrapper = static_cast<ManagedAsyncOperation*>(KavexObjectNew(gKavexClassSlot<ManagedAsyncOperation>));
    wrapper->m_Ptr = operation;
    return wrapper;
}

// Compares whole entries, so "1:1" is not found in "1:10". It says nothing about order or
// repetition; tests that depend on those compare gSteps itself.
bool Stepped(const char* step)
{
    for (const std::string& done : gSteps)
    {
        if (done == step)
            return true;
    }
    return false;
}

struct ResumeCase
{
    const char* name;
    // Called when its case runs, so the yielded object is created just before its coroutine starts
    // and does not wait in the table while earlier cases drive their passes.
    std::function<KavexObject*()> value;
    // Passes after the first step; the second step runs in the last one and in no earlier one.
    const char* passes;
};

TEST_F(CoroutineTest, EachYieldedValueResumesInItsOwnPass)
{
    // In "LENSFU" the passes L and E finish the starting frame, N begins the next one, S and F
    // must leave the coroutine alone, and U resumes it. "ULEF" and "ULE" contain no N: the fixed
    // and end-of-frame waits may end without a new frame. For the 50 ms wait the clock stands 20,
    // 40 and 60 ms after the start at the three N passes, so only the third U is late enough.
    const ResumeCase cases[] = {
        // Never in the frame that scheduled it, nor in the next frame's start-up or fixed pass.
        {"null", [] { return nullptr; }, "LENSFU"},
        {"an object of another class", [] { int32_t seven = 7; return KavexValueBox(gKavexClassSlot<int32_t>, &seven); }, "LENSFU"},
        {"WaitForFixedUpdate", [] { return New<QuarnEngine::WaitForFixedUpdate>(); }, "ULEF"},
        {"WaitForEndOfFrame", [] { return New<QuarnEngine::WaitForEndOfFrame>(); }, "ULE"},
        // 50 ms: the third frame's Update pass is the first at or after the time.
        {"WaitForSeconds", [] { return NewWaitForSeconds(0.05f); }, "LENSFULENSFULENSFU"},
    };
    KavexBehaviour* host = MakeHost();
    for (const ResumeCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        gSteps.clear();
        Start(*host, NewSteps(1, {test.value()}));
        ASSERT_EQ(gSteps, StepList{"1:0"});
        const size_t count = strlen(test.passes);
        for (size_t i = 0; i < count; ++i)
        {
            Pass(test.passes[i]);
            // Checks both directions at each pass: with "ULEF" the step must be absent after
            // indices 0 to 2 and present after index 3. Resuming too early fails just as resuming
            // too late does.
            EXPECT_EQ(Stepped("1:1"), i + 1 == count) << "after pass " << i << " '" << test.passes[i] << "'";
        }
        // The enumerator has one value, so its second MoveNext ended it. A further whole frame
        // must add no entry, which shows that no continuation was left behind.
        Frame();
        EXPECT_EQ(gSteps, (StepList{"1:0", "1:1"}));
    }
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

TEST_F(CoroutineTest, WaitForSecondsOfNaNLogsOnceAndStillWaits)
{
    KavexBehaviour* host = MakeHost();
    ScopedLogCapture capture;
    Start(*host, NewSteps(1, {NewWaitForSeconds(std::numeric_limits<float>::quiet_NaN())}));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
    EXPECT_EQ(capture.Entry(0).mode, kLogModeError);
    EXPECT_EQ(capture.Entry(0).instanceID, host->GetInstanceID());
    ASSERT_EQ(m_Delayed->GetCallCount(), 1u);
    // The wait is queued for the dynamic-rate pass of a later frame, and the Frame below resumes
    // it. The message belongs to the start alone, so the count is still one afterwards.
    EXPECT_EQ(m_Delayed->GetFirstCall()->mode, kDelayedFramePass | kDelayedNotThisFrame);
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "1:1"}));
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(CoroutineTest, AnEnumeratorThatEndsInItsFirstStepGivesNoWrapperAndNoRecord)
{
    KavexBehaviour* host = MakeHost();
    // Taken before either start. Keep adds no handle for a null wrapper, so the count must match
    // exactly at the end; one more would mean that an enumerator or wrapper handle outlived its
    // coroutine.
    const int32_t handles = KavexGCHandleGetLiveCount();
    EXPECT_EQ(Start(*host, NewSteps(1, {})), nullptr);
    Host::s_Next = NewSteps(2, {});
    EXPECT_EQ(Keep(host->StartCoroutineByName("Routine", nullptr)), nullptr);
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0"}));
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);
}

TEST_F(CoroutineTest, ANestedEnumeratorRunsToItsEndBeforeTheOuterOneGoesOn)
{
    KavexBehaviour* host = MakeHost();
    KavexObject* outer = Start(*host, NewSteps(1, {NewSteps(2, {nullptr, nullptr}), nullptr}));
    ASSERT_NE(outer, nullptr);
    // Yielding an enumerator runs its first step within the same call, so "2:0" is there before
    // any frame has passed.
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0"}));
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "2:1"}));
    // The inner one ends in this pass and the outer one goes on at once.
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "2:1", "2:2", "1:1"}));
    // The outer enumerator yielded its null at "1:1" in the previous frame, so it needs this frame
    // to reach "1:2", where its values are used up and the list becomes empty.
    Frame();
    EXPECT_EQ(gSteps.back(), "1:2");
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineOrAnEmptyWrapperGoesOnAtOnce)
{
    KavexBehaviour* host = MakeHost();
    KavexObject* inner = Start(*host, NewSteps(1, {nullptr}));
    ASSERT_NE(inner, nullptr);
    Frame();
    // The record can still be read after its coroutine ended because the kept wrapper has not been
    // finalised yet.
    ASSERT_TRUE(Coroutine::FromWrapper(inner)->m_DoneRunning);
    gSteps.clear();
    Start(*host, NewSteps(2, {inner, nullptr}));
    // No pass ran since Start, so "2:1" can only come from the starting call itself.
    EXPECT_EQ(gSteps, (StepList{"2:0", "2:1"}));

    // A Coroutine a script made itself has no record: it counts as finished.
    KavexObject* empty = New<QuarnEngine::Coroutine>();
    gSteps.clear();
    Start(*host, NewSteps(3, {empty, nullptr}));
    EXPECT_EQ(gSteps, (StepList{"3:0", "3:1"}));
}

TEST_F(CoroutineTest, ASecondWaiterOnOneCoroutineLogsAndIsNeverResumed)
{
    KavexBehaviour* host = MakeHost();
    KavexObject* awaited = Start(*host, NewSteps(1, {NewWaitForSeconds(1.0f)}));
    ASSERT_NE(awaited, nullptr);
    ASSERT_NE(Start(*host, NewSteps(2, {awaited, nullptr})), nullptr);
    ScopedLogCapture capture;
    // The third enumerator has run its first step, but its wait was refused and nothing is left to
    // resume it, so no wrapper comes back.
    EXPECT_EQ(Start(*host, NewSteps(3, {awaited, nullptr})), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Another coroutine is already waiting for this coroutine!\n"
                                        "Currently only one coroutine can wait for another coroutine!");
    EXPECT_EQ(capture.Entry(0).mode, kLogModeLog);
    EXPECT_EQ(capture.Entry(0).instanceID, host->GetInstanceID());
    // One second is about 50 frames of 20 ms; 60 leave room for rounding in the summed clock and
    // for the steps that follow the wait.
    for (int i = 0; i < 60; ++i)
        Frame();
    // The first waiter goes on in the pass where the awaited one ends.
    EXPECT_TRUE(Stepped("1:1"));
    EXPECT_TRUE(Stepped("2:1"));
    EXPECT_FALSE(Stepped("3:1"));
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
}

TEST_F(CoroutineTest, AnAsyncOperationResumesOnCompletionAndASecondYieldLogsAndGoesOnNextFrame)
{
    KavexBehaviour* host = MakeHost();
    TestOperation* operation = NewThreadShared<TestOperation>(kMemDefault, "tests/Runtime/Kavex/CoroutineTests", __LINE__);
    ASSERT_NE(Start(*host, NewSteps(1, {NewOperationWrapper(operation), nullptr})), nullptr);
    // One reference is the test's own and the other belongs to the waiting coroutine.
    EXPECT_EQ(operation->GetRefCount(), 2);
    EXPECT_TRUE(operation->HasCompletionCallback());

    ScopedLogCapture capture;
    // This is a new wrapper around the same native operation, so the refusal depends on the
    // operation and not on the managed object that was yielded.
    Start(*host, NewSteps(2, {NewOperationWrapper(operation), nullptr}));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "This asynchronous operation is already being yielded from another coroutine. "
                                        "An asynchronous operation can only be yielded once.");
    EXPECT_EQ(capture.Entry(0).mode, kLogModeError);
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "2:1"}));

    // Completion runs the next step inside the call.
    operation->m_Done = true;
    operation->InvokeCompletionEvent();
    // "1:1" is the last entry although no pass ran after "2:1", which shows that the completion
    // call resumed the waiter directly.
    EXPECT_EQ(gSteps.back(), "1:1");
    Frame();
    EXPECT_TRUE(Stepped("1:2"));
    // A done operation continues next frame.
    Start(*host, NewSteps(3, {NewOperationWrapper(operation), nullptr}));
    EXPECT_FALSE(Stepped("3:1"));
    Frame();
    EXPECT_TRUE(Stepped("3:1"));
    // Only the test's reference remains: the operation that was already done is not held by
    // coroutine 3. That coroutine still waits on its null here, and ClearAll in TearDown ends the
    // wait.
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

TEST_F(CoroutineTest, AStoppedOwnerSkipsTheOperationsContinuationButItsCleanUpStillRuns)
{
    KavexBehaviour* host = MakeHost();
    TestOperation* operation = NewThreadShared<TestOperation>(kMemDefault, "tests/Runtime/Kavex/CoroutineTests", __LINE__);
    Start(*host, NewSteps(1, {NewOperationWrapper(operation), nullptr}));
    host->StopAllCoroutines();
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    operation->m_Done = true;
    // The stop emptied the owner's list, but the operation still completes later and must cope
    // with a coroutine that has no owner any more.
    operation->InvokeCompletionEvent();
    EXPECT_EQ(gSteps, StepList{"1:0"});
    // The remaining reference is the test's, so the coroutine's was given back although its next
    // step did not run.
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

// The innermost pending step may be an operation: it loses its owner too.
TEST_F(CoroutineTest, StoppingAnOuterCoroutineDetachesTheOperationItsNestedOneWaitsFor)
{
    KavexBehaviour* host = MakeHost();
    TestOperation* operation = NewThreadShared<TestOperation>(kMemDefault, "tests/Runtime/Kavex/CoroutineTests", __LINE__);
    KavexObject* outer = Start(*host, NewSteps(1, {NewSteps(2, {NewOperationWrapper(operation), nullptr}), nullptr}));
    ASSERT_NE(outer, nullptr);
    // The test holds only the outer record; the stop has to reach the nested one, which is waiting
    // for the operation, through it.
    host->StopCoroutineRecord(Coroutine::FromWrapper(outer));
    operation->m_Done = true;
    operation->InvokeCompletionEvent();
    // A continuation that was wrongly queued instead of run at once would show up in this frame as
    // "2:1" or "1:1".
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0"}));
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    operation->Release();
}

TEST_F(CoroutineTest, AThrowingStepEndsTheCoroutineAndLogsWithTheOwnersId)
{
    KavexBehaviour* host = MakeHost();
    ScopedLogCapture capture;
    // With throwAt 0 the first MoveNext throws inside Start, so neither a wrapper nor a record
    // remains.
    EXPECT_EQ(Start(*host, NewSteps(1, {}, 0)), nullptr);
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
    ASSERT_NE(Start(*host, NewSteps(2, {nullptr, nullptr}, 1)), nullptr);
    // With throwAt 1 the exception comes in the first frame. The second frame shows that the
    // coroutine is not stepped again, although one of its two values was never yielded.
    Frame();
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "2:1"}));
    ASSERT_EQ(capture.Count(), 2u);
    for (const CapturedLogEntry& entry : capture.Entries())
    {
        EXPECT_EQ(entry.mode, 0x420100);
        EXPECT_EQ(entry.instanceID, host->GetInstanceID());
    }
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

// The wrapper's handle is cleared, not only freed, when the record ends:
// the finaliser then frees the record, and no handle is freed twice.
TEST_F(CoroutineTest, ARecordWithWrapperIsFreedByTheFinaliserAfterItsLastRelease)
{
    KavexBehaviour* host = MakeHost();
    const int32_t handles = KavexGCHandleGetLiveCount();
    KavexObject* wrapper = Start(*host, NewSteps(1, {nullptr}));
    ASSERT_NE(wrapper, nullptr);
    Coroutine* record = Coroutine::FromWrapper(wrapper);
    // Enumerator, wrapper, and the test's own hold on the wrapper.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles + 3);
    Frame();
    // The record outlives its last release, with a count of 0, because the wrapper still points to
    // it. Only until Finalize may the test read its fields.
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords + 1);
    EXPECT_EQ(record->m_RefCount, 0);
    EXPECT_EQ(record->m_WrapperHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_FALSE(record->IsInList());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles + 1);
    // Finalize also clears the wrapper's m_NativePtr, so when TearDown goes through the kept
    // wrappers it hands on null and not the freed record.
    Finalize(wrapper);
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
}

TEST_F(CoroutineTest, AFinaliserBeforeTheEndLeavesTheRecordToItsLastRelease)
{
    KavexBehaviour* host = MakeHost();
    const int32_t handles = KavexGCHandleGetLiveCount();
    KavexObject* wrapper = Start(*host, NewSteps(1, {nullptr, nullptr}));
    ASSERT_NE(wrapper, nullptr);
    Coroutine* record = Coroutine::FromWrapper(wrapper);
    // The opposite order to the test above: the wrapper lets go while a step is pending, so the
    // record must stay alive for that continuation.
    Finalize(wrapper);
    EXPECT_EQ(record->m_WrapperHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords + 1);
    Frame();
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "1:1", "1:2"}));
    // The step that ends the enumerator also gives up the last reference, and with no wrapper left
    // the record goes at once. The record pointer must not be used from here on.
    EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles + 1);
}

TEST_F(CoroutineTest, StartByNameCallsTheMethodWithItsArgumentAndWrapsTheRecord)
{
    KavexBehaviour* host = MakeHost();
    int32_t seven = 7;
    KavexObject* argument = KavexValueBox(gKavexClassSlot<int32_t>, &seven);
    // Has to be set before the call, because RoutineWith returns whatever s_Next holds.
    Host::s_Next = NewSteps(1, {nullptr});
    KavexObject* wrapper = Keep(host->StartCoroutineByName("RoutineWith", argument));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Host::s_Argument, argument);
    Coroutine* record = Coroutine::FromWrapper(wrapper);
    ASSERT_NE(record->m_Method, nullptr);
    EXPECT_STREQ(Scripting::GetMethodName(record->m_Method), "RoutineWith");
    EXPECT_EQ(static_cast<Coroutine*>(host->GetCoroutineList().First()), record);
    // A second call returns the same wrapper.
    EXPECT_EQ(Coroutine::CreateManagedWrapper(record), wrapper);
}
} // namespace
} // namespace CoroutineTests
