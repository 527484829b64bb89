// The planet shells: the sphere meshes' sizes and winding, the visibility
// levels by camera distance, and the shell objects shown and hidden.
#include <gtest/gtest.h>
#include <cmath>
#include "game/PlanetShell.h"
#include "game/PlanetShellMesh.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace Game
{
namespace
{
// The sphere arrays are Kavex arrays, so the test domain must exist before any of them can be
// allocated.
class PlanetSphereMeshTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

// Every triangle's normal (by the right-hand rule) points away from the centre.
bool AllWoundOutward(const SphereMeshArrays& sphere)
{
    KavexArrayOf<QuarnEngine::Vector3>& v = *sphere.vertices;
    KavexArrayOf<int32_t>& t = *sphere.triangles;
    // Takes the indices three at a time; the bound i + 2 keeps the last read inside the array.
    for (uintptr_t i = 0; i + 2 < t.Length(); i += 3)
    {
        const QuarnEngine::Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        const QuarnEngine::Vector3 normal = QuarnEngine::Vector3::Cross(b - a, c - a);
        // The sphere is centred on the origin, so the triangle's centroid, taken as a vector, is
        // itself the outward direction.
        const QuarnEngine::Vector3 centre = (a + b + c) / 3.0f;
        // Zero counts as a failure too, so a triangle collapsed to a line or a point is caught
        // along with one wound inward.
        if (QuarnEngine::Vector3::Dot(normal, centre) <= 0.0f)
            return false;
    }
    return true;
}

TEST_F(PlanetSphereMeshTest, VertexAndTriangleCountsAndOneWinding)
{
    struct Case
    {
        int32_t segments, rings, vertices, triangles;
    };
    // Vertices are 2 + (rings - 2) * (segments + 1) and triangles 2 * segments * (rings - 2): for
    // 4 and 4 that is 2 + 2 * 5 = 12 and 2 * 4 * 2 = 16. The last case asks for 2 and 2 but
    // expects the counts of 3 and 3, the smallest closed sphere: 2 + 1 * 4 = 6 and 2 * 3 * 1 = 6.
    for (const Case& c : {Case{60, 44, 2564, 5040}, Case{120, 88, 10408, 20640}, Case{180, 132, 23532, 46800},
                          Case{4, 4, 12, 16}, Case{2, 2, 6, 6}})
    {
        const SphereMeshArrays sphere = BuildSphereArrays(c.segments, c.rings, 3.0f);
        EXPECT_EQ(sphere.vertices->Length(), uintptr_t(c.vertices)) << c.segments;
        EXPECT_EQ(sphere.uvs->Length(), uintptr_t(c.vertices));
        ASSERT_EQ(sphere.triangles->Length(), uintptr_t(c.triangles * 3)) << c.segments;
        EXPECT_TRUE(AllWoundOutward(sphere)) << c.segments;
        // Every vertex, the poles and the repeated ones included, must lie at the requested radius
        // of 3.
        for (uintptr_t i = 0; i < sphere.vertices->Length(); ++i)
            ASSERT_NEAR(std::sqrt(QuarnEngine::Vector3::Dot((*sphere.vertices)[i], (*sphere.vertices)[i])), 3.0f, 1e-4f);
        for (uintptr_t i = 0; i < sphere.triangles->Length(); ++i)
            ASSERT_LT((*sphere.triangles)[i], c.vertices);
    }
    for (int32_t object = 0; object < PlanetShell::kObjectCount; ++object)
    {
        // The objects get finer with their index: object 2 has 180 segments and 132 rings.
        EXPECT_EQ(PlanetShell::Segments(object), 60 * (object + 1));
        EXPECT_EQ(PlanetShell::Rings(object), 44 * (object + 1));
    }
}

TEST_F(PlanetSphereMeshTest, PolesRingsAndTextureCoordinates)
{
    const SphereMeshArrays sphere = BuildSphereArrays(4, 4, 2.0f);
    KavexArrayOf<QuarnEngine::Vector3>& v = *sphere.vertices;
    KavexArrayOf<QuarnEngine::Vector2>& uv = *sphere.uvs;
    // The two poles come first, top then bottom, so the rows between them start at index 2.
    EXPECT_EQ(v[0], QuarnEngine::Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(v[1], QuarnEngine::Vector3(0.0f, -2.0f, 0.0f));
    // Ring 0 starts at 2, ring 1 at 7; each ends with a copy of its first vertex.
    EXPECT_EQ(v[6], v[2]);
    EXPECT_EQ(v[11], v[7]);
    // The poles count among the 4 rings, which leaves 3 equal steps of angle from pole to pole.
    // The first row is at 60 degrees, so its height is 2 * cos(60°) = 1.
    EXPECT_NEAR(v[2].y, 2.0f * std::cos(3.1415927f / 3.0f), 1e-5f);
    EXPECT_EQ(uv[0], QuarnEngine::Vector2(0.75f, 0.0f));
    EXPECT_EQ(uv[1], QuarnEngine::Vector2(0.75f, 1.0f));
    // Index 3 is the second vertex of row 0 and index 9 the third of row 1: u is the place in the
    // row over 4, v the row plus one over 4. So v moves in quarters while the angle moves in
    // thirds.
    EXPECT_EQ(uv[3], QuarnEngine::Vector2(0.25f, 0.25f));
    EXPECT_EQ(uv[9], QuarnEngine::Vector2(0.5f, 0.5f));
    // The copy that closes row 0 shares its position with index 2 but has u = 1, which lets the
    // texture run to its right edge without wrapping back.
    EXPECT_NEAR(uv[6].x, 1.0f, 1e-6f);
}

TEST_F(PlanetSphereMeshTest, VisibilityLevelsByCameraDistance)
{
    // Radius 10: the kind-1 shell outside the radius, the kind-0 shell within two radii.
    struct Case
    {
        float distance;
        int32_t level;
        bool kind1Shown, kind0Shown;
    };
    // The boundaries lie on different sides. At exactly one radius (10) the kind-1 shell is still
    // hidden; at exactly two (20) the kind-0 shell is still shown although the level has already
    // dropped to 1; at four (40) the level is 0.
    for (const Case& c : {Case{5.0f, 2, false, true}, Case{10.0f, 2, false, true}, Case{15.0f, 2, true, true},
                          Case{20.0f, 1, true, true}, Case{30.0f, 1, true, false}, Case{40.0f, 0, true, false},
                          Case{400.0f, 0, true, false}})
    {
        EXPECT_EQ(PlanetShell::VisibilityLevel(c.distance, 10.0f), c.level) << c.distance;
        EXPECT_EQ(PlanetShell::IsShown(1, true, c.distance, 10.0f), c.kind1Shown) << c.distance;
        EXPECT_EQ(PlanetShell::IsShown(0, true, c.distance, 10.0f), c.kind0Shown) << c.distance;
        // With the second argument false, neither kind is shown at any of the distances.
        EXPECT_FALSE(PlanetShell::IsShown(1, false, c.distance, 10.0f));
        EXPECT_FALSE(PlanetShell::IsShown(0, false, c.distance, 10.0f));
    }
}
} // namespace
} // namespace Game
