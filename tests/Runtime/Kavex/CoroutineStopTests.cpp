// Ending coroutines from outside: the four stops on a coroutine that waits on
// a nested enumerator, disabling against deactivating, a continuation for
// another object, the start-failure texts and the internal-call rows.
#include <functional>
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Runtime/Kavex/CoroutineTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CoroutineTests
{
namespace
{

// One way of stopping. The callback is offered the behaviour, the outer coroutine's wrapper and
// its enumerator, and uses the handle its stop needs.
struct StopCase
{
    const char* name;
    std::function<void(KavexBehaviour& host, KavexObject* wrapper, KavexObject* enumerator)> stop;
};

TEST_F(CoroutineTest, EveryStopCancelsTheInnermostStepAndNeverResumesTheOuterOne)
{
    const StopCase cases[] = {
        {"by name", [](KavexBehaviour& host, KavexObject*, KavexObject*) { host.StopCoroutineByName("Routine"); }},
        {"by enumerator", [](KavexBehaviour& host, KavexObject*, KavexObject* enumerator) { host.StopCoroutineByEnumerator(enumerator); }},
        {"by record", [](KavexBehaviour& host, KavexObject* wrapper, KavexObject*) { host.StopCoroutineRecord(Coroutine::FromWrapper(wrapper)); }},
        {"all", [](KavexBehaviour& host, KavexObject*, KavexObject*) { host.StopAllCoroutines(); }},
    };
    KavexBehaviour* host = MakeHost();
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        gSteps.clear();
        // The outer coroutine's first yield is the inner enumerator, whose own first yield is
        // null. Starting therefore runs 1:0 and 2:0 at once.
        KavexObject* outer = NewSteps(1, {NewSteps(2, {nullptr, nullptr}), nullptr});
        // Supplies the enumerator for the start by name that follows, so it has to be set first.
        Host::s_Next = outer;
        KavexObject* wrapper = Keep(host->StartCoroutineByName("Routine", nullptr));
        ASSERT_NE(wrapper, nullptr);
        // The single pending call is the inner coroutine's. The outer one waits on the inner and
        // has no call of its own.
        ASSERT_EQ(m_Delayed->GetCallCount(), 1u);
        test.stop(*host, wrapper, outer);
        EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
        EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
        // Four frames are enough for a surviving coroutine to show itself: a resumed inner one
        // would add 2:1, a resumed outer one 1:1.
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(gSteps, (StepList{"1:0", "2:0"}));
        // Only the outer record is left, for its wrapper's finaliser.
        EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords + 1);
        // Brings the record count back to the baseline, so the next stop in the table starts from
        // the same numbers.
        Finalize(wrapper);
        EXPECT_EQ(GetLiveCoroutineCount(), m_BaselineRecords);
    }
}

TEST_F(CoroutineTest, StoppingByNameCancelsEveryRecordOfThatNameAndByEnumeratorOnlyItsOwn)
{
    KavexBehaviour* host = MakeHost();
    // The five-second waits keep both coroutines pending, so it is the stop that empties the queue
    // and not their normal end.
    KavexObject* shared = NewSteps(1, {NewWaitForSeconds(5.0f), nullptr});
    Host::s_Next = shared;
    KavexObject* first = Keep(host->StartCoroutineByName("Routine", nullptr));
    // A second enumerator under the same method name, which gives the stop by name two records to
    // find.
    Host::s_Next = NewSteps(2, {NewWaitForSeconds(5.0f), nullptr});
    KavexObject* second = Keep(host->StartCoroutineByName("Routine", nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Pending steps of every record of that name go; the oldest record is detached.
    host->StopCoroutineByName("Routine");
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);

    // Two coroutines started directly from enumerators on the same host. Only the first is
    // stopped, so the second shows whether the stop reached too far.
    KavexObject* other = NewSteps(3, {nullptr, nullptr});
    Start(*host, other);
    Start(*host, NewSteps(4, {nullptr, nullptr}));
    host->StopCoroutineByEnumerator(other);
    Frame();
    // Coroutine 3 never gets past its first step while 4 reaches 4:1. The missing 1:1 and 2:1 show
    // that the earlier stop by name still holds.
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "3:0", "4:0", "4:1"}));
}

