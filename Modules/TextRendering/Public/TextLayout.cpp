/*
 * Lays text out into lines and writes four vertices per character. The constructor copies the
 * text, Prepare parses tags, requests glyphs and sizes the arrays, and Run does the layout; the
 * getters read what Run leaves, so the calls must come in that order. One quad is pushed per text
 * position, so an index means the same character in the quads, cursors, advances, sizes and
 * materials. Characters are placed on the baseline of the line before; a finished line notes its
 * shift in m_LineMoves, and Run applies the shifts at the end.
 */
#include "Modules/TextRendering/Public/TextLayout.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Simd/Float4.h"
#include <xmmintrin.h>
#include "Runtime/Utilities/LogAssert.h"

namespace TextRendering
{
namespace
{
constexpr float kLayoutFloatMax = 3.4028235e38f;
constexpr int32_t kMaxTextMaterials = 8;
constexpr uint32_t kRestrictMessagesDuringGlyphRequests = 1;
const uint16_t kSpaceCharacter[] = {' '};

// floor without the library call for the values layouts meet.
inline float LayoutFloor(float value)
{
    // The negated test also catches NaN. Values outside the range cannot go through the int32 cast
    // below. Inside it, -2.5 truncates to -2, which is greater than the value, so 1 is taken off
    // and the result is -3.
    if (!(value > -1.0e9f && value < 1.0e9f))
        return std::floor(value);
    const float truncated = float(int32_t(value));
    // Branch-free: the comparison goes either way on ordinary text.
    return truncated - (truncated > value ? 1.0f : 0.0f);
}
} // namespace

// Copies the text but keeps references to the font and the vertex array, which must outlive the
// layout. A negative length counts as an empty text.
TextLayout::TextLayout(const uint16_t* text, int32_t length, const TextLayoutSettings& settings, dynamic_array<TextVertex>& vertices,
                       MemLabelId label)
    : m_Text(label), m_Length(std::max(length, 0)), m_Settings(settings), m_Font(*settings.font), m_Vertices(vertices),
      m_Quads(label), m_QuadLooks(label), m_LineMoves(label), m_TextureCorners(label), m_Tags(kMemDynamicArray), m_Links(kMemDynamicArray), m_Cursors(label), m_Advances(label), m_Sizes(label),
      m_CharacterMaterials(label), m_Hidden(label), m_Lines(label), m_Formats(label)
{
    m_Text.resize_uninitialized(size_t(m_Length));
    if (m_Length > 0)
        memcpy(m_Text.data(), text, sizeof(uint16_t) * size_t(m_Length));
    // With a ratio, the rounding recovers the size the caller meant: 14 at a ratio of 20 / 14
    // gives 20.
    const int32_t size = settings.fontSize != 0 ? settings.fontSize : m_Font.GetOwner().GetFontSize();
    // Saturates: a stored size near the int range times the ratio can pass it.
    m_PixelSize = SaturatingFloatToInt(std::floor(float(size) * settings.sizeRatio + 0.5f));
    // Font metrics and kerning are measured at the font's own size, so this stays the divisor
    // whatever size is laid out.
    m_FontSize = m_Font.GetOwner().GetFontSize();
    // The base format lies at the bottom of the stack; ApplyTags does not pop it, so
    // m_Formats.back() is valid throughout the run.
    m_Formats.push_back(Format{settings.style, settings.color, m_PixelSize, 0});
}

// Rounds to the nearest step of 1 / roundingScale, halves upwards: at a scale of 2, 1.3 becomes
// floor(2.6 + 0.5) / 2 = 1.5. Without pixelCorrect the value passes unchanged.
inline float TextLayout::Round(float value) const
{
    if (!m_Settings.pixelCorrect)
        return value;
    const float s = m_Settings.roundingScale;
    if (s == 1.0f)
        return LayoutFloor(value + 0.5f);
    return LayoutFloor(value * s + 0.5f) / s;
}

// Scales a metric linearly from the font's own size: an ascent of 20 at size 16 becomes 40 at size
// 32. If either size is 0 the metric is returned as it is, which also avoids dividing by 0.
inline float TextLayout::MetricAtSize(float metric, float size) const
{
    if (size == 0.0f || m_FontSize == 0)
        return metric;
    return metric * std::min(size, float(kMaxFontRequestSize)) / float(m_FontSize);
}

// Keeps the ascent of the last size asked for, so a change of the top size is noticed here without
// a reset elsewhere.
inline float TextLayout::CursorAscent()
{
    const float size = TopSize();
    if (size != m_AscentSize)
    {
        m_AscentSize = size;
        m_AscentAtSize = MetricAtSize(m_Font.m_Ascent, size);
    }
    return m_AscentAtSize;
}

// Does the work that must precede the run. The tag position and the line list are not reset here,
// so an object is meant for one Prepare and one Run; TextGenerator builds a new one for each size
// it tries.
void TextLayout::Prepare()
{
    if (m_Settings.richText)
        ParseRichTextTags(m_Text.data(), m_Length, m_Tags, m_Links);
    int32_t materials = 1;
    for (RichTextTag& tag : m_Tags)
    {
        // A written size takes the scale factor and the ratio: 20 at a scale of 2 and a ratio of
        // 0.5 stays 20. A size of 0 falls back to m_PixelSize, which already contains the ratio.
        if (tag.flags & kTagSize)
        {
            tag.size = tag.size != 0 ? SaturatingFloatToInt(double(tag.size) * m_Settings.scaleFactor * m_Settings.sizeRatio)
                                     : SaturatingFloatToInt(double(m_PixelSize) * m_Settings.scaleFactor);
        }
        if (tag.material < 0 || tag.material >= kMaxTextMaterials)
        {
            char message[64];
            snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
            SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, "Modules/TextRendering/Public/TextLayout.cpp", __LINE__));
            tag.material = 0;
        }
        // The count is the highest material in use plus one, so a lone material=2 gives 3, with
        // material 1 left empty.
        if (tag.flags & (kTagMaterial | kTagQuad))
            materials = std::max(materials, tag.material + 1);
    }
    m_MaterialCount = materials;
    // Without tags every character has m_PixelSize. The run then skips writing m_Sizes, and
    // FinishLine must not read it.
    m_UniformSize = m_Tags.empty();

    // Glyphs are requested before anything is measured, as the run looks them up and reads the
    // texture's dimensions. The message restriction covers just the requests, and the previous
    // flags are put back afterwards.
    const uint32_t previousFlags = SetMessageRestrictionFlags(GetMessageRestrictionFlags() | kRestrictMessagesDuringGlyphRequests);
    // The space is asked for on its own because the tab width needs its advance even when the text
    // contains none.
    RequestCharactersInTexture(m_Font, kSpaceCharacter, 1, m_PixelSize, m_Settings.style, nullptr, 0, m_Settings.roundingScale);
    RequestCharactersInTexture(m_Font, m_Text.data(), m_Length, m_PixelSize, m_Settings.style, m_Tags.data(), m_Tags.size(),
                               m_Settings.roundingScale);
    SetMessageRestrictionFlags(previousFlags);

    // A font without a usable space advance still gets tab stops, from an advance of 4. With a tab
    // size of 4 and an advance of 5, the stops are 20 apart.
    float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_PixelSize, m_Settings.style, nullptr, m_Settings.roundingScale);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    m_TabWidth = SaturatingFloatToInt(double(m_Settings.tabSize) * spaceAdvance);

    // FinishLine widens the vertical bounds from these start values. Since m_MaxY begins at 0, the
    // measured bottom does not lie above the layout's origin.
    m_PreviousDescent = 0.0f;
    m_MinY = kLayoutFloatMax;
    m_MaxY = 0.0f;
    m_PenX = m_PenY = m_PenZ = 0.0f;
    // The run gives every character its cursor, advance and (unless the size is uniform, when none is
    // read) its size before anything reads it, and a cut drops the rest: no zeros are needed. Materials
    // stay 0 for the characters without a glyph or quad.
    m_Cursors.resize_uninitialized(size_t(m_Length) + 1);
    // The extra element belongs to the line end that the run adds behind the last character.
    m_Advances.resize_uninitialized(size_t(m_Length) + 1);
    m_Sizes.resize_uninitialized(size_t(m_Length) + 1);
    m_CharacterMaterials.resize_zeroed(size_t(m_Length) + 1);
    m_Vertices.clear();
    m_Vertices.reserve(4 * size_t(m_Length) + 4);
    m_Quads.resize_uninitialized(size_t(m_Length) + 1);
    m_QuadLooks.resize_uninitialized(size_t(m_Length) + 1);
    m_QuadCount = 0;
    m_LineMoves.clear();
    // Room for the lines a wrapped paragraph mostly has, so that they rarely regrow.
    const size_t expectedLines = std::min<size_t>(32, size_t(m_Length) / 16 + 1);
    m_Lines.reserve(expectedLines);
    m_LineMoves.reserve(expectedLines);
    // Corners 0: all at (0, 0), for the quads of spaces, tabs, line ends and hidden characters.
    m_TextureCorners.clear();
    m_TextureCorners.reserve(64);
    // Index 0 must stay this entry, because PushPenVertices and the space path refer to it by
    // number.
    m_TextureCorners.push_back(TextureCorners{});
    m_CursorYKnown = false;
    m_Success = true;
}

