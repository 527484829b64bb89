// The chunk grid's 16 stitch variants and the mesh configuration: list
// lengths, exact single coverage of the chunk square with one winding, the
// stitched edges' skipped vertices, and the presets, kinds and fallbacks.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetMeshConfig.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace Game
{
namespace
{
class ChunkEdgeIndexTableTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests create managed objects
    // without checking for the domain again.
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }

    // A configuration of the preset's grid and kind's maps, without the
    // read-back targets (those need a player).
    static ChunkMeshConfig* Sizes(int32_t preset, int32_t kind = 0)
    {
        // The numbers go to ApplySizes unchecked, so the fallback test can pass values outside the
        // tables through the same helper.
        auto* config = static_cast<ChunkMeshConfig*>(KavexObjectNew(gKavexClassSlot<ChunkMeshConfig>));
        config->ApplySizes(preset, kind);
        return config;
    }
};

struct GridPoint
{
    double x, y;
};

// Twice the signed area of a triangle of grid vertices, x the column and y the row.
double DoubleArea(GridPoint a, GridPoint b, GridPoint c)
{
    // The sign gives the winding: (0,0), (1,0), (0,1) yields 1, and swapping the last two yields
    // -1. Three points on one line yield 0.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Counts, for four points inside every cell, how many triangles hold them;
// returns false at the first triangle of the other winding or a degenerate one.
bool CoverageOfVariant(KavexArrayOf<int32_t>& list, int32_t n, std::vector<int32_t>& hits)
{
    // One point lies in each of the four quarters that a cell's diagonals cut out, and none lies
    // on a diagonal. The inside test below is strict, so a point on a side shared by two triangles
    // would be counted by neither.
    static constexpr GridPoint kSampleOffsets[] = {{0.21, 0.37}, {0.73, 0.19}, {0.41, 0.83}, {0.88, 0.62}};
    // n vertices a side make n - 1 cells, so n = 7 needs 6 * 6 * 4 = 144 counters. Assigning also
    // clears the counts of the variant before.
    hits.assign(static_cast<size_t>((n - 1) * (n - 1) * 4), 0);
    auto vertex = [n](int32_t index) { return GridPoint{double(index % n), double(index / n)}; };
    // Adding to t instead of subtracting from the unsigned length keeps an empty list from
    // wrapping round.
    for (uintptr_t t = 0; t + 2 < list.Length(); t += 3)
    {
        const GridPoint a = vertex(list[t]), b = vertex(list[t + 1]), c = vertex(list[t + 2]);
        if (DoubleArea(a, b, c) >= 0.0)
            return false;
        // Vertices sit on whole coordinates, so the casts are exact. The box may span several
        // cells: (0,0), (1,1), (2,0) visits columns 0 and 1 of row 0.
        const int32_t x0 = int32_t(std::min({a.x, b.x, c.x})), x1 = int32_t(std::max({a.x, b.x, c.x}));
        const int32_t y0 = int32_t(std::min({a.y, b.y, c.y})), y1 = int32_t(std::max({a.y, b.y, c.y}));
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                for (int32_t s = 0; s < 4; ++s)
                {
                    const GridPoint p{x + kSampleOffsets[s].x, y + kSampleOffsets[s].y};
                    // With the winding already known to be negative, a point is inside when it
                    // makes a negative area with all three sides.
                    if (DoubleArea(a, b, p) < 0.0 && DoubleArea(b, c, p) < 0.0 && DoubleArea(c, a, p) < 0.0)
                        ++hits[size_t(((y * (n - 1)) + x) * 4 + s)];
                }
    }
    // True speaks only for the winding; holes and overlaps show in the counts, which the caller
    // has to check.
    return true;
}

TEST_F(ChunkEdgeIndexTableTest, ListLengthsOfTheSmallestGrid)
{
    ChunkEdgeIndexTable* table = ChunkEdgeIndexTable::New(Sizes(0));
    ASSERT_EQ(table->get_Lists()->get_Count(), 16);
    // 6 * 6 cells of two triangles make 216 indices. A stitched edge drops vertices 1, 3 and 5 and
    // with them three triangles, so one edge gives 207 and four give 180.
    EXPECT_EQ(table->Variant(0)->Length(), 216u);
    EXPECT_EQ(table->Variant(1)->Length(), 207u);
    EXPECT_EQ(table->Variant(15)->Length(), 180u);
    // The same 180 by parts: 4 * 4 inner cells with 6 indices each, and four border strips of 7
    // triangles.
    EXPECT_EQ(table->Variant(15)->Length(), uintptr_t(6 * 16 + 4 * 21));
}

TEST_F(ChunkEdgeIndexTableTest, EveryVariantCoversTheSquareOnceWithOneWinding)
{
    for (int32_t preset = 0; preset < ChunkMeshConfig::kPresetCount; ++preset)
    {
        ChunkMeshConfig* config = Sizes(preset);
        const int32_t n = config->resolution;
        ChunkEdgeIndexTable* table = ChunkEdgeIndexTable::New(config);
        std::vector<int32_t> hits;
        for (int32_t variant = 0; variant < 16; ++variant)
        {
            KavexArrayOf<int32_t>& list = *table->Variant(variant);
            ASSERT_EQ(list.Length(), uintptr_t(ChunkEdgeIndexTable::IndexCount(variant, n)));
            ASSERT_TRUE(CoverageOfVariant(list, n, hits)) << "N " << n << " variant " << variant;
            std::vector<bool> used(size_t(n * n), false);
            for (uintptr_t i = 0; i < list.Length(); ++i)
            {
                ASSERT_GE(list[i], 0);
                ASSERT_LT(list[i], n * n);
                used[size_t(list[i])] = true;
            }
            // A count of 0 would be a hole and 2 an overlap.
            for (size_t sample = 0; sample < hits.size(); ++sample)
                ASSERT_EQ(hits[sample], 1) << "N " << n << " variant " << variant << " sample " << sample;
            // A stitched edge leaves its odd border vertices unused; a plain one uses every one.
            for (int32_t edge = 0; edge < 4; ++edge)
            {
                // The shift binds tighter than the mask, so bit e of the variant stands for edge
                // e: variant 5 stitches edges 0 and 2.
                const bool stitched = (variant >> edge & 1) != 0;
                for (int32_t t = 1; t < n - 1; t += 2)
                {
                    // The order ties bits to sides: row 0, last column, last row, column 0. For n
                    // = 7 and t = 1 these are vertices 1, 13, 43 and 7.
                    const int32_t border[4] = {t, t * n + n - 1, (n - 1) * n + t, t * n};
                    EXPECT_EQ(used[size_t(border[edge])], !stitched) << "N " << n << " variant " << variant;
                }
            }
        }
    }
}

TEST_F(ChunkEdgeIndexTableTest, PresetsAndKinds)
{
    struct Case
    {
        int32_t preset;
        uint16_t n, spanA, spanB;
    };
    for (const Case& c : {Case{0, 7, 96, 72}, Case{1, 11, 96, 72}, Case{2, 17, 128, 96}, Case{3, 21, 128, 96},
                          Case{4, 33, 128, 96}})
    {
        ChunkMeshConfig* config = Sizes(c.preset);
        EXPECT_EQ(config->get_Resolution(), c.n);
        EXPECT_EQ(config->get_ReadbackSize(), c.n);
        EXPECT_EQ(config->get_VertexCount(), c.n * c.n);
        EXPECT_EQ(config->get_SpanA(), c.spanA);
        EXPECT_EQ(config->get_SpanB(), c.spanB);
    }
    // Both tables are indexed by kind. Kinds 2 and 3 share the texture size 256 and differ only in
    // their number of map sizes, 6 against 4.
    const uint16_t textureSizes[] = {64, 128, 256, 256, 512};
    const uintptr_t counts[] = {1, 4, 6, 4, 6};
    for (int32_t kind = 0; kind < ChunkMeshConfig::kKindCount; ++kind)
    {
        ChunkMeshConfig* config = Sizes(2, kind);
        EXPECT_EQ(config->get_TextureSize(), textureSizes[kind]);
        ASSERT_EQ(config->mapSizes->Length(), counts[kind]);
        EXPECT_EQ(config->get_LastIndex(), counts[kind] - 1);
        for (uintptr_t level = 0; level < counts[kind]; ++level)
        {
            EXPECT_GT((*config->mapSizes)[level], 0);
            EXPECT_EQ(config->GetIndexClamped(int32_t(level)), (*config->mapSizes)[level]);
        }
        // Deeper levels keep the last side.
        EXPECT_EQ(config->GetIndexClamped(20), (*config->mapSizes)[counts[kind] - 1]);
    }
    ChunkMeshConfig* single = Sizes(2, 0);
    for (int32_t level : {0, 1, 7})
        EXPECT_EQ(single->GetIndexClamped(level), 64);
}

TEST_F(ChunkEdgeIndexTableTest, AChoiceOutsideTheTablesLogsOnceAndTakesTheMiddleOne)
{
    struct Case
    {
        int32_t preset, kind;
    };
    // The first four cases put one choice just outside its range and keep the other at 1; the last
    // puts both outside and must still log a single message.
    for (const Case& c : {Case{5, 1}, Case{-1, 1}, Case{1, 5}, Case{1, -1}, Case{9, 9}})
    {
        ScopedLogCapture log;
        ChunkMeshConfig* config = Sizes(c.preset, c.kind);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entry(0).message.find("outside 0..4"), std::string::npos);
        const bool presetOk = c.preset >= 0 && c.preset < 5;
        const bool kindOk = c.kind >= 0 && c.kind < 5;
        // Each choice falls back on its own: {5, 1} gives resolution 17 with texture size 128,
        // while {1, 5} gives 11 with 256.
        EXPECT_EQ(config->get_Resolution(), presetOk ? 11 : 17);
        EXPECT_EQ(config->get_TextureSize(), kindOk ? 128 : 256);
        EXPECT_EQ(config->mapSizes->Length(), kindOk ? 4u : 6u);
        EXPECT_EQ(ChunkEdgeIndexTable::New(config)->Variant(0)->Length(),
                  uintptr_t(ChunkEdgeIndexTable::IndexCount(0, config->resolution)));
    }
}
} // namespace
} // namespace Game
