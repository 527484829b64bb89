#pragma once
// The poses a rigid body's transform is shown at between fixed steps: the
// pose before and after the last step, and the pose given to the transform
// for the current frame, interpolated between the two or extrapolated from
// the last one. Computed in blocks on job workers; each record is touched by
// one block only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct PhysicsPose2D
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

enum PhysicsInterpolation2D : int32_t
{
    kPhysicsInterpolationNone2D = 0,
    kPhysicsInterpolate2D = 1,
    kPhysicsExtrapolate2D = 2,
};

struct PhysicsPoseRecord2D
{
    PhysicsPose2D previous;
    PhysicsPose2D current;
    // Last written to or read from the transform.
    PhysicsPose2D transform;
    // The body's motion, for extrapolation: units and degrees per second.
    Vector2f velocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    int32_t mode = kPhysicsInterpolationNone2D;
    bool valid = false;
    // Simulated and awake: only such bodies move between steps.
    bool moving = false;

    bool IsShown() const { return valid && moving && mode != kPhysicsInterpolationNone2D; }
};

// The angle about z, in radians, of a rotation taken to its w >= 0 half.
float AngleAboutZ2D(const Quaternionf& rotation);
// How far the frame is into the step that follows the last one, in [0, 1].
float InterpolationRatio2D(double frameTime, double lastStepTime, float stepLength);
// The pose a record shows at ratio t, elapsed seconds after the last step.
PhysicsPose2D ComputeShownPose2D(const PhysicsPoseRecord2D& record, float t, double elapsed);
// Blocks of at least posesPerJob records, capped by the worker count.
int32_t CountPoseJobBlocks2D(size_t count, int32_t posesPerJob, int32_t workerCount);