inline float TextLayout::KnownCursorY()
{
    // A line's characters mostly share the pen height and size: its cursor height is worked out again
    // only when either changes.
    if (!m_CursorYKnown)
    {
        m_CursorY = Round(m_PenY - CursorAscent());
        m_CursorYKnown = true;
    }
    return m_CursorY;
}

inline void TextLayout::SetCursor(int32_t i)
{
    m_Cursors[size_t(i)] = Vector2f(m_PenX, KnownCursorY());
}

// Pushes a quad without area at the pen. Characters that draw nothing still need one, or the quad
// index would fall behind the character index.
void TextLayout::PushPenVertices()
{
    PushQuad(m_PenX, m_PenY, m_PenX, m_PenY, 0, m_Formats.back().color);
}

// Stores the material plus one, so that 0 can mean a character that draws nothing. The clamp keeps
// the later index into the material counts in range.
inline void TextLayout::MarkMaterial(int32_t i, int32_t material)
{
    m_CharacterMaterials[size_t(i)] = uint8_t(std::min(std::max(material, 0), m_MaterialCount - 1) + 1);
}

// Lists the corners in the vertex order of PushQuad, with the larger v at the top for a positive
// height. Callers keep the returned index and not a pointer, since the array may move when it
// grows.
uint32_t TextLayout::AddTextureCorners(const Rectf& uv, bool flipped)
{
    TextureCorners corners{{{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}}};
    // Swapping the first and third corners mirrors the image across the diagonal through the other
    // two, which is how a flipped glyph is sampled.
    if (flipped)
        std::swap(corners.uv[0], corners.uv[2]);
    m_TextureCorners.push_back(corners);
    return uint32_t(m_TextureCorners.size() - 1);
}

// The four vertices: (left, top), (right, top), (right, bottom), (left, bottom).
inline void TextLayout::PushQuad(float left, float top, float right, float bottom, uint32_t corners, ColorRGBA color)
{
    m_Quads[m_QuadCount] = Quad{left, right, top, bottom};
    m_QuadLooks[m_QuadCount] = QuadLook{color, corners};
    ++m_QuadCount;
}

