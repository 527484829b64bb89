// Colours packed for the device in both colour spaces.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Graphics/DeviceColor.h"

namespace DeviceColorTests
{
TEST(DeviceColor, LinearSpaceConvertsColourChannelsButNotAlpha)
{
    struct Case
    {
        ColorRGBAf color;
        int32_t space;
        ColorRGBA expected;
    };
    // Space 1 turns a colour channel of 0.5 into 55, while alpha stays at 0.5 x 255, rounded to
    // 128. The third row covers odd input: 2 clamps to 255, and both -1 and NaN give 0. Space -1
    // packs like space 0, without conversion.
    const Case cases[] = {
        {{0.5f, 1.0f, 0.0f, 0.5f}, 0, {128, 255, 0, 128}},
        {{0.5f, 1.0f, 0.0f, 0.5f}, 1, {55, 255, 0, 128}},
        {{2.0f, -1.0f, std::nanf(""), 0.25f}, 1, {255, 0, 0, 64}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, -1, {128, 128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA packed = ToDeviceColor(c.color, c.space);
        EXPECT_EQ(packed.r, c.expected.r) << c.space;
        EXPECT_EQ(packed.g, c.expected.g) << c.space;
        EXPECT_EQ(packed.b, c.expected.b) << c.space;
        EXPECT_EQ(packed.a, c.expected.a) << c.space;
    }
}
} // namespace DeviceColorTests
