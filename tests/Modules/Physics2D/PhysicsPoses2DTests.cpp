// The poses shown between fixed steps: interpolation, extrapolation, which
// records are shown and how the work is split into job blocks.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Physics2D/PhysicsPoses2D.h"

namespace PhysicsPoses2DTests
{
// A turn about z as a unit quaternion, which takes the sine and cosine of half the angle: for 90
// degrees z and w are both about 0.7071.
Quaternionf RotationZ(float degrees)
{
    const float half = 0.5f * degrees * 0.017453292f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// A record whose two poses differ in every part that the tests read. The depths 3 and 9 show which
// pose supplies z, and velocities are left for the extrapolation test to set.
PhysicsPoseRecord2D MovingRecord(int32_t mode)
{
    PhysicsPoseRecord2D record;
    record.previous.position = Vector3f(0.0f, 0.0f, 3.0f);
    record.previous.rotation = RotationZ(0.0f);
    record.current.position = Vector3f(2.0f, 4.0f, 9.0f);
    record.current.rotation = RotationZ(90.0f);
    record.mode = mode;
    record.valid = true;
    record.moving = true;
    return record;
}

void ExpectPose(const PhysicsPose2D& pose, const Vector3f& position, const Quaternionf& rotation)
{
    EXPECT_NEAR(pose.position.x, position.x, 1e-5f);
    EXPECT_NEAR(pose.position.y, position.y, 1e-5f);
    EXPECT_NEAR(pose.position.z, position.z, 1e-5f);
    EXPECT_TRUE(CompareApproximately(pose.rotation, rotation, 1e-5f))
        << pose.rotation.x << " " << pose.rotation.y << " " << pose.rotation.z << " " << pose.rotation.w;
}

TEST(PhysicsPoses2D, TheRatioIsTheFractionOfAStepClampedToZeroAndOne)
{
    const struct
    {
        double frameTime;
        float expected;
    } kCases[] = {{1.01, 0.5f}, {1.0, 0.0f}, {1.04, 1.0f}, {0.9, 0.0f}};
    for (const auto& c : kCases)
        EXPECT_NEAR(InterpolationRatio2D(c.frameTime, 1.0, 0.02f), c.expected, 1e-4f) << c.frameTime;
}

// Halfway between (0, 0) and (2, 4) is (1, 2), and the turn is 45 of 90 degrees. The depth is not
// blended: it stays at the previous 3 even when the ratio reaches 1.
TEST(PhysicsPoses2D, InterpolationShowsTheMidpointHalfAStepOnAndTheCurrentPoseTwoStepsOn)
{
    const PhysicsPoseRecord2D record = MovingRecord(kPhysicsInterpolate2D);
    ExpectPose(ComputeShownPose2D(record, InterpolationRatio2D(1.01, 1.0, 0.02f), 0.01), Vector3f(1.0f, 2.0f, 3.0f), RotationZ(45.0f));
    ExpectPose(ComputeShownPose2D(record, InterpolationRatio2D(1.04, 1.0, 0.02f), 0.04), Vector3f(2.0f, 4.0f, 3.0f), RotationZ(90.0f));
}

TEST(PhysicsPoses2D, ExtrapolationAddsVelocityTimesElapsedAndTurnsByTheAngularVelocity)
{
    PhysicsPoseRecord2D record = MovingRecord(kPhysicsExtrapolate2D);
    record.velocity = Vector2f(10.0f, -20.0f);
    record.angularVelocity = 100.0f;
    // Starts from the current pose: (2, 4) + 0.1 * (10, -20) = (3, 2), and 90 + 0.1 * 100 = 100
    // degrees. As with interpolation, z comes from the previous pose.
    ExpectPose(ComputeShownPose2D(record, 1.0f, 0.1), Vector3f(3.0f, 2.0f, 3.0f), RotationZ(100.0f));
    // A tilt about x stays; only the turn about z is added.
    record.current.rotation = RotationZ(90.0f) * Quaternionf(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    ExpectPose(ComputeShownPose2D(record, 1.0f, 0.1), Vector3f(3.0f, 2.0f, 3.0f), RotationZ(10.0f) * record.current.rotation);
    // A turn rate this close to zero leaves the rotation as it is, while the position still moves.
    record.angularVelocity = 1e-7f;
    ExpectPose(ComputeShownPose2D(record, 1.0f, 0.1), Vector3f(3.0f, 2.0f, 3.0f), record.current.rotation);
}

// Records 1 to 3 each break one of the three conditions and keep the other two, so each condition
// is shown to be enough to hide a record.
TEST(PhysicsPoses2D, OnlyValidMovingRecordsWithAModeAreShown)
{
    std::vector<PhysicsPoseRecord2D> records(4, MovingRecord(kPhysicsInterpolate2D));
    records[1].valid = false;
    records[2].moving = false;
    records[3].mode = kPhysicsInterpolationNone2D;
    EXPECT_TRUE(records[0].IsShown());
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_FALSE(records[i].IsShown()) << i;
}

// 10000 records at 100 per job would allow 100 blocks, but 3 workers limit them to 3, and with 32
// workers the count stops at 16. 250 records round up to 3 blocks. No workers still give one
// block, and a job size of 0 leaves the limit to the workers.
TEST(PhysicsPoses2D, BlocksHoldAtLeastTheJobSizeAndAreCappedByTheWorkers)
{
    const struct
    {
        size_t count;
        int32_t perJob;
        int32_t workers;
        int32_t expected;
    } kCases[] = {
        {10000, 100, 0, 1}, {10000, 100, 1, 1}, {10000, 100, 3, 3}, {10000, 100, 32, 16}, {50, 100, 8, 1}, {250, 100, 8, 3}, {250, 0, 8, 8},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CountPoseJobBlocks2D(c.count, c.perJob, c.workers), c.expected) << c.count << " " << c.perJob << " " << c.workers;
}
} // namespace PhysicsPoses2DTests