namespace
{
// A character's 96 bytes as six 16-byte rows: (left, top, z, colour), (u0, v0, right, top),
// (z, colour, u1, v1), (right, bottom, z, colour), (u2, v2, left, bottom), (z, colour, u3, v3);
// the lanes are moved, never computed, so every bit is kept.
inline void WriteCharacterVertices(float* out, __m128 quad, __m128 zc, const float* uv)
{
    // uv01 holds u0, v0, u1, v1 and uv23 the other two corners. The quad's lanes are left, right,
    // top, bottom, and zc is z and colour twice; the shuffles below rely on these orders.
    const __m128 uv01 = _mm_loadu_ps(uv);
    const __m128 uv23 = _mm_loadu_ps(uv + 4);
    _mm_storeu_ps(out, _mm_shuffle_ps(quad, zc, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(uv01, quad, _MM_SHUFFLE(2, 1, 1, 0)));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(zc, uv01, _MM_SHUFFLE(3, 2, 1, 0)));
    _mm_storeu_ps(out + 12, _mm_shuffle_ps(quad, zc, _MM_SHUFFLE(1, 0, 3, 1)));
    _mm_storeu_ps(out + 16, _mm_shuffle_ps(uv23, quad, _MM_SHUFFLE(3, 0, 1, 0)));
    _mm_storeu_ps(out + 20, _mm_shuffle_ps(zc, uv23, _MM_SHUFFLE(3, 2, 1, 0)));
}
} // namespace

// Walks the quads and the finished lines together. The moves are in text order and c does not go
// back, so each quad is written once, with its line's shift if it has one.
__attribute__((always_inline)) inline void TextLayout::WriteVerticesWithLanes()
{
    static_assert(sizeof(TextVertex) == 24 && sizeof(Quad) == 16 && sizeof(TextureCorners) == 32, "the rows below");
    const size_t count = m_QuadCount;
    m_Vertices.resize_uninitialized(4 * count);
    float* const out = &m_Vertices.data()->x;
    const Quad* quads = m_Quads.data();
    const QuadLook* looks = m_QuadLooks.data();
    const TextureCorners* corners = m_TextureCorners.data();
    const float zBits = m_PenZ;
    const auto write = [&](size_t c, __m128 quad) {
        // The colour travels as the bit pattern of a float and is copied with memcpy; arithmetic
        // on it could change its bits.
        float colorBits;
        memcpy(&colorBits, &looks[c].color, sizeof(colorBits));
        const __m128 zc = _mm_setr_ps(zBits, colorBits, zBits, colorBits);
        WriteCharacterVertices(out + 24 * c, quad, zc, &corners[looks[c].corners].uv[0].x);
    };
    // Characters outside every finished line (a layout that stopped early) keep their quads as they are.
    size_t c = 0;
    for (const LineMove& move : m_LineMoves)
    {
        // A cut may have lowered the quad count after the move was recorded, so both bounds are
        // limited to the present count.
        for (const size_t first = std::min(move.first, count); c < first; ++c)
            write(c, _mm_loadu_ps(&quads[c].left));
        // Each edge takes its own add, as each vertex's x and y did.
        const __m128 step = _mm_setr_ps(move.dx, move.dx, move.dy, move.dy);
        for (const size_t end = std::min(move.quadEnd, count); c < end; ++c)
            write(c, _mm_add_ps(_mm_loadu_ps(&quads[c].left), step));
    }
    for (; c < count; ++c)
        write(c, _mm_loadu_ps(&quads[c].left));
}

// The same lanes in AVX2's three-operand forms, chosen at run time beside the baseline.
__attribute__((target("avx2"), flatten)) void TextLayout::WriteVerticesAvx2()
{
    WriteVerticesWithLanes();
}

void TextLayout::WriteVertices()
{
    // The processor is asked once, at the first call; later calls reuse the answer.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        WriteVerticesAvx2();
    else
        WriteVerticesWithLanes();
}

// Applies to the cursors the shifts that the vertices got, so that both end in the same
// coordinates. AlignShift reads cursors within their line, so this must wait until the whole text
// is laid out.
void TextLayout::MoveFinishedLineCursors()
{
    static_assert(sizeof(Vector2f) == 8, "two cursors a step");
    float* const cursors = &m_Cursors.data()->x;
    const size_t count = m_Cursors.size();
    for (const LineMove& move : m_LineMoves)
    {
        // Two cursors a step, each x and y with its own add.
        const __m128 step = _mm_setr_ps(move.dx, move.dy, move.dx, move.dy);
        const size_t end = std::min(move.cursorEnd, count);
        size_t c = move.first;
        for (; c + 2 <= end; c += 2)
            _mm_storeu_ps(cursors + 2 * c, _mm_add_ps(_mm_loadu_ps(cursors + 2 * c), step));
        // With an odd number of cursors one remains, and a full step would also move the first
        // cursor of the next line.
        if (c < end)
        {
            cursors[2 * c] += move.dx;
            cursors[2 * c + 1] += move.dy;
        }
    }
}

// Starts a new word if whitespace came before i; otherwise the character belongs to the current
// word and nothing changes. Wrap later breaks the line at the position noted here.
inline void TextLayout::WordStartAt(int32_t i)
{
    if (m_WhitespaceRun <= 0)
        return;
    m_WhitespaceRun = 0;
    m_WordStart = i;
    m_WordStartX = m_PenX;
}

void TextLayout::DrawQuad(const RichTextTag& tag, int32_t i)
{
    // The quad's height is the top size, or the font's own size if that is 0, or the ascent as a
    // last resort.
    float q = Round(TopSize());
    if (q == 0.0f)
        q = float(m_Font.GetOwner().GetFontSize());
    if (q == 0.0f)
        q = Round(m_Font.m_Ascent);
    // The width follows the proportions of the texture rectangle: a height of 20 with quadWidth 2
    // and quadHeight 1 gives 40. A quadHeight of 0 gives no width and no division.
    const float width = tag.quadHeight != 0.0f ? Round(q * tag.quadWidth / tag.quadHeight) : 0.0f;
    const Rectf uv(tag.quadX, tag.quadY, tag.quadWidth, tag.quadHeight);
    // The quad, cursor and advance must be stored before the width test, because Wrap moves
    // entries up to and including i. The pen advances after it, from the position the wrap leaves.
    PushQuad(m_PenX, m_PenY - q, m_PenX + width, m_PenY, AddTextureCorners(uv, false), m_Formats.back().color);
    MarkMaterial(i, m_Formats.back().material);
    m_Cursors[size_t(i)] = Vector2f(m_PenX, m_PenY);
    m_Advances[size_t(i)] = width;
    m_Sizes[size_t(i)] = q;
    WordStartAt(i);
    if (m_Settings.extentsWidth > 0.0f && m_PenX + width > m_Settings.extentsWidth)
        Wrap(i);
    m_PenX += width;
    m_LineWidth += width;
    m_WordWidth += width;
    // The character before the quad must not kern with the one after it.
    m_PreviousChar = 0;
}

