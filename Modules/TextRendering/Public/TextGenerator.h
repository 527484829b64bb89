#pragma once
// The native object behind scripts' text generators: one Populate lays a text
// out with the layout engine, anchors it in a rectangle around a pivot and
// keeps the result as UI vertices, character records and line records, the
// byte layouts the managed lists hold.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class Font;

struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    float tangent[4];
    ColorRGBA color;
    Vector2f uv0, uv1, uv2, uv3;
};
static_assert(sizeof(UIVertex) == 76);

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16);

struct TextGenerationSettings
{
    ColorRGBA color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = false;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 10;
    int32_t resizeTextMaxSize = 40;
    int32_t verticalOverflow = 0; // 1: overflow
    int32_t horizontalOverflow = 0; // 1: overflow
    bool updateBounds = false;
    int32_t textAnchor = 0; // 0..8, row by row
    Vector2f generationExtents{0.0f, 0.0f};
    Vector2f pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
public:
    TextGenerator();

    // Error bits: 4 without a font; 1 and 2 for size and style asked of a fixed font.
    bool Populate(const char* utf8Text, Font* font, const TextGenerationSettings& settings, uint32_t& error);

    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    Rectf GetRectExtents() const { return Rectf(0.0f, 0.0f, m_RectWidth, m_RectHeight); }
    int32_t GetCharacterCount() const { return m_Valid ? int32_t(m_Characters.size()) : 0; }
    int32_t GetLineCount() const { return m_Valid ? int32_t(m_Lines.size()) : 0; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    bool IsValid() const { return m_Valid; }

private:
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    bool m_Valid = false;
    float m_RectWidth = 0.0f;
    float m_RectHeight = 0.0f;
    int32_t m_FontSizeUsedForBestFit = 0;
};

// The offset that anchors a laid-out rect in a W × H rectangle around a pivot.
Vector2f ComputeTextAnchorOffset(float width, float height, const Rectf& layoutRect, int32_t anchor, Vector2f pivot, bool round);
} // namespace TextRendering
