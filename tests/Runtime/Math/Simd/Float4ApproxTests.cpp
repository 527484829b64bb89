// The polynomial approximations against the library functions.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Simd/Float4Approx.h"

namespace
{
// One lane is enough to look at, because the inputs are splatted and so equal in all four.
float Lane0(math4::float4 a) { return math4::GetLane<0>(a); }

TEST(Float4Approx, SineCosineAndArcTangentFollowTheLibrary)
{
    // Angles beyond one turn, such as -7 and 20, need the argument reduced before a polynomial
    // fits.
    for (float angle : {-7.0f, -3.1415927f, -1.0f, -0.25f, 0.0f, 0.3f, 1.5707964f, 2.5f, 6.2831855f, 20.0f})
    {
        math4::float4 s, c;
        math4::SinCosApprox(math4::Splat(angle), s, c);
        EXPECT_NEAR(std::sin(angle), Lane0(s), 1e-5f) << angle;
        EXPECT_NEAR(std::cos(angle), Lane0(c), 1e-5f) << angle;
    }
    for (float x : {-1e6f, -40.0f, -1.0f, -0.5f, 0.0f, 1e-4f, 0.9f, 1.0f, 1.1f, 3.0f, 1e9f})
        EXPECT_NEAR(std::atan(x), Lane0(math4::AtanApprox(math4::Splat(x))), 2e-6f) << x;
}

TEST(Float4Approx, Log2AndExp2AreExactAtPowersOfTwoAndBoundedAtZero)
{
    for (float p : {-20.0f, -1.0f, 0.0f, 1.0f, 3.0f, 30.0f})
    {
        EXPECT_EQ(p, Lane0(math4::Log2Approx(math4::Splat(std::exp2(p))))) << p;
        EXPECT_EQ(std::exp2(p), Lane0(math4::Exp2Approx(math4::Splat(p)))) << p;
    }
    // Between powers of two only a bound holds. For Exp2Approx it is relative: dividing by x
    // allows an error of about 0.6 at x = 100.
    for (float x : {0.3f, 0.75f, 1.5f, 2.9f, 100.0f})
    {
        EXPECT_NEAR(std::log2(x), Lane0(math4::Log2Approx(math4::Splat(x))), 6e-3f) << x;
        // The quadratic is off by up to about 0.55% between powers of two.
        EXPECT_NEAR(1.0f, Lane0(math4::Exp2Approx(math4::Splat(std::log2(x)))) / x, 6e-3f) << x;
    }
    // Zero and negative input give the finite floor -127, not the library's -infinity or NaN.
    // Exp2Approx maps that floor to exactly 0, so a zero survives the round trip.
    EXPECT_EQ(-127.0f, Lane0(math4::Log2Approx(math4::Splat(0.0f))));
    EXPECT_EQ(-127.0f, Lane0(math4::Log2Approx(math4::Splat(-2.0f))));
    EXPECT_EQ(0.0f, Lane0(math4::Exp2Approx(math4::Splat(-127.0f))));
    EXPECT_EQ(0.0f, Lane0(math4::Exp2Approx(math4::Splat(-1000.0f))));
}
} // namespace
