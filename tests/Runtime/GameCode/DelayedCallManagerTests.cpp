/*
 * Exercises DelayedCallManager, which keeps scheduled calls in order of due time and, in each
 * pass, runs the due ones whose mode shares a bit with the pass mask. Probes serve as user data:
 * running one logs its name, releasing it logs the name after "cleanup", so comparing one log
 * checks order, count and clean-up together. The fixture installs a new manager and resets the
 * clock; tests then set time and frame count by hand, schedule calls and run passes. The manager
 * keeps raw pointers to the probes, so its records must be cleared before the probes go away.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using Log = std::vector<std::string>;
// Shared by the free call functions, which have no access to the fixture. SetUp and Pass both
// empty it.
Log gLog;

// The user data of the test calls: what the call logs and does.
struct Probe
{
    std::string name;
    // Returned by the call. For a one-shot call, 1 asks the manager to run the clean-up, while 0
    // and 2 leave the user data alone.
    int result = 1;
    // Optional extra work inside the call, such as cancelling, scheduling or running another pass.
    std::function<void()> onCall;
};

int ProbeCall(Object*, void* userData)
{
    Probe& probe = *static_cast<Probe*>(userData);
    // Logged before the extra work, so entries caused by that work come after this one.
    gLog.push_back(probe.name);
    if (probe.onCall)
        probe.onCall();
    return probe.result;
}

// A second call function, for the cancels that select by call.
int OtherProbeCall(Object* target, void* userData)
{
    // Does the same under a different address, which is what cancels and queries compare.
    return ProbeCall(target, userData);
}

void ProbeCleanup(void* userData)
{
    gLog.push_back("cleanup " + static_cast<Probe*>(userData)->name);
}

// Returns true to select a record. The names are compared by content, so cancelData must be a
// null-terminated string and need not be the pointer used for scheduling.
bool MatchName(void* userData, void* cancelData)
{
    return static_cast<Probe*>(userData)->name == static_cast<const char*>(cancelData);
}

class DelayedCallManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetTimeManagerForTests();
        gLog.clear();
        // The manager is placed in the global table as well, because GetDelayedCallManager and
        // RunDelayedCallPass find it there.
        m_Manager = NewRegisteredObject<DelayedCallManager>(kMemManager);
        SetManagerAtIndex(kManagerDelayedCallManager, m_Manager);
        m_Target = NewRegisteredObject<GameObject>();
    }
    // Looks the manager up again instead of using m_Manager, since a test may already have taken
    // it out of the table through CleanupBeforeDelete.
    void TearDown() override
    {
        // The probes' clean-ups must run while the probes exist.
        if (GetDelayedCallManagerPtr())
            GetDelayedCallManagerPtr()->ClearAll();
        ObjectModelTest::TearDown();
        ResetTimeManagerForTests();
    }

    // The returned reference stays valid while more probes are added, because a deque does not
    // move its elements on push_back. The manager's raw pointers depend on that as well.
    Probe& NewProbe(const char* name)
    {
        m_Probes.push_back(Probe{name, 1, nullptr});
        return m_Probes.back();
    }
    // Schedules a probe on the target.
    Probe& Schedule(const char* name, int32_t mode, float delay, float repeatRate = 0.0f, Object* target = nullptr)
    {
        Probe& probe = NewProbe(name);
        // Only the id of the target is handed over, so a record can outlive its target.
        const int32_t id = (target ? target : m_Target)->GetInstanceID();
        m_Manager->CallDelayed(&ProbeCall, id, &probe, &ProbeCleanup, mode, delay, repeatRate);
        return probe;
    }
    // Runs one pass and returns what that pass alone logged. Entries from before are dropped, so a
    // call that runs a nested pass must use Update directly.
    Log Pass(int32_t mask)
    {
        gLog.clear();
        m_Manager->Update(mask);
        return gLog;
    }

    DelayedCallManager* m_Manager = nullptr;
    GameObject* m_Target = nullptr;
    std::deque<Probe> m_Probes;
};

struct BaseTimeCase
{
    const char* name;
    int32_t mode;
    double fixedTime;
    double frameTime;
    bool inFixedStep;
    float delay;
    double expected;
};

// The bits in the mode select the clock that the delay is added to: fixed, frame, the earlier of
// the two when both bits are set, or the currently active one when neither is.
TEST_F(DelayedCallManagerTest, DueTimeStartsFromTheClockThePassBitsChoose)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With both bits set, fixed 10 and frame 12 give 10 + 0.5 = 10.5, while fixed 14 and frame 12
    // give 12 + 0.5 = 12.5. A negative delay is kept, so 12 - 10 = 2, which is already overdue.
    const BaseTimeCase cases[] = {
        {"fixed bit: fixed clock", kDelayedFixedPass, 10.0, 12.0, false, 1.0f, 11.0},
        {"frame bit: frame clock", kDelayedFramePass, 10.0, 12.0, false, 1.0f, 13.0},
        {"both: the earlier, fixed", kDelayedFixedPass | kDelayedFramePass, 10.0, 12.0, false, 0.5f, 10.5},
        {"both: the earlier, frame", kDelayedFixedPass | kDelayedFramePass, 14.0, 12.0, false, 0.5f, 12.5},
        {"neither: active clock outside the fixed step", kDelayedStartupPass, 10.0, 12.0, false, 0.0f, 12.0},
        {"neither: active clock inside the fixed step", kDelayedEndOfFrame, 10.0, 12.0, true, 0.0f, 10.0},
        {"negative delay", kDelayedFramePass, 10.0, 12.0, false, -10.0f, 2.0},
        {"NaN delay counts as none", kDelayedFramePass, 10.0, 12.0, false, static_cast<float>(nan), 12.0},
    };
    for (const BaseTimeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimeManager& time = GetTimeManager();
        time.SetFixedTime(c.fixedTime);
        time.SetFrameTime(c.frameTime);
        time.SetInFixedStep(c.inFixedStep);
        Schedule(c.name, c.mode, c.delay);
        ASSERT_EQ(m_Manager->GetCallCount(), 1u);
        EXPECT_DOUBLE_EQ(m_Manager->GetFirstCall()->time, c.expected);
        // -1 marks a record that does not wait for a particular frame.
        EXPECT_EQ(m_Manager->GetFirstCall()->frame, -1);
        // Empties the set, so GetFirstCall in the next round returns that round's record.
        m_Manager->ClearAll();
    }
}

// A rate of zero would be due again at the same moment forever and a negative one would move
// backwards, so these rates and NaN are stored as 0 with repeat off. The logged clean-up confirms
// that the call ended after one run.
TEST_F(DelayedCallManagerTest, RepeatRatesThatCannotRepeatMakeOneShotCalls)
{
    const float rates[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), -0.5f};
    for (float rate : rates)
    {
        SCOPED_TRACE(rate);
        Schedule("call", kDelayedFramePass, 0.0f, rate);
        EXPECT_FALSE(m_Manager->GetFirstCall()->repeat);
        EXPECT_EQ(m_Manager->GetFirstCall()->repeatRate, 0.0f);
        EXPECT_EQ(Pass(kDelayedFramePass), (Log{"call", "cleanup call"}));
        EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    }
}

// NaN compares false with everything, so as a due time it would break the ordering of the set.
// Counted as no delay it is due at 5, between the earlier call at 4 and the later one at 6.
TEST_F(DelayedCallManagerTest, NaNDelayKeepsTheSetOrdered)
{
    GetTimeManager().SetTime(5.0);
    Schedule("later", kDelayedFramePass, 1.0f);
    Schedule("nan", kDelayedFramePass, std::numeric_limits<float>::quiet_NaN());
    Schedule("earlier", kDelayedFramePass, -1.0f);
    GetTimeManager().SetTime(7.0);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"earlier", "cleanup earlier", "nan", "cleanup nan", "later", "cleanup later"}));
}

TEST_F(DelayedCallManagerTest, PassesRunTheRecordsThatShareABitWithTheirMask)
{
    Schedule("fixed", kDelayedFixedPass, 0.0f);
    Schedule("frame", kDelayedFramePass, 0.0f);
    Schedule("both", kDelayedFixedPass | kDelayedFramePass, 0.0f);
    Schedule("startup", kDelayedStartupPass, 0.0f);
    Schedule("end of frame", kDelayedEndOfFrame, 0.0f);
    Schedule("after load", kDelayedAfterLoad, 0.0f);
    Schedule("not yet due", kDelayedFramePass, 1.0f);
    // The record with both bits runs here and is removed, which is why the fixed pass below no
    // longer finds it.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"frame", "cleanup frame", "both", "cleanup both"}));
    EXPECT_EQ(Pass(kDelayedFixedPass), (Log{"fixed", "cleanup fixed"}));
    EXPECT_EQ(Pass(kDelayedAfterLoad), (Log{"after load", "cleanup after load"}));
    // Both records are due at the same time, so they run in the order they were scheduled.
    EXPECT_EQ(Pass(kDelayedStartupPass | kDelayedEndOfFrame), (Log{"startup", "cleanup startup", "end of frame", "cleanup end of frame"}));
    // What remains is the frame call that is due one second later.
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}

// Due times are compared with the clock active during the pass, which may differ from the one they
// were computed from.
TEST_F(DelayedCallManagerTest, PassesCompareDueTimesWithTheActiveClock)
{
    TimeManager& time = GetTimeManager();
    time.SetFixedTime(5.0);
    time.SetFrameTime(10.0);
    // Due at 5 + 1 = 6. Inside the fixed step the active clock reads 5, so the first pass finds
    // nothing; at exactly 6 the call is due.
    Schedule("fixed step", kDelayedFixedPass, 1.0f);
    time.SetInFixedStep(true);
    EXPECT_TRUE(Pass(kDelayedFixedPass).empty());
    time.SetFixedTime(6.0);
    EXPECT_EQ(Pass(kDelayedFixedPass), (Log{"fixed step", "cleanup fixed step"}));

    time.SetInFixedStep(false);
    Schedule("frame", kDelayedFixedPass | kDelayedFramePass, 3.0f);
    // Due at 9 from the fixed clock: the frame clock (10) has passed it.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"frame", "cleanup frame"}));
}

TEST_F(DelayedCallManagerTest, NotThisFrameWaitsForTheNextFrameEvenWhenDue)
{
    GetTimeManager().SetFrameCount(5);
    Schedule("resume", kDelayedFramePass | kDelayedNotThisFrame, 0.0f);
    // The frame after the current one, 5 + 1.
    EXPECT_EQ(m_Manager->GetFirstCall()->frame, 6);
    EXPECT_TRUE(Pass(kDelayedFramePass).empty());
    // A second pass in the same frame must not count as a new frame.
    EXPECT_TRUE(Pass(kDelayedFramePass).empty());
    GetTimeManager().SetFrameCount(6);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"resume", "cleanup resume"}));
}

// The frame to wait for moves on with each run: scheduled in frame 1, the call may run in frame 2
// and then not before frame 3. This limits it to one run per frame, however far it is behind. No
// clean-up is logged, because the record lives on.
TEST_F(DelayedCallManagerTest, RepeatingNotThisFrameRunsOncePerFrame)
{
    GetTimeManager().SetFrameCount(1);
    Schedule("tick", kDelayedFramePass | kDelayedNotThisFrame, -1.0f, 0.1f);
    GetTimeManager().SetFrameCount(2);
    // Ten periods overdue, but the re-queued record waits for frame 3.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"tick"}));
    EXPECT_TRUE(Pass(kDelayedFramePass).empty());
    GetTimeManager().SetFrameCount(3);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"tick"}));
}

TEST_F(DelayedCallManagerTest, EqualTimesKeepInsertionOrder)
{
    Schedule("a", kDelayedFramePass, 0.0f);
    Schedule("b", kDelayedFramePass, 0.0f);
    Schedule("first", kDelayedFramePass, -0.5f);
    Schedule("c", kDelayedFramePass, 0.0f);
    // A result of 0 keeps clean-up entries out of the log, leaving just the run order.
    for (Probe& probe : m_Probes)
        probe.result = 0;
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"first", "a", "b", "c"}));
}

// The inner call is due at -1, before the outer one, and still has to wait. If new records could
// join the running pass, a call that reschedules itself without delay would never let the pass
// end.
TEST_F(DelayedCallManagerTest, ACallScheduledDuringAPassWaitsForTheNextPass)
{
    Probe& outer = Schedule("outer", kDelayedFramePass, 0.0f);
    // This adds a probe while another one is executing, which works only because the deque leaves
    // the running probe in place.
    outer.onCall = [this] { Schedule("inner", kDelayedFramePass, -1.0f); };
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"outer", "cleanup outer"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"inner", "cleanup inner"}));
}

// Starting at 9.65 with a period of 0.1, the call is due at 9.65, 9.75, 9.85 and 9.95 when the
// clock reads 10. All four runs happen in one pass, and the next due time is 10.05.
TEST_F(DelayedCallManagerTest, AnOverdueRepeatingCallCatchesUpWithinOnePass)
{
    const double now = 10.0;
    GetTimeManager().SetTime(now);
    Probe& tick = Schedule("tick", kDelayedFixedPass | kDelayedFramePass, -0.35f, 0.1f);
    std::vector<double> dueTimes;
    // While the call runs, its record is already re-queued one period on.
    tick.onCall = [this, &dueTimes, now] {
        // This is the only record, so the first call is the running one. Subtracting one period
        // gives the due time of the current run.
        const DelayedCallManager::Callback* record = m_Manager->GetFirstCall();
        dueTimes.push_back(record->time - record->repeatRate - now);
    };
    EXPECT_EQ(Pass(kDelayedFramePass).size(), 4u);
    const double expected[] = {-0.35, -0.25, -0.15, -0.05};
    ASSERT_EQ(dueTimes.size(), 4u);
    // The period is stored as a float, so the sums are compared with a small tolerance.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(dueTimes[i], expected[i], 1e-6);
    ASSERT_EQ(m_Manager->GetCallCount(), 1u);
    EXPECT_NEAR(m_Manager->GetFirstCall()->time - now, 0.05, 1e-6);
    EXPECT_TRUE(Pass(kDelayedFramePass).empty());
}

// A re-queued record takes its place by its new due time instead of running all its missed periods
// in a row. With the clock at 1.0, tick is next due at 1.1 and therefore stops after two runs.
TEST_F(DelayedCallManagerTest, CatchingUpInterleavesWithOtherRecordsInTimeOrder)
{
    GetTimeManager().SetTime(1.0);
    Schedule("tick", kDelayedFramePass, -0.3f, 0.2f);
    Schedule("once", kDelayedFramePass, -0.2f).result = 0;
    // tick at -0.3, once at -0.2, tick at -0.1.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"tick", "once", "tick"}));
}

// A call may cancel its own record, but its user data must live until the call returns. The log
// shows the clean-up after the last read, and only once, although the call also returns 1.
TEST_F(DelayedCallManagerTest, SelfCancelInsideARepeatingCallStopsItAndCleansUpAfterTheCall)
{
    // The user data is heap memory that the clean-up frees, so reading it
    // after the cancel shows whether the clean-up waited for the call.
    struct Invoke
    {
        static int Call(Object* target, void* userData)
        {
            gLog.push_back(std::string("run ") + static_cast<const char*>(userData));
            // The user data is passed as the cancel data too, so the record matches itself.
            GetDelayedCallManager().CancelCallDelayed(target->GetInstanceID(), &Invoke::Call, &Invoke::SameName, userData);
            gLog.push_back(std::string("after cancel ") + static_cast<const char*>(userData));
            return 1;
        }
        static bool SameName(void* userData, void* cancelData)
        {
            return strcmp(static_cast<const char*>(userData), static_cast<const char*>(cancelData)) == 0;
        }
        static void Free(void* userData)
        {
            gLog.push_back("cleanup");
            // Uses the same label as the allocation below.
            FreeMemory(userData, kMemTest);
        }
    };
    // Eight bytes are enough for "Tick" and its terminator, which take five.
    char* name = static_cast<char*>(AllocateMemory(8, 1, kMemTest, 0, "tests/Runtime/GameCode/DelayedCallManagerTests", __LINE__));
    strcpy(name, "Tick");
    GetTimeManager().SetTime(10.0);
    // Overdue by several periods: only the first run happens.
    m_Manager->CallDelayed(&Invoke::Call, m_Target->GetInstanceID(), name, &Invoke::Free, kDelayedFixedPass | kDelayedFramePass, -0.35f,
                           0.1f);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"run Tick", "after cancel Tick", "cleanup"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    // Ten seconds later the call would be long overdue had any trace of the record remained.
    GetTimeManager().SetTime(20.0);
    EXPECT_TRUE(Pass(kDelayedFramePass).empty());
}

// The pass must not hold on to the record it would visit next, since the running call can remove
// it.
TEST_F(DelayedCallManagerTest, ACallMayCancelTheRecordThePassVisitsNext)
{
    Probe& first = Schedule("first", kDelayedFramePass, -1.0f, 0.6f);
    Schedule("second", kDelayedFramePass, -0.5f);
    Schedule("third", kDelayedFramePass, -0.2f).result = 0;
    // This runs again with the second tick of the first call, when nothing matches any more; that
    // cancel then adds nothing to the log.
    first.onCall = [this] {
        m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &ProbeCall, &MatchName, const_cast<char*>("second"));
    };
    // first runs at -1.0 and cancels second, the next record; then first
    // again at -0.4, third at -0.2, and first is next due at 0.2.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"first", "cleanup second", "first", "third"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}

// Cancelling by either call function removes all four records. Those not running are cleaned up at
// once in order of due time, while the running one waits until its call has returned, so its entry
// comes last.
TEST_F(DelayedCallManagerTest, ACallMayCancelEveryRecordOfItsTarget)
{
    Probe& first = Schedule("first", kDelayedFramePass, -1.0f, 0.1f);
    Schedule("second", kDelayedFramePass, -0.5f);
    Schedule("other", kDelayedFramePass, -0.5f);
    m_Manager->CallDelayed(&OtherProbeCall, m_Target->GetInstanceID(), &NewProbe("other call"), &ProbeCleanup, kDelayedFramePass, 0.0f, 0.0f);
    first.onCall = [this] { m_Manager->CancelCallDelayedEither(m_Target->GetInstanceID(), &ProbeCall, &OtherProbeCall); };
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"first", "cleanup second", "cleanup other", "cleanup other call", "cleanup first"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

// A missing target is noticed when its record comes due, not when the object is destroyed. The
// record is then removed, even if it repeats, and its user data is still released.
TEST_F(DelayedCallManagerTest, ADestroyedTargetIsDroppedAndCleanedUpWithoutTheCall)
{
    GameObject* doomed = NewRegisteredObject<GameObject>();
    Schedule("doomed", kDelayedFramePass, 0.5f, 0.1f, doomed);
    Schedule("alive", kDelayedFramePass, 0.5f);
    // Id 0 stands for no object. This record is due at once, so the first pass already drops it.
    m_Manager->CallDelayed(&ProbeCall, 0, &NewProbe("no target"), &ProbeCleanup, kDelayedFramePass, 0.0f, 0.0f);
    DestroySingleObject(doomed);
    // Not yet due: nothing happens to the record.
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"cleanup no target"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 2u);
    GetTimeManager().SetTime(1.0);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"cleanup doomed", "alive", "cleanup alive"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

// Only the exact value 1 triggers the clean-up; 2 does not count as success. In all three cases
// the record itself is gone after the run.
TEST_F(DelayedCallManagerTest, AOneShotCallCleansUpOnlyWhenItReturnsOne)
{
    Schedule("keeps its data", kDelayedFramePass, 0.0f).result = 0;
    Schedule("releases its data", kDelayedFramePass, 0.0f).result = 1;
    Schedule("other value", kDelayedFramePass, 0.0f).result = 2;
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"keeps its data", "releases its data", "cleanup releases its data", "other value"}));
}

// A query looks at the target, the call function and, if a match function is given, the user data.
// This record is far in the future and bound to another pass, yet it is found.
TEST_F(DelayedCallManagerTest, HasDelayedCallIgnoresTimeAndMode)
{
    Schedule("far", kDelayedEndOfFrame, 1000.0f);
    const int32_t id = m_Target->GetInstanceID();
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &ProbeCall, nullptr, nullptr));
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &ProbeCall, &MatchName, const_cast<char*>("far")));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &ProbeCall, &MatchName, const_cast<char*>("near")));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id, &OtherProbeCall, nullptr, nullptr));
    EXPECT_FALSE(m_Manager->HasDelayedCall(id + 2, &ProbeCall, nullptr, nullptr));
}

TEST_F(DelayedCallManagerTest, CancelRemovesMatchingRecordsInTimeOrder)
{
    GameObject* other = NewRegisteredObject<GameObject>();
    Schedule("late", kDelayedFramePass, 2.0f);
    Schedule("keep", kDelayedFramePass, 1.0f);
    Schedule("early", kDelayedFramePass, 0.5f);
    // Has the same name and call as the record before it but another target, so the cancel must
    // leave it alone.
    Schedule("early", kDelayedFramePass, 0.5f, 0.0f, other);
    struct Match
    {
        static bool NotKeep(void* userData, void*) { return static_cast<Probe*>(userData)->name != "keep"; }
    };
    m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &ProbeCall, &Match::NotKeep, nullptr);
    // Clean-ups follow the due times 0.5 and 2.0, not the order of scheduling.
    EXPECT_EQ(gLog, (Log{"cleanup early", "cleanup late"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 2u);
    gLog.clear();
    // Without a match function, all remaining records of this target and call are selected.
    m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &ProbeCall, nullptr, nullptr);
    EXPECT_EQ(gLog, (Log{"cleanup keep"}));
    EXPECT_TRUE(m_Manager->HasDelayedCall(other->GetInstanceID(), &ProbeCall, nullptr, nullptr));
}

// Clearing goes through the records by due time, here 0, 1 and 5, without waiting for any of them.
// A record that asks to run on clear does so only if its target still exists; the clean-up happens
// in each case.
TEST_F(DelayedCallManagerTest, ClearAllCallsOnlyRunOnClearRecordsWithLiveTargetsAndCleansUpAll)
{
    GameObject* doomed = NewRegisteredObject<GameObject>();
    Schedule("plain", kDelayedFramePass, 0.0f);
    Schedule("on clear", kDelayedFramePass | kDelayedRunOnClear, 5.0f);
    Schedule("on clear, dead target", kDelayedRunOnClear, 1.0f, 0.0f, doomed);
    DestroySingleObject(doomed);
    m_Manager->ClearAll();
    EXPECT_EQ(gLog, (Log{"cleanup plain", "cleanup on clear, dead target", "on clear", "cleanup on clear"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

// Pending destroy calls must still happen when the manager goes away, whereas an ordinary invoke
// is only cleaned up. The invoke is due at 1 and the destroy at 3, hence the order in the log.
TEST_F(DelayedCallManagerTest, CleanupBeforeDeleteClearsAndLeavesTheTable)
{
    Schedule("destroy me", kDelayedDestroyMode, 3.0f);
    Schedule("invoke", kDelayedFixedPass | kDelayedFramePass, 1.0f, 1.0f);
    m_Manager->CleanupBeforeDelete();
    EXPECT_EQ(gLog, (Log{"cleanup invoke", "destroy me", "cleanup destroy me"}));
    // The manager is out of the global table now, which TearDown allows for.
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
}

TEST_F(DelayedCallManagerTest, APassMayRunInsideACall)
{
    Probe& outer = Schedule("outer", kDelayedFramePass, -1.0f);
    Schedule("nested", kDelayedEndOfFrame, -0.5f);
    Schedule("after", kDelayedFramePass, 0.0f);
    // Calls Update directly because Pass would erase the entry already logged for the outer call.
    // The outer pass must carry on with its remaining records after the nested one has changed the
    // set.
    outer.onCall = [this] { m_Manager->Update(kDelayedEndOfFrame); };
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{"outer", "nested", "cleanup nested", "cleanup outer", "after", "cleanup after"}));
}

// Compares the total allocated memory before and after 50 frames of regular work.
TEST_F(DelayedCallManagerTest, SteadyPassesAllocateNothing)
{
    // Repeating invokes and a coroutine-like call that schedules its successor.
    struct Chain
    {
        // Schedules its successor for the next frame and returns 0, so one link of the chain is
        // pending at any time between passes.
        static int Call(Object* target, void*)
        {
            GetDelayedCallManager().CallDelayed(&Chain::Call, target->GetInstanceID(), nullptr, nullptr,
                                                kDelayedFramePass | kDelayedNotThisFrame, 0.0f, 0.0f);
            return 0;
        }
        static int Tick(Object*, void*) { return 0; }
    };
    // The periods run from 0.05 to 0.25 against a frame of 0.1, so some calls catch up within a
    // pass and others skip frames.
    for (int i = 0; i < 64; ++i)
        m_Manager->CallDelayed(&Chain::Tick, m_Target->GetInstanceID(), nullptr, nullptr, kDelayedFramePass, 0.0f, 0.05f * (1 + i % 5));
    m_Manager->CallDelayed(&Chain::Call, m_Target->GetInstanceID(), nullptr, nullptr, kDelayedFramePass, 0.0f, 0.0f);
    TimeManager& time = GetTimeManager();
    int frame = 0;
    auto runFrame = [&] {
        ++frame;
        time.SetFrameCount(frame);
        time.SetTime(frame * 0.1);
        m_Manager->Update(kDelayedFramePass);
    };
    // Some frames run before the measurement, so that memory taken while the set settles is not
    // counted.
    for (int i = 0; i < 4; ++i)
        runFrame();
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    for (int i = 0; i < 50; ++i)
        runFrame();
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
    // The 64 repeating calls and the one pending link of the chain.
    EXPECT_EQ(m_Manager->GetCallCount(), 65u);
}

// A delayed destroy runs in whichever of the fixed and frame passes comes first, and clearing runs
// it early instead of dropping it.
TEST_F(DelayedCallManagerTest, DelayedDestroyRunsInFixedAndFramePassesAndOnClear)
{
    struct Destroy
    {
        static int Call(Object* target, void* userData)
        {
            EXPECT_EQ(userData, nullptr);
            gLog.push_back("destroy " + std::to_string(target->GetInstanceID()));
            return 0;
        }
    };
    const std::string expected = "destroy " + std::to_string(m_Target->GetInstanceID());
    CallDelayedDestroy(&Destroy::Call, m_Target, 0.0f);
    ASSERT_EQ(m_Manager->GetCallCount(), 1u);
    // Compared with the plain number, so that a change to the mode constants is noticed here.
    EXPECT_EQ(m_Manager->GetFirstCall()->mode, 67);
    EXPECT_FALSE(m_Manager->GetFirstCall()->repeat);
    EXPECT_TRUE(Pass(kDelayedStartupPass).empty());
    EXPECT_EQ(Pass(kDelayedFixedPass), (Log{expected}));

    CallDelayedDestroy(&Destroy::Call, m_Target, 0.0f);
    EXPECT_EQ(Pass(kDelayedFramePass), (Log{expected}));

    // Due in 100 seconds, but ClearAll below runs it anyway. The call with a null target next to
    // it must leave no entry.
    CallDelayedDestroy(&Destroy::Call, m_Target, 100.0f);
    CallDelayedDestroy(&Destroy::Call, nullptr, 0.0f);
    gLog.clear();
    m_Manager->ClearAll();
    EXPECT_EQ(gLog, (Log{expected}));
}

// With no manager in the table a pass does nothing, while a destroy request is reported, since it
// would otherwise be lost unnoticed.
TEST_F(DelayedCallManagerTest, WithoutAManagerPassesDoNothingAndDestroyReportsIt)
{
    Schedule("run", kDelayedFramePass, 0.0f);
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    RunDelayedCallPass(kDelayedFramePass);
    {
        ScopedLogCapture capture;
        // ProbeCall would need a Probe as its user data, which a delayed destroy does not supply;
        // nothing is scheduled here, so it never runs.
        CallDelayedDestroy(&ProbeCall, m_Target, 0.0f);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).file, "Runtime/GameCode/DelayedCallManager");
    }
    EXPECT_TRUE(gLog.empty());
    // The record stayed in the manager while that was out of the table, so it runs once the
    // manager is back. TearDown also needs it there to clear what is left.
    SetManagerAtIndex(kManagerDelayedCallManager, m_Manager);
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(gLog, (Log{"run", "cleanup run"}));
}
} // namespace
