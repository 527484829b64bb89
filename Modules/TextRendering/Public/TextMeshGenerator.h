#pragma once
// The cache of generated text meshes: text drawn every frame by the engine
// itself (the immediate-mode GUI, GUI text) is laid out once per text and
// settings and kept while it is asked for. A generator answers cursor,
// selection and link questions and draws its glyphs per material: first
// through the device's dynamic vertex buffer, from static buffers of its own
// once drawn again. Main thread only; callers keep no generator across frames.
#include <cstdint>
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Runtime/Containers/CoreString.h"

class GfxDevice;
struct GfxBuffer;

namespace TextRendering
{
class FontImpl;

struct TextMeshSettings
{
    int32_t anchor = 0; // 0..8; 9 matches any
    int32_t alignment = 0; // 0 left, 1 centre, 2 right, 3 by anchor
    bool richText = true;
    bool pixelCorrect = true;
    ColorRGBA color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    float pixelsPerPoint = 1.0f;
    int32_t style = 0;
};

class TextMeshGeneratorImpl
{
public:
    TextMeshGeneratorImpl(const uint16_t* text, int32_t length, FontImpl& font, int32_t fontInstanceID, const TextMeshSettings& settings,
                          int32_t lifetime);
    ~TextMeshGeneratorImpl();
    TextMeshGeneratorImpl(const TextMeshGeneratorImpl&) = delete;
    TextMeshGeneratorImpl& operator=(const TextMeshGeneratorImpl&) = delete;

    bool Matches(const uint16_t* text, int32_t length, int32_t fontInstanceID, const TextMeshSettings& settings) const;

    Vector2f GetAlignmentOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, Vector2f point) const;
    core::string GetSelectedText(int32_t from, int32_t to) const;
    dynamic_array<Rectf> GetLinkRects(const Rectf& rect) const;

    // Draws the glyphs of one material with the device's current state.
    void DrawSubmesh(GfxDevice& device, uint32_t channels, int32_t material);

    const dynamic_array<TextVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<int32_t>& GetMaterialCounts() const { return m_MaterialCounts; }
    const Rectf& GetRect() const { return m_Rect; }
    const dynamic_array<uint16_t>& GetText() const { return m_Text; }
    bool WasDrawnBefore() const { return m_DrawnBefore; }
    bool HasStaticBuffers() const { return m_StaticVertices != nullptr; }

    int32_t m_LastUsedFrame = 0;
    int32_t m_Lifetime = 5;

private:
    void Generate();
    bool MakeStaticBuffers(GfxDevice& device);
    void ReleaseStaticBuffers();

    dynamic_array<TextVertex> m_Vertices;
    dynamic_array<int32_t> m_MaterialCounts;
    int32_t m_Font;
    FontImpl& m_FontImpl;
    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    TextMeshSettings m_Settings;
    bool m_DrawnBefore = false;
    GfxBuffer* m_StaticVertices = nullptr;
    GfxBuffer* m_StaticIndices = nullptr;
    dynamic_array<uint16_t> m_Text;
    dynamic_array<int32_t> m_Hidden;
    dynamic_array<Vector2f> m_Cursors;
    dynamic_array<Rectf> m_LinkRects;
};

class TextMeshGenerator
{
public:
    // The cached generator for the text and settings, made when none matches.
    // No font: the default font (null when it cannot be had).
    static TextMeshGeneratorImpl* Get(const uint16_t* text, int32_t length, FontImpl* font, const TextMeshSettings& settings,
                                      int32_t lifetime = 5);
    // Destroys every cached generator.
    static void Flush();
    // Destroys generators unused for longer than their lifetime.
    static void GarbageCollect();
    static size_t GetCacheSize();
    // The count of leading characters that fit the width; -1 when one has no glyph.
    static int32_t GetCharacterCountFittingWidth(FontImpl& font, const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                                 float width);
};
} // namespace TextRendering
