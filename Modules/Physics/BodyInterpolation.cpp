/*
 * Stateless pose arithmetic: ComputeInterpolationFraction yields a value in the range
 * InterpolateBodyPose takes as t, while ExtrapolateBodyPose works from the current pose alone.
 */
#include "Modules/Physics/BodyInterpolation.h"
#include <algorithm>
#include <cmath>

namespace BodyInterpolationDetail
{
constexpr float kNegligibleTurn = 1e-5f;
} // namespace BodyInterpolationDetail

float ComputeInterpolationFraction(double frameTime, double stepTime, float stepLength)
{
    // Written as a negation so that a NaN length also gives 0.
    if (!(stepLength > 0.0f))
        return 0.0f;
    // The difference is taken in double, as large times lose precision in float. Frame 10.03, step
    // 10.02 and length 0.02 give 0.5.
    const double t = (frameTime - stepTime) / static_cast<double>(stepLength);
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

BodyPose InterpolateBodyPose(const BodyPose& previous, const BodyPose& current, float t)
{
    BodyPose pose;
    pose.position = current.position * t + previous.position * (1.0f - t);
    pose.rotation = Slerp(previous.rotation, current.rotation, t);
    return pose;
}

BodyPose ExtrapolateBodyPose(const BodyPose& current, const Vector3f& linearVelocity, const Vector3f& angularVelocity, float elapsed)
{
    using namespace BodyInterpolationDetail;
    BodyPose pose;
    pose.position = current.position + linearVelocity * elapsed;
    pose.rotation = current.rotation;
    const float speed = std::sqrt(SqrMagnitude(angularVelocity));
    // This also guards the division by speed below.
    if (speed <= kNegligibleTurn)
        return pose;
    const float half = speed * elapsed * 0.5f;
    const float s = std::sin(half) / speed;
    const Quaternionf turn(angularVelocity.x * s, angularVelocity.y * s, angularVelocity.z * s, std::cos(half));
    const float length = Magnitude(turn);
    if (length < kNegligibleTurn)
        return pose;
    // Multiplying on the left turns the body about the world's axes, not its own.
    pose.rotation = Normalize(turn) * current.rotation;
    return pose;
}
