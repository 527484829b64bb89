#pragma once
// Everything of a font besides the few fields scripts see: glyph records and
// their lookup set, kerning, metrics, the embedded font file, names,
// fallbacks, rendering options, the faces it uses and the packing state of
// its dynamic glyph texture.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

struct FT_FaceRec_;

namespace TextRendering
{
class Font;

// Style bits of glyph requests and faces.
enum FontStyleBits : int32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};
// Error bits of glyph lookups.
enum FontLookupErrorBits : uint32_t
{
    kFontErrorSizeOnFixedFont = 1,
    kFontErrorStyleOnFixedFont = 2,
    kFontErrorNoFont = 4,
};
constexpr int32_t kDynamicFontConvertCase = -2;
// Sizes passed to glyph lookups are capped here.
constexpr int32_t kMaxFontRequestSize = 500;

struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedInFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct KerningPair
{
    uint16_t left = 0;
    uint16_t right = 0;
    float value = 0.0f;
};

// A face in a font's face map: a family name and style bits.
struct FontFaceKey
{
    core::string name;
    int32_t style = 0;
    bool operator<(const FontFaceKey& other) const
    {
        const int order = name.compare(other.name);
        return order != 0 ? order < 0 : style < other.style;
    }
};

struct PackedRect
{
    int32_t x, y, width, height;
};

// Free positions ordered by x + y, then by x; the sum is taken in 64 bits so
// that no pair overflows into another's place.
struct FreePositionOrder
{
    bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const
    {
        const int64_t sa = int64_t(a.first) + a.second, sb = int64_t(b.first) + b.second;
        return sa != sb ? sa < sb : a.first < b.first;
    }
};

// The time manager's frame count (0 without one): the glyphs' last-used stamp.
int32_t CurrentFontFrame();

class FontImpl
{
public:
    explicit FontImpl(Font* owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    Font& GetOwner() const { return *m_Owner; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }

    // Character to glyph index: case conversion, then the start offset.
    uint32_t GetCharacterIndex(uint32_t character) const;
    // The same index from the font's case conversion and start offset, for loops that read them once.
    static uint32_t CharacterIndexWith(int32_t convertCase, int32_t asciiStartOffset, uint32_t character);
    // Fills the glyph's rectangles; zeros when not found. Error bits collect
    // size (1) and style (2) asked of a fixed font.
    bool GetCharacterInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                          uint32_t* errors, float scale = 1.0f) const;
    float GetCharacterAdvance(uint32_t character, int32_t size, int32_t style, uint32_t* errors, float scale = 1.0f) const;
    // The record GetCharacterInfo and GetCharacterAdvance read, by the same key rules; null when missing.
    const CharacterInfo* FindGlyph(uint32_t character, int32_t size, int32_t style, uint32_t* errors, float scale = 1.0f) const;
    bool HasCharacter(uint32_t character) const;
    // Found records get the current frame as their last-used stamp.
    bool HasCharacterInTexture(uint32_t character, int32_t size, int32_t style, float scale);
    const KerningPair* FindKerning(uint16_t left, uint16_t right) const;

    // Appends a record and keeps the lookup set in step.
    void AddCharacterInfo(const CharacterInfo& info);
    void ClearCharacterInfos();
    // The lookup set from the records: index -1 takes its position, size 0 the font's size.
    void RebuildLookupSet();
    // The record for the key, or null.
    const CharacterInfo* FindCharacter(uint32_t index, int32_t size, int32_t style, float scale) const;
    CharacterInfo* FindCharacter(uint32_t index, int32_t size, int32_t style, float scale);
    const dynamic_array<CharacterInfo>& GetLookupSet() const { return m_LookupSet; }
    // The lookup key's size for a request (0 asks for the font's own size).
    int32_t RequestSize(int32_t size) const;

    dynamic_array<KerningPair> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<char> m_FontData;
    dynamic_array<core::string> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;

    // Packing state of the dynamic glyph texture.
    dynamic_array<PackedRect> m_PlacedRects;
    std::set<std::pair<int32_t, int32_t>, FreePositionOrder> m_FreePositions;
    std::set<std::pair<int32_t, int32_t>, FreePositionOrder>::iterator m_PositionCursor;
    uint32_t m_TextureWidth = 256;
    uint32_t m_TextureHeight = 256;
    uint32_t m_RegionSize = 1;
    uint32_t m_RegionIndex = 0;
    int32_t m_RebuildGuard = 0;

    // Faces this font uses; each is owned by the entry that opened it.
    std::map<FontFaceKey, FT_FaceRec_*> m_Faces;

private:
    Font* m_Owner;
    dynamic_array<CharacterInfo> m_LookupSet;
};

inline uint32_t FontImpl::CharacterIndexWith(int32_t convertCase, int32_t asciiStartOffset, uint32_t character)
{
    int32_t c = static_cast<int32_t>(character);
    if (convertCase == 2 || convertCase == 1)
    {
        c = static_cast<signed char>(character & 0xFFu);
        if (convertCase == 2 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (convertCase == 1 && c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    }
    // Unsigned, so that a stored start offset near the int range wraps as the
    // index does instead of overflowing.
    return static_cast<uint32_t>(c) - static_cast<uint32_t>(asciiStartOffset);
}

inline uint32_t FontImpl::GetCharacterIndex(uint32_t character) const
{
    return CharacterIndexWith(m_ConvertCase, m_AsciiStartOffset, character);
}
} // namespace TextRendering
