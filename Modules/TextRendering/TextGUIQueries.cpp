/*
 * Answers a GUI's questions about fonts and generated text, taking generators as untyped pointers
 * so that callers need not know their class.
 */
#include "Modules/TextRendering/TextGUIQueries.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"

namespace TextRendering
{
Object* GetBuiltinFontObject()
{
    return GetDefaultFont();
}

// The type check guards the cast below; on false the metrics are left untouched.
bool GetTextFontMetrics(Object* object, TextFontMetrics& metrics)
{
    if (!object || !object->GetType()->IsDerivedFrom(Font::GetClassType()))
        return false;
    const Font& font = *static_cast<const Font*>(object);
    metrics.lineSpacing = font.GetLineSpacing();
    metrics.fontSize = font.GetFontSize();
    metrics.texture = font.GetTexture();
    return true;
}

// The size comes from the finished layout, so asking costs no new one.
Vector2f GetGeneratorPreferredSize(void* generator)
{
    const Rectf& rect = static_cast<const TextMeshGeneratorImpl*>(generator)->GetRect();
    return Vector2f(rect.width, rect.height);
}

Vector2f GetGeneratorAlignmentOffset(void* generator, const Rectf& rect)
{
    return static_cast<const TextMeshGeneratorImpl*>(generator)->GetAlignmentOffset(rect);
}

// Draws material 0 only; glyphs of other materials are left out.
void DrawGeneratorGlyphs(void* generator, GfxDevice& device, uint32_t channels)
{
    static_cast<TextMeshGeneratorImpl*>(generator)->DrawSubmesh(device, channels, 0);
}
} // namespace TextRendering
