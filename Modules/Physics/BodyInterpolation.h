#pragma once
// The poses rendered between two simulation steps: an interpolated body is
// blended from its pose before the last step to its pose after it, an
// extrapolated body is carried on by its velocities.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct BodyPose
{
    Vector3f position;
    Quaternionf rotation;
};

// How far the frame is into the step: (frame time - step time) / step
// length, kept to 0..1 (0 for a step of no length).
float ComputeInterpolationFraction(double frameTime, double stepTime, float stepLength);
// t = 0 gives the previous pose, t = 1 the current one.
BodyPose InterpolateBodyPose(const BodyPose& previous, const BodyPose& current, float t);
// The current pose moved by the linear velocity and turned about the angular
// velocity's axis for `elapsed` seconds; a negligible turn keeps the rotation.
BodyPose ExtrapolateBodyPose(const BodyPose& current, const Vector3f& linearVelocity, const Vector3f& angularVelocity, float elapsed);
