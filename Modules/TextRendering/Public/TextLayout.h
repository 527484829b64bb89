#pragma once
// The layout engine: one UTF-16 string with one font into glyph quads (four
// vertices per character), a cursor and advance per character and one record
// per line; words wrap inside a width, lines align and stack from the font's
// metrics, and rich-text tags change style, colour, size and material. One
// instance per pass, built on the caller's stack. Coordinates grow right and
// down.
#include <cstdint>
#include <limits>
#include "Modules/TextRendering/Public/RichTextTags.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class FontImpl;
struct CharacterInfo;

struct TextVertex
{
    float x, y, z;
    ColorRGBA color;
    float u, v;
};
static_assert(sizeof(TextVertex) == 24);

struct TextLine
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};

struct TextLayoutSettings
{
    FontImpl* font = nullptr;
    ColorRGBA color{255, 255, 255, 255};
    int32_t fontSize = 0; // 0: the font's own
    float extentsWidth = 0.0f; // 0 or less: no wrapping
    float extentsHeight = 3.4028235e38f;
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float roundingScale = 1.0f;
    float sizeRatio = 1.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    int32_t tabSize = 4;
    bool pixelCorrect = true;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextLayout
{
public:
    TextLayout(const uint16_t* text, int32_t length, const TextLayoutSettings& settings, dynamic_array<TextVertex>& vertices,
               MemLabelId label);

    void Prepare();
    bool Run();

    Rectf GetRect() const;
    // Keeps only glyphs and quads, grouped by material.
    void RegroupByMaterial();
    dynamic_array<Rectf> GetLinkRects() const;

    const dynamic_array<Vector2f>& GetCursors() const { return m_Cursors; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<int32_t>& GetHiddenCharacters() const { return m_Hidden; }
    const dynamic_array<TextLine>& GetLines() const { return m_Lines; }
    const dynamic_array<RichTextTag>& GetTags() const { return m_Tags; }
    const dynamic_array<TextLinkRange>& GetLinks() const { return m_Links; }
    // Glyphs per material index.
    dynamic_array<int32_t> GetMaterialCounts() const;
    uint32_t GetErrors() const { return m_Errors; }
    int32_t GetPixelSize() const { return m_PixelSize; }
    bool Succeeded() const { return m_Success; }

private:
    struct Format
    {
        int32_t style;
        ColorRGBA color;
        int32_t size;
        int32_t material;
    };

    float Round(float value) const;
    // The glyph for c at the format, through a small cache of recent lookups
    // keyed by the character and the format's stamp (FormatStamp).
    struct CachedGlyph;
    const CachedGlyph& LookupGlyph(uint16_t c, uint64_t formatStamp, int32_t size, int32_t style, bool collectErrors);
    const CachedGlyph& FillGlyph(CachedGlyph& cached, uint16_t c, uint64_t key, int32_t size, int32_t style, bool collectErrors);
    // A stamp for the size and style, the same as the last one's when they match.
    uint64_t FormatStamp(int32_t size, int32_t style);
    void FillGlyphQuad(CachedGlyph& cached);
    float TopSize() const { return float(m_Formats.back().size); }
    float MetricAtSize(float metric, float size) const;
    // The cursor's ascent at the current top size, kept for the last size asked.
    float CursorAscent();
    void ApplyTags(int32_t& i);
    void DrawQuad(const RichTextTag& tag, int32_t i);
    // Lays out the glyphs and spaces from i on, up to the next tab, line end
    // or tag, with the run's one format; i ends at the last one laid out.
    // False when a wrap ran out of room.
    bool LayOutRun(int32_t& i);
    // The run's loop for texts of one size or not, and fonts with kerning pairs or not.
    template <bool kUniformSize, bool kKerning>
    bool LayOutRunOf(int32_t& i);
    bool Tab(int32_t i);
    bool LineFeed(int32_t i);
    bool Wrap(int32_t i);
    // Stacks the line [first, end) and moves it by the advance, and across by
    // the alignment's shift when alignShift is set: the move is kept and made
    // when the vertices and cursors are written.
    bool FinishLine(int32_t first, int32_t end, float& advance, const float* alignShift);
    // The alignment's horizontal shift of a line; false when it has none.
    bool AlignShift(int32_t first, int32_t lastContent, float& dx) const;
    void MarkMaterial(int32_t i, int32_t material);
    // The pass before the vertices are written; Run writes them after it.
    bool LayOut();
    // The texture corners of a quad, in vertex order, kept for the vertices.
    uint32_t AddTextureCorners(const Rectf& uv, bool flipped);
    void PushQuad(float left, float top, float right, float bottom, uint32_t corners, ColorRGBA color);
    void PushPenVertices();
    // The cursor height at the pen height and top size.
    float KnownCursorY();
    void SetCursor(int32_t i);
    void WordStartAt(int32_t i);
    void MoveCharacters(int32_t first, int32_t end, float dx, float dy);
    // Each character's four vertices from its quad, texture corners and colour,
    // its line's move added to the quad on the way.
    void WriteVertices();
    void WriteVerticesWithLanes();
    void WriteVerticesAvx2();
    // The finished lines' moves added to their characters' cursors.
    void MoveFinishedLineCursors();

    dynamic_array<uint16_t> m_Text;
    int32_t m_Length;
    TextLayoutSettings m_Settings;
    FontImpl& m_Font;
    int32_t m_PixelSize;
    int32_t m_TabWidth = 0;
    int32_t m_FontSize = 0;
    float m_AscentSize = std::numeric_limits<float>::quiet_NaN(); // matches no size
    float m_AscentAtSize = 0.0f;
    // The glyph texture's size when quads grow by half a texel; 0 when they don't.
    float m_PaddingTextureWidth = 0.0f;
    float m_PaddingTextureHeight = 0.0f;
    dynamic_array<TextVertex>& m_Vertices;
    // Per character while laying out: its quad's edges (its four vertices take
    // their x from left and right and their y from top and bottom, so a line's
    // moves add to four numbers, not eight), its colour and texture corners.
    struct Quad
    {
        float left, right, top, bottom;
    };
    struct QuadLook
    {
        ColorRGBA color;
        uint32_t corners; // index into m_TextureCorners
    };
    struct TextureCorners
    {
        Vector2f uv[4];
    };
    // One quad per character, in character order: m_QuadCount of them so far.
    dynamic_array<Quad> m_Quads;
    dynamic_array<QuadLook> m_QuadLooks;
    size_t m_QuadCount = 0;
    // A finished line's move, in line order. It is the last move its
    // characters take, so it waits for the one pass that writes them: each
    // edge and cursor still gets the same single add. The ends are the quad
    // and cursor counts when the line ended.
    struct LineMove
    {
        size_t first, quadEnd, cursorEnd;
        float dx, dy;
    };
    dynamic_array<LineMove> m_LineMoves;
    dynamic_array<TextureCorners> m_TextureCorners;
    dynamic_array<RichTextTag> m_Tags;
    dynamic_array<TextLinkRange> m_Links;
    dynamic_array<Vector2f> m_Cursors;
    dynamic_array<float> m_Advances;
    // Per character: the size its line's height follows; left unwritten when
    // every character has the layout's own size.
    dynamic_array<float> m_Sizes;
    bool m_UniformSize = false;
    // Per character: 1 + the material of its glyph or quad, 0 for none.
    dynamic_array<uint8_t> m_CharacterMaterials;
    int32_t m_MaterialCount = 0;
    // The characters that laid out four vertices each, counted before
    // regrouping dropped the vertices of spaces, tabs and line ends.
    size_t m_RegroupedCharacters = 0;
    bool m_Regrouped = false;
    size_t CharactersWithVertices() const;
    dynamic_array<int32_t> m_Hidden;
    dynamic_array<TextLine> m_Lines;
    dynamic_array<Format> m_Formats;
    float m_MinY = 3.4028235e38f;
    float m_MaxY = 0.0f;
    float m_MaxLineWidth = 0.0f;
    float m_PenX = 0.0f, m_PenY = 0.0f, m_PenZ = 0.0f;
    // The cursor height at the pen height and top size, until either changes (a line ends, a tag
    // pushes or pops a format).
    float m_CursorY = 0.0f;
    bool m_CursorYKnown = false;
    size_t m_NextTag = 0;
    int32_t m_PreviousChar = -1;
    int32_t m_WordStart = 0;
    float m_WordStartX = 0.0f;
    int32_t m_LineStart = 0;
    int32_t m_LastContent = -1;
    int32_t m_WhitespaceRun = 0;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_PreviousDescent = 0.0f;
    // A line's metrics at the size its height follows, kept for the last size.
    float m_LineMetricsSize = std::numeric_limits<float>::quiet_NaN(); // matches no size
    float m_LineAscent = 0.0f;
    float m_LineDescent = 0.0f;
    float m_LineSpacingAtSize = 0.0f;
    uint32_t m_Errors = 0;
    bool m_Success = true;

    // A glyph record with its quad's pen-free edges, the pen's step over it and
    // its texture corners; the edges and the step are four lanes each, so a
    // quad and a pen move are one add (the step's y lanes are -0, which keeps
    // every y as it is).
    struct alignas(16) CachedGlyph
    {
        float left, right, top, bottom;
        float advance, advanceAgain, keepY, keepYAgain;
        uint64_t key; // the format's stamp above the character; 0 for none
        const CharacterInfo* info;
        uint32_t corners;
        bool flipped;
    };
    // Emptied when a pass starts.
    CachedGlyph m_GlyphCache[128];
    uint64_t m_FormatStamp = 0;
    int32_t m_StampedSize = 0;
    int32_t m_StampedStyle = 0;
};
} // namespace TextRendering
