// Tree wind: the shared random sequence, one wind's advance (first step,
// rest constants, strength buckets, zero wind) and the manager's update and
// frame system.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Terrain/SpeedTreeWind.h"
#include "Modules/Terrain/SpeedTreeWindManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/WindZones.h"

namespace SpeedTreeWindTests
{
// The five draws come from a default-constructed generator and are compared with exact equality,
// so the sequence may not drift by even one bit. A change to the generator's arithmetic, or to the
// number of steps one draw uses up, shows here first.
TEST(TreeWindRandom, SeedZeroGivesAFixedSequence)
{
    TreeWindRandom random;
    // The literals carry more digits than a float holds, so each rounds to one definite float and
    // exact comparison is fair.
    const std::vector<float> expected = {0.5841395854949951f, 0.5840823650360107f, 0.6736068725585938f, 0.7665069103240967f,
                                         0.3050318956375122f};
    for (float value : expected)
        EXPECT_EQ(random.Next(), value);
}

// Sample i holds i + 1, so the value read from the curve tells which sample it came from: 1 means
// sample 0 and 10 means sample 9.
SpeedTreeWindCurve Ramp()
{
    SpeedTreeWindCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.samples[i] = float(i + 1);
    return curve;
}

// Strength 0 must give sample 0 untouched and strength 1 must give sample 9 untouched, with no
// read past the ten samples at the top end.
TEST(SpeedTreeWind, CurvesReadTheirBucketAndFullStrengthReadsTheLastSampleAlone)
{
    const SpeedTreeWindCurve ramp = Ramp();
    EXPECT_EQ(SpeedTreeWind::EvaluateCurve(ramp, 0.0f), 1.0f);
    EXPECT_EQ(SpeedTreeWind::EvaluateCurve(ramp, 1.0f), 10.0f);
    // Half strength gives 5.5, which no sample holds. It lies between sample 4 (5) and sample 5
    // (6), so the reading has to blend neighbours rather than pick one.
    EXPECT_FLOAT_EQ(SpeedTreeWind::EvaluateCurve(ramp, 0.5f), 5.5f);
}

// A wind that has never been given a time has no earlier moment to measure from, so its first
// advance may only record the clock. The phase starts to grow with the second advance.
TEST(SpeedTreeWind, TheFirstAdvanceHasNoTimeStepAndLaterOnesAccumulate)
{
    SpeedTreeWind wind;
    wind.parameters.oscillatorFrequencies[0] = Ramp();
    wind.parameters.offsetSpeed = 1.0f;
    wind.SetDirectionAndStrength(Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    // Measured from zero, this call would be a step of 5 and push the phase to 5 × 1 = 5 at once.
    // The checks below want the clock at 5 and the phase still at 0.
    wind.Advance(true, 5.0);
    EXPECT_EQ(wind.GetLastTime(), 5.0);
    EXPECT_EQ(wind.GetPhase(0), 0.0f);
    // The step is now 5.5 − 5.0 = 0.5, and the frequency is sample 0 of the ramp, which is 1, so
    // the phase becomes 0.5.
    wind.Advance(true, 5.5);
    EXPECT_FLOAT_EQ(wind.GetPhase(0), 0.5f * 1.0f) << "strength 0 reads sample 0";
    // The phase reaches the shader through x of the global constant, so the two must agree exactly
    // after an advance.
    EXPECT_EQ(wind.GetConstant(kWindGlobal).x, wind.GetPhase(0));
}

// One wind is run at full strength and then switched off, so the rest constants have to replace
// values that were really in use and not just the initial ones.
TEST(SpeedTreeWind, FullStrengthReadsSampleNineAndDisabledGivesTheRestConstants)
{
    SpeedTreeWind wind;
    wind.parameters.oscillatorFrequencies[0] = Ramp();
    // Setting the time first makes the following advance a real step of 1. Without it that advance
    // would count as the first one and the phase would stay at 0.
    wind.SetTime(0.0);
    wind.SetDirectionAndStrength(Vector3f(0.0f, 0.0f, 1.0f), 1.0f); // no response time: at once
    wind.Advance(true, 1.0);
    EXPECT_EQ(wind.GetStrength(), 1.0f);
    // The direction fills x to z and w is 1 at this strength; in the rest constants checked
    // further down w is 0.
    EXPECT_EQ(wind.GetConstant(kWindVector), Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    // A step of 1 times sample 9 of the ramp, which is 10.
    EXPECT_FLOAT_EQ(wind.GetPhase(0), 10.0f);

    // Time still moves on, but the disabled path must write the rest values whatever the phase has
    // reached. The phase of 10 may not leak into x of the global constant.
    wind.Advance(false, 2.0);
    for (int i = 0; i < kWindConstantCount; ++i)
    {
        // The expectation starts as all zeros, and the branches below fill in the five slots that
        // rest at something else, so any slot not named there is required to be zero.
        Vector4f rest(0.0f, 0.0f, 0.0f, 0.0f);
        if (i == kWindVector)
            rest = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        else if (i == kWindGlobal)
            rest = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        else if (i == kWindLeaf1Ripple || i == kWindLeaf2Ripple)
            rest.z = 1.0f;
        else if (i == kWindFrondRipple)
            rest.w = 1.0f;
        // The loop index serves as both the constant's number and the index of its name, so a
        // failure prints which constant is wrong.
        EXPECT_EQ(wind.GetConstant(SpeedTreeWindConstant(i)), rest) << kSpeedTreeWindConstantNames[i];
    }
}

// With a response time set, the strength may not jump to its target as it does in the test above;
// it has to move there evenly over the computed duration.
TEST(SpeedTreeWind, StrengthFollowsItsTargetOverTheResponseTime)
{
    SpeedTreeWind wind;
    wind.parameters.strengthResponse = 2.0f;
    wind.SetTime(0.0);
    wind.SetDirectionAndStrength(Vector3f(1.0f, 0.0f, 0.0f), 1.0f); // lasts 2 × (0.5 + 0.5)
    wind.Advance(true, 1.0);
    // One of the two seconds has passed, so the strength is halfway from 0 to 1. The next advance
    // ends the transition exactly at the target.
    EXPECT_FLOAT_EQ(wind.GetStrength(), 0.5f);
    wind.Advance(true, 2.0);
    EXPECT_FLOAT_EQ(wind.GetStrength(), 1.0f);
}

// Answers one wind vector per mode.
class FixedWind : public IWind
{
public:
    Vector4f ComputeWindForce(const AABB&) const override { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
    Vector3f ComputeWindVector(const AABB&, int32_t mode) const override
    {
        // Counting each query lets a test prove that a value was served from a cache: the counter
        // must not move.
        ++calls;
        // Mode 0 answers with the directional wind and every other mode with the spherical one.
        // The box is ignored, so a wind's position has no effect here.
        return mode == 0 ? directional : spherical;
    }
    const WindZoneList& GetWindZones() const override { return zones; }
    const WindZoneQueries* GetWindZoneForGameObject(const GameObject&) const override { return nullptr; }
    Vector3f directional = Vector3f::zero, spherical = Vector3f::zero;
    // Mutable because the query that counts is const.
    mutable int calls = 0;
    WindZoneList zones;
};

// The wind manager is a process-wide pointer. The fixture points it at its own fake for one test
// and puts the earlier one back, since the fake dies with the fixture and the pointer would
// otherwise dangle.
class SpeedTreeWindManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the replacement, or there would be nothing left to restore.
        published = GetWindManager();
        SetWindManager(&wind);
    }
    void TearDown() override { SetWindManager(published); }
    FixedWind wind;
    IWind* published = nullptr;
};

// An update must work with both lists empty. It still has to query the wind and remember the time
// it was given.
TEST_F(SpeedTreeWindManagerTest, WithoutWindsAnUpdateOnlyRefreshesTheGlobalWindAndTheTimes)
{
    SpeedTreeWindManager manager;
    wind.directional = Vector3f(0.0f, 0.0f, 3.0f);
    manager.Update(2.0f);
    // The global wind keeps its length of 3; it is not reduced to a unit direction.
    EXPECT_EQ(manager.GetGlobalWind(), Vector3f(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(manager.GetLastUpdateTime(), 2.0f);
    EXPECT_TRUE(manager.GetSharedWinds().empty());
    EXPECT_TRUE(manager.GetLocalWinds().empty());
    // Asked again for the same update time, it is not recomputed.
    const int calls = wind.calls;
    manager.GetGlobalWind();
    EXPECT_EQ(wind.calls, calls);
}

// Follows one marked wind, one unmarked wind and one local wind through three updates. The later
// steps build on the earlier ones: the kept direction and the zero directional wind are both
// carried forward.
TEST_F(SpeedTreeWindManagerTest, DirtyWindsAreFedAndAZeroWindKeepsTheDirectionAndDrivesStrengthToZero)
{
    SpeedTreeWindManager manager;
    // Both winds live on the stack, so the manager can refer to them but must not free them.
    SpeedTreeWind shared, idle;
    manager.AddSharedWind(&shared);
    manager.AddSharedWind(&idle);
    wind.directional = Vector3f(0.0f, 2.0f, 0.0f);
    // Only this wind is marked, so the update should hand it the new vector and leave the other at
    // strength 0.
    manager.MarkSharedWindDirty(&shared);
    manager.Update(1.0f);
    // The vector (0, 2, 0) is split in two: its unit direction (0, 1, 0) and its length 2 as the
    // strength. The strength is not capped at 1 and, with no response time set, arrives in the
    // same update.
    EXPECT_EQ(shared.GetTargetDirection(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(shared.GetStrength(), 2.0f);
    EXPECT_EQ(idle.GetLastTime(), 1.0) << "an unmarked wind only follows the time";
    EXPECT_EQ(idle.GetStrength(), 0.0f);

    // A zero vector has no direction to normalise. The wind must keep its last one and let just
    // the strength fall, or a division by the zero length could reach the shader.
    wind.directional = Vector3f::zero;
    manager.MarkSharedWindDirty(&shared);
    manager.Update(2.0f);
    EXPECT_EQ(shared.GetTargetDirection(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(shared.GetStrength(), 0.0f);

    // A local wind adds the spherical wind at its box.
    SpeedTreeLocalWind* local = manager.CreateLocalWind(AABB(Vector3f::zero, Vector3f(1.0f, 1.0f, 1.0f)));
    // Local winds come from a pool that the start-up entry creates, not this stack manager.
    // Without the pool, creation must answer null, and the rest of the test has nothing to work
    // on.
    if (!GetSpeedTreeLocalWindPool())
    {
        EXPECT_EQ(local, nullptr);
        return;
    }
    ASSERT_NE(local, nullptr);
    // The directional wind is still zero from the step above, so the sum is (0, 0, 4): direction z
    // and strength 4.
    wind.spherical = Vector3f(0.0f, 0.0f, 4.0f);
    // The flag asks for a new wind vector, and the update must clear it once the vector has been
    // handed over.
    local->dirty = true;
    manager.Update(3.0f);
    EXPECT_EQ(local->wind.GetTargetDirection(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(local->wind.GetStrength(), 4.0f);
    EXPECT_FALSE(local->dirty);
    manager.DestroyLocalWind(local);
    EXPECT_TRUE(manager.GetLocalWinds().empty());
}

// Tears the start-up state down and builds it again, then runs the registered frame system by hand
// to see that it reaches the new manager. The manager is left in place afterwards.
TEST(SpeedTreeWindStartup, TheStartUpEntryMakesTheManagerTheSheetsAndTheWindUpdateSystem)
{
    // Starting from nothing shows that the entry itself makes the objects; ones left from an
    // earlier start-up would hide a failure.
    DestroySpeedTreeWindManager();
    EXPECT_EQ(GetSpeedTreeWindManager(), nullptr);
    EXPECT_EQ(GetWindPropertySheet(0), nullptr);
    CreateSpeedTreeWindManager();
    ASSERT_NE(GetSpeedTreeWindManager(), nullptr);
    ASSERT_NE(GetSpeedTreeLocalWindPool(), nullptr);
    const ShaderPropertySheet* full = GetWindPropertySheet(0);
    const ShaderPropertySheet* reduced = GetWindPropertySheet(1);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(reduced, nullptr);
    // Sheet 0 holds the larger property set and sheet 1 the smaller, so swapped indices would fail
    // on the counts.
    EXPECT_EQ(full->GetPropertyCount(), 16);
    EXPECT_EQ(reduced->GetPropertyCount(), 4);
    EXPECT_NE(full->GetContentHash(), reduced->GetContentHash());

    // The system is found by its full name, phase and system together, so renaming either part
    // breaks this lookup.
    PlayerLoopSystemCallback update = FindPlayerLoopSystem("PreUpdate/WindUpdate");
    ASSERT_NE(update, nullptr);
    update();
    const TimeManager* time = GetTimeManagerPtr();
    // The manager stores a float, so the frame time is narrowed in the same way before the exact
    // comparison. Without a time manager the update is expected to use 0.
    EXPECT_EQ(GetSpeedTreeWindManager()->GetLastUpdateTime(), time ? float(time->GetFrameTime()) : 0.0f);
}
} // namespace SpeedTreeWindTests
