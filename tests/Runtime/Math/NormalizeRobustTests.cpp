/*
 * Checks normalization of vectors whose squared length would underflow or overflow a float, such
 * as 1e-30 or 1e30, along with the inverse length it hands back. A vector too short for the given
 * epsilon yields (0, 1, 0) and an inverse length of 0.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/NormalizeRobust.h"
#include "Runtime/Math/Vector3.h"

namespace
{
TEST(NormalizeRobust, Cases)
{
    const struct
    {
        Vector3f in;
        float epsilon;
        Vector3f out;
        float invLength;
    } cases[] = {
        {Vector3f(1e-30f, 0.0f, 0.0f), 0.0f, Vector3f(1.0f, 0.0f, 0.0f), 1e30f},
        {Vector3f(0.0f, 0.0f, 0.0f), 0.0f, Vector3f(0.0f, 1.0f, 0.0f), 0.0f},
        {Vector3f(3.0f, -4.0f, 0.0f), 0.0f, Vector3f(0.6f, -0.8f, 0.0f), 0.2f},
        {Vector3f(0.0f, 0.0f, -2.0f), 0.0f, Vector3f(0.0f, 0.0f, -1.0f), 0.5f},
        {Vector3f(1e30f, 1e30f, 0.0f), 0.0f, Vector3f(0.70710677f, 0.70710677f, 0.0f), 7.0710677e-31f},
        {Vector3f(0.001f, 0.001f, 0.001f), 0.01f, Vector3f(0.0f, 1.0f, 0.0f), 0.0f},
        {Vector3f(0.001f, 5.0f, 0.0f), 0.01f, Vector3f(0.0f, 1.0f, 0.0f), 0.2f},
    };
    for (const auto& c : cases)
    {
        float invLength = -1.0f;
        const Vector3f v = NormalizeRobust(c.in, invLength, c.epsilon);
        EXPECT_TRUE(CompareApproximately(v, c.out, 1e-6f)) << v.x << " " << v.y << " " << v.z;
        // The tolerance is relative, so it shrinks to nothing for an expected 0, and the starting
        // -1 would expose an unwritten result.
        EXPECT_NEAR(invLength, c.invLength, c.invLength * 1e-6f);
    }
}

TEST(NormalizeRobust, TiesPreferEarlierAxes)
{
    float invLength;
    // All three magnitudes are 2; each component becomes 1 / sqrt(3) in size and x keeps its
    // minus.
    const Vector3f v = NormalizeRobust(Vector3f(-2.0f, 2.0f, 2.0f), invLength, 0.0f);
    EXPECT_TRUE(CompareApproximately(v, Vector3f(-0.57735026f, 0.57735026f, 0.57735026f), 1e-6f));
}
} // namespace
