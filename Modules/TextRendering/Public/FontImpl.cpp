/*
 * Answers glyph requests for a font: which record fits a character, size, style and scale, how far
 * it advances, and which kerning pair applies. A request goes through MakeKey, which turns it into
 * a lookup key, and then a binary search over m_LookupSet, a sorted copy of the records in
 * m_CharacterRects. The two arrays have to change together, so code that fills the record array
 * directly must call RebuildLookupSet before the next lookup.
 */
#include "Modules/TextRendering/Public/FontImpl.h"
#include <algorithm>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GlyphTable.h"
#include "Runtime/Input/TimeManager.h"

namespace TextRendering
{
int32_t CurrentFontFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

FontImpl::FontImpl(Font* owner)
    : m_KerningValues(kMemFont), m_CharacterRects(kMemFont), m_FontData(kMemFont), m_FontNames(kMemFont),
      m_FallbackFonts(kMemFont), m_PlacedRects(kMemFont), m_Owner(owner), m_LookupSet(kMemFont)
{
    // A default-constructed set iterator belongs to no set; end() makes the cursor comparable
    // while there are no free positions yet.
    m_PositionCursor = m_FreePositions.end();
}

FontImpl::~FontImpl()
{
    CloseFontFaces(*this);
}

int32_t FontImpl::RequestSize(int32_t size) const
{
    const int32_t asked = size != 0 ? size : m_Owner->GetFontSize();
    // The cap also holds for the font's own size: a request of 0 on a font of size 600 becomes
    // 500.
    return std::min(asked, kMaxFontRequestSize);
}

const CharacterInfo* FontImpl::FindCharacter(uint32_t index, int32_t size, int32_t style, float scale) const
{
    return GlyphTableFind(m_LookupSet, GlyphTableKey{index, size, style, scale});
}

CharacterInfo* FontImpl::FindCharacter(uint32_t index, int32_t size, int32_t style, float scale)
{
    // Dropping const is allowed because the record belongs to this non-const object. Callers may
    // change its stamp, but not index, size, style or scale, on which the sort order rests.
    return const_cast<CharacterInfo*>(static_cast<const FontImpl*>(this)->FindCharacter(index, size, style, scale));
}

namespace
{
// The lookup key of a request: fixed fonts know only their own size and no style.
struct GlyphKey
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
};

GlyphKey MakeKey(const FontImpl& font, uint32_t character, int32_t size, int32_t style, uint32_t* errors, float scale)
{
    GlyphKey key{font.GetCharacterIndex(character), font.RequestSize(size), style, scale};
    if (font.IsDynamic())
        return key;
    key.scale = 1.0f;
    if (key.size != font.GetOwner().GetFontSize())
    {
        key.size = 0;
        if (errors)
            *errors |= kFontErrorSizeOnFixedFont;
    }
    if (key.style != 0)
    {
        key.style = 0;
        if (errors)
            *errors |= kFontErrorStyleOnFixedFont;
    }
    return key;
}
} // namespace

bool FontImpl::GetCharacterInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                                uint32_t* errors, float scale) const
{
    // Error bits are ORed in and not cleared, so a caller can collect them over a whole string but
    // has to start from zero.
    const GlyphKey key = MakeKey(*this, character, size, style, errors, scale);
    const CharacterInfo* info = FindCharacter(key.index, key.size, key.style, key.scale);
    if (!info)
    {
        vert = uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        flipped = false;
        return false;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    return true;
}

float FontImpl::GetCharacterAdvance(uint32_t character, int32_t size, int32_t style, uint32_t* errors, float scale) const
{
    const GlyphKey key = MakeKey(*this, character, size, style, errors, scale);
    const CharacterInfo* info = FindCharacter(key.index, key.size, key.style, key.scale);
    // Tracking is applied here and not stored: advance 10 with tracking 1.5 gives 15. Users of
    // FindGlyph get the raw advance.
    return info ? info->advance * m_Tracking : 0.0f;
}

const CharacterInfo* FontImpl::FindGlyph(uint32_t character, int32_t size, int32_t style, uint32_t* errors, float scale) const
{
    const GlyphKey key = MakeKey(*this, character, size, style, errors, scale);
    // Points into m_LookupSet, so adding, clearing or rebuilding records makes it stale.
    return FindCharacter(key.index, key.size, key.style, key.scale);
}

bool FontImpl::HasCharacter(uint32_t character) const
{
    if (IsDynamic())
        return character >= 32;
    return FindCharacter(GetCharacterIndex(character), m_Owner->GetFontSize(), 0, 1.0f) != nullptr;
}

bool FontImpl::HasCharacterInTexture(uint32_t character, int32_t size, int32_t style, float scale)
{
    const GlyphKey key = MakeKey(*this, character, size, style, nullptr, scale);
    CharacterInfo* info = FindCharacter(key.index, key.size, key.style, key.scale);
    if (!info)
        return false;
    info->lastUsedInFrame = CurrentFontFrame();
    return true;
}

const KerningPair* FontImpl::FindKerning(uint16_t left, uint16_t right) const
{
    // Needs m_KerningValues sorted by left, then right. The search stops at the first pair not
    // below the key, which may be a different pair, hence the check after it.
    auto at = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), std::make_pair(left, right),
                               [](const KerningPair& pair, const std::pair<uint16_t, uint16_t>& key) {
                                   return pair.left != key.first ? pair.left < key.first : pair.right < key.second;
                               });
    if (at == m_KerningValues.end() || at->left != left || at->right != right)
        return nullptr;
    return &*at;
}

void FontImpl::AddCharacterInfo(const CharacterInfo& info)
{
    m_CharacterRects.push_back(info);
    // When the key is already there, the new record replaces the old one in place; its key is
    // equal, so the order holds.
    const auto [at, inserted] = GlyphTableInsertUnique(m_LookupSet, info);
    if (!inserted)
        m_LookupSet[at] = info;
}

void FontImpl::ClearCharacterInfos()
{
    m_CharacterRects.clear();
    m_LookupSet.clear();
}

void FontImpl::RebuildLookupSet()
{
    m_LookupSet.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        // Works on a copy, so the stored record keeps its placeholders. The sixth record with
        // index -1 gets index 5 here.
        CharacterInfo info = m_CharacterRects[i];
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        if (info.size == 0)
            info.size = m_Owner->GetFontSize();
        m_LookupSet.push_back(info);
    }
    // Sorting once after all appends avoids an ordered insert per record. It must be stable: equal
    // keys then stay in stored order.
    std::stable_sort(m_LookupSet.begin(), m_LookupSet.end(), GlyphTableRecordLess);
    // A repeated key keeps its first record.
    auto last = std::unique(m_LookupSet.begin(), m_LookupSet.end(),
                            [](const CharacterInfo& a, const CharacterInfo& b) {
                                return !GlyphTableRecordLess(a, b) && !GlyphTableRecordLess(b, a);
                            });
    m_LookupSet.resize(static_cast<size_t>(last - m_LookupSet.begin()));
}
} // namespace TextRendering
