#pragma once
// The internal calls of QuarnEngine.GUIUtility, QuarnEngine.GUI,
// QuarnEngine.GUIClip and QuarnEngine.GUISettings: the hot and keyboard
// controls, control IDs, the GUI flags and colour, and the clip stack of the
// current display's GUI state.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace GUIUtilityBindings
{
int32_t Internal_GetHotControl();
void Internal_SetHotControl(int32_t id);
int32_t Internal_GetKeyboardControl();
void Internal_SetKeyboardControl(int32_t id);
int32_t GetControlID_Injected(int32_t hint, int32_t focusType, const Rectf& rect);
int32_t get_guiDepth();
float get_pixelsPerPoint();
void set_textFieldInput(bool active);
void Internal_ExitGUI();

void GUI_GrabMouseControl(int32_t id);
bool GUI_HasMouseControl(int32_t id);
void GUI_ReleaseMouseControl();
bool GUI_get_usePageScrollbars();
void GUI_set_changed(bool changed);
void GUI_get_color_Injected(ColorRGBAf& color);
void GUI_InternalRepaintEditorWindow();

void GUIClip_Internal_Push_Injected(const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
void GUIClip_Internal_Pop();
void GUIClip_get_visibleRect_Injected(Rectf& rect);

float GUISettings_Internal_GetCursorFlashSpeed();
} // namespace GUIUtilityBindings
