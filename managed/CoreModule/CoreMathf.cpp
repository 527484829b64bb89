// QuarnEngine.Mathf: the scripts' scalar functions.
#include "managed/CoreModule/CoreMathf.h"
#include <cmath>
#include <limits>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/SharedInternals/InternalCallSite.h"

using namespace QuarnEngine;

namespace
{
constexpr float kFloatMinNormal = 1.17549435e-38f;
constexpr float kFloatMinDenormal = 1.401298e-45f;
// Selects which of the two limits above becomes Mathf::Epsilon, and through it the smallest
// tolerance in Approximately.
constexpr bool kIsFlushToZeroEnabled = true;

float Rounded(double value)
{
    return static_cast<float>(value);
}

// NaN gives 0; values beyond the i32 range give its limits.
int32_t SaturatedToI32(double value)
{
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // Both limits are exact in double, so the comparisons lose nothing. They keep out-of-range
    // values and infinities away from the cast; 3e9 gives 2147483647.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // The cast drops any fraction, so callers round first in the direction they want.
    return static_cast<int32_t>(value);
}
} // namespace

const float Mathf::Epsilon = kIsFlushToZeroEnabled ? kFloatMinNormal : kFloatMinDenormal;

// Angles are in radians, here and in the results of the inverse functions.
float Mathf::Sin(float f) { return Rounded(std::sin(static_cast<double>(f))); }
float Mathf::Cos(float f) { return Rounded(std::cos(static_cast<double>(f))); }
float Mathf::Tan(float f) { return Rounded(std::tan(static_cast<double>(f))); }
// An argument outside -1 to 1 gives NaN, so a dot product that rounding has pushed just past 1
// should be clamped first.
float Mathf::Acos(float f) { return Rounded(std::acos(static_cast<double>(f))); }
float Mathf::Atan(float f) { return Rounded(std::atan(static_cast<double>(f))); }
// y comes first. The signs of both arguments choose the quadrant, so Atan2(1, -1) is 3π/4 where
// Atan(-1) is -π/4.
float Mathf::Atan2(float y, float x) { return Rounded(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
float Mathf::Pow(float f, float p) { return Rounded(std::pow(static_cast<double>(f), static_cast<double>(p))); }
float Mathf::Exp(float f) { return Rounded(std::exp(static_cast<double>(f))); }

// Logarithm of f in base p, as a quotient of natural logarithms: Log(8, 2) is 3. The special cases
// come before the division, and a NaN argument is returned as it is, f ahead of p.
float Mathf::Log(float f, float p)
{
    const double value = f;
    const double base = p;
    if (std::isnan(value))
        return f;
    if (std::isnan(base))
        return p;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // ln 1 is 0, so without this test the division would give an infinity for most values.
    if (base == 1.0)
        return Rounded(nan);
    // Bases 0 and infinity have infinite logarithms, and dividing by them would turn an ordinary
    // value into a zero. A value of 1 is let through and gives zero.
    if (value != 1.0 && (base == 0.0 || base == std::numeric_limits<double>::infinity()))
        return Rounded(nan);
    return Rounded(std::log(value) / std::log(base));
}

float Mathf::Sqrt(float f) { return std::sqrt(f); }
float Mathf::Abs(float f) { return std::fabs(f); }

int32_t Mathf::Abs(int32_t value)
{
    // Negating in unsigned arithmetic avoids signed overflow, which is undefined for -2147483648.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

float Mathf::Ceil(float f) { return std::ceil(f); }
float Mathf::Floor(float f) { return std::floor(f); }
// rint rounds in the default mode, to nearest with halves to even.
float Mathf::Round(float f) { return Rounded(std::rint(static_cast<double>(f))); }
int32_t Mathf::CeilToI32(float f) { return SaturatedToI32(std::ceil(static_cast<double>(f))); }
// Rounds towards negative infinity, unlike a plain cast: -2.1 gives -3, where the cast would give
// -2.
int32_t Mathf::FloorToI32(float f) { return SaturatedToI32(std::floor(static_cast<double>(f))); }
int32_t Mathf::RoundToI32(float f) { return SaturatedToI32(std::rint(static_cast<double>(f))); }

// A NaN value fails both comparisons and is returned as NaN.
float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    return value > max ? max : value;
}

int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    return value > max ? max : value;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    // The equality test prevents a division by zero. The range may run downwards: a = 20, b = 10,
    // value = 15 gives -5 / -10 = 0.5. Values outside it give 0 or 1.
    return a == b ? 0.0f : ClampUnit((value - a) / (b - a));
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance grows with the larger magnitude: around 1000 it is about 0.001. The Epsilon
    // term keeps it above zero, without which the strict comparison would reject 0 against 0.
    return Abs(b - a) < Max(1e-06f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

float Mathf::Repeat(float t, float length)
{
    // Floor, not truncation, makes negative input wrap upwards: t = -30 with length 360 gives -30
    // + 360 = 330. Clamp catches rounding that lands just outside the range, so the result can
    // equal length. A zero length gives NaN.
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}

float Mathf::DeltaAngle(float current, float target)
{
    // The shortest signed turn, above -180 and up to 180 degrees: from 350 to 10 the difference
    // -340 wraps to 20, and from 10 to 350 the wrapped 340 becomes -20.
    const float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}

// velocity is both input and output: the caller keeps it between steps and passes the same
// variable for the same motion.
float Mathf::SpringTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                           float deltaTime)
{
    // The lower bound keeps the division below finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A rational approximation of exp(-x), the decay over this step: for x = 1 it gives about
    // 0.3683 against 0.3679.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Speed is limited by shortening the distance the spring sees. With current 0, target 100,
    // maxSpeed 10 and smoothTime 1, change is -10 and goal is 10.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float goal = current - change;
    // Has to be computed before velocity is overwritten, because both the new velocity and the
    // result depend on the old one.
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * k;
    float result = goal + (change + temp) * k;
    // A step past the target stops on it.
    if ((target - current > 0.0f) == (result > target))
    {
        // The test uses the real target, not the shortened goal. Moving up, it holds when result
        // is above target; moving down, when result is at or below it.
        result = target;
        velocity = (result - target) / deltaTime;
    }
    return result;
}

float Mathf::GammaToLinearSpace(float value)
{
    static const KavexInternalCallSite<float(float)> site(&gKavexClassSlot<Mathf>, "GammaToLinearSpace", 1);
    return site(value);
}

float Mathf::PerlinNoise(float x, float y)
{
    static const KavexInternalCallSite<float(float, float)> site(&gKavexClassSlot<Mathf>, "PerlinNoise", 2);
    return site(x, y);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Mathf", Mathf, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registered by address, so Epsilon needs the out-of-class definition above.
    kx.StaticField("Epsilon", &Mathf::Epsilon);
    // These two are the functions the engine computes; the others registered here have C++ bodies
    // in this file or inline in the header.
    kx.StaticInternalCall<float(float)>("GammaToLinearSpace");
    kx.StaticInternalCall<float(float, float)>("PerlinNoise");
    kx.StaticMethod<&Mathf::Sin>("Sin");
    kx.StaticMethod<&Mathf::Cos>("Cos");
    kx.StaticMethod<&Mathf::Tan>("Tan");
    kx.StaticMethod<&Mathf::Acos>("Acos");
    kx.StaticMethod<&Mathf::Atan>("Atan");
    kx.StaticMethod<&Mathf::Atan2>("Atan2");
    kx.StaticMethod<&Mathf::Pow>("Pow");
    kx.StaticMethod<&Mathf::Exp>("Exp");
    kx.StaticMethod<&Mathf::Log>("Log");
    kx.StaticMethod<&Mathf::Sqrt>("Sqrt");
    // The casts separate the float and int32_t overloads, which scripts see under one name.
    kx.StaticMethod<static_cast<float (*)(float)>(&Mathf::Abs)>("Abs");
    kx.StaticMethod<static_cast<int32_t (*)(int32_t)>(&Mathf::Abs)>("Abs");
    kx.StaticMethod<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min");
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Min)>("Min");
    kx.StaticMethod<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max");
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Max)>("Max");
    kx.StaticMethod<&Mathf::Ceil>("Ceil");
    kx.StaticMethod<&Mathf::Floor>("Floor");
    kx.StaticMethod<&Mathf::Round>("Round");
    kx.StaticMethod<&Mathf::CeilToI32>("CeilToI32");
    kx.StaticMethod<&Mathf::FloorToI32>("FloorToI32");
    kx.StaticMethod<&Mathf::RoundToI32>("RoundToI32");
    kx.StaticMethod<&Mathf::Sign>("Sign");
    kx.StaticMethod<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp");
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&Mathf::Clamp)>("Clamp");
    kx.StaticMethod<&Mathf::ClampUnit>("ClampUnit");
    kx.StaticMethod<&Mathf::Lerp>("Lerp");
    kx.StaticMethod<&Mathf::InverseLerp>("InverseLerp");
    kx.StaticMethod<&Mathf::Approximately>("Approximately");
    kx.StaticMethod<&Mathf::Repeat>("Repeat");
    kx.StaticMethod<&Mathf::DeltaAngle>("DeltaAngle");
    kx.StaticMethod<&Mathf::SpringTowards>("SpringTowards");
KX_END()
