// The poses rendered between steps: the step fraction and its clamps, the
// blend's two ends and its middle, and extrapolation along both velocities.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Physics/BodyInterpolation.h"

namespace BodyInterpolationTests
{
void ExpectPose(const BodyPose& pose, const Vector3f& position, const Quaternionf& rotation)
{
    // The components are compared one by one with a tolerance, because blending and integration in
    // float do not land exactly on the expected values.
    EXPECT_NEAR(pose.position.x, position.x, 1e-5f);
    EXPECT_NEAR(pose.position.y, position.y, 1e-5f);
    EXPECT_NEAR(pose.position.z, position.z, 1e-5f);
    EXPECT_TRUE(CompareApproximately(pose.rotation, rotation, 1e-5f))
        << pose.rotation.x << " " << pose.rotation.y << " " << pose.rotation.z << " " << pose.rotation.w;
}

TEST(BodyInterpolation, TheFractionRunsFromTheStepTimeOverOneStepLengthAndIsClamped)
{
    struct Case
    {
        // The step time is 1.0 and the step length 0.02, so a frame at 1.01 gives 0.01 / 0.02 =
        // 0.5. A frame at 0.9 would give -5 and is clamped to 0; one at 1.5 would give 25 and is
        // clamped to 1.
        double frameTime;
        float expected;
    } cases[] = {{1.0, 0.0f}, {0.9, 0.0f}, {1.01, 0.5f}, {1.02, 1.0f}, {1.5, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeInterpolationFraction(c.frameTime, 1.0, 0.02f), c.expected, 1e-4f) << c.frameTime;
    // A step length of zero answers 0 exactly, although the frame lies a full second after the
    // step.
    EXPECT_EQ(ComputeInterpolationFraction(2.0, 1.0, 0.0f), 0.0f);
}

TEST(BodyInterpolation, InterpolationRunsFromThePreviousPoseToTheCurrentOne)
{
    // The sine and the cosine of 45 degrees are both sqrt(0.5), so (0, h, 0, h) is a quarter turn
    // about y.
    const float h = std::sqrt(0.5f);
    const BodyPose previous{Vector3f(0, 0, 0), Quaternionf::identity};
    const BodyPose current{Vector3f(2, 4, 0), Quaternionf(0, h, 0, h)};
    ExpectPose(InterpolateBodyPose(previous, current, 0.0f), previous.position, previous.rotation);
    ExpectPose(InterpolateBodyPose(previous, current, 1.0f), current.position, current.rotation);
    // A quaternion holds half its angle: midway through 90 degrees is 45 degrees, whose half is pi
    // / 8.
    const float q = std::sin(3.14159265f / 8.0f);
    ExpectPose(InterpolateBodyPose(previous, current, 0.5f), Vector3f(1, 2, 0), Quaternionf(0, q, 0, std::cos(3.14159265f / 8.0f)));
}

TEST(BodyInterpolation, ExtrapolationFollowsBothVelocities)
{
    const BodyPose current{Vector3f(1, 0, 0), Quaternionf::identity};
    // Half a turn per second about y for half a second: a quarter turn.
    const float h = std::sqrt(0.5f);
    // The position moves by -2 * 0.5 = -1 along y.
    ExpectPose(ExtrapolateBodyPose(current, Vector3f(0, -2, 0), Vector3f(0, 3.14159265f, 0), 0.5f), Vector3f(1, -1, 0),
               Quaternionf(0, h, 0, h));
    // The turn comes before the current rotation.
    const BodyPose turned{Vector3f::zero, Quaternionf(0, h, 0, h)};
    // A quarter turn added to a quarter turn is a half turn, whose cosine part is 0.
    ExpectPose(ExtrapolateBodyPose(turned, Vector3f::zero, Vector3f(0, 3.14159265f, 0), 0.5f), Vector3f::zero, Quaternionf(0, 1, 0, 0));
    // The turn would be 1e-6 * 100 = 1e-4 radians, and the rotation is expected to come out
    // unchanged.
    ExpectPose(ExtrapolateBodyPose(turned, Vector3f::zero, Vector3f(1e-6f, 0, 0), 100.0f), Vector3f::zero, turned.rotation);
}
} // namespace BodyInterpolationTests
