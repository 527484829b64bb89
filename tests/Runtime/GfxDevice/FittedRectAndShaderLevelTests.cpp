/*
 * Table tests for two pure functions: one fits a source shape into a destination without
 * distorting it, the other turns capability flags into a shader level index.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/FittedRect.h"
#include "Runtime/GfxDevice/ShaderLevel.h"

namespace FittedRectAndShaderLevelTests
{
TEST(FittedRect, TheSourceShapeIsCentredInTheDestination)
{
    struct Case
    {
        int32_t sw, sh, dw, dh;
        FittedRect expected;
    };
    // For 1920x1080 in 1000x1000 the width fills up, the height is 1000 * 1080 / 1920 = 562
    // rounded down, and y is (1000 - 562) / 2 = 219. A source side of zero gives an all-zero
    // rectangle.
    const Case cases[] = {
        {1920, 1080, 1000, 1000, {0, 219, 1000, 562}},
        {1080, 1920, 1000, 1000, {219, 0, 562, 1000}},
        {0, 1080, 1000, 1000, {0, 0, 0, 0}},
        {1920, 0, 1000, 1000, {0, 0, 0, 0}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {60000, 50000, 60000, 60000, {0, 5000, 60000, 50000}}, // products beyond 32 bits
    };
    for (const Case& c : cases)
    {
        const FittedRect r = FitRectKeepingAspect(c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(r.x, c.expected.x) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.y, c.expected.y) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.width, c.expected.width) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.height, c.expected.height) << c.sw << "x" << c.sh;
    }
}

TEST(ShaderLevel, EachStepOfTheCapabilityFlagsGivesItsIndex)
{
    struct Case
    {
        uint32_t flags;
        int32_t index;
    };
    // Without bit 0x1 the index is at least 2, so 0x0 gives 2 while 0x1 gives 0. Higher bits raise
    // it: 0x131EEB gives 6, and adding 0x4000 and 0x8000 makes 0x13DEEB, which gives 7.
    const Case cases[] = {
        {0x1, 0},         {0x0, 2},         {0x21, 1},        {0xE3, 2},       {0xEEB, 3},
        {0x1EEB, 4},      {0x13DEEB, 7},    {0x10CEEB, 5},    {0x131EEB, 6},   {0x24000, 7},
        {0x1 | 0x8, 2},   {0x1 | 0x400, 3}, {0x1 | 0x1000, 4}, {0x1 | 0x4000, 5}, {0x1 | 0x100000, 5},
        {0x1 | 0x20000, 6}, {0x40000, 7},   {0x8, 2},         {0x1EEB | 0x800, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeShaderLevelIndex(c.flags), c.index) << std::hex << c.flags;
    EXPECT_EQ(GetShaderLevelForIndex(0), 20);
    EXPECT_EQ(GetShaderLevelForIndex(2), 30);
    EXPECT_EQ(GetShaderLevelForIndex(6), 46);
    EXPECT_EQ(GetShaderLevelForIndex(7), 50);
}
} // namespace FittedRectAndShaderLevelTests
