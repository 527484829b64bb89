// The light-probe cell search over a hand-made double pyramid: points on a
// shared face, stale hints, points outside the hull in cubic and quadratic
// outer cells, a walk that oscillates; the outer cells' polynomial roots,
// including a triple root; and the probe-set lookup.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/LightProbeData.h"
#include "tests/Runtime/Camera/LightProbeTestSupport.h"

namespace LightProbeSearchTesting
{
using namespace LightProbeTesting;

// Runs FindTetrahedron on a pyramid of eight cells (0 and 1 inner, 2 to 7 outer) and compares the
// cell it leaves in the hint and the weights it returns with values worked out by hand. Where no
// exact weights are listed, the answer is taken apart instead: AllNonNegative shows that the point
// lies within the cell, and Reassemble rebuilds positions from the weights. The hint goes in as
// the starting cell and comes out as the final one, so every search gets a fresh copy. The root
// solvers and the probe-set table are called directly, without a walk.
bool AllNonNegative(const LightProbeCoordinates& c)
{
    return c.weights[0] >= 0.0f && c.weights[1] >= 0.0f && c.weights[2] >= 0.0f && c.weights[3] >= 0.0f;
}

// The point the weights of a cell put together.
Vector3f Reassemble(const LightProbeData& data, int32_t cell, const LightProbeCoordinates& c, float extrusion = 0.0f)
{
    const Tetrahedron& t = data.m_Tetrahedralization.m_Tetrahedra[cell];
    Vector3f p(0, 0, 0);
    // A negative fourth index marks an outer cell, which has three probes; used as a subscript it
    // would read before the arrays. With weights that sum to 1, an extrusion of 1 adds the
    // weighted mean of the rays to the point on the face.
    for (int k = 0; k < (t.indices[3] < 0 ? 3 : 4); ++k)
        p += (data.m_Positions[t.indices[k]] + data.m_Tetrahedralization.m_HullRays[t.indices[k]] * extrusion) * c.weights[k];
    return p;
}

TEST(LightProbeSearch, TheBuiltPyramidIsConsistent)
{
    const LightProbeData data = MakeDoublePyramid();
    // Two inner cells and one outer cell for each of the six hull faces; the shared face is not
    // part of the hull.
    ASSERT_EQ(data.GetTetrahedronCount(), 8u);
    EXPECT_EQ(FindLightProbeDataFault(data), nullptr);
    EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[0].neighbors[3], 1) << "across the face z = 0";
    EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[1].neighbors[3], 0);
}