// Handles the tags that start at or before i and leaves i on the first character behind them. An
// opening tag pushes a changed copy of the top format and a closing one pops it, so nested
// settings come back without being stored in the tags.
void TextLayout::ApplyTags(int32_t& i)
{
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= i)
    {
        const RichTextTag& tag = m_Tags[m_NextTag++];
        const int32_t b = i;
        m_CursorYKnown = false;
        if (tag.flags & kTagClosing)
        {
            // Keeps the base format even if a closing record finds nothing else to pop.
            if (m_Formats.size() > 1)
                m_Formats.pop_back();
        }
        else
        {
            Format top = m_Formats.back();
            top.style |= int32_t(tag.flags & (kTagBold | kTagItalic));
            if (tag.flags & kTagColor)
                top.color = tag.color;
            if (tag.flags & kTagSize)
                top.size = tag.size;
            if (tag.flags & kTagMaterial)
                top.material = tag.material;
            m_Formats.push_back(top);
            // The quad takes the place of the tag's '<'; the rest of the tag is hidden below.
            if ((tag.flags & kTagQuad) && i < m_Length)
            {
                DrawQuad(tag, i);
                ++i;
            }
        }
        int32_t j = i;
        // For <b> at position 0 the positions 0 to 2 are hidden and i becomes 3. Hidden characters
        // have no advance and a size of 0, so they neither widen the line nor raise its height. A
        // quad's closing record has length 0 and hides nothing.
        for (; j < b + tag.length && j < m_Length; ++j)
        {
            PushPenVertices();
            SetCursor(j);
            m_Advances[size_t(j)] = 0.0f;
            m_Sizes[size_t(j)] = 0.0f;
            m_Hidden.push_back(j);
        }
        i = j;
    }
    if (i <= m_Length)
        m_Sizes[size_t(i)] = TopSize();
}

// The vertices and cursors are finished even if the layout failed, so a caller can still use what
// was placed. The result is false when a word had to be split or a line passed the height.
bool TextLayout::Run()
{
    const bool succeeded = LayOut();
    WriteVertices();
    MoveFinishedLineCursors();
    return succeeded;
}

