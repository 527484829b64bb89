// QuarnEngine.Mathf's internal calls through the managed class.
#include <cmath>
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// The helpers call static managed methods, so the target is null and each argument goes in as the
// address of a local float.
class MathfApiTest : public ExportTest
{
protected:
    static float Gamma(float value)
    {
        return Unboxed<float>(CallManaged(FindKavexMethod(CoreModuleClass("Mathf"), "GammaToLinearSpace"), nullptr, {&value}));
    }
    static float Perlin(float x, float y)
    {
        return Unboxed<float>(CallManaged(FindKavexMethod(CoreModuleClass("Mathf"), "PerlinNoise"), nullptr, {&x, &y}));
    }
};

TEST_F(MathfApiTest, GammaToLinearSpaceFollowsEachPiece)
{
    struct Case
    {
        float value;
        float linear;
    };
    // 0.5 takes the power piece, (0.555 / 1.055)^2.4, about 0.214; -0.5 stays on the linear piece,
    // and 2.0 lies above one, where the exponent is 2.2 with no offset.
    const Case cases[] = {
        {1.0f, 1.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.0f, 0.0f},
        {-0.5f, -0.5f / 12.92f},
        {0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
        {2.0f, std::pow(2.0f, 2.2f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gamma(c.value), c.linear) << c.value;
    EXPECT_LT(Gamma(0.999f), 1.0f);
}

TEST_F(MathfApiTest, PerlinNoiseIsSymmetricAndShiftedAtLatticePoints)
{
    // Gradient noise is zero at whole coordinates, so only the shift and scale remain: 0.69 /
    // 1.483, about 0.465.
    const float lattice = 0.69f / 1.483f;
    EXPECT_EQ(Perlin(0.0f, 0.0f), lattice);
    EXPECT_EQ(Perlin(3.0f, -7.0f), lattice);
    const float samples[][2] = {{0.3f, 1.7f}, {12.25f, 0.5f}, {-4.1f, 9.9f}};
    for (const auto& s : samples)
        EXPECT_EQ(Perlin(s[0], s[1]), Perlin(-s[0], -s[1])) << s[0] << ", " << s[1];
    EXPECT_NE(Perlin(0.3f, 1.7f), lattice);
}
} // namespace ExportTests
