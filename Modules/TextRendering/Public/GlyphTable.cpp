/*
 * Keeps glyph records in a sorted array and finds them by binary search. Find and insert share one
 * lower bound and one order: index, size, style, then scale. A table that is not sorted this way
 * gives wrong answers.
 */
#include "Modules/TextRendering/Public/GlyphTable.h"
#include <algorithm>
#include <cmath>

namespace TextRendering
{
namespace
{
bool GlyphScaleLess(float a, float b)
{
    // NaN sorts after every number and equals another NaN. With a plain comparison it would seem
    // equal to every scale and break the binary search.
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}
} // namespace

bool GlyphTableKeyLess(const GlyphTableKey& a, const GlyphTableKey& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    // Styles run downwards, compared as unsigned: 3, 2, 1, 0.
    const uint32_t styleA = static_cast<uint32_t>(a.style), styleB = static_cast<uint32_t>(b.style);
    if (styleA != styleB)
        return styleA > styleB;
    return GlyphScaleLess(a.scale, b.scale);
}

size_t GlyphTableLowerBound(const dynamic_array<CharacterInfo>& table, const GlyphTableKey& key)
{
    const auto at = std::lower_bound(table.begin(), table.end(), key,
                                     [](const CharacterInfo& info, const GlyphTableKey& k) { return GlyphTableKeyLess(GlyphTableKeyOf(info), k); });
    return static_cast<size_t>(at - table.begin());
}

const CharacterInfo* GlyphTableFind(const dynamic_array<CharacterInfo>& table, const GlyphTableKey& key)
{
    const size_t at = GlyphTableLowerBound(table, key);
    // The lower bound is not below the key; if the key is not below it either, the two are equal.
    if (at == table.size() || GlyphTableKeyLess(key, GlyphTableKeyOf(table[at])))
        return nullptr;
    return &table[at];
}

std::pair<size_t, bool> GlyphTableInsertUnique(dynamic_array<CharacterInfo>& table, const CharacterInfo& record)
{
    const GlyphTableKey key = GlyphTableKeyOf(record);
    const size_t at = GlyphTableLowerBound(table, key);
    if (at != table.size() && !GlyphTableKeyLess(key, GlyphTableKeyOf(table[at])))
        return {at, false};
    // Inserting at the lower bound keeps the order, but shifts later records, so pointers into the
    // table become stale.
    table.insert(table.begin() + at, record);
    return {at, true};
}
} // namespace TextRendering
