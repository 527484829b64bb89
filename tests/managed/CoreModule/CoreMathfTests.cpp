// QuarnEngine.Mathf's functions: the special cases of each formula.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Platform/Kavex/KavexApi.h"
#include "managed/CoreModule/CoreMathf.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace QuarnEngine
{
namespace
{
// Pins Mathf's results at the inputs where a formula could go more than one way: NaN, infinities,
// signed zero, range ends and reversed bounds. Most checks compare floats exactly, so a change in
// evaluation order or precision can fail them. NaN results go through std::isnan, because NaN
// equals nothing, itself included. Only the last test needs the Kavex domain; the others call
// plain functions.
constexpr float kMathfNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMathfInfinity = std::numeric_limits<float>::infinity();

TEST(MathfTest, RoundingHalvesToEvenAndSaturatingConversions)
{
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. 3e9 lies above the int32
    // maximum of 2147483647, so all three conversions stop at the limit instead of wrapping.
    const struct
    {
        float value;
        float rounded;
        int32_t roundedInt, ceilInt, floorInt;
    } cases[] = {
        {2.5f, 2.0f, 2, 3, 2},
        {3.5f, 4.0f, 4, 4, 3},
        {-2.5f, -2.0f, -2, -2, -3},
        {-0.4f, -0.0f, 0, 0, -1},
        {3e9f, 3e9f, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {-3e9f, -3e9f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
        {kMathfInfinity, kMathfInfinity, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.value), c.rounded) << c.value;
        EXPECT_EQ(Mathf::RoundToI32(c.value), c.roundedInt) << c.value;
        EXPECT_EQ(Mathf::CeilToI32(c.value), c.ceilInt) << c.value;
        EXPECT_EQ(Mathf::FloorToI32(c.value), c.floorInt) << c.value;
    }
    // NaN has no nearest limit to saturate to and converts to 0. It stays out of the table because
    // the Round comparison there could not match a NaN.
    EXPECT_EQ(Mathf::RoundToI32(kMathfNaN), 0);
    EXPECT_EQ(Mathf::CeilToI32(kMathfNaN), 0);
    EXPECT_EQ(Mathf::FloorToI32(kMathfNaN), 0);
}

TEST(MathfTest, SignAbsMinMaxAndClamp)
{
    // Both zeros count as positive and NaN as negative, which is how a single "value >= 0" test
    // behaves.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kMathfNaN), -1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // The int32 minimum has no positive counterpart, so it comes back unchanged and still
    // negative.
    EXPECT_EQ(Mathf::Abs(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::Abs(-7), 7);
    EXPECT_EQ(Mathf::Abs(-0.5f), 0.5f);
    // A NaN in either place yields the second argument.
    EXPECT_EQ(Mathf::Min(kMathfNaN, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(2.0f, kMathfNaN)));
    EXPECT_EQ(Mathf::Max(kMathfNaN, 2.0f), 2.0f);
    EXPECT_EQ(Mathf::Min(3, -4), -4);
    EXPECT_EQ(Mathf::Max(3, -4), 3);
    // With the bounds reversed the lower one wins: 5 is below 10, so the answer is 10 and the
    // upper bound of 0 has no effect. The integer overload agrees.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(-1.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp(11.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    EXPECT_EQ(Mathf::Clamp(-1, 0, 10), 0);
    // NaN comes out as the upper end, 1, and is not passed through.
    EXPECT_EQ(Mathf::ClampUnit(kMathfNaN), 1.0f);
}

TEST(MathfTest, InterpolationClampsItsParameter)
{
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
    // Equal end points would make the divisor zero, so the result is 0 for a value below, on or
    // above them.
    for (float value : {-100.0f, 5.0f, 100.0f})
        EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, value), 0.0f) << value;
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 20.0f), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 2.5f), 0.25f);
}

TEST(MathfTest, ApproximatelyUsesARelativeAndAnAbsoluteThreshold)
{
    // This is the smallest normal float, not the gap between 1 and the next float.
    EXPECT_EQ(Mathf::Epsilon, 1.17549435e-38f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, std::nextafter(1.0f, 2.0f)));
    // Next to zero only the absolute threshold matters, and it lies between 1e-38 and 1e-37. For
    // larger values the gap is relative: 0.5 in 1e6 is 5e-7 and passes, 0.0001 in 1 is 1e-4 and
    // fails.
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-38f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
}

TEST(MathfTest, AnglesWrapAndRepeat)
{
    // The raw difference of 340 degrees becomes the shorter turn of -20. A half turn keeps its
    // positive sign.
    EXPECT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_EQ(Mathf::DeltaAngle(0.0f, 180.0f), 180.0f);
    // Negative input wraps upwards to 359, where std::fmod would leave -1.
    EXPECT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_EQ(Mathf::Repeat(725.0f, 360.0f), 5.0f);
    EXPECT_TRUE(std::isnan(Mathf::Repeat(1.0f, 0.0f)));
}

