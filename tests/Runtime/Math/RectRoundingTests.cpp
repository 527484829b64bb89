/*
 * Checks that RoundRectfToRectInt rounds a rectangle's edges and takes its size from them. A table
 * covers halves, negative, huge and NaN input, and a sweep checks that rectangles sharing an edge
 * still share it after rounding.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/RectRounding.h"

namespace
{
TEST(RoundRectfToRectInt, Cases)
{
    const struct
    {
        Rectf in;
        // Sizes are differences of rounded edges: x 0.4 with width 10.2 ends at 10.6, so the edges
        // become 0 and 11 and the width is 11.
        RectInt out;
    } cases[] = {
        {Rectf(0.5f, 0.5f, 1.0f, 1.0f), RectInt(1, 1, 1, 1)},
        {Rectf(-3.0f, 0.0f, 1.0f, 1.0f), RectInt(-3, 0, 1, 1)},
        {Rectf(0.4f, 0.6f, 10.2f, 9.8f), RectInt(0, 1, 11, 9)},
        // Edges that land on negative whole numbers keep the rectangle's size.
        {Rectf(-2.5f, -0.5f, 2.0f, 0.5f), RectInt(-2, 0, 2, 0)},
        {Rectf(-1.5f, -7.5f, 1.0f, 3.0f), RectInt(-1, -7, 1, 3)},
        {Rectf(1e20f, -1e20f, 1.0f, 1.0f), RectInt(INT32_MAX, INT32_MIN, 0, 0)},
        {Rectf(NAN, 0.0f, NAN, 2.0f), RectInt(0, 0, 0, 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundRectfToRectInt(c.in), c.out) << c.in.x << "," << c.in.y;
}

TEST(RoundRectfToRectInt, AdjacentRectanglesStayAdjacent)
{
    for (float x = -10.3f; x < 10.0f; x += 0.7f)
    {
        const RectInt left = RoundRectfToRectInt(Rectf(x, 0.0f, 1.3f, 1.0f));
        const RectInt right = RoundRectfToRectInt(Rectf(x + 1.3f, 0.0f, 2.1f, 1.0f));
        EXPECT_EQ(left.x + left.width, right.x) << x;
    }
}
} // namespace