TEST(LightProbeSearch, InnerPointsAndPointsOnTheSharedFace)
{
    const LightProbeData data = MakeDoublePyramid();
    // A weight of exactly 0 counts as inside, so a point on the shared face stays in whichever
    // inner cell the walk starts from. Hint 8 is the first value past the eight cells.
    const struct
    {
        const char* what;
        Vector3f position;
        int32_t hint;
        int32_t cell;
        float weights[4];
    } cases[] = {
        {"inside the upper cell", {0.25f, 0.25f, 0.25f}, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"inside the lower cell, walked to", {0.25f, 0.25f, -0.25f}, 0, 1, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"on the shared face from the upper cell", {0.25f, 0.25f, 0.0f}, 0, 0, {0.5f, 0.25f, 0.25f, 0.0f}},
        {"on the shared face from the lower cell", {0.25f, 0.25f, 0.0f}, 1, 1, {0.5f, 0.25f, 0.25f, 0.0f}},
        {"a stale hint restarts at 0", {0.25f, 0.25f, 0.0f}, 8, 0, {0.5f, 0.25f, 0.25f, 0.0f}},
        {"a negative hint restarts at 0", {0.25f, 0.25f, 0.0f}, -3, 0, {0.5f, 0.25f, 0.25f, 0.0f}},
        {"on a probe", {1.0f, 0.0f, 0.0f}, 0, 0, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    // The weights in both inner cells are 1 - x - y - |z|, x, y and |z|, so (0.25, 0.25, 0) gives
    // 0.5, 0.25, 0.25 and 0. Quarters and halves carry no rounding, which is why the comparison
    // can be exact.
    for (const auto& c : cases)
    {
        int32_t hint = c.hint;
        LightProbeCoordinates coordinates;
        FindTetrahedron(data, c.position, hint, coordinates);
        EXPECT_EQ(hint, c.cell) << c.what;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(coordinates.weights[k], c.weights[k]) << c.what << " weight " << k;
    }
}

TEST(LightProbeSearch, PointsOutsideTheHullEndInAnOuterCellOnTheirExtrudedFace)
{
    // Cubic cells: rays along the averaged face normals. Quadratic cells:
    // every ray along (1, 1, 1), which reaches the points beyond the slanted face.
    const Vector3f diagonal = Normalize(Vector3f(1, 1, 1));
    // Worked example for the parallel rays: (2, 2, 2) lies 5 / sqrt(3), about 2.89, along the
    // diagonal from the slanted face x + y + z = 1. Going back that far lands on (1/3, 1/3, 1/3),
    // which gives three equal weights.
    const struct
    {
        int32_t kind;
        std::vector<Vector3f> points;
    } sets[] = {
        {-1, {{2, 2, 2}, {-1, 0.25f, 0.25f}, {0.25f, -2, 0.3f}, {0.3f, 0.3f, -1.5f}, {0.1f, 0.1f, 5}}},
        {-2, {{2, 2, 2}, {1.5f, 1, 1}, {0.6f, 0.9f, 0.7f}}},
    };
    for (const auto& set : sets)
    {
        TetrahedralizationOptions options;
        options.outerKind = set.kind;
        // The options hold only a pointer, so the direction has to outlive the call that builds
        // the pyramid.
        options.parallelRay = set.kind == -2 ? &diagonal : nullptr;
        const LightProbeData data = MakeDoublePyramid(options);
        for (const Vector3f& p : set.points)
            for (int32_t start : {0, 1, 5})
            {
                int32_t hint = start;
                LightProbeCoordinates coordinates;
                FindTetrahedron(data, p, hint, coordinates);
                SCOPED_TRACE(testing::Message() << "kind " << set.kind << " point " << p.x << " " << p.y << " " << p.z << " from " << start);
                ASSERT_GE(hint, 2) << "an outer cell";
                EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[hint].indices[3], set.kind);
                EXPECT_TRUE(AllNonNegative(coordinates));
                EXPECT_EQ(coordinates.weights[3], 0.0f);
                EXPECT_NEAR(coordinates.weights[0] + coordinates.weights[1] + coordinates.weights[2], 1.0f, 1e-5f);
                // The weights place the point on the face pushed out along the rays: p = zero + t (unit - zero), t >= 0.
                const Vector3f zero = Reassemble(data, hint, coordinates);
                const Vector3f step = Reassemble(data, hint, coordinates, 1.0f) - zero;
                // This t is the projection of p - zero onto step, and it exists even when p is off
                // that line. The distance check below is therefore what proves the weights; t
                // itself only shows that p is on the outward side.
                const float t = Dot(p - zero, step) / SqrMagnitude(step);
                EXPECT_GE(t, -1e-4f);
                EXPECT_NEAR(Magnitude(zero + step * t - p), 0.0f, 1e-3f);
            }
    }
}

TEST(LightProbeSearch, AnOscillatingWalkStopsWhereItCameBack)
{
    // Cells 0 and 1 each send the walk to the other; cells 2 and 3 are never reached.
    LightProbeData data = MakeDoublePyramid();
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    // The even count matters: a walk stopped only after visiting as many cells as there are would
    // go 0, 1, 0, 1 and end in the wrong one.
    cells.resize_uninitialized(4);
    for (int c = 0; c < 4; ++c)
    {
        cells[c].indices[0] = 0;
        cells[c].indices[1] = 1;
        cells[c].indices[2] = 2;
        cells[c].indices[3] = 3;
        cells[c].matrix = Matrix3x4f();
        // w0 = -x, the rest 0 and 1 + x: w0 is the smallest for x > 0.
        cells[c].matrix.Get(0, 0) = -1.0f;
        cells[c].matrix.Get(1, 0) = 0.0f;
        for (int k = 0; k < 4; ++k)
            cells[c].neighbors[k] = c == 0 ? 1 : 0;
    }
    // Indices and neighbours are all in range, so the data counts as consistent although the walk
    // through it has no natural end.
    ASSERT_EQ(FindLightProbeDataFault(data), nullptr);
    int32_t hint = 0;
    LightProbeCoordinates coordinates;
    FindTetrahedron(data, Vector3f(0.5f, 0, 0), hint, coordinates);
    // 0, 1, then 0 again: four steps would have ended in 1.
    EXPECT_EQ(hint, 0);
    // The weights belong to the cell reported, and a negative one tells that the point is not
    // inside it.
    EXPECT_EQ(coordinates.weights[0], -0.5f);
}

TEST(LightProbeSearch, OuterCellRoots)
{
    // Coefficients of t^3 + a t^2 + b t + c. In Cardano's formula a triple root makes the cube
    // root 0, and dividing by it would give NaN.
    const struct
    {
        const char* what;
        double a, b, c, root;
    } cubic[] = {
        {"a triple root (t + 1)^3", 3, 3, 1, -1},
        {"a triple root at 2", -6, 12, -8, 2},
        {"a triple root at 0", 0, 0, 0, 0},
        {"one real root t^3 - 8", 0, 0, -8, 2},
        {"one real root t^3 + 1, whose first cube root is 0", 0, 0, 1, -1},
        {"three roots 1, 2, 3: the smallest non-negative", -6, 11, -6, 1},
        {"roots -1, 2, 5: the non-negative one first", -6, 3, 10, 2},
        {"roots -1, -2, -3: the largest", 6, 11, 6, -1},
    };
    for (const auto& c : cubic)
    {
        const double t = SolveOuterCellCubic(c.a, c.b, c.c);
        EXPECT_FALSE(std::isnan(t)) << c.what;
        EXPECT_NEAR(t, c.root, 1e-6) << c.what;
    }
    // Coefficients of a t^2 + b t + c. Solved in full, the nearly linear case would give about 2 -
    // 1e-5, outside the 1e-6 tolerance, so expecting 2 shows that the small square term is
    // dropped. Likewise the constant case gives 0, not -600000.
    const struct
    {
        const char* what;
        double a, b, c, root;
    } quadratic[] = {
        {"linear", 0, 2, -4, 2},
        {"nearly linear", 5e-6, 2, -4, 2},
        {"constant", 0, 5e-6, 3, 0},
        {"no real root", 1, 0, 1, 0},
        {"two roots: the larger of (t - 1)(t - 2)", 1, -3, 2, 2},
    };
    for (const auto& c : quadratic)
        EXPECT_NEAR(SolveOuterCellQuadratic(c.a, c.b, c.c), c.root, 1e-6) << c.what;
}

TEST(LightProbeSearch, ProbeSetLookup)
{
    LightProbeData data;
    const Hash128 hashes[] = {{5, 1}, {2, 9}, {5, 0}, {0, 7}};
    // Offsets 0, 10, 20 and 30 follow the order of insertion, so they show that sorting moves each
    // offset together with its hash.
    for (int i = 0; i < 4; ++i)
        data.m_ProbeSets.push_back(ProbeSetIndex{hashes[i], 10 * i, i + 1});
    ProbeSetLookup lookup(kMemTempAlloc);
    BuildProbeSetLookup(data, lookup);
    ASSERT_EQ(lookup.size(), 4u);
    EXPECT_EQ(lookup[0].key, Hash128(0, 7)) << "sorted on the first half, then the second";
    EXPECT_EQ(lookup[2].key, Hash128(5, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FindProbeSetOffset(lookup, hashes[i]), 10 * i);
    // Both absent keys sort after the last entry, (5, 1), where a binary search runs off the end.
    // Offset 0 is a real answer, so a miss has to be -1.
    EXPECT_EQ(FindProbeSetOffset(lookup, Hash128(5, 2)), -1);
    EXPECT_EQ(FindProbeSetOffset(lookup, Hash128(9, 9)), -1);
    EXPECT_EQ(FindProbeSetOffset(ProbeSetLookup(kMemTempAlloc), Hash128(5, 1)), -1);
}
} // namespace LightProbeSearchTesting
