/*
 * Turns a body's recorded step poses into the pose shown for a frame. InterpolationRatio2D
 * supplies the ratio and ComputeShownPose2D applies it, or uses elapsed seconds when
 * extrapolating; nothing here keeps state, so separate records can be computed in parallel.
 */
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
// Below this angular speed (degrees per second) an extrapolated body keeps its rotation.
constexpr float kStillAngularSpeed2D = 1e-6f;

// The rotation turned about the world z axis by the angle in radians.
Quaternionf TurnAboutZ2D(const Quaternionf& rotation, float angle)
{
    const float half = 0.5f * angle;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * rotation;
}
} // namespace

float AngleAboutZ2D(const Quaternionf& rotation)
{
    // q and -q are the same rotation. For z = w = -0.7071, a quarter turn, the flip gives pi/2
    // where the raw values would give -3pi/2.
    const float sign = rotation.w < 0.0f ? -1.0f : 1.0f;
    return 2.0f * std::atan2(rotation.z * sign, rotation.w * sign);
}

float InterpolationRatio2D(double frameTime, double lastStepTime, float stepLength)
{
    const double t = (frameTime - lastStepTime) / static_cast<double>(stepLength);
    // The negated test also catches NaN, as from 0/0 with a zero step length.
    if (!(t >= 0.0))
        return 0.0f;
    return static_cast<float>(std::min(t, 1.0));
}

PhysicsPose2D ComputeShownPose2D(const PhysicsPoseRecord2D& record, float t, double elapsed)
{
    PhysicsPose2D shown;
    const Vector3f& previous = record.previous.position;
    const Vector3f& current = record.current.position;
    if (record.mode == kPhysicsInterpolate2D)
    {
        shown.position = Vector3f(t * current.x + (1.0f - t) * previous.x, t * current.y + (1.0f - t) * previous.y, previous.z);
        shown.rotation = Slerp(record.previous.rotation, record.current.rotation, t);
        // Every mode but interpolation falls through to extrapolation, so callers check IsShown
        // first.
        return shown;
    }
    const float seconds = static_cast<float>(elapsed);
    // z comes from the previous pose, since the 2D motion has none.
    shown.position = Vector3f(current.x + seconds * record.velocity.x, current.y + seconds * record.velocity.y, previous.z);
    shown.rotation = std::fabs(record.angularVelocity) <= kStillAngularSpeed2D
                         ? record.current.rotation
                         : TurnAboutZ2D(record.current.rotation, record.angularVelocity * kDegreesToRadians * seconds);
    return shown;
}

int32_t CountPoseJobBlocks2D(size_t count, int32_t posesPerJob, int32_t workerCount)
{
    return BlockCountForWorkerCountCapped(count, static_cast<uint64_t>(std::max(posesPerJob, 1)), workerCount);
}
