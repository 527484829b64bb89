#pragma once
// The internal calls of QuarnEngine.GUIStyle and QuarnEngine.GUIStyleState
// that reach a native style's fields: creation, the states and offsets by
// index, and the plain settings.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"

namespace GUIStyleBindings
{
void* Internal_Create(ScriptingObjectPtr self);
void Internal_Destroy(void* style);
// An index outside 0-7 (states) or 0-3 (border, margin, padding, overflow)
// raises an argument exception.
void* GetStyleStatePtr(ScriptingObjectPtr self, int32_t index);
void* GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index);
ScriptingStringPtr get_name(ScriptingObjectPtr self);
void set_name(ScriptingObjectPtr self, ScriptingStringPtr name);
int32_t get_imagePosition(ScriptingObjectPtr self);
bool get_wordWrap(ScriptingObjectPtr self);
void get_contentOffset_Injected(ScriptingObjectPtr self, Vector2f& offset);
void set_contentOffset_Injected(ScriptingObjectPtr self, const Vector2f& offset);
void set_Internal_clipOffset_Injected(ScriptingObjectPtr self, const Vector2f& offset);
float get_fixedWidth(ScriptingObjectPtr self);
float get_fixedHeight(ScriptingObjectPtr self);
bool get_stretchWidth(ScriptingObjectPtr self);
bool get_stretchHeight(ScriptingObjectPtr self);
void set_stretchHeight(ScriptingObjectPtr self, bool stretch);
// When the current display last saw a MouseDown, MouseUp or KeyDown; the
// script side derives the cursor's blink phase from it.
float Internal_GetCursorFlashOffset();

void* GUIStyleState_Init();
void GUIStyleState_Cleanup(void* state);
void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, const ColorRGBAf& color);
} // namespace GUIStyleBindings
