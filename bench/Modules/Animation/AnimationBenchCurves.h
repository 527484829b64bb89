#pragma once
// The animation benchmarks' position curves: keys every 0.1 s whose values
// differ by transform and clip, with fixed slopes.
#include "Runtime/Math/AnimationCurve.h"

inline AnimationCurveVec3 MakeAnimationBenchCurve(int transform, int clip, int keyCount)
{
    AnimationCurveVec3 curve;
    for (int k = 0; k < keyCount; ++k)
    {
        const float v = float((k * 7 + transform + clip * 3) % 11);
        KeyframeTpl<Vector3f> key(float(k) / 10.0f, Vector3f(v, -v, 0.5f * v));
        key.inSlope = key.outSlope = Vector3f(1.0f, -1.0f, 0.5f);
        curve.GetKeysForEditing().push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}
