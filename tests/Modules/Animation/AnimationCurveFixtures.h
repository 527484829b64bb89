#pragma once
// Curves for the clip tests: keys given as (time, value), flat unless a slope
// is given, and clips made of them.
#include <initializer_list>
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/AnimationCurve.h"

namespace AnimationTests
{
template <class T>
struct KeySpec
{
    float time;
    T value;
    T slope{};
};

template <class T>
AnimationCurveTpl<T> MakeCurve(std::initializer_list<KeySpec<T>> keys)
{
    AnimationCurveTpl<T> curve;
    for (const KeySpec<T>& spec : keys)
    {
        KeyframeTpl<T> key(spec.time, spec.value);
        key.inSlope = spec.slope;
        key.outSlope = spec.slope;
        curve.GetKeysForEditing().push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

// count keys from start, step apart, values rising by one, slope 1.
inline AnimationCurve MakeRamp(int count, float start, float step)
{
    AnimationCurve curve;
    for (int i = 0; i < count; ++i)
    {
        Keyframe key(start + step * float(i), float(i));
        key.inSlope = key.outSlope = 1.0f;
        curve.GetKeysForEditing().push_back(key);
    }
    return curve;
}

inline AnimationClip* NewClip(bool legacy = false)
{
    AnimationClip* clip = NewRegisteredObject<AnimationClip>();
    clip->SetLegacy(legacy);
    return clip;
}

inline Vector3f V3(float x, float y, float z)
{
    return Vector3f(x, y, z);
}
} // namespace AnimationTests
