#pragma once
// A legacy GUI element showing text: laid out through the text-mesh cache,
// placed by its transform's position in viewport units plus a pixel offset,
// anchored and aligned, in its font's material.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

class Material;

namespace TextRendering
{
class Font;
class TextMeshGeneratorImpl;
}

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);
    ~GUIText() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    void SetFont(TextRendering::Font* font);
    void SetMaterial(Material* material);
    void SetColor(ColorRGBA color) { m_Color = color; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    void SetPixelOffset(Vector2f offset) { m_PixelOffset = offset; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

    // The font and material drawn with (the default font's when missing);
    // false after the default font's message when there are none.
    bool ResolveFontAndMaterial(TextRendering::Font*& font, Material*& material) const;
    // The cached layout of the text for this frame; null without text or font.
    TextRendering::TextMeshGeneratorImpl* GetGenerator(TextRendering::Font* font) const;

private:
    core::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA m_Color{255, 255, 255, 255};
    PPtr<TextRendering::Font> m_Font;
    PPtr<Material> m_Material;
};
} // namespace TextRenderingPrivate