bool TextLayout::LayOut()
{
    // Without padding in the glyph rectangles, quads grow by half a texel of
    // the texture they sample; the texture stays as it is for the whole pass.
    m_PaddingTextureWidth = m_PaddingTextureHeight = 0.0f;
    // Stays 0 when the glyphs have padding or there is no texture with a size; FillGlyphQuad then
    // leaves the quads as they are.
    if (m_Font.m_CharacterPadding == 0)
    {
        const Texture* texture = PPtr<Texture>::FromInstanceID(m_Font.GetOwner().GetTexture()).Resolve();
        if (texture && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        {
            m_PaddingTextureWidth = float(texture->GetDataWidth());
            m_PaddingTextureHeight = float(texture->GetDataHeight());
        }
    }
    // Key 0 marks an empty slot. Stamps start at 1 and sit above the low 16 bits, so no real glyph
    // has that key.
    for (CachedGlyph& cached : m_GlyphCache)
        cached.key = 0;
    m_FormatStamp = 0;
    // One step past the text acts as a line feed, so the last line is finished like the others and
    // an empty text still yields a line.
    for (int32_t i = 0; i <= m_Length; ++i)
    {
        if (m_NextTag < m_Tags.size())
            ApplyTags(i);
        else if (!m_UniformSize)
            m_Sizes[size_t(i)] = TopSize();
        if (i > m_Length)
            break;
        const uint16_t c = i < m_Length ? m_Text[size_t(i)] : uint16_t('\n');
        if (c != '\t' && c != '\n')
        {
            // On success i is left on the last character of the run, and the loop's own step moves
            // to the character that ended it.
            if (!LayOutRun(i))
                return false;
            continue;
        }
        SetCursor(i);
        if (c == '\t')
        {
            if (!Tab(i))
                return false;
        }
        else if (!LineFeed(i))
        {
            if (!m_Settings.generateOutOfBounds)
                return m_Success;
            i = m_Length;
        }
    }
    return m_Success;
}

// Everything of a glyph's quad that does not depend on the pen, worked out
// once per glyph and kept in the cache.
void TextLayout::FillGlyphQuad(CachedGlyph& cached)
{
    // A glyph the font does not have gives empty rectangles and no advance, so its character keeps
    // its slot in the arrays but shows nothing.
    const CharacterInfo* glyph = cached.info;
    Rectf vert = glyph ? glyph->vert : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf uv = glyph ? glyph->uv : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    cached.flipped = glyph && glyph->flipped;
    const float advance = Round(glyph ? glyph->advance * m_Font.m_Tracking : 0.0f);
    // The four fields are loaded as one vector and added to the pen (x, x, y, y). The advance is
    // therefore stored twice, and the two -0 entries leave y unchanged to the bit.
    cached.advance = cached.advanceAgain = advance;
    cached.keepY = cached.keepYAgain = -0.0f;
    // A glyph without a shape gets a flat quad as wide as its advance, so its edges still count
    // when lines are aligned by geometry.
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    // The glyph rectangle is measured upwards from the baseline and the layout downwards, so both
    // vertical edges change sign.
    float left = vert.x, right = vert.x + vert.width, topEdge = -vert.y, bottom = -(vert.y + vert.height);
    if (m_Settings.pixelCorrect)
    {
        const float s = m_Settings.roundingScale;
        left = Round(left);
        right = Round(right);
        topEdge = Round(topEdge);
        bottom = LayoutFloor(0.5f - (vert.y + vert.height) * s) / s;
    }
    if (m_PaddingTextureWidth > 0.0f)
    {
        // The quad and its texture rectangle must grow together, or the glyph would be stretched.
        // In a texture 256 wide, uv.x falls by 1/512 and the width grows by 1/256. A negative
        // width or height grows in its own direction through the sign.
        const float e = 0.5f / m_Settings.roundingScale;
        left -= e;
        right += e;
        topEdge -= e;
        bottom += e;
        const float sx = uv.width < 0.0f ? -1.0f : 1.0f, sy = uv.height < 0.0f ? -1.0f : 1.0f;
        const float tw = m_PaddingTextureWidth, th = m_PaddingTextureHeight;
        uv.x -= 0.5f * sx / tw;
        uv.width += sx / tw;
        uv.y -= 0.5f * sy / th;
        uv.height += sy / th;
    }
    cached.left = left;
    cached.right = right;
    cached.top = topEdge;
    cached.bottom = bottom;
    // A refill of the slot adds a new set of corners and leaves the old one alone, as quads
    // already placed refer to it by index.
    cached.corners = AddTextureCorners(uv, cached.flipped);
}

// Gives each change of size or style a new number, placed above the character's 16 bits: stamp 1
// with 'A' makes the key 0x10041. Going back to an earlier format also counts as a change, so
// stale cache entries cannot match.
inline uint64_t TextLayout::FormatStamp(int32_t size, int32_t style)
{
    if (m_FormatStamp == 0 || size != m_StampedSize || style != m_StampedStyle)
    {
        ++m_FormatStamp;
        m_StampedSize = size;
        m_StampedStyle = style;
    }
    return m_FormatStamp << 16;
}

inline const TextLayout::CachedGlyph& TextLayout::LookupGlyph(uint16_t c, uint64_t formatStamp, int32_t size, int32_t style,
                                                             bool collectErrors)
{
    // The low seven bits choose one of 128 slots. 'A' (65) and U+00C1 (193) share slot 65, and the
    // full key tells them apart; the later one replaces the earlier.
    CachedGlyph& cached = m_GlyphCache[c & 127u];
    const uint64_t key = formatStamp | c;
    if (cached.key != key) [[unlikely]]
        return FillGlyph(cached, c, key, size, style, collectErrors);
    return cached;
}

// Out of line, so the run's loop keeps its registers for the hits.
__attribute__((noinline)) const TextLayout::CachedGlyph& TextLayout::FillGlyph(CachedGlyph& cached, uint16_t c, uint64_t key, int32_t size,
                                                                               int32_t style, bool collectErrors)
{
    uint32_t errors = 0;
    cached.info = m_Font.FindGlyph(c, size, style, &errors, m_Settings.roundingScale);
    cached.key = key;
    FillGlyphQuad(cached);
    // A record's errors are the same at every use, and the pass starts
    // with an empty cache: collecting them when it is filled is enough.
    if (collectErrors)
        m_Errors |= errors;
    return cached;
}

// Picks the loop variant, so that uniform text skips writing sizes and fonts without pairs skip
// the kerning lookup.
bool TextLayout::LayOutRun(int32_t& i)
{
    const bool kerning = !m_Font.m_KerningValues.empty();
    if (m_UniformSize)
        return kerning ? LayOutRunOf<true, true>(i) : LayOutRunOf<true, false>(i);
    return kerning ? LayOutRunOf<false, true>(i) : LayOutRunOf<false, false>(i);
}

// Lays out characters up to the next tag, tab or line end, within which the format cannot change.
// Returns false when a wrap could not finish its line; otherwise i is left on the last character
// handled.
template <bool kUniformSize, bool kKerning>
bool TextLayout::LayOutRunOf(int32_t& i)
{
    // The format, the wrap width and the line's state stay in locals for the
    // whole run; a wrap works on the members, so they are written before it
    // and read back after it.
    const int32_t end = m_NextTag < m_Tags.size() ? std::min(m_Tags[m_NextTag].start, m_Length) : m_Length;
    const Format top = m_Formats.back();
    const float topSize = TopSize();
    const uint8_t material = uint8_t(std::min(std::max(top.material, 0), m_MaterialCount - 1) + 1);
    // Without a width nothing passes it.
    const float wrapAt = m_Settings.extentsWidth > 0.0f ? m_Settings.extentsWidth : std::numeric_limits<float>::infinity();
    // Kerning values are scaled from the font's size to the top size; with one of these sizes at 0
    // they are used as they are.
    const bool scaleKerning = m_PixelSize != 0 && top.size != 0 && m_FontSize != 0;
    const uint16_t* const text = m_Text.data();
    const uint64_t stamp = FormatStamp(top.size, top.style);
    uint32_t colorBits;
    memcpy(&colorBits, &top.color, sizeof(colorBits));
    static_assert(sizeof(QuadLook) == 8 && offsetof(QuadLook, corners) == 4, "a look is the colour's bits below the corners");
    // The y lanes of a pen step: adding -0 keeps every value, -0 included.
    const __m128 keepY = _mm_set1_ps(-0.0f);
    float spaceAdvance = 0.0f;
    __m128 spaceStep = keepY, spaceQuad = keepY;
    bool spaceKnown = false;

    Quad* quads;
    QuadLook* looks;
    Vector2f* cursors;
    float* advances;
    float* sizes;
    uint8_t* materials;
    size_t quadCount;
    // The pen as (x, x, y, y): a quad is the pen plus its edges.
    __m128 pen, cursorY;
    float lineWidth, wordWidth, wordStartX;
    int32_t whitespaceRun, wordStart, lastContent, previousChar;
    int32_t j = i;
    // Also fetches the array pointers again, as a wrap that cuts the layout resizes some of the
    // arrays.
    const auto load = [&] {
        quads = m_Quads.data();
        looks = m_QuadLooks.data();
        quadCount = m_QuadCount;
        cursors = m_Cursors.data();
        advances = m_Advances.data();
        sizes = m_Sizes.data();
        materials = m_CharacterMaterials.data();
        pen = _mm_setr_ps(m_PenX, m_PenX, m_PenY, m_PenY);
        lineWidth = m_LineWidth;
        wordWidth = m_WordWidth;
        wordStartX = m_WordStartX;
        whitespaceRun = m_WhitespaceRun;
        wordStart = m_WordStart;
        lastContent = m_LastContent;
        previousChar = m_PreviousChar;
    };
    // The pen's height is not written back, since the run itself does not change it. A member the
    // loop starts to change must be added both here and in load, or a wrap would see or restore an
    // old value.
    const auto store = [&] {
        m_QuadCount = quadCount;
        m_PenX = _mm_cvtss_f32(pen);
        m_LineWidth = lineWidth;
        m_WordWidth = wordWidth;
        m_WordStartX = wordStartX;
        m_WhitespaceRun = whitespaceRun;
        m_WordStart = wordStart;
        m_LastContent = lastContent;
        m_PreviousChar = previousChar;
    };
    if (j >= end || text[j] == '\t' || text[j] == '\n')
    {
        i = j - 1;
        return true;
    }
    load();
    // The pen's height and the top size hold for the run, a wrap aside.
    cursorY = _mm_set1_ps(KnownCursorY());

    for (; j < end; ++j)
    {
        const uint16_t c = text[j];
        if (c == '\t' || c == '\n')
            break;
        // A uniform text leaves this array unwritten; FinishLine uses m_PixelSize instead.
        if constexpr (!kUniformSize)
            sizes[j] = topSize;
        // (pen x, cursor y)
        _mm_storel_pi(reinterpret_cast<__m64*>(&cursors[j]), _mm_unpacklo_ps(pen, cursorY));
        if (c == ' ')
        {
            // The advance of a space is fixed for the format, so its vectors are built at the
            // first space of the run.
            if (!spaceKnown)
            {
                spaceAdvance = LookupGlyph(' ', stamp, top.size, top.style, false).advance;
                spaceStep = _mm_setr_ps(spaceAdvance, spaceAdvance, -0.0f, -0.0f);
                spaceQuad = _mm_setr_ps(-0.0f, spaceAdvance, -0.0f, -0.0f);
                spaceKnown = true;
            }
            // (pen x, pen x + advance, pen y, pen y)
            _mm_storeu_ps(&quads[quadCount].left, _mm_add_ps(pen, spaceQuad));
            looks[quadCount] = QuadLook{top.color, 0};
            ++quadCount;
            advances[j] = spaceAdvance;
            // The first space of a group notes the character before it as the line's last content,
            // so a wrapped line is aligned without its trailing spaces. Spaces skip the width test
            // and may run past the edge.
            if (whitespaceRun++ == 0)
                lastContent = j - 1;
            lineWidth += spaceAdvance;
            wordWidth = 0.0f;
            pen = _mm_add_ps(pen, spaceStep);
            continue;
        }

        // The slot's address and its key's test from one index.
        const CachedGlyph* slot = m_GlyphCache + (c & 127u);
        if (slot->key != (stamp | c)) [[unlikely]]
            slot = &FillGlyph(*const_cast<CachedGlyph*>(slot), c, stamp | c, top.size, top.style, true);
        const CachedGlyph& glyph = *slot;
        const float advance = glyph.advance;
        advances[j] = advance;
        // -1 means that there is no character before this one to pair with.
        if (kKerning && previousChar != -1)
        {
            if (const KerningPair* pair = m_Font.FindKerning(uint16_t(previousChar), c))
            {
                // A pair value of -2 in a font of size 16 becomes -4 at a top size of 32. The pen
                // moves before the quad is stored, so the glyph itself is shifted, while its
                // cursor was taken before the kerning.
                float k = pair->value;
                if (scaleKerning)
                    k *= float(top.size) / float(m_FontSize);
                k = Round(k);
                pen = _mm_add_ps(pen, _mm_setr_ps(k, k, -0.0f, -0.0f));
                lineWidth += k;
                wordWidth += k;
            }
        }
        _mm_storeu_ps(&quads[quadCount].left, _mm_add_ps(pen, _mm_load_ps(&glyph.left)));
        const uint64_t look = uint64_t(colorBits) | uint64_t(glyph.corners) << 32;
        memcpy(&looks[quadCount], &look, sizeof(look));
        ++quadCount;
        materials[j] = material;
        const float penX = _mm_cvtss_f32(pen);
        // The word begins at the pen after kerning, the point where its first quad starts.
        if (whitespaceRun > 0)
        {
            whitespaceRun = 0;
            wordStart = j;
            wordStartX = penX;
        }
        // The test comes before the pen advances, so a glyph that ends exactly at the width stays.
        // The quad and cursor are already stored, and Wrap moves them along with the word.
        if (penX + advance > wrapAt)
        {
            store();
            const bool wrapped = Wrap(j);
            load();
            // The wrap moved the baseline, so the cursor height held for the run is out of date.
            cursorY = _mm_set1_ps(KnownCursorY());
            if (!wrapped)
            {
                i = j;
                return false;
            }
        }
        pen = _mm_add_ps(pen, _mm_load_ps(&glyph.advance));
        lineWidth += advance;
        wordWidth += advance;
        // Only kerning reads it, and a layout's font keeps its pairs, or none, for the whole pass.
        if constexpr (kKerning)
            previousChar = c;
    }
    store();
    // The loop's step moves on to the character that ended the run.
    i = j - 1;
    return true;
}

bool TextLayout::Tab(int32_t i)
{
    // Unlike a space, the first tab of a group counts as line content itself.
    if (m_WhitespaceRun++ == 0)
        m_LastContent = i;
    const float tabWidth = float(m_TabWidth);
    // A tab width of 0 (a tab size of 0) leaves the pen where it is.
    const float n = tabWidth > 0.0f ? std::floor(m_PenX / tabWidth) + 1.0f : 0.0f;
    const float stop = tabWidth > 0.0f ? Round(n * tabWidth) : m_PenX;
    m_Advances[size_t(i)] = stop - m_PenX;
    m_PenX = m_LineWidth = stop;
    PushPenVertices();
    m_WordWidth = 0.0f;
    if (m_Settings.extentsWidth > 0.0f && n * tabWidth > m_Settings.extentsWidth)
        return Wrap(i);
    return true;
}

// Closes the line with the line end as its last character. Alignment runs to the character before
// it, so trailing spaces count here, unlike at a wrap. If the line does not fit the height, the
// state for a next line is not set up.
bool TextLayout::LineFeed(int32_t i)
{
    PushPenVertices();
    m_Advances[size_t(i)] = 0.0f;
    float dx = 0.0f;
    const bool shift = AlignShift(m_LineStart, i - 1, dx);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, i + 1, advance, shift ? &dx : nullptr))
        return false;
    m_PenX = 0.0f;
    m_LineWidth = 0.0f;
    m_WhitespaceRun = 0;
    // These three restart together on the character after the line end; Wrap recognises a line of
    // a single word by m_WordStart equalling m_LineStart.
    m_LineStart = m_LastContent = m_WordStart = i + 1;
    return true;
}

