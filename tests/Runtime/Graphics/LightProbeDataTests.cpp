// Barycentric coordinates of points against triangles.
#include <gtest/gtest.h>
#include "Runtime/Graphics/LightProbeData.h"

namespace LightProbeDataTests
{
TEST(BarycentricCoordinates, CornersGiveOneForThemselvesAndEveryPointSumsToOne)
{
    struct Case
    {
        Vector3f a, b, c, p;
        float expected[3];
    };
    // A tilted triangle, its normal largest on z, then a triangle in the y-z plane.
    const Vector3f a{0, 0, 0}, b{2, 0, 0.5f}, c{0, 2, 1};
    const Vector3f d{0, 0, 0}, e{0, 3, 0}, f{0, 0, 3};
    const Case cases[] = {
        {a, b, c, a, {1, 0, 0}}, {a, b, c, b, {0, 1, 0}}, {a, b, c, c, {0, 0, 1}},
        {a, b, c, {0.5f, 0.5f, 0.375f}, {0.5f, 0.25f, 0.25f}},
        {d, e, f, {0, 1, 1}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {d, e, f, {0, 6, 0}, {-1, 2, 0}},
    };
    for (const Case& t : cases)
    {
        float out[3] = {};
        BarycentricCoordinates(t.a, t.b, t.c, t.p, out);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], t.expected[i], 1e-5f) << i;
        EXPECT_NEAR(out[0] + out[1] + out[2], 1.0f, 1e-5f);
    }
}
} // namespace LightProbeDataTests
