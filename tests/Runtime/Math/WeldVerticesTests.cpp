// Vertex welding: first-seen order, index rewrite, exact float equality
// (signed zeros meet, NaNs and neighbouring floats do not), the empty mesh.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/WeldVertices.h"

namespace WeldVerticesTests
{
// One mesh before and after welding. The positions and indices are rewritten in place, so the
// expected values are listed separately.
struct WeldCase
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    // True only if at least one vertex was merged, so the empty mesh and a mesh without duplicates
    // expect false.
    bool welded;
    // Has one entry per input vertex, giving its place in the output.
    std::vector<int32_t> remap;
    size_t outputCount;
    std::vector<uint32_t> outputIndices;
};

template <class T>
dynamic_array<T> ToWeldArray(const std::vector<T>& values)
{
    dynamic_array<T> array(kMemDynamicArray);
    for (const T& v : values)
        array.push_back(v);
    return array;
}

TEST(WeldVertices, MergesExactlyEqualPositionsInFirstSeenOrder)
{
    const float nan = std::nanf("");
    const float one = 1.0f;
    const float nextAfterOne = std::nextafter(one, 2.0f);
    // In the second case vertex 2 repeats vertex 0, so the remap is 0, 1, 0, 2: vertex 3 moves
    // down to place 2, and an index of 3 becomes 2. Triangles that collapse this way, such as 0,
    // 1, 0, stay in the index list.
    const WeldCase cases[] = {
        {{}, {}, false, {}, 0, {}},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 1, 3, 2, 0}, true, {0, 1, 0, 2}, 3, {0, 1, 0, 0, 2, 1, 2, 0, 0}},
        {{{0, 0, 0}, {-0.0f, 0, 0}}, {0, 1, 1}, true, {0, 0}, 1, {0, 0, 0}},
        {{{nan, 0, 0}, {nan, 0, 0}}, {0, 1, 0}, false, {0, 1}, 2, {0, 1, 0}},
        {{{one, 0, 0}, {nextAfterOne, 0, 0}}, {1, 0, 1}, false, {0, 1}, 2, {1, 0, 1}},
        {{{5, 6, 7}}, {0, 0, 0}, false, {0}, 1, {0, 0, 0}},
        {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {2, 1, 0}, true, {0, 0, 0}, 1, {0, 0, 0}},
    };
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        const WeldCase& weldCase = cases[c];
        dynamic_array<Vector3f> positions = ToWeldArray(weldCase.positions);
        dynamic_array<uint32_t> indices = ToWeldArray(weldCase.indices);
        dynamic_array<int32_t> remap(kMemDynamicArray);
        EXPECT_EQ(WeldVertices(positions, indices, remap), weldCase.welded) << c;
        EXPECT_EQ(std::vector<int32_t>(remap.begin(), remap.end()), weldCase.remap) << c;
        EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), weldCase.outputIndices) << c;
        // Has to stop the test on failure, because the loop below uses remap values as indices
        // into positions.
        ASSERT_EQ(positions.size(), weldCase.outputCount) << c;
        // Each output vertex is the first input vertex that maps to it.
        for (size_t i = 0; i < weldCase.positions.size(); ++i)
        {
            const Vector3f& in = weldCase.positions[i];
            const Vector3f& out = positions[static_cast<size_t>(remap[i])];
            // NaN never equals itself, so such a vertex can only be checked for still being NaN.
            // The == in the other branch accepts -0 for 0, as welding does.
            if (std::isnan(in.x))
                EXPECT_TRUE(std::isnan(out.x)) << c;
            else
                EXPECT_TRUE(in.x == out.x && in.y == out.y && in.z == out.z) << c << " vertex " << i;
        }
    }
}

TEST(WeldVertices, ManyCollidingBucketsKeepEveryDistinctPosition)
{
    // Positions on a lattice, each repeated: chains grow past one entry.
    dynamic_array<Vector3f> positions(kMemDynamicArray);
    // The coordinates are the three decimal digits of i, so 1000 positions are distinct and the
    // later two passes add only duplicates.
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int i = 0; i < 1000; ++i)
            positions.push_back(Vector3f(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10), static_cast<float>(i / 100)));
    dynamic_array<uint32_t> indices(kMemDynamicArray);
    // Indices start as 0 to 2999, so after welding they equal the remap.
    for (uint32_t i = 0; i < positions.size(); ++i)
        indices.push_back(i);
    dynamic_array<int32_t> remap(kMemDynamicArray);
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 1000u);
    // First-seen order keeps the first pass as it was, so vertex 2345 has to end up at 345.
    for (uint32_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i % 1000) << i;
}
} // namespace WeldVerticesTests