// Ends the line before the current word and carries the word to the next one. If the word starts
// at x = 60 and the pen stands at 95, the word moves left by 60 and the pen goes to 35.
bool TextLayout::Wrap(int32_t i)
{
    // The word has the line to itself, so it is split at i. This counts as a failure, which makes
    // the best-fit search try a smaller size.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        m_LastContent = i - 1;
        m_Success = false;
    }
    float dx = 0.0f;
    const bool shift = AlignShift(m_LineStart, m_LastContent, dx);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, m_WordStart, advance, shift ? &dx : nullptr))
        return false;
    // The word was placed on the old baseline and must follow the pen down by the advance. i + 1
    // includes the character that caused the wrap.
    MoveCharacters(m_WordStart, i + 1, -m_WordStartX, advance);
    m_PenX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_WordStartX = 0.0f;
    m_LineStart = m_LastContent = m_WordStart;
    return true;
}

void TextLayout::MoveCharacters(int32_t first, int32_t end, float dx, float dy)
{
    const size_t from = size_t(std::max(first, 0)), to = size_t(std::max(end, 0));
    // Each edge takes its own add, as each vertex's x and y did.
    const math4::float4 step = math4::Set(dx, dx, dy, dy);
    Quad* quad = m_Quads.data();
    for (size_t c = from, cend = std::min(m_QuadCount, to); c < cend; ++c)
        math4::Store(&quad[c].left, math4::Load(&quad[c].left) + step);
    Vector2f* cursor = m_Cursors.data();
    for (size_t c = from, cend = std::min(m_Cursors.size(), to); c < cend; ++c)
    {
        cursor[c].x += dx;
        cursor[c].y += dy;
    }
}

