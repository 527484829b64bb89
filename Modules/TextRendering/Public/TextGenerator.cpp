/*
 * Lays a text out, searching for the largest fitting size if asked, and converts the result into
 * UI vertices, character records and line records. Populate runs a fresh TextLayout for each size
 * it tries and copies the last one into the member arrays. ComputeTextAnchorOffset supplies the
 * shift that puts the pivot at the origin, and the copy then turns the layout's downward y into an
 * upward one.
 */
#include "Modules/TextRendering/Public/TextGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/RichTextTags.h"
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Runtime/Utilities/UTF16String.h"

namespace TextRendering
{
namespace
{
constexpr float kUnboundedExtent = 3.4028235e38f;

int32_t CappedSize(float size)
{
    return std::min(SaturatingFloatToInt(std::floor(size)), kMaxFontRequestSize);
}
} // namespace

// The column and row come from anchor % 3 and anchor / 3. The layout has already aligned its lines
// about x = 0, so r.x plays no part. Anchor 4 in a 100 by 50 rectangle with a centre pivot and r
// of height 20 at y 0 gives x = 50 - 50 = 0 and y = 15 - 25 = -10.
Vector2f ComputeTextAnchorOffset(float width, float height, const Rectf& r, int32_t anchor, Vector2f pivot, bool round)
{
    const int32_t column = anchor <= 8 ? anchor % 3 : 0;
    const int32_t row = anchor <= 8 ? anchor / 3 : -1;
    float x = (column == 1 ? width / 2.0f : column == 2 ? width : 0.0f) - pivot.x * width;
    float y = 0.0f;
    if (row == 0)
        y = -r.y;
    else if (row == 1)
        y = (height - r.height) / 2.0f - r.y;
    else if (row == 2)
        y = height - (r.y + r.height);
    y -= (1.0f - pivot.y) * height;
    if (round)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

TextGenerator::TextGenerator() : m_Vertices(kMemDynamicArray), m_Characters(kMemDynamicArray), m_Lines(kMemDynamicArray)
{
}

bool TextGenerator::Populate(const char* utf8Text, Font* font, const TextGenerationSettings& s, uint32_t& error)
{
    error = 0;
    // After a failed call the counts report 0, while the arrays still hold the previous result.
    m_Valid = false;
    if (!font)
    {
        error = kFontErrorNoFont;
        return false;
    }
    FontImpl& impl = font->GetImpl();
    // The small addition absorbs rounding when a text exactly fills its box. It also keeps an
    // extent of 0 positive, as the layout takes a width of 0 to mean no wrapping.
    const float w = s.generationExtents.x * s.scaleFactor + 0.0001f;
    const float h = s.generationExtents.y * s.scaleFactor + 0.0001f;
    const float layoutWidth = s.horizontalOverflow == 1 ? kUnboundedExtent : w;
    const float layoutHeight = s.verticalOverflow == 1 ? kUnboundedExtent : h;
    const bool bestFit = s.resizeTextForBestFit && !(s.horizontalOverflow == 1 && s.verticalOverflow == 1);

    // A fixed font without a requested size stays at 0, and the layout then falls back to the
    // font's own size.
    const int32_t size = s.fontSize != 0 ? s.fontSize : (impl.IsDynamic() ? font->GetFontSize() : 0);
    const int32_t first = CappedSize(float(size) * s.scaleFactor);
    int32_t lo = CappedSize(float(s.resizeTextMinSize) * s.scaleFactor);
    int32_t hi = CappedSize(float(std::max(s.resizeTextMinSize, s.resizeTextMaxSize)) * s.scaleFactor);
    const int32_t firstSize = bestFit ? (first < lo ? lo : std::min(first, hi)) : first;

    const UTF16String text(utf8Text, kMemUTF16String);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.GetText());
    int32_t g = firstSize;
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    for (;;)
    {
        TextLayoutSettings layoutSettings;
        layoutSettings.font = &impl;
        layoutSettings.color = s.color;
        layoutSettings.fontSize = firstSize;
        layoutSettings.sizeRatio = firstSize != 0 ? float(g) / float(firstSize) : 1.0f;
        layoutSettings.extentsWidth = layoutWidth;
        layoutSettings.extentsHeight = layoutHeight;
        layoutSettings.richText = s.richText;
        layoutSettings.style = s.fontStyle;
        layoutSettings.scaleFactor = s.scaleFactor;
        layoutSettings.lineSpacing = s.lineSpacing;
        layoutSettings.roundingScale = 1.0f;
        layoutSettings.alignment = s.textAnchor <= 8 ? s.textAnchor % 3 : 0;
        layoutSettings.tabSize = 4;
        layoutSettings.pixelCorrect = true;
        layoutSettings.generateOutOfBounds = s.generateOutOfBounds;
        layoutSettings.alignByGeometry = s.alignByGeometry;
        TextLayout layout(units, text.GetLength(), layoutSettings, vertices, kMemTempAlloc);
        layout.Prepare();
        const bool ok = layout.Run();
        error |= layout.GetErrors();
        // Binary search for the largest size that fits. With lo 10, hi 40 and a first size of 14
        // that fits, lo becomes 14 and g 27; if 27 fails, hi becomes 26 and g 20. Rounding up
        // makes lo = g progress when the two are neighbours. When they meet, one more pass lays
        // the text out at g, and lo is used even if it does not fit.
        if (bestFit && lo < hi)
        {
            if (ok)
                lo = g;
            else
                hi = g - 1;
            g = (lo + hi + 1) / 2;
            continue;
        }

        m_FontSizeUsedForBestFit = g;
        const Rectf r = layout.GetRect();
        m_RectWidth = s.updateBounds && s.horizontalOverflow == 1 ? r.width : w;
        m_RectHeight = s.updateBounds && s.verticalOverflow == 1 ? r.height : h;
        // Regrouping drops the quads of spaces and hidden characters, so after a layout that did
        // not fit the vertices stay in text order with four per character.
        if (ok)
            layout.RegroupByMaterial();
        const Vector2f o = ComputeTextAnchorOffset(m_RectWidth, m_RectHeight, r, s.textAnchor, s.pivot, true);

        m_Vertices.resize_uninitialized(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const TextVertex& v = vertices[i];
            UIVertex& out = m_Vertices[i];
            out.position = Vector3f(v.x + o.x, -(v.y + o.y), v.z);
            out.normal = Vector3f(0.0f, 0.0f, -1.0f);
            out.tangent[0] = 1.0f;
            out.tangent[1] = out.tangent[2] = 0.0f;
            out.tangent[3] = -1.0f;
            out.color = v.color;
            out.uv0 = Vector2f(v.u, v.v);
            out.uv1 = out.uv2 = out.uv3 = Vector2f(0.0f, 0.0f);
        }
        const dynamic_array<Vector2f>& cursors = layout.GetCursors();
        const dynamic_array<float>& advances = layout.GetAdvances();
        // There is one record more than the text has units, for the line end that closes the text,
        // unless the layout was cut.
        m_Characters.resize_uninitialized(cursors.size());
        for (size_t i = 0; i < cursors.size(); ++i)
            m_Characters[i] = UICharInfo{Vector2f(cursors[i].x + o.x, -(cursors[i].y + o.y)), i < advances.size() ? advances[i] : 0.0f};
        const dynamic_array<TextLine>& lines = layout.GetLines();
        m_Lines.resize_uninitialized(lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            m_Lines[i] = UILineInfo{lines[i].startCharIdx, lines[i].height, -(lines[i].topY + o.y), lines[i].leading};
        // Text that overflowed its box still counts as a valid result.
        m_Valid = true;
        return true;
    }
}
} // namespace TextRendering
