#pragma once
// The internal calls of QuarnEngine.GUIUtility, QuarnEngine.GUI,
// QuarnEngine.GUIClip and QuarnEngine.GUISettings: the hot and keyboard
// controls, control IDs, the GUI flags and colour, and the clip stack of the
// current display's GUI state.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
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
// The input manager's IME composition; empty without one.
ScriptingStringPtr get_compositionString();
void set_compositionCursorPos_Injected(const Vector2f& position);
// The built-in default skin's script object, remembered once found; null
// after "Failed to find default skin in editor resources!". The skin mode is not used.
ScriptingObjectPtr Internal_GetDefaultSkin(int32_t skinMode);
// Forgets the skin found: its instance ID may name another object later.
void ForgetDefaultSkin();
// Without a window list: the zero rect, and no move.
void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowID, Rectf& rect);
void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowID, const Rectf& rect);
void Internal_ExitGUI();

void GUI_GrabMouseControl(int32_t id);
bool GUI_HasMouseControl(int32_t id);
void GUI_ReleaseMouseControl();
bool GUI_get_usePageScrollbars();
void GUI_set_changed(bool changed);
void GUI_get_color_Injected(ColorRGBAf& color);
void GUI_InternalRepaintEditorWindow();
// The clip, blit and rounded-rect materials' script objects; null while their shaders are missing.
ScriptingObjectPtr GUI_get_blendMaterial();
ScriptingObjectPtr GUI_get_blitMaterial();
ScriptingObjectPtr GUI_get_roundedRectMaterial();

void GUIClip_Internal_Push_Injected(const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
void GUIClip_Internal_Pop();
void GUIClip_get_visibleRect_Injected(Rectf& rect);

float GUISettings_Internal_GetCursorFlashSpeed();
} // namespace GUIUtilityBindings