// Fixes the line's baseline from its largest character and notes the shift for [first, end).
// Returns false when the line passes the height and out-of-bounds text is not wanted. Callers
// update m_LineStart afterwards, as the line record is made from it.
bool TextLayout::FinishLine(int32_t first, int32_t end, float& advance, const float* alignShift)
{
    float largest = 0.0f;
    if (m_UniformSize)
    {
        if (first < end && size_t(first) < m_Sizes.size())
            largest = std::max(largest, float(m_PixelSize));
    }
    else
    {
        for (int32_t c = first; c < end && size_t(c) < m_Sizes.size(); ++c)
            largest = std::max(largest, m_Sizes[size_t(c)]);
    }
    const float m = std::trunc(largest);
    // Most lines share one size: their metrics are worked out once.
    if (m != m_LineMetricsSize)
    {
        m_LineMetricsSize = m;
        m_LineAscent = Round(MetricAtSize(m_Font.m_Ascent, m));
        m_LineDescent = Round(MetricAtSize(m_Font.m_Descent, m));
        m_LineSpacingAtSize = MetricAtSize(m_Font.GetOwner().GetLineSpacing(), m);
    }
    const float asc = m_LineAscent;
    const float desc = m_LineDescent;
    const float lineSpacing = m_LineSpacingAtSize;
    const float ls = Round(lineSpacing);
    // The first line's top lies at 0, so its baseline is at the ascent. With ascent 15, descent -5
    // and a spacing of 24, leading is 4 and the next baseline follows 4 + 15 + 5 = 24 lower, times
    // the line spacing setting.
    const float leading = ls - (asc - desc);
    advance = m_Lines.empty() ? asc : Round(m_Settings.lineSpacing * (leading + asc - m_PreviousDescent));
    const size_t from = size_t(std::max(first, 0)), to = size_t(std::max(end, 0));
    m_LineMoves.push_back(LineMove{from, std::min(m_QuadCount, to), std::min(m_Cursors.size(), to), alignShift ? *alignShift : 0.0f, advance});
    m_PenY += advance;
    m_CursorYKnown = false;
    const float bottom = m_PenY - desc;
    if (bottom > m_Settings.extentsHeight)
    {
        m_Success = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // Drops this line and what follows it, the word being wrapped included. The quads and
            // the per-character arrays are cut to the same length so that their indices still
            // agree.
            const size_t keep = size_t(std::max(first, 0));
            m_QuadCount = std::min(m_QuadCount, keep);
            m_Cursors.resize(std::min(m_Cursors.size(), keep));
            m_Advances.resize(std::min(m_Advances.size(), keep));
            m_Sizes.resize(std::min(m_Sizes.size(), keep));
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        // The usual bounds come from the font's ascent and descent, so they do not depend on which
        // letters a line holds; the geometric ones below follow the glyph edges.
        const float top = m_PenY - asc - (m_Font.m_UseLegacyBoundsCalculation ? leading : 0.0f);
        m_MinY = std::min(m_MinY, top);
        m_MaxY = std::max(m_MaxY, bottom);
    }
    else
    {
        // A quad's vertices have its top and bottom edges, once moved, as their heights.
        for (size_t c = from, cend = std::min(m_QuadCount, to); c < cend; ++c)
        {
            const float top = m_Quads[c].top + advance, bottom = m_Quads[c].bottom + advance;
            m_MinY = std::min(std::min(m_MinY, top), bottom);
            m_MaxY = std::max(std::max(m_MaxY, top), bottom);
        }
    }
    m_PreviousDescent = desc;
    m_Lines.push_back(TextLine{m_LineStart, SaturatingFloatToInt(std::trunc(lineSpacing)), m_PenY - asc, leading});
    return true;
}

