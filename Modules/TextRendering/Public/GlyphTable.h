#pragma once
// The sorted glyph tables of a font: records ordered by character code
// (ascending), then size (ascending), then style (descending, compared
// unsigned), then scale (ascending, a NaN scale after every number so the
// order stays total). Two records are the same key when neither orders
// before the other.
#include <cstddef>
#include <cstdint>
#include <utility>
#include "Modules/TextRendering/Public/FontImpl.h"

namespace TextRendering
{
struct GlyphTableKey
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
};

inline GlyphTableKey GlyphTableKeyOf(const CharacterInfo& info)
{
    return GlyphTableKey{info.index, info.size, info.style, info.scale};
}

bool GlyphTableKeyLess(const GlyphTableKey& a, const GlyphTableKey& b);

inline bool GlyphTableRecordLess(const CharacterInfo& a, const CharacterInfo& b)
{
    return GlyphTableKeyLess(GlyphTableKeyOf(a), GlyphTableKeyOf(b));
}

// The position of the first record that does not order before the key.
size_t GlyphTableLowerBound(const dynamic_array<CharacterInfo>& table, const GlyphTableKey& key);
// The record with the key, or null.
const CharacterInfo* GlyphTableFind(const dynamic_array<CharacterInfo>& table, const GlyphTableKey& key);
// Inserts the record at its place unless its key is present: the position of
// the new or the existing record, and whether it was inserted.
std::pair<size_t, bool> GlyphTableInsertUnique(dynamic_array<CharacterInfo>& table, const CharacterInfo& record);
} // namespace TextRendering
