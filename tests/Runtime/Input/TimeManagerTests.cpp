/*
 * Drives the time manager with a hand-moved clock, so every delta, fixed pass and collection
 * budget can be worked out exactly. A frame moves the clock, calls Update to advance game time,
 * then calls StepFixedTime until it answers false, which also makes the dynamic record active
 * again. The fixture installs the clock before resetting the manager and removes the fakes
 * afterwards, because these are set through free functions and would reach other tests. The
 * collector test uses Sync marks around Update instead, since its budget comes from the spacing of
 * frame starts.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "PlatformDependent/iPhonePlayer/FrameRateHook.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Threads/TimeTicks.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
double gNow = 0.0;
double FakeNow() { return gNow; }

class TimeManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Starting well above zero shows up code that takes the clock's reading for elapsed time.
        // The source is set before the reset, so a reading taken during the reset is this 100.
        gNow = 100.0;
        SetTimeSinceStartupSource(&FakeNow);
        ResetTimeManagerForTests();
        ASSERT_NE(GetTimeManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // The object model is torn down while the fake clock is still in place. Only then are the
        // clock, collector and receiver removed and the manager reset.
        ObjectModelTest::TearDown();
        SetTimeSinceStartupSource(nullptr);
        SetIncrementalCollectorForTests(nullptr);
        SetFrameRateChangeReceiver(nullptr);
        ResetTimeManagerForTests();
    }

    static TimeManager& Time() { return GetTimeManager(); }

    // One frame as the player loop runs it: real time passes, the clock
    // advances, the fixed phase runs until the fixed clock has caught up.
    // Answers the number of fixed passes.
    static int Frame(double realSeconds)
    {
        gNow += realSeconds;
        Time().Update();
        int passes = 0;
        // The last call, which answers false, is not counted but is needed: it ends the fixed
        // phase. The limit of 10000 turns a fixed clock that never catches up into a failed
        // expectation instead of a hang.
        while (Time().StepFixedTime() && passes < 10000)
            ++passes;
        return passes;
    }

    // Feeds the four settings through the same binary read and awake step as stored data, so
    // corrections made on load apply. Calling the setters would not exercise that path.
    static void Load(float fixedStep, float maximumStep, float scale, float maximumParticleStep)
    {
        // The order is the stored order: fixed step, maximum step, scale, maximum particle step.
        // Swapping two would go unnoticed by the reader, since all are plain floats.
        const float fields[] = {fixedStep, maximumStep, scale, maximumParticleStep};
        BinaryReadTransfer reader(0, fields, sizeof(fields));
        Time().VirtualTransfer(reader);
        Time().AwakeFromLoad(kAwakeFromLoadDefault);
    }
};

TEST_F(TimeManagerTest, TheManagerSitsInSlotSevenWithItsDefaultsAndWritesThemInOrder)
{
    EXPECT_EQ(GetManagerFromIndex(kManagerTimeManager), GetTimeManagerPtr());
    EXPECT_EQ(TimeManager::GetClassType()->GetPersistentTypeID(), 5);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(0, bytes);
        Time().VirtualTransfer(writer);
    }
    // Compared as raw bytes, so both the order and the exact float bits matter: four floats, 16
    // bytes, with no padding or header.
    const float expected[] = {0.02f, 0.33333334f, 1.0f, 0.03f};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(memcmp(bytes.data(), expected, sizeof(expected)), 0);
    EXPECT_FLOAT_EQ(Time().GetFixedRecord().inverseDeltaTime, 50.0f);
}

TEST_F(TimeManagerTest, TheFirstFrameAfterAResetKeepsTimeAtZeroAndRunsOneFixedPassAtZero)
{
    Time().SetTimeScale(0.5f);
    Time().ResetTime(true);
    // Half a second of real time passes, but the frame after a reset ignores it. Game time stays
    // at 0 and the delta is the fixed step, 0.02, which the scale of 0.5 does not reduce either.
    gNow += 0.5;
    Time().Update();
    EXPECT_EQ(Time().GetFrameCount(), 1);
    EXPECT_EQ(Time().GetRenderFrameCount(), 1);
    EXPECT_EQ(Time().GetActiveTime(), 0.0);
    EXPECT_FLOAT_EQ(Time().GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time().GetUnscaledDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time().GetInverseDeltaTime(), 50.0f);
    // The pass is owed even though no game time has gone by: the first fixed pass runs at time 0,
    // before the fixed clock takes a step.
    EXPECT_TRUE(Time().IsFixedStepPending());
    ASSERT_TRUE(Time().StepFixedTime());
    EXPECT_TRUE(Time().IsInFixedStep());
    EXPECT_EQ(Time().GetActiveTime(), 0.0);
    // This second call finds nothing left to catch up on, which closes the fixed phase and clears
    // the pending state.
    EXPECT_FALSE(Time().StepFixedTime());
    EXPECT_FALSE(Time().IsFixedStepPending());
}

// One run from a fresh reset. Only the last frame is judged, by its game delta and by its number
// of fixed passes. The passes are a range because float steps may land just before or just after a
// boundary.
struct FrameCase
{
    const char* name;
    float scale;
    std::vector<double> realSeconds;
    // Before this frame the player pauses and resumes; -1: never.
    int pauseBeforeFrame;
    double lastGameDelta;
    int minimumPasses;
    int maximumPasses;
};

TEST_F(TimeManagerTest, GameTimeFollowsRealTimeWithScaleClampAndFloor)
{
    // The first frame holds time at 0 and the second advances by the fixed delta, so real time
    // counts from the third on. The 2 s hitch is cut to 0.3333, and 0.3333 / 0.02 = 16.7 gives 16
    // or 17 passes. At scale 2 the cut comes before the scaling, giving 0.6667 and 33 or 34
    // passes. The floor of 0.00001 is also applied before the scale.
    const FrameCase cases[] = {
        {"the second frame after a reset", 0.5f, {0.5, 0.1}, -1, 0.02f * 0.5f, 0, 0},
        {"a 2 s hitch is clamped", 1.0f, {0.1, 0.02, 0.02, 2.0}, -1, 0.33333334f, 16, 17},
        {"a scaled 2 s hitch", 2.0f, {0.1, 0.02, 0.02, 2.0}, -1, 0.33333334f * 2.0f, 33, 34},
        {"frames 1 us apart still advance", 1.0f, {0.1, 0.02, 0.000001}, -1, 0.00001f, 0, 0},
        {"a floored frame is scaled", 0.5f, {0.1, 0.02, 0.000001}, -1, 0.00001f * 0.5f, 0, 0},
        {"a scale of 1.0000005 counts as 1", 1.0000005f, {0.1, 0.02, 0.05}, -1, 0.05, 2, 3},
        {"scale 0 stops game time and fixed passes", 0.0f, {0.1, 0.02, 0.05}, -1, 0.0, 0, 0},
        {"the frame after a pause advances by the fixed delta", 1.0f, {0.1, 0.02, 0.02, 10.0}, 3, 0.02f, 1, 1},
        {"time spent paused never reaches game time", 1.0f, {0.1, 0.02, 0.02, 10.0, 0.1}, 3, 0.1, 4, 5},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Time().SetTimeScale(c.scale);
        // Resetting after the scale is set gives each case the same start and keeps the previous
        // case's time out of it.
        Time().ResetTime(true);
        int passes = 0;
        double before = 0.0;
        for (size_t i = 0; i < c.realSeconds.size(); ++i)
        {
            // Marked before the clock moves, as a resume would be: the 10 s gap is then replaced
            // by one fixed delta of 0.02, and the frame after that measures real time again.
            if (static_cast<int>(i) == c.pauseBeforeFrame)
                Time().MarkFixedNextDelta();
            before = Time().GetFrameTime();
            passes = Frame(c.realSeconds[i]);
        }
        // Scaled steps are f32 products; tight enough to tell a scale of 1.0000005 from 1.
        EXPECT_NEAR(Time().GetFrameTime() - before, c.lastGameDelta, 1e-9);
        EXPECT_GE(passes, c.minimumPasses);
        EXPECT_LE(passes, c.maximumPasses);
        EXPECT_FALSE(Time().IsInFixedStep()) << "the active record ends dynamic";
        EXPECT_EQ(Time().GetActiveTime(), Time().GetFrameTime());
    }
}

TEST_F(TimeManagerTest, AtScaleZeroUnscaledTimeRunsAndTheFixedUnscaledClockStays)
{
    // The two frames that follow use up the special first and second frames after a reset, so the
    // later ones measure real time.
    Time().ResetTime(true);
    Frame(0.1);
    Frame(0.1);
    Time().SetTimeScale(0.0f);
    const double gameTime = Time().GetFrameTime();
    const double fixedUnscaled = Time().GetFixedRecord().unscaledTime;
    const double unscaled = Time().GetUnscaledTime();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(0.25), 0);
    EXPECT_EQ(Time().GetFrameTime(), gameTime);
    EXPECT_EQ(Time().GetDeltaTime(), 0.0f);
    // Five frames of 0.25 s make 1.25 s of unscaled time while game time stands still. The fixed
    // unscaled clock moves only with fixed passes, and there are none.
    EXPECT_NEAR(Time().GetUnscaledTime() - unscaled, 1.25, 1e-9);
    EXPECT_FLOAT_EQ(Time().GetUnscaledDeltaTime(), 0.25f);
    EXPECT_EQ(Time().GetFixedRecord().unscaledTime, fixedUnscaled);
}

TEST_F(TimeManagerTest, OutOfRangeScalesAreRefusedAndTheScaleKept)
{
    Time().SetTimeScale(2.0f);
    // NaN fails every comparison and infinity is not below zero, so a plain test for negative
    // values would let both through. Each is refused with exactly one message, and the scale stays
    // at 2.
    const float refused[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float scale : refused)
    {
        SCOPED_TRACE(scale);
        ScopedLogCapture capture;
        Time().SetTimeScale(scale);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Time.timeScale is out of range. The value cannot be less than 0.0");
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Input/TimeManager");
        EXPECT_EQ(Time().GetTimeScale(), 2.0f);
    }
}

TEST_F(TimeManagerTest, StoredStepsAreMadeConsistentAndNonFiniteOnesTakeTheirDefaults)
{
    // A maximum step below the fixed step could never fit one fixed pass into a frame, so 0.1 is
    // raised to 0.5, and the particle maximum of 0.03 is raised with it. The inverse follows: 1 /
    // 0.5 = 2.
    Load(0.5f, 0.1f, 1.0f, 0.03f);
    EXPECT_FLOAT_EQ(Time().GetFixedDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time().GetMaximumDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time().GetMaximumParticleDeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time().GetFixedRecord().inverseDeltaTime, 2.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Non-finite values are replaced, not clamped: an infinite maximum becomes 0.33333334 and not
    // some largest allowed step.
    Load(nan, inf, nan, -inf);
    EXPECT_FLOAT_EQ(Time().GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time().GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(Time().GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time().GetMaximumParticleDeltaTime(), 0.03f);
    EXPECT_FLOAT_EQ(Time().GetFixedRecord().inverseDeltaTime, 50.0f);

    // Finite steps outside the range are clamped instead: 0 becomes 0.0001, which also keeps the
    // inverse finite, and the 20 below becomes 10.
    Load(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(Time().GetFixedDeltaTime(), 0.0001f);
    Load(20.0f, 0.1f, 1.0f, 0.03f);
    EXPECT_FLOAT_EQ(Time().GetFixedDeltaTime(), 10.0f);

    Time().Reset();
    EXPECT_FLOAT_EQ(Time().GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time().GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(Time().GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time().GetMaximumParticleDeltaTime(), 0.03f);
}

int gResets = 0;
void CountReset() { ++gResets; }
std::vector<int32_t> gFrameRates;
void RecordFrameRate(int32_t rate) { gFrameRates.push_back(rate); }

TEST_F(TimeManagerTest, ResetsAreAnnouncedAndTheTargetFrameRateReachesThePlatform)
{
    gResets = 0;
    GlobalCallbacks::Get().didResetTime.Register(&CountReset);
    // Passing false means the world is not playing, so the delta is 0 and not the fixed step. The
    // callback is unregistered straight after, so later resets do not count.
    Time().ResetTime(false);
    GlobalCallbacks::Get().didResetTime.Unregister(&CountReset);
    EXPECT_EQ(gResets, 1);
    EXPECT_EQ(Time().GetDeltaTime(), 0.0f) << "not playing";

    gNow += 3.0;
    EXPECT_DOUBLE_EQ(Time().GetRealtimeSinceStartup(), 3.0);

    gFrameRates.clear();
    EXPECT_EQ(GetTargetFrameRate(), -1);
    // Set before a receiver exists, so nobody hears of it, and installing the receiver does not
    // replay it. Only 60 and 0 are recorded, and 0 is passed on as it is.
    SetTargetFrameRate(45);
    SetFrameRateChangeReceiver(&RecordFrameRate);
    SetTargetFrameRate(60);
    SetTargetFrameRate(0);
    EXPECT_EQ(GetTargetFrameRate(), 0);
    EXPECT_EQ(gFrameRates, (std::vector<int32_t>{60, 0}));
}

bool gIncremental = true;
std::vector<int64_t> gBudgets;
bool FakeIsIncremental() { return gIncremental; }
bool FakeCollect(int64_t nanoseconds)
{
    gBudgets.push_back(nanoseconds);
    return true;
}
// Stands in for the garbage collector: one function says whether collection is incremental, the
// other notes each budget in nanoseconds without doing any work.
const IncrementalCollector kFakeCollector = {&FakeIsIncremental, &FakeCollect};

TEST_F(TimeManagerTest, TheFrameEndGivesTheCollectorTheShortestGapLessTheFrameAndAMillisecond)
{
    SetIncrementalCollectorForTests(&kFakeCollector);
    gIncremental = true;
    gBudgets.clear();
    constexpr double kGap = 1.0 / 60.0;
    // One player-loop frame: start, advance, end after `busy` seconds.
    const auto frame = [](double busy) {
        Time().Sync(0);
        Time().Update();
        gNow += busy;
        Time().Sync(1);
        gNow += kGap - busy;
    };
    for (int i = 0; i < 98; ++i)
        frame(0.005);
    EXPECT_TRUE(gBudgets.empty()) << "until 99 frame starts are in the ring its gaps are not all real";

    frame(0.005);
    ASSERT_EQ(gBudgets.size(), 1u);
    // 16.667 ms between starts, less 5 ms busy and 1 ms reserve, leaves about 10.667 ms. The
    // tolerance of 1000 ns covers rounding on the accumulated clock.
    EXPECT_NEAR(static_cast<double>(gBudgets[0]), (kGap - 0.005 - 0.001) * 1e9, 1000.0);
    frame(0.03);
    ASSERT_EQ(gBudgets.size(), 2u);
    // 16.667 - 30 - 1 is negative, so the budget is raised to the minimum and not skipped.
    EXPECT_EQ(gBudgets[1], 1000000) << "at least one millisecond";

    gIncremental = false;
    frame(0.005);
    EXPECT_EQ(gBudgets.size(), 2u);
    gIncremental = true;
    // A frame that starts when the one before did: no gap, no collection.
    Time().Sync(0);
    Time().Update();
    Time().Sync(0);
    Time().Update();
    Time().Sync(1);
    EXPECT_EQ(gBudgets.size(), 2u);
    Time().Sync(2);
    Time().Sync(3);
    EXPECT_EQ(gBudgets.size(), 2u);
}
} // namespace