TEST(MathfTest, LogHandlesItsSpecialCasesInOrder)
{
    // The order of the checks shows where two cases meet. Value 1 with base 0 gives log(1)/log(0)
    // = 0/-infinity, a negative zero, while value 5 with the same base gives NaN.
    const struct
    {
        float value, base;
        float expected; // NaN expected when isnan
    } cases[] = {
        {8.0f, 2.0f, 3.0f},
        {kMathfNaN, 1.0f, kMathfNaN},
        {2.0f, kMathfNaN, kMathfNaN},
        {1.0f, 1.0f, kMathfNaN},   // a base of 1 before a value of 1
        {1.0f, 0.0f, -0.0f},       // a value of 1 before a base of 0 or infinity
        {1.0f, kMathfInfinity, 0.0f},
        {5.0f, 0.0f, kMathfNaN},
        {5.0f, kMathfInfinity, kMathfNaN},
        {0.0f, 10.0f, -kMathfInfinity},
    };
    for (const auto& c : cases)
    {
        const float result = Mathf::Log(c.value, c.base);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << c.value << " " << c.base;
        else
            EXPECT_EQ(result, c.expected) << c.value << " " << c.base;
    }
}

TEST(MathfTest, LibraryFunctionsRunInDoublePrecision)
{
    // The expected values are computed in double and narrowed once. A float overload such as sinf
    // may differ in the last bit, which the exact comparison would reject.
    for (float f : {0.5f, 1.25f, 2.75f, 100.0f})
    {
        EXPECT_EQ(Mathf::Sin(f), static_cast<float>(std::sin(static_cast<double>(f)))) << f;
        EXPECT_EQ(Mathf::Exp(f), static_cast<float>(std::exp(static_cast<double>(f)))) << f;
        EXPECT_EQ(Mathf::Pow(f, 1.5f), static_cast<float>(std::pow(static_cast<double>(f), 1.5))) << f;
    }
    EXPECT_EQ(Mathf::Atan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
    EXPECT_EQ(Mathf::Sqrt(2.0f), std::sqrt(2.0f));
}

TEST(MathfTest, SpringTowardsMovesSmoothlyAndNeverOvershoots)
{
    // The velocity is passed by reference and carries the motion's state from one call to the
    // next.
    float velocity = 0.0f;
    const float first = Mathf::SpringTowards(0.0f, 10.0f, velocity, 0.5f, kMathfInfinity, 0.1f);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 10.0f);
    EXPECT_GT(velocity, 0.0f);

    // Large steps would carry past the target: the guard stops on it at rest.
    const struct
    {
        float current, target, velocity, deltaTime;
    } overshoots[] = {
        {9.9f, 10.0f, 100.0f, 1.0f},
        {0.1f, 0.0f, -100.0f, 1.0f},
    };
    for (const auto& c : overshoots)
    {
        // Each row needs its own writable copy, since the call overwrites the velocity.
        float v = c.velocity;
        EXPECT_EQ(Mathf::SpringTowards(c.current, c.target, v, 0.3f, kMathfInfinity, c.deltaTime), c.target);
        EXPECT_EQ(v, 0.0f);
    }
    // The change is clamped to maxSpeed × smoothTime.
    float limited = 0.0f;
    // Here the limit is 1 × 1 = 1, so the step stays below 1 although the target is 1000 away.
    const float slow = Mathf::SpringTowards(0.0f, 1000.0f, limited, 1.0f, 1.0f, 0.1f);
    EXPECT_LT(slow, 1.0f);
    // A zero time step leaves the value where it was, or on the target with a NaN velocity.
    float still = 0.0f;
    EXPECT_EQ(Mathf::SpringTowards(3.0f, 3.0f, still, 0.3f, 10.0f, 0.0f), 3.0f);
    EXPECT_TRUE(std::isnan(still));
}

// The internal calls are registered by CoreValueTypesTests' start-up entry.
TEST(MathfTest, GammaAndNoiseReachTheEngine)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    EXPECT_EQ(Mathf::GammaToLinearSpace(1.0f), 1.0f);
    // 0.04045 is the top of the linear part of the sRGB curve, where the conversion is a plain
    // division.
    EXPECT_EQ(Mathf::GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    // At whole coordinates the gradient noise itself is 0, which leaves only the offset and scale:
    // (0 + 0.69) / 1.483.
    EXPECT_EQ(Mathf::PerlinNoise(2.0f, 5.0f), 0.69f / 1.483f);
    EXPECT_EQ(Mathf::PerlinNoise(0.3f, 1.7f), Mathf::PerlinNoise(-0.3f, -1.7f));
}
} // namespace
} // namespace QuarnEngine
