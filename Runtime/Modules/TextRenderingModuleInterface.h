#pragma once
// What other modules ask of the text rendering module: cached text meshes
// for a text and its settings, and the questions an editing GUI asks of them.
// Generators stay opaque here; they live until the next frame's collection.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class Object;

// What a GUI needs to know of a font to size and draw text with it.
struct TextFontMetrics
{
    float lineSpacing = 0.0f;
    int32_t fontSize = 0;
    // The glyph texture's instance ID; 0 when it has none.
    int32_t texture = 0;
};

class TextRenderingModule
{
public:
    // The cached generator (made when none matches); null without a font and
    // without the default font. The font is a text rendering font or null;
    // sizeAndStyle holds the font size in its low and the style bits in its
    // high 32 bits.
    virtual void* GetGenerator(const uint16_t* text, int32_t length, Object* font, int32_t anchor, int32_t alignment, bool richText,
                               bool pixelCorrect, ColorRGBA color, float wrapWidth, float tabSize, float lineSpacing,
                               float pixelsPerPoint, uint64_t sizeAndStyle, int32_t lifetime) = 0;
    virtual Vector2f GetCursorPosition(void* generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(void* generator, const Rectf& rect, Vector2f point) = 0;
    // Destroys every cached generator.
    virtual void Flush() = 0;
    virtual int32_t GetCharacterCountFittingWidth(Object* font, const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                                  float width) = 0;
    virtual core::string GetSelectedText(void* generator, int32_t from, int32_t to) = 0;
    virtual dynamic_array<Rectf> GetLinkRects(void* generator, const Rectf& rect) = 0;
    // The built-in font; null when the built-in resources lack it.
    virtual Object* GetBuiltinFont() = 0;
    // False, leaving the metrics alone, when the object is not a text rendering font.
    virtual bool GetFontMetrics(Object* font, TextFontMetrics& metrics) = 0;
    // The laid-out text's size: its preferred width and height.
    virtual Vector2f GetPreferredSize(void* generator) = 0;
    // Where the text's top left goes inside the rect for the generator's anchor.
    virtual Vector2f GetAlignmentOffset(void* generator, const Rectf& rect) = 0;
    // Draws the glyphs of the font's first material with the device's current state.
    virtual void DrawGlyphs(void* generator, GfxDevice& device, uint32_t channels) = 0;

protected:
    ~TextRenderingModule() = default;
};
