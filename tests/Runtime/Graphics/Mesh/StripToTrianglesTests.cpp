// Strips to triangle lists, in both index sizes.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Mesh/StripToTriangles.h"

namespace StripToTrianglesTests
{
TEST(StripToTriangles, KeepsWindowsOfThreeDifferentIndicesWithTheStripsWinding)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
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
        wide.push_back(99);
        StripToTriangles(c.strip.data(), 4, c.strip.size(), wide);
        StripToTriangles(narrow.data(), 2, narrow.size(), small);
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(std::vector<uint32_t>(wide.begin(), wide.end()), expected) << "appended after what was there";
        EXPECT_EQ(std::vector<uint32_t>(small.begin(), small.end()), c.triangles);
    }
}
} // namespace StripToTrianglesTests
