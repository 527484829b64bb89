#pragma once
// The components of a curve value one by one: the clip code treats float,
// Vector3f and quaternion curves as one, two or four float curves.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace kinora
{
template <class T>
struct CurveComponents;

template <>
struct CurveComponents<float>
{
    static constexpr int kCount = 1;
    static float Get(const float& v, int) { return v; }
};

template <>
struct CurveComponents<Vector3f>
{
    static constexpr int kCount = 3;
    static float Get(const Vector3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
};

template <>
struct CurveComponents<Quaternionf>
{
    static constexpr int kCount = 4;
    static float Get(const Quaternionf& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
};
} // namespace kinora
