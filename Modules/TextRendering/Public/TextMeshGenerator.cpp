/*
 * Lays text out into quad meshes and keeps them in one shared list, so that a repeated request
 * with equal text, font and settings gets the same mesh back. A request is normalised first and
 * then compared with the cached generators; only a miss runs the layout, once, in the constructor.
 * Vertices, cursors and link rectangles are stored independently of any screen position, and the
 * queries add an offset worked out from the caller's rectangle. Collection and flushing destroy
 * generators, after which pointers handed out earlier are dangling.
 */
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Camera/RenderLayers/GUITextureVertices.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace TextRendering
{
namespace
{
// Upper bound on the cursor that GetCursorPosition reads, whatever the length of the text.
constexpr int32_t kMaxCursorIndex = 16382;
// Static buffers use 16-bit indices, which reach vertices 0 to 65535, so a mesh with more vertices
// than this stays on the dynamic path.
constexpr size_t kMaxStaticTextVertices = 65536;

// The list owns its generators through raw pointers: removing an entry without DestroyGenerator
// leaks it. It is constructed on first use.
dynamic_array<TextMeshGeneratorImpl*>& Cache()
{
    static dynamic_array<TextMeshGeneratorImpl*> cache(kMemFont);
    return cache;
}

// Undoes the placement new in TextMeshGenerator::Get; the label must stay the one used for the
// allocation there.
void DestroyGenerator(TextMeshGeneratorImpl* generator)
{
    generator->~TextMeshGeneratorImpl();
    FreeMemory(generator, kMemFont);
}

// Halves round upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2.
float RoundIf(bool round, float value)
{
    return round ? std::floor(value + 0.5f) : value;
}

// Encodes one UTF-16 unit by itself in one to three bytes: 0x41 stays one byte, 0xE9 becomes C3 A9
// and 0x20AC becomes E2 82 AC.
void AppendUTF8(core::string& out, uint32_t unit)
{
    if (unit < 0x80)
    {
        out.push_back(char(unit));
    }
    else if (unit < 0x800)
    {
        out.push_back(char(0xC0 | (unit >> 6)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
    else
    {
        out.push_back(char(0xE0 | (unit >> 12)));
        out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
}
} // namespace

// The text is copied, so the caller's buffer may go once this returns. The font is held by
// reference and read again by GetCursorIndexAtPosition, so it has to outlive such queries; its
// instance ID serves for matching only.
TextMeshGeneratorImpl::TextMeshGeneratorImpl(const uint16_t* text, int32_t length, FontImpl& font, int32_t fontInstanceID,
                                             const TextMeshSettings& settings, int32_t lifetime)
    : m_Lifetime(lifetime), m_Vertices(kMemDynamicArray), m_MaterialCounts(kMemFont), m_Font(fontInstanceID), m_FontImpl(font),
      m_Settings(settings), m_Text(kMemUTF16String), m_Hidden(kMemFont), m_Cursors(kMemFont), m_LinkRects(kMemFont)
{
    // Anchor 9 is a wildcard for requests, not a position. Stored as 0, the mesh can be found
    // later by requests for 0 as well as for 9.
    if (m_Settings.anchor == 9)
        m_Settings.anchor = 0;
    m_Text.resize_uninitialized(size_t(std::max(length, 0)));
    if (length > 0)
        memcpy(m_Text.data(), text, sizeof(uint16_t) * size_t(length));
    Generate();
    // Stamped at birth, so that the next collection does not count the age from frame 0.
    m_LastUsedFrame = CurrentFontFrame();
}

TextMeshGeneratorImpl::~TextMeshGeneratorImpl()
{
    ReleaseStaticBuffers();
}

// The layout pass writes its vertices straight into m_Vertices, while its other results are copied
// out before the pass and its temporary memory end.
void TextMeshGeneratorImpl::Generate()
{
    TextLayoutSettings layout;
    layout.font = &m_FontImpl;
    layout.color = m_Settings.color;
    layout.fontSize = m_Settings.fontSize;
    layout.extentsWidth = m_Settings.wrapWidth;
    layout.richText = m_Settings.richText;
    layout.style = m_Settings.style;
    layout.lineSpacing = m_Settings.lineSpacing;
    layout.roundingScale = m_Settings.pixelsPerPoint;
    layout.alignment = m_Settings.alignment;
    layout.tabSize = int32_t(m_Settings.tabSize);
    layout.pixelCorrect = m_Settings.pixelCorrect;
    TextLayout pass(m_Text.data(), int32_t(m_Text.size()), layout, m_Vertices, kMemTempAlloc);
    pass.Prepare();
    pass.Run();
    // Has to come before the counts are used: DrawSubmesh finds a material's glyphs by summing the
    // counts of the materials before it, which needs each material's quads in one run.
    pass.RegroupByMaterial();
    m_Rect = pass.GetRect();
    m_Cursors.clear();
    m_Cursors.insert(m_Cursors.end(), pass.GetCursors().data(), pass.GetCursors().size());
    m_MaterialCounts = pass.GetMaterialCounts();
    m_Hidden.clear();
    m_Hidden.insert(m_Hidden.end(), pass.GetHiddenCharacters().data(), pass.GetHiddenCharacters().size());
    m_LinkRects = pass.GetLinkRects();
}

// Expects settings already normalised by Get, since the stored ones are. Floats must be exactly
// equal, and the length is compared before memcmp so that the stored text is never read past its
// end. The lifetime takes no part.
bool TextMeshGeneratorImpl::Matches(const uint16_t* text, int32_t length, int32_t fontInstanceID, const TextMeshSettings& s) const
{
    const TextMeshSettings& m = m_Settings;
    return m_Font == fontInstanceID && (s.anchor == 9 || s.anchor == m.anchor) && s.alignment == m.alignment &&
           s.wrapWidth == m.wrapWidth && s.tabSize == m.tabSize && s.lineSpacing == m.lineSpacing && length == int32_t(m_Text.size()) &&
           (length == 0 || memcmp(text, m_Text.data(), sizeof(uint16_t) * size_t(length)) == 0) && s.fontSize == m.fontSize &&
           s.pixelsPerPoint == m.pixelsPerPoint && s.style == m.style && s.richText == m.richText && s.pixelCorrect == m.pixelCorrect &&
           memcmp(&s.color, &m.color, sizeof(ColorRGBA)) == 0;
}

// Anchors run in rows of three: the column is anchor % 3 and the row anchor / 3. Only the height
// of the mesh is subtracted; x is the left edge, middle or right edge of the rectangle itself. For
// a rectangle at (10, 20) of 100 by 50 and a mesh 20 high, anchor 4 gives (60, 35) and anchor 8
// gives (110, 50).
Vector2f TextMeshGeneratorImpl::GetAlignmentOffset(const Rectf& r) const
{
    const float h = m_Rect.height;
    float x = r.x, y = r.y;
    switch (m_Settings.anchor)
    {
    case 1:
    case 4:
        x = r.x + r.width / 2.0f;
        break;
    case 2:
    case 5:
    case 8:
        x = r.x + r.width;
        break;
    case 7:
        x = (r.x + (r.x + r.width)) / 2.0f;
        break;
    default:
        break;
    }
    if (m_Settings.anchor >= 3 && m_Settings.anchor <= 5)
        y = r.y + (r.height - h) / 2.0f;
    else if (m_Settings.anchor >= 6 && m_Settings.anchor <= 8)
        y = r.y + r.height - h;
    return Vector2f(RoundIf(m_Settings.pixelCorrect, x), RoundIf(m_Settings.pixelCorrect, y));
}

Vector2f TextMeshGeneratorImpl::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    if (m_Cursors.empty())
        return GetAlignmentOffset(rect);
    const int32_t last = std::min(int32_t(m_Cursors.size()) - 1, kMaxCursorIndex);
    // Clamps the index to the text and to the cursors that exist: with 5 characters and 6 cursors,
    // index 50 reads cursor 5 and index -3 reads cursor 0.
    const int32_t at = index < 0 ? 0 : std::min(index, std::min(int32_t(m_Text.size()), last));
    const Vector2f offset = GetAlignmentOffset(rect);
    return Vector2f(m_Cursors[size_t(at)].x + offset.x, m_Cursors[size_t(at)].y + offset.y);
}

// Binary search over the cursors, which relies on their being ordered by line and then by x. A
// cursor's line covers y from c.y up to, but not including, c.y + lh; within the line the nearest
// cursor wins, split at the midpoints between neighbours.
int32_t TextMeshGeneratorImpl::GetCursorIndexAtPosition(const Rectf& rect, Vector2f p) const
{
    const Vector2f offset = GetAlignmentOffset(rect);
    const Vector2f d(p.x - offset.x, p.y - offset.y);
    const int32_t fontSize = m_FontImpl.GetOwner().GetFontSize();
    const int32_t size = std::min(m_Settings.fontSize, kMaxFontRequestSize);
    float lh = m_FontImpl.GetOwner().GetLineSpacing();
    // Scales the font's own line spacing to the requested size: a spacing of 18 at size 16 becomes
    // 36 at size 32. A size of 0 on either side leaves it unscaled, which also avoids dividing by
    // zero.
    if (size != 0 && fontSize != 0)
        lh = lh * float(size) / float(fontSize);
    lh = RoundIf(m_Settings.pixelCorrect, lh);
    const float m = d.y - lh;
    int32_t lo = 0, hi = int32_t(m_Cursors.size()) - 1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const Vector2f& c = m_Cursors[size_t(mid)];
        if (m >= c.y)
        {
            lo = mid + 1;
            continue;
        }
        if (d.y < c.y)
        {
            hi = mid - 1;
            continue;
        }
        const bool nextOnLine = mid + 1 < int32_t(m_Cursors.size()) && m_Cursors[size_t(mid) + 1].y == c.y;
        const bool previousOnLine = mid > 0 && m_Cursors[size_t(mid) - 1].y == c.y;
        // A neighbour on another line must not set the midpoint, so a far-off x stands in for it
        // and the first and last cursors of a line take the space beyond them. With cursors at x
        // 0, 10 and 20, a point at 14 picks the second, because the midpoints around it are 5 and
        // 15.
        const float nextX = nextOnLine ? m_Cursors[size_t(mid) + 1].x : 10000.0f;
        const float previousX = previousOnLine ? m_Cursors[size_t(mid) - 1].x : -10000.0f;
        if (d.x > (c.x + nextX) / 2.0f)
            lo = mid + 1;
        else if (d.x >= (c.x + previousX) / 2.0f)
            return mid;
        else
            hi = mid - 1;
    }
    // No cursor claimed the point, as when it lies above or below the text; hi is then the last
    // cursor before it, or -1, which becomes 0. An empty cursor list ends here too.
    return std::max(hi, 0);
}

// The ends may come in either order and out of range; the larger one is exclusive, so (5, 2)
// yields characters 2, 3 and 4. Characters the layout reported as hidden are left out.
core::string TextMeshGeneratorImpl::GetSelectedText(int32_t from, int32_t to) const
{
    core::string out;
    const int32_t begin = std::max(std::min(from, to), 0), end = std::min(std::max(from, to), int32_t(m_Text.size()));
    for (int32_t i = begin; i < end; ++i)
    {
        if (std::find(m_Hidden.begin(), m_Hidden.end(), i) != m_Hidden.end())
            continue;
        AppendUTF8(out, m_Text[size_t(i)]);
    }
    return out;
}

// Shifts copies, not the stored rectangles, so one mesh can serve several positions.
dynamic_array<Rectf> TextMeshGeneratorImpl::GetLinkRects(const Rectf& rect) const
{
    dynamic_array<Rectf> rects(kMemDynamicArray);
    const Vector2f offset = GetAlignmentOffset(rect);
    for (const Rectf& link : m_LinkRects)
        rects.push_back(Rectf(link.x + offset.x, link.y + offset.y, link.width, link.height));
    return rects;
}

namespace
{
GfxBuffer* CreateStaticTextBuffer(GfxDevice& device, size_t size, uint32_t stride, uint32_t target)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.target = target;
    desc.usage = kGfxBufferUsageStatic;
    return device.CreateBuffer(desc);
}
} // namespace

// Does its work once and returns true at once on later calls. False means that the caller has to
// draw another way; a failed creation is tried again at the next draw.
bool TextMeshGeneratorImpl::MakeStaticBuffers(GfxDevice& device)
{
    if (m_StaticVertices)
        return true;
    if (m_Vertices.size() > kMaxStaticTextVertices || m_Vertices.empty())
        return false;
    m_StaticVertices = CreateStaticTextBuffer(device, sizeof(TextVertex) * m_Vertices.size(), sizeof(TextVertex), kGfxBufferTargetVertex);
    if (!m_StaticVertices)
        return false;
    device.UpdateBuffer(m_StaticVertices, m_Vertices.data(), 0);
    const size_t quads = m_Vertices.size() / 4;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.reserve(6 * quads);
    for (size_t q = 0; q < quads; ++q)
    {
        const uint16_t b = uint16_t(4 * q);
        // Splits each quad into two triangles that share the edge from corner 0 to corner 2; the
        // second quad gives 5, 6, 4 and 6, 7, 4.
        const uint16_t order[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
        indices.insert(indices.end(), order, 6);
    }
    m_StaticIndices = CreateStaticTextBuffer(device, sizeof(uint16_t) * indices.size(), sizeof(uint16_t), kGfxBufferTargetIndex);
    if (!m_StaticIndices)
    {
        // Both buffers exist or neither does. The early return above tests the vertex buffer
        // alone, so leaving it behind would lead to a draw without indices.
        device.DeleteBuffer(m_StaticVertices);
        m_StaticVertices = nullptr;
        return false;
    }
    device.UpdateBuffer(m_StaticIndices, indices.data(), 0);
    return true;
}

void TextMeshGeneratorImpl::ReleaseStaticBuffers()
{
    if (!m_StaticVertices && !m_StaticIndices)
        return;
    // A generator can outlive the device; then there is nothing to delete through, and the
    // pointers are just dropped.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (m_StaticVertices)
            device.DeleteBuffer(m_StaticVertices);
        if (m_StaticIndices)
            device.DeleteBuffer(m_StaticIndices);
    }
    m_StaticVertices = m_StaticIndices = nullptr;
}

// Material is an index into the per-material glyph counts. One out of range, one without glyphs,
// or counts that exceed the vertices draw nothing.
void TextMeshGeneratorImpl::DrawSubmesh(GfxDevice& device, uint32_t channels, int32_t material)
{
    if (material < 0 || size_t(material) >= m_MaterialCounts.size() || m_MaterialCounts[size_t(material)] == 0)
        return;
    uint32_t earlier = 0;
    for (int32_t m = 0; m < material; ++m)
        earlier += uint32_t(m_MaterialCounts[size_t(m)]);
    const uint32_t glyphs = uint32_t(m_MaterialCounts[size_t(material)]);
    if (4 * size_t(earlier + glyphs) > m_Vertices.size())
        return;
    VertexDeclaration* declaration = GetGUITextureVertexDeclaration(device, channels);
    // The flag belongs to the whole mesh, not to a material: once one material has been drawn, the
    // next draw of any of them tries the static buffers. Text drawn a single time thus never pays
    // for them.
    if (m_DrawnBefore && MakeStaticBuffers(device))
    {
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        // Six 2-byte indices per glyph make 12 bytes: with 3 glyphs before this material, its
        // indices start at byte 36 and its vertices at 12.
        range.firstIndexByte = 12 * earlier;
        range.indexCount = 6 * glyphs;
        // The indices count from the mesh's first vertex already.
        range.firstVertex = 4 * earlier;
        range.vertexCount = 4 * glyphs;
        GfxBuffer* const streams[1] = {m_StaticVertices};
        const int32_t strides[1] = {int32_t(sizeof(TextVertex))};
        device.DrawBuffers(m_StaticIndices, sizeof(uint16_t), streams, strides, 1, &range, 1, declaration);
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* unusedIndices = nullptr;
    const uint32_t n = 4 * glyphs;
    // Asks for no indices, as the quad topology takes the four vertices of each glyph in order.
    if (vbo.GetChunk(sizeof(TextVertex), n, sizeof(uint16_t), 0, kPrimitiveQuads, &vertices, &unusedIndices) && vertices)
    {
        memcpy(vertices, m_Vertices.data() + 4 * size_t(earlier), sizeof(TextVertex) * n);
        vbo.ReleaseChunk(n, 0);
        vbo.DrawChunk(declaration);
    }
    m_DrawnBefore = true;
}

// The pointer returned stays owned by the cache. On a hit the generator keeps the lifetime it was
// made with, and the one passed here is ignored.
TextMeshGeneratorImpl* TextMeshGenerator::Get(const uint16_t* text, int32_t length, FontImpl* font, const TextMeshSettings& asked,
                                              int32_t lifetime)
{
    if (!font)
    {
        static Font* defaultFont = nullptr;
        if (!defaultFont)
            defaultFont = GetDefaultFont();
        if (!defaultFont)
            return nullptr;
        font = &defaultFont->GetImpl();
    }
    TextMeshSettings settings = asked;
    // Takes the alignment from the anchor's column, so anchor 5 becomes 2, right. This and the
    // changes below must precede the search, because Matches compares with normalised settings.
    if (settings.alignment == 3 && settings.anchor >= 0 && settings.anchor <= 8)
        settings.alignment = settings.anchor % 3;
    const bool dynamic = font->IsDynamic();
    const bool overrides = settings.fontSize != 0 || settings.style != 0;
    // Fonts that are not dynamic ignore size and style, so clearing both lets requests that differ
    // only in these share one mesh.
    settings.fontSize = dynamic ? std::min(settings.fontSize, kMaxFontRequestSize) : 0;
    if (!dynamic)
        settings.style = 0;
    const int32_t fontID = font->GetOwner().GetInstanceID();
    for (TextMeshGeneratorImpl* generator : Cache())
    {
        if (generator->Matches(text, length, fontID, settings))
        {
            generator->m_LastUsedFrame = CurrentFontFrame();
            return generator;
        }
    }
    // Reached only on a miss, so a cached text does not repeat the warning every frame.
    if (!dynamic && overrides)
        SubmitLogEntry(MakeLogEntry("Font size and style overrides are only supported for dynamic fonts.", kLogModeWarningWithFileLine,
                                    "Modules/TextRendering/Public/TextMeshGenerator.cpp", __LINE__));
    void* memory = AllocateMemory(sizeof(TextMeshGeneratorImpl), alignof(TextMeshGeneratorImpl), kMemFont, 0,
                                  "Modules/TextRendering/Public/TextMeshGenerator.cpp", __LINE__);
    TextMeshGeneratorImpl* generator = new (memory) TextMeshGeneratorImpl(text, length, *font, fontID, settings, lifetime);
    Cache().push_back(generator);
    return generator;
}

void TextMeshGenerator::Flush()
{
    for (TextMeshGeneratorImpl* generator : Cache())
        DestroyGenerator(generator);
    Cache().clear();
}

// A generator survives while its age is at most its lifetime: last used in frame 100 with a
// lifetime of 5, it is kept in frame 105 and destroyed in 106.
void TextMeshGenerator::GarbageCollect()
{
    dynamic_array<TextMeshGeneratorImpl*>& cache = Cache();
    const int32_t frame = CurrentFontFrame();
    // Runs backwards so that erasing an entry moves only those already visited.
    for (size_t i = cache.size(); i-- > 0;)
    {
        if (frame - cache[i]->m_LastUsedFrame > cache[i]->m_Lifetime)
        {
            DestroyGenerator(cache[i]);
            cache.erase(cache.data() + i);
        }
    }
}

size_t TextMeshGenerator::GetCacheSize()
{
    return Cache().size();
}

// Requests the glyphs first, so that the advances below can be read. A total equal to the width
// still fits: three advances of 10 in a width of 20 give 2. A character without an advance yields
// -1 only if the loop reaches it before the width is exceeded.
int32_t TextMeshGenerator::GetCharacterCountFittingWidth(FontImpl& font, const uint16_t* text, int32_t length, int32_t size,
                                                         int32_t style, float width)
{
    RequestCharactersInTexture(font, text, length, size, style, nullptr, 0, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = font.GetCharacterAdvance(text[i], size, style, nullptr);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}
} // namespace TextRendering
