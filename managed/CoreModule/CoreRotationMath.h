#pragma once
// The quaternion arithmetic that the transform's script-side members compose
// their moves and turns from: Hamilton products, rotating a vector, the
// conjugate as inverse, Euler angles (z, then x, then y about fixed axes) and
// axis-angle turns, all in degrees and single precision.
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine::RotationMath
{
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
// Not normalised first: a non-unit quaternion also scales.
Vector3 Rotate(const Quaternion& q, const Vector3& v);
// (−x, −y, −z, w): the inverse of a unit quaternion.
Quaternion Inverse(const Quaternion& q);
Quaternion Euler(const Vector3& degrees);
// The identity for an axis of length 1e-06 or less.
Quaternion AngleAxis(float degrees, const Vector3& axis);
} // namespace QuarnEngine::RotationMath
