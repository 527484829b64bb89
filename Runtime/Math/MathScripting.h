#pragma once
// The native bodies of QuarnEngine.Mathf's and QuarnEngine.Quaternion's
// internal calls. Quaternion arguments and results cross by address.
struct Quaternionf;
struct Vector3f;

namespace MathScripting
{
// sRGB decoding: linear below 0.04045, the 2.4 power curve up to 1, exactly 1
// at 1, and the plain 2.2 power above (for values brighter than white).
float GammaToLinearSpace(float value);
// The engine's gradient noise at (x, y) moved into about [0, 1]; not clamped.
float PerlinNoise(float x, float y);

// The conjugate, with no division by the squared length.
void Inverse_Injected(const Quaternionf& rotation, Quaternionf& result);
// t clamped to [0, 1] first.
void Slerp_Injected(const Quaternionf& a, const Quaternionf& b, float t, Quaternionf& result);
// Radians, turning about z, then x, then y.
void Internal_FromEulerRad_Injected(const Vector3f& euler, Quaternionf& result);
// Normalised first; a length below 1e-05 reads as the identity.
void Internal_ToEulerRad_Injected(const Quaternionf& rotation, Vector3f& result);
// Degrees; an axis of length up to 1e-06 gives the identity.
void AngleAxis_Injected(float angle, const Vector3f& axis, Quaternionf& result);
// The look basis, else the shortest arc from +z to forward; a zero forward
// logs "Look rotation viewing vector is zero" and gives the identity.
void LookRotation_Injected(const Vector3f& forward, const Vector3f& upwards, Quaternionf& result);
} // namespace MathScripting
