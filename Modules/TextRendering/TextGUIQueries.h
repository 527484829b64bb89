#pragma once
// The font and generator questions a GUI asks to size and draw its text,
// answered for the module's published interface.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GfxDevice;
class Object;
struct TextFontMetrics;

namespace TextRendering
{
Object* GetBuiltinFontObject();
bool GetTextFontMetrics(Object* font, TextFontMetrics& metrics);
Vector2f GetGeneratorPreferredSize(void* generator);
Vector2f GetGeneratorAlignmentOffset(void* generator, const Rectf& rect);
void DrawGeneratorGlyphs(void* generator, GfxDevice& device, uint32_t channels);
} // namespace TextRendering