// Finds the shift that puts the line's left edge, centre or right edge at x = 0. Returns false,
// leaving dx alone, for a line without content or an alignment outside 0 to 2.
bool TextLayout::AlignShift(int32_t first, int32_t lastContent, float& dx) const
{
    if (lastContent < first || size_t(lastContent) >= m_Cursors.size())
        return false;
    float right = m_Cursors[size_t(lastContent)].x + m_Advances[size_t(lastContent)];
    float left = m_Cursors[size_t(first)].x;
    // Uses the outlines of the first and last glyph in place of cursor and advance, so side
    // bearings do not count.
    if (m_Settings.alignByGeometry && size_t(lastContent) < m_QuadCount)
    {
        right = m_Quads[size_t(lastContent)].right;
        left = m_Quads[size_t(first)].left;
    }
    switch (m_Settings.alignment)
    {
    case 0:
        dx = -Round(left);
        return true;
    case 1:
        // A line from 0 to 61 has its centre at 30.5, which rounds to 31, so it moves left by 31.
        dx = -Round((right + left) / 2.0f);
        return true;
    case 2:
        dx = -Round(right);
        return true;
    default:
        return false;
    }
}

// Gives the measured bounds in the coordinates the lines were aligned to: x starts at 0, at minus
// half the widest line, or at minus its full width. It is meaningful after Run, which collects the
// width and heights.
Rectf TextLayout::GetRect() const
{
    const float minY = Round(m_MinY), maxY = Round(m_MaxY);
    float x = 0.0f, width = 0.0f;
    switch (m_Settings.alignment)
    {
    case 0:
        width = Round(m_MaxLineWidth);
        break;
    case 1:
        x = Round(-(m_MaxLineWidth / 2.0f));
        width = Round(m_MaxLineWidth);
        break;
    case 2:
        x = -Round(m_MaxLineWidth);
        width = std::fabs(x);
        break;
    default:
        break;
    }
    return Rectf(x, minY, width, maxY - minY);
}

// Once the vertices are regrouped their number no longer tells how many characters there were, so
// the earlier count is kept and returned.
size_t TextLayout::CharactersWithVertices() const
{
    return m_Regrouped ? m_RegroupedCharacters : std::min(m_Vertices.size() / 4, m_CharacterMaterials.size());
}

// Collects the quads by material, in text order within each, and drops the characters marked 0.
// Call it once: afterwards the vertices at 4 * c no longer belong to character c.
void TextLayout::RegroupByMaterial()
{
    dynamic_array<TextVertex> grouped(kMemDynamicArray);
    const size_t characters = CharactersWithVertices();
    m_RegroupedCharacters = characters;
    m_Regrouped = true;
    grouped.reserve(4 * characters);
    for (int32_t material = 1; material <= m_MaterialCount; ++material)
    {
        for (size_t c = 0; c < characters; ++c)
        {
            if (m_CharacterMaterials[c] == material)
                grouped.insert(grouped.end(), m_Vertices.data() + 4 * c, 4);
        }
    }
    m_Vertices.clear();
    m_Vertices.insert(m_Vertices.end(), grouped.data(), grouped.size());
}

// The counts are in characters, four vertices each, and list the groups in the order
// RegroupByMaterial writes them. They come from the marks and not the vertices, so they are the
// same before and after regrouping.
dynamic_array<int32_t> TextLayout::GetMaterialCounts() const
{
    dynamic_array<int32_t> counts(kMemDynamicArray);
    const size_t characters = CharactersWithVertices();
    counts.resize_zeroed(size_t(m_MaterialCount));
    for (size_t c = 0; c < characters; ++c)
    {
        if (m_CharacterMaterials[c] != 0)
            ++counts[m_CharacterMaterials[c] - 1u];
    }
    return counts;
}

// Gives one rectangle for each line a link touches. It needs the final cursor positions, so it
// belongs after Run. The height is the font's own line spacing and does not follow the laid-out
// size.
dynamic_array<Rectf> TextLayout::GetLinkRects() const
{
    dynamic_array<Rectf> rects(kMemDynamicArray);
    const float h = std::floor(m_Font.GetOwner().GetLineSpacing() + 0.5f);
    const int32_t count = int32_t(m_Cursors.size());
    for (const TextLinkRange& link : m_Links)
    {
        int32_t a = std::max(link.start, 0);
        // A cut layout has fewer cursors than the text has characters, so a link may end early or
        // yield nothing.
        const int32_t e = std::min(link.end, count - 1);
        while (a <= e)
        {
            // The last index of the segment whose cursors share a's y.
            int32_t lo = a, hi = e;
            while (lo < hi)
            {
                // Rounding up lets lo = mid make progress when the two are neighbours. The search
                // relies on the cursors of one line being adjacent, and lo starts at a, so a
                // segment holds at least one character.
                const int32_t mid = (lo + hi + 1) / 2;
                if (m_Cursors[size_t(mid)].y == m_Cursors[size_t(a)].y)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            const int32_t b = lo;
            rects.push_back(Rectf(m_Cursors[size_t(a)].x, m_Cursors[size_t(a)].y,
                                  m_Cursors[size_t(b)].x - m_Cursors[size_t(a)].x + m_Advances[size_t(b)], h));
            // The next segment starts on the following line, or the loop ends when the link is
            // used up.
            a = b + 1;
        }
    }
    return rects;
}
} // namespace TextRendering
