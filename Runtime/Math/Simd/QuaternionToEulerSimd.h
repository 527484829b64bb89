#pragma once
// Euler angles of a unit quaternion by four-lane approximations, for the animation system.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/Float4.h"

// q as lanes (x, y, z, w); the result holds the angles in radians in lanes x, y, z (lane w is 0).
// Agrees with QuaternionToEuler to about 1e-5 radians; (0, 0, 0) for an order outside 0..5.
math4::float4 QuaternionToEulerSIMD(math4::float4 q, RotationOrder order);

// Four-lane atan2 by the odd polynomial, with atan2's quadrants.
math4::float4 Atan2SIMD(math4::float4 y, math4::float4 x);
