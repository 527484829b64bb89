#pragma once
// What a GUI style measures through the text rendering module's cached
// text meshes: its font with the default and built-in fallbacks, its line
// height, the generator of a content, the content's size, height and
// width range, and the cursor questions of an editing control. Without a
// text rendering module there is no generator and text measures as empty.
// Main thread.
#include <cstdint>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Object;

namespace IMGUI
{
struct GUIContent;
struct GUIState;

// The font styles fall back to; 0 for none.
void SetGUIDefaultFont(int32_t instanceID);
int32_t GetGUIDefaultFont();
// Forgets the default font and the remembered built-in font.
void ResetGUIStyleFonts();

// The font of that instance ID; null when it is not a live text rendering font.
Object* ResolveGUIFont(int32_t instanceID);
// The style's font if it resolves, else the default font, else the built-in
// font; null, logging "Couldn't load default font or font material!", when
// even that cannot be had.
Object* GetGUIStyleFont(const GUIStyle& style);
float GetGUIStyleLineHeight(const GUIStyle& style);

// The cached generator for the content's text laid out in the rect's padded
// part; null without text, font or module, and for a word-wrapped image-only style.
void* GetGUITextGenerator(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, ColorRGBA color);
// The colour measures ask with: GUI, content and normal text colours.
ColorRGBA GetGUIMeasureColor(const GUIStyle& style, const GUIState& state);
// The text's preferred size; (0, 0) without a generator.
Vector2f GetGUITextSize(void* generator);

// Limits at or below 0 are no limits.
Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIState& state, const GUIContent& content, Vector2f maximum = Vector2f(0.0f, 0.0f));
float CalcGUIStyleHeight(const GUIStyle& style, const GUIState& state, const GUIContent& content, float width);
// (min, max) widths.
Vector2f CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIState& state, const GUIContent& content);

Vector2f GetGUICursorPixelPosition(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                                   int32_t index);
int32_t GetGUICursorStringIndex(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content, Vector2f point);
core::string GetGUISelectedRenderedText(const GUIStyle& style, const GUIState& state, const Rectf& rect, const GUIContent& content,
                                        int32_t first, int32_t last);
} // namespace IMGUI
