// Strips to triangle lists, in both index sizes.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Mesh/StripToTriangles.h"

namespace StripToTrianglesTests
{
// Both index sizes must agree, so every strip runs once as 32-bit and once as 16-bit indices.
TEST(StripToTriangles, KeepsWindowsOfThreeDifferentIndicesWithTheStripsWinding)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
    // The winding swap follows the window's place in the strip, not the number of triangles kept.
    // In {5, 6, 6, 7, 8, 9}, windows 0 and 1 repeat the 6 and are dropped, window 2 gives 6 7 8,
    // and window 3 is odd, so 7 8 9 comes out as 8 7 9.
    const Case cases[] = {
        {{0, 1, 2, 2, 3}, {0, 1, 2}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {{5, 6, 6, 7, 8, 9}, {6, 7, 8, 8, 7, 9}},
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint16_t> narrow(c.strip.begin(), c.strip.end());
        dynamic_array<uint32_t> wide(kMemTempAlloc), small(kMemTempAlloc);
        // Only this array starts with an element, so a version that cleared or overwrote its
        // output would lose the 99.
        wide.push_back(99);
        StripToTriangles(c.strip.data(), 4, c.strip.size(), wide);
        StripToTriangles(narrow.data(), 2, narrow.size(), small);
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(std::vector<uint32_t>(wide.begin(), wide.end()), expected) << "appended after what was there";
        EXPECT_EQ(std::vector<uint32_t>(small.begin(), small.end()), c.triangles);
    }
}

TEST(StripToTriangles, CountsAndWritesListsFromSixteenAndThirtyTwoBitStrips)
{
    // Windows 1 and 2 are degenerate, window 3 is odd and swapped.
    const uint16_t narrow[] = {0, 1, 2, 2, 3, 4};
    // 70000 does not fit in 16 bits; cut down it would read 4464.
    const uint32_t wide[] = {0, 1, 2, 2, 3, 70000};
    ASSERT_EQ(CountStripTriangles(narrow, 6), 2u);
    ASSERT_EQ(CountStripTriangles(wide, 6), 2u);
    // Six slots are the two counted triangles times three indices.
    uint32_t fromNarrow[6] = {}, fromWide[6] = {};
    StripToTriangleList(narrow, 6, fromNarrow);
    StripToTriangleList(wide, 6, fromWide);
    EXPECT_EQ(std::vector<uint32_t>(fromNarrow, fromNarrow + 6), (std::vector<uint32_t>{0, 1, 2, 3, 2, 4}));
    EXPECT_EQ(std::vector<uint32_t>(fromWide, fromWide + 6), (std::vector<uint32_t>{0, 1, 2, 3, 2, 70000}))
        << "32-bit strips keep their full indices";
    // Two indices cannot form a window, and a null strip counts as empty even when its count is 6.
    EXPECT_EQ(CountStripTriangles(narrow, 2), 0u);
    EXPECT_EQ(CountStripTriangles(static_cast<const uint32_t*>(nullptr), 6), 0u);
}
} // namespace StripToTrianglesTests
