// The order of a font's glyph tables and the lookups on it, and the order of
// the dynamic glyph texture's free positions.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <set>
#include "Modules/TextRendering/Public/GlyphTable.h"

using namespace TextRendering;

namespace
{
// Exercises the sorted glyph table and the ordering of free texture positions, both of which
// callers search by key. Records built here carry just the four fields that form a key, and the
// tests insert them through GlyphTableInsertUnique, then look them up with GlyphTableFind and
// GlyphTableLowerBound. Insertion keeps the table sorted, which the bisecting lookups depend on.
CharacterInfo Record(uint32_t index, int32_t size, int32_t style, float scale = 1.0f)
{
    CharacterInfo info;
    info.index = index;
    info.size = size;
    info.style = style;
    info.scale = scale;
    return info;
}
} // namespace

TEST(GlyphTableTest, OrdersByCodeSizeStyleDescendingThenScaleWithNaNLast)
{
    // NaN compares false with every number and with itself, so plain < and == could neither place
    // this record nor find it again.
    const float nan = std::nanf("");
    // Inserted out of order; the table must hold them in this order.
    const CharacterInfo expected[] = {
        Record(64, 9, 0),         Record(65, 0, -1),   Record(65, 0, 1),   Record(65, 0, 0, 0.5f),
        Record(65, 0, 0, 1.0f),   Record(65, 0, 0, nan), Record(65, 2, 3), Record(0xFFFFFFFFu, 0, 0),
    };
    // The NaN record goes in first, so scales 1.0 and 0.5 must later be placed ahead of it. Style
    // -1 belongs before 1, which fits a descending order of unsigned values, where -1 is the
    // largest.
    const int insertOrder[] = {5, 7, 2, 0, 4, 6, 3, 1};
    dynamic_array<CharacterInfo> table(kMemTempAlloc);
    for (const int i : insertOrder)
    {
        const auto [at, inserted] = GlyphTableInsertUnique(table, expected[i]);
        EXPECT_TRUE(inserted) << i;
        // The position holds just until a later insert shifts the records, so it is checked at
        // once.
        EXPECT_EQ(table[at].index, expected[i].index);
    }
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].index, expected[i].index);
        EXPECT_EQ(table[i].size, expected[i].size);
        EXPECT_EQ(table[i].style, expected[i].style);
        // EXPECT_EQ on two NaN scales would fail, so this compares whether each is NaN. The lookup
        // below tells 0.5 from 1.0 by demanding the exact slot.
        EXPECT_EQ(std::isnan(table[i].scale), std::isnan(expected[i].scale));
        // Every record, a NaN scale too, is found again by bisection.
        EXPECT_EQ(GlyphTableFind(table, GlyphTableKeyOf(expected[i])), &table[i]);
    }
    // (65, 0, 1) lists before (65, 0, 0), and a lookup of style 0 finds the second.
    const CharacterInfo* found = GlyphTableFind(table, GlyphTableKey{65, 0, 0, 1.0f});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->style, 0);
    EXPECT_EQ(GlyphTableFind(table, GlyphTableKey{65, 0, 2, 1.0f}), nullptr);
    EXPECT_EQ(GlyphTableFind(table, GlyphTableKey{66, 0, 0, 1.0f}), nullptr);
    // Code 66 is absent, so the bound is the first record after it, the one with code 0xFFFFFFFF
    // in the last slot, 7 of 8.
    EXPECT_EQ(GlyphTableLowerBound(table, GlyphTableKey{66, 0, 0, 1.0f}), table.size() - 1);
}

TEST(GlyphTableTest, InsertUniqueReportsTheExistingRecord)
{
    dynamic_array<CharacterInfo> table(kMemTempAlloc);
    CharacterInfo first = Record(65, 12, 0);
    first.advance = 7.0f;
    ASSERT_TRUE(GlyphTableInsertUnique(table, first).second);
    ASSERT_TRUE(GlyphTableInsertUnique(table, Record(66, 12, 0)).second);
    CharacterInfo again = Record(65, 12, 0);
    again.advance = 9.0f;
    // The advance is not part of the key, so this record counts as a duplicate: the call returns
    // slot 0 and the stored advance stays 7, not 9.
    const auto [at, inserted] = GlyphTableInsertUnique(table, again);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(table[at].advance, 7.0f);
    EXPECT_EQ(table.size(), 2u);
}

TEST(GlyphTableTest, FreePositionsOrderBySumThenPositionWithoutOverflow)
{
    std::set<std::pair<int32_t, int32_t>, FreePositionOrder> positions;
    // In 32 bits INT32_MAX + 1 would wrap to a negative sum and sort this entry first instead of
    // last.
    positions.insert({INT32_MAX, 1});
    positions.insert({3, 1});
    positions.insert({1, 3});
    positions.insert({0, 0});
    positions.insert({2, 1});
    // The sums are 0, 3, 4, 4 and 2^31. The tie at 4 goes to the smaller first component, so (1,
    // 3) precedes (3, 1).
    const std::pair<int32_t, int32_t> expected[] = {{0, 0}, {2, 1}, {1, 3}, {3, 1}, {INT32_MAX, 1}};
    ASSERT_EQ(positions.size(), std::size(expected));
    auto at = positions.begin();
    for (const auto& position : expected)
        EXPECT_EQ(*at++, position);
    // Erasing returns the entry after the erased one.
    const auto next = positions.erase(positions.find({2, 1}));
    ASSERT_NE(next, positions.end());
    EXPECT_EQ(*next, std::make_pair(1, 3));
}
