#pragma once
// QuarnEngine.Mathf: the scripts' scalar functions. The library functions run
// in double precision and are rounded to float; the rest is float arithmetic.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Mathf : KavexObject
{
    // The smallest normal float: subnormals are flushed to zero on this platform.
    static const float Epsilon;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Acos(float f);
    static float Atan(float f);
    static float Atan2(float y, float x);
    static float Pow(float f, float p);
    static float Exp(float f);
    static float Log(float f, float p);
    static float Sqrt(float f);
    static float Abs(float f);
    // The most negative value stays as it is.
    static int32_t Abs(int32_t value);
    // A NaN in either argument yields b.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Ceil(float f);
    static float Floor(float f);
    // Halves go to the even neighbour.
    static float Round(float f);
    // Saturating at the i32 limits; NaN gives 0.
    static int32_t CeilToI32(float f);
    static int32_t FloorToI32(float f);
    static int32_t RoundToI32(float f);
    // 1 for +0 and -0, -1 for NaN.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    // min is tested first, so with min > max a value below min yields min.
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float ClampUnit(float value) { return value < 0.0f ? 0.0f : Min(value, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * ClampUnit(t); }
    static float InverseLerp(float a, float b, float value);
    static bool Approximately(float a, float b);
    static float Repeat(float t, float length);
    static float DeltaAngle(float current, float target);
    // A critically damped spring that never overshoots the target.
    static float SpringTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime);
    static float GammaToLinearSpace(float value);
    static float PerlinNoise(float x, float y);
};
} // namespace QuarnEngine
