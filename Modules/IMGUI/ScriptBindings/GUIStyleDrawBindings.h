#pragma once
// The internal calls of QuarnEngine.GUIStyle that measure and draw a script
// content with a native style, its cursor questions, its font and the
// default font, and the mouse tooltip, all on the current display's GUI state.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace GUIStyleBindings
{
// Of the style behind the pointer; 0 for a null pointer.
float Internal_GetLineHeight(void* style);
void Internal_Draw_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, bool isHover, bool isActive,
                            bool on, bool hasKeyboardFocus);
void Internal_Draw2_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t controlID, bool on);
void Internal_DrawCursor_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t index,
                                  const ColorRGBAf& cursorColor);
void Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, bool isHover,
                                             bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first,
                                             int32_t last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
void Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t index,
                                              Vector2f& result);
int32_t Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content,
                                               const Vector2f& cursorPixelPosition);
ScriptingStringPtr Internal_GetSelectedRenderedText_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content,
                                                             int32_t first, int32_t last);
void Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f& result);
void Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, const Vector2f& maximum,
                                               Vector2f& result);
float Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width);
void Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f& result);
// The rect is not used.
void SetMouseTooltip_Injected(ScriptingStringPtr tooltip, const Rectf& screenRect);
// The script object of the style's font; null when it does not resolve.
ScriptingObjectPtr get_font(ScriptingObjectPtr self);
// Null clears the default font.
void SetDefaultFont(ScriptingObjectPtr font);
} // namespace GUIStyleBindings
