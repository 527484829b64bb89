// The four-lane u32 arithmetic of math4 against one u32 at a time, and the
// build's lanes against the plain lanes that stand in for them elsewhere.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include "Runtime/Math/Simd/Float4.h"

namespace
{
// StoreU32 is left unqualified so that the argument's type selects the math4 or the math4::plain
// version, and one helper serves both. FloatLane does the same with Store.
template <class Lanes>
uint32_t U32Lane(Lanes v, int lane)
{
    uint32_t u[4];
    StoreU32(u, v);
    return u[lane];
}

template <class Lanes>
float FloatLane(Lanes v, int lane)
{
    float f[4];
    Store(f, v);
    return f[lane];
}

TEST(Float4Lanes, U32LanesWrapShiftAndConvertAsOneU32AtATimeInBothBuilds)
{
    // Lane 0 overflows at each step: 0xFFFFFFFF squared wraps to 1, adding 0xFFFFFFFF wraps to 0,
    // and the XOR with b << 11 leaves 0xFFFFF800.
    const uint32_t a[4] = {0xFFFFFFFFu, 1812433253u, 0x80000001u, 7u};
    const uint32_t b[4] = {0xFFFFFFFFu, 1812433253u, 3u, 0x7FFFFFu};
    const math4::uint4 fast = (math4::LoadU32(a) * math4::LoadU32(b) + math4::LoadU32(a)) ^ math4::ShiftLeft<11>(math4::LoadU32(b));
    const math4::plain::uint4 slow =
        (math4::plain::LoadU32(a) * math4::plain::LoadU32(b) + math4::plain::LoadU32(a)) ^ math4::plain::ShiftLeft<11>(math4::plain::LoadU32(b));
    for (int lane = 0; lane < 4; ++lane)
    {
        const uint32_t expected = (a[lane] * b[lane] + a[lane]) ^ (b[lane] << 11);
        EXPECT_EQ(U32Lane(fast, lane), expected) << lane;
        EXPECT_EQ(U32Lane(slow, lane), expected) << lane;
        EXPECT_EQ(U32Lane(math4::ShiftRight<19>(math4::LoadU32(a)) & math4::SplatU32(0xFFu), lane), (a[lane] >> 19) & 0xFFu);
        // The mask keeps values below 2^23, which a float holds exactly, so equality can be
        // demanded.
        EXPECT_EQ(FloatLane(math4::ConvertToFloat(math4::LoadU32(b) & math4::SplatU32(0x7FFFFFu)), lane), float(b[lane] & 0x7FFFFFu));
    }
    const float values[4] = {-2.75f, 3.999f, 3e9f, NAN};
    const math4::uint4 truncated = math4::TruncateToInt32(math4::Load(values));
    const math4::plain::uint4 plainTruncated = math4::plain::TruncateToInt32(math4::plain::Load(values));
    // Truncation goes toward zero, so -2.75 gives -2. Both 3e9, which is above the int32 maximum
    // of 2147483647, and NaN give 0x80000000.
    const uint32_t expected[4] = {uint32_t(-2), 3u, 0x80000000u, 0x80000000u};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(U32Lane(truncated, lane), expected[lane]) << lane;
        EXPECT_EQ(U32Lane(plainTruncated, lane), expected[lane]) << lane;
    }
}

TEST(Float4Lanes, RefinedReciprocalsAreWithinTwoUnitsOfTheLastPlaceInBothBuilds)
{
    const float values[4] = {0.05f, 3.0f, 1e-20f, 12345.678f};
    for (int lane = 0; lane < 4; ++lane)
    {
        const float x = values[lane];
        // One unit in the last place is measured as the gap from the expected value to the next
        // float above it, so the bound scales with the result, from about 8e-5 for x = 12345.678
        // up to 1e20 for x = 1e-20.
        const float ulpRcp = std::nextafter(1.0f / x, INFINITY) - 1.0f / x;
        const float ulpRsqrt = std::nextafter(1.0f / std::sqrt(x), INFINITY) - 1.0f / std::sqrt(x);
        EXPECT_LE(std::fabs(FloatLane(math4::Rcp(math4::Load(values)), lane) - 1.0f / x), 2.0f * ulpRcp) << x;
        EXPECT_LE(std::fabs(FloatLane(math4::Rsqrt(math4::Load(values)), lane) - 1.0f / std::sqrt(x)), 2.0f * ulpRsqrt) << x;
        // The plain reciprocal is held to one unit, half of what the math4 version is allowed.
        EXPECT_LE(std::fabs(FloatLane(math4::plain::Rcp(math4::plain::Load(values)), lane) - 1.0f / x), ulpRcp) << x;
        EXPECT_EQ(FloatLane(math4::Load(values) / math4::Splat(2.0f), lane), x / 2.0f);
    }
}

TEST(Float4Lanes, SquareRootsAreThoseOfSqrtfInBothBuilds)
{
    // Zero is included because computing the root as x * (1 / sqrt(x)) would give 0 * infinity,
    // which is NaN.
    const float values[4] = {0.0f, 2.0f, 1e-30f, 123456.79f};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(FloatLane(math4::CorrectlyRoundedSqrt(math4::Load(values)), lane), std::sqrt(values[lane])) << values[lane];
        EXPECT_EQ(FloatLane(math4::plain::CorrectlyRoundedSqrt(math4::plain::Load(values)), lane), std::sqrt(values[lane])) << values[lane];
    }
}
} // namespace
