/*
 * Checks the global tunables, their effect on shapes, and the per-label allocation counters. The
 * settings are one shared mutable record reached through r2GetSettings, so the fixture restores it
 * after each test. The counters are shared as well, and are therefore compared with a reading
 * taken at the start.
 */
#include <gtest/gtest.h>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

namespace
{
class R2SettingsTest : public ::testing::Test
{
protected:
    // Without this reset, the radius changed in one test would still be in force for whatever runs
    // next in the same process.
    void TearDown() override { r2ResetSettings(); }
};
} // namespace

TEST_F(R2SettingsTest, StartsWithTheInitialTunablesAndJobCounts)
{
    const r2Settings& s = r2GetSettings();
    EXPECT_FLOAT_EQ(s.polygonRadius, 0.01f);
    EXPECT_FLOAT_EQ(s.velocityThreshold, 1.0f);
    EXPECT_FLOAT_EQ(s.maxLinearCorrection, 0.2f);
    EXPECT_FLOAT_EQ(s.maxAngularCorrection, 8.0f * r2::kDegreesToRadians);
    EXPECT_FLOAT_EQ(s.maxTranslation, 100.0f);
    // The squares are stored beside the plain limits rather than computed on use, so changing one
    // limit means changing its square too.
    EXPECT_FLOAT_EQ(s.maxTranslationSquared, s.maxTranslation * s.maxTranslation);
    EXPECT_FLOAT_EQ(s.maxRotation, 157.07964f);
    EXPECT_FLOAT_EQ(s.maxRotationSquared, s.maxRotation * s.maxRotation);
    EXPECT_FLOAT_EQ(s.baumgarte, 0.2f);
    EXPECT_FLOAT_EQ(s.toiBaumgarte, 0.75f);
    EXPECT_FLOAT_EQ(s.timeToSleep, 0.5f);
    EXPECT_FLOAT_EQ(s.linearSleepTolerance, 0.01f);
    EXPECT_FLOAT_EQ(s.angularSleepTolerance, 2.0f * r2::kDegreesToRadians);

    const PhysicsJobOptions2D& j = s.jobOptions;
    EXPECT_EQ(j.useMultithreading, 0);
    EXPECT_EQ(j.useConsistencySorting, 0);
    // The order of this list must match the expected values below; a failure names the position in
    // it.
    const int32_t counts[] = {j.m_InterpolationPosesPerJob,     j.m_NewContactsPerJob,
                              j.m_CollideContactsPerJob,        j.m_ClearFlagsPerJob,
                              j.m_ClearBodyForcesPerJob,        j.m_SyncDiscreteFixturesPerJob,
                              j.m_SyncContinuousFixturesPerJob, j.m_FindNearestContactsPerJob,
                              j.m_UpdateTriggerContactsPerJob,  j.m_IslandSolverCostThreshold,
                              j.m_IslandSolverBodyCostScale,    j.m_IslandSolverContactCostScale,
                              j.m_IslandSolverJointCostScale,   j.m_IslandSolverBodiesPerJob,
                              j.m_IslandSolverContactsPerJob};
    const int32_t expected[] = {100, 10, 100, 250, 250, 50, 50, 100, 100, 100, 1, 10, 10, 50, 50};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(counts[i], expected[i]) << "count " << i;
    // Two switch bytes, then the fifteen counts, as the serialized record.
    EXPECT_EQ(sizeof(PhysicsJobOptions2D), 4u + 15u * sizeof(int32_t));
}

TEST_F(R2SettingsTest, ANewPolygonRadiusReachesLaterShapesAndEverySkinTest)
{
    r2PolygonShape before;
    before.SetAsBox(1.0f, 1.0f);
    // This radius is above the current skin of 0.01, so the shape is not thin and its bounds grow
    // by the excess alone: 0.05 - 0.01 = 0.04.
    before.m_radius = 0.05f;
    EXPECT_FALSE(before.IsThin());
    EXPECT_FLOAT_EQ(before.GetBoundsRadius(), 0.04f);

    // A shape copies the setting into m_radius when it is constructed, so this must come before
    // the next two shapes are built.
    r2GetSettings().polygonRadius = 0.05f;
    r2PolygonShape after;
    r2EdgeShape edge;
    EXPECT_FLOAT_EQ(after.m_radius, 0.05f);
    EXPECT_FLOAT_EQ(edge.m_radius, 0.05f);
    // The shape built earlier is thin now: the skin test reads the setting when it runs.
    EXPECT_TRUE(before.IsThin());
    // A thin shape uses its whole radius for the bounds; subtracting the skin, as before, would
    // give 0.05 - 0.05 = 0.
    EXPECT_FLOAT_EQ(before.GetBoundsRadius(), 0.05f);
}

TEST_F(R2SettingsTest, AllocationsAreCountedUnderTheirLabelUntilFreed)
{
    const r2AllocationCounters start = r2GetAllocationCounters(kMemPhysics2D);
    void* block = r2Alloc(100, kMemPhysics2D);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    const r2AllocationCounters held = r2GetAllocationCounters(kMemPhysics2D);
    EXPECT_EQ(held.liveBlocks, start.liveBlocks + 1);
    EXPECT_EQ(held.liveBytes, start.liveBytes + 100);
    EXPECT_EQ(held.totalAllocations, start.totalAllocations + 1);
    // No size is passed here, yet the live bytes must drop by the same 100 that the allocation
    // added.
    r2Free(block, kMemPhysics2D);
    const r2AllocationCounters end = r2GetAllocationCounters(kMemPhysics2D);
    EXPECT_EQ(end.liveBlocks, start.liveBlocks);
    EXPECT_EQ(end.liveBytes, start.liveBytes);
}