TEST_F(CoroutineTest, DisablingKeepsCoroutinesAndDeactivatingStopsThem)
{
    KavexBehaviour* host = MakeHost();
    Start(*host, NewSteps(1, {nullptr, nullptr, nullptr, nullptr}));
    // Disabling the behaviour leaves the coroutine running: the next frame still adds 1:1.
    host->SetEnabled(false);
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "1:1"}));
    host->SetEnabled(true);
    // Deactivating the game object, by contrast, empties the coroutine list and the delayed calls
    // at once, with no frame needed.
    host->GetGameObjectPtr()->SetSelfActive(false);
    EXPECT_TRUE(host->GetCoroutineList().IsEmpty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    // Activating the object again must not revive anything. Two yields were still unused, so a
    // surviving coroutine would add 1:2.
    host->GetGameObjectPtr()->SetSelfActive(true);
    Frame();
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "1:1"}));
}

TEST_F(CoroutineTest, DestroyingTheOwnerEndsItsCoroutines)
{
    KavexBehaviour* host = MakeHost();
    KavexBehaviour* scriptable = NewRegisteredObject<KavexBehaviour>();
    // An owner without game object is never being deactivated: it starts.
    ASSERT_NE(StartKavexCoroutine(*scriptable, NewSteps(2, {nullptr, nullptr}), nullptr), nullptr);
    Start(*host, NewSteps(1, {nullptr, nullptr}));
    // One pending call for each owner, so both have something to lose when they are destroyed.
    ASSERT_EQ(m_Delayed->GetCallCount(), 2u);
    DestroyObjectChecked(host->GetGameObjectPtr(), false);
    DestroyObjectChecked(scriptable, false);
    // Runs a frame after both owners are gone. A call left in the queue would try to resume a
    // coroutine of a destroyed object.
    Frame();
    EXPECT_EQ(gSteps, (StepList{"2:0", "1:0"}));
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

TEST_F(CoroutineTest, AContinuationForAnotherObjectLogsTheContinueFailure)
{
    KavexBehaviour* owner = MakeHost();
    KavexBehaviour* other = MakeHost();
    // Runs 1:0 and leaves a pending step that is queued for owner, not for other.
    KavexObject* wrapper = Start(*owner, NewSteps(1, {nullptr, nullptr}));
    ASSERT_NE(wrapper, nullptr);
    // Stopped through another behaviour: the owner's pending step stays queued.
    other->StopCoroutineRecord(Coroutine::FromWrapper(wrapper));
    EXPECT_TRUE(owner->GetCoroutineList().IsEmpty());
    ScopedLogCapture capture;
    // The step still in the queue comes due here. It finds its coroutine already stopped and logs
    // the failure instead of running 1:1.
    Frame();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Coroutine continue failure");
    EXPECT_EQ(capture.Entry(0).mode, kLogModeError);
    // The log entry names the behaviour the step was queued for, not the one that did the
    // stopping.
    EXPECT_EQ(capture.Entry(0).instanceID, owner->GetInstanceID());
    EXPECT_EQ(gSteps, StepList{"1:0"});
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

// One failing start with the single log entry it must produce. The callback is given an active and
// an inactive host and picks the one it needs.
struct FailureCase
{
    const char* name;
    std::function<void(CoroutineTest& test, KavexBehaviour& active, KavexBehaviour& inactive)> start;
    const char* text;
    int32_t mode;
};

TEST_F(CoroutineTest, StartFailuresLogTheirTexts)
{
    // The messages are compared whole, so a change of wording in the runtime has to be made here
    // as well. An inactive object or an unknown name logs as an error, while an object that isn't
    // an enumerator logs in plain log mode.
    const FailureCase cases[] = {
        {"enumerator on an inactive object",
         [](CoroutineTest& test, KavexBehaviour&, KavexBehaviour& inactive) { test.Start(inactive, NewSteps(1, {nullptr})); },
         "Coroutine couldn't be started because the the game object 'Holder' is inactive!", kLogModeError},
        {"name on an inactive object",
         [](CoroutineTest&, KavexBehaviour&, KavexBehaviour& inactive) { inactive.StartCoroutineByName("Routine", nullptr); },
         "Coroutine 'Routine' couldn't be started because the the game object 'Holder' is inactive!", kLogModeError},
        {"unknown name",
         [](CoroutineTest&, KavexBehaviour& active, KavexBehaviour&) { active.StartCoroutineByName("Missing", nullptr); },
         "Coroutine 'Missing' couldn't be started!", kLogModeError},
        {"not an enumerator",
         [](CoroutineTest& test, KavexBehaviour& active, KavexBehaviour&) { test.Start(active, New<NotAnEnumerator>()); },
         "Coroutine couldn't be started!", kLogModeLog},
        {"not an enumerator from a method",
         [](CoroutineTest&, KavexBehaviour& active, KavexBehaviour&) {
             // Passing the method is what puts 'Routine' into the message. The enumerator case
             // above it has no method and gets the text without a name.
             ScriptingMethodPtr routine = Scripting::GetMethod(Scripting::GetObjectClass(active.GetInstance()), "Routine");
             StartKavexCoroutine(active, New<NotAnEnumerator>(), routine);
         },
         "Coroutine 'Routine' couldn't be started!", kLogModeLog},
    };
    KavexBehaviour* active = MakeHost();
    KavexBehaviour* inactive = MakeHost(false);
    for (const FailureCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A fresh capture for each case, so the count of 1 belongs to that case alone.
        ScopedLogCapture capture;
        test.start(*this, *active, *inactive);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, test.text);
        EXPECT_EQ(capture.Entry(0).mode, test.mode);
        EXPECT_TRUE(active->GetCoroutineList().IsEmpty());
    }
    // The first case hands over a proper enumerator, so this also shows that a refused start
    // doesn't run even the first step.
    EXPECT_TRUE(gSteps.empty());
}

TEST_F(CoroutineTest, NothingStartsWhileTheGameObjectIsBeingDeactivated)
{
    KavexBehaviour* host = MakeHost();
    KavexObject* steps = NewSteps(1, {nullptr});
    // Holds the return value of each attempt and whether a record was handed back.
    std::vector<std::pair<bool, bool>> started;
    // The hook runs from Host::OnDisable, while SetSelfActive(false) is still in progress. That is
    // how the test gets to start a coroutine in the middle of the deactivation.
    gOnDisableHook = [&](Host& script) {
        KavexBehaviour& self = *static_cast<KavexBehaviour*>(script.m_CachedPtr);
        ScriptingMethodPtr routine = Scripting::GetMethod(Scripting::GetObjectClass(&script), "Routine");
        // Tries once with a method and once without, because the message names the routine only
        // when there is one.
        for (ScriptingMethodPtr method : {routine, static_cast<ScriptingMethodPtr>(nullptr)})
        {
            Coroutine* record = nullptr;
            started.emplace_back(Coroutine::CreateAndStart(self, steps, method, &record), record != nullptr);
        }
    };
    ScopedLogCapture capture;
    host->GetGameObjectPtr()->SetSelfActive(false);
    // Two entries prove that the hook ran. Without this check, a hook that was never called would
    // leave nothing to compare.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], std::make_pair(false, false));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Coroutine 'Routine' couldn't be started because the game object 'Holder' is being deactivated!");
    EXPECT_EQ(capture.Entry(1).message, "Coroutine couldn't be started because the game object 'Holder' is being deactivated!");
    EXPECT_EQ(capture.Entry(1).mode, kLogModeError);
    EXPECT_TRUE(gSteps.empty());
}

// Finds an internal call by its exact, case-sensitive name and returns its row, or -1 when the
// list doesn't have it.
int32_t RowOf(const char* name)
{
    for (int32_t i = 0; i < GetInternalCallListCount(); ++i)
    {
        if (strcmp(GetInternalCallListName(i), name) == 0)
            return i;
    }
    return -1;
}

TEST_F(CoroutineTest, TheInternalCallsStartAndStopThroughTheManagedThis)
{
    // Pairs each managed name with the native function expected behind it.
    const std::pair<const char*, const void*> rows[] = {
        {"QuarnEngine.KavexBehaviour::StartCoroutineManaged", reinterpret_cast<const void*>(&KavexBehaviourStartCoroutineManaged)},
        {"QuarnEngine.KavexBehaviour::StartCoroutineManaged2", reinterpret_cast<const void*>(&KavexBehaviourStartCoroutineManaged2)},
        {"QuarnEngine.KavexBehaviour::StopCoroutineManaged", reinterpret_cast<const void*>(&KavexBehaviourStopCoroutineManaged)},
        {"QuarnEngine.KavexBehaviour::StopCoroutineFromEnumeratorManaged",
         reinterpret_cast<const void*>(&KavexBehaviourStopCoroutineFromEnumeratorManaged)},
        {"QuarnEngine.KavexBehaviour::StopCoroutine", reinterpret_cast<const void*>(&KavexBehaviourStopCoroutine)},
        {"QuarnEngine.KavexBehaviour::StopAllCoroutines", reinterpret_cast<const void*>(&KavexBehaviourStopAllCoroutines)},
        {"QuarnEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&CoroutineReleaseCoroutine)},
    };
    for (const auto& [name, function] : rows)
    {
        const int32_t row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        // A row can exist by name and still be a stub, so finding the name is not enough. The
        // function address is then compared as well.
        EXPECT_FALSE(IsInternalCallListStub(row)) << name;
        EXPECT_EQ(GetInternalCallListFunction(row), function) << name;
    }

    KavexBehaviour* host = MakeHost();
    KavexObject* self = host->GetInstance();
    KavexObject* byEnumerator = NewSteps(1, {nullptr, nullptr});
    // Three coroutines are started through the internal calls: one from an enumerator, one by name
    // with a null argument and one by name with an argument.
    Keep(KavexBehaviourStartCoroutineManaged2(self, byEnumerator));
    Host::s_Next = NewSteps(2, {nullptr, nullptr});
    Keep(KavexBehaviourStartCoroutineManaged(self, Scripting::NewString("Routine"), nullptr));
    Host::s_Next = NewSteps(3, {nullptr, nullptr});
    KavexObject* third = Keep(KavexBehaviourStartCoroutineManaged(self, Scripting::NewString("RoutineWith"), Scripting::NewString("x")));
    ASSERT_NE(third, nullptr);
    // The first coroutine is stopped by its enumerator and the second by its name. 'Routine' does
    // not match 'RoutineWith', so the third one is left alone.
    KavexBehaviourStopCoroutineFromEnumeratorManaged(self, byEnumerator);
    KavexBehaviourStopCoroutine(self, Scripting::NewString("Routine"));
    // A null coroutine stops nothing, which is why 3:1 still appears after the next frame.
    KavexBehaviourStopCoroutineManaged(self, nullptr);
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "3:0", "3:1"}));
    // Stopped through its wrapper this time. Otherwise the following frame would add 3:2, since a
    // step is logged even when no yields are left.
    KavexBehaviourStopCoroutineManaged(self, third);
    Frame();
    // Starting runs 4:0 at once. StopAllCoroutines then has to come before the frame that would
    // add 4:1.
    Start(*host, NewSteps(4, {nullptr}));
    KavexBehaviourStopAllCoroutines(self);
    Frame();
    EXPECT_EQ(gSteps, (StepList{"1:0", "2:0", "3:0", "3:1", "4:0"}));
}
} // namespace
} // namespace CoroutineTests
