#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/InputManager.h"

namespace GUIUtilityBindings
{
namespace
{
constexpr float kGUICursorFlashSpeed = 2.0f;
} // namespace

int32_t Internal_GetHotControl()
{
    return IMGUI::GetSharedGUIState().hotControl;
}

void Internal_SetHotControl(int32_t id)
{
    IMGUI::GetGUIState().SetHotControl(id);
}

int32_t Internal_GetKeyboardControl()
{
    return IMGUI::GetGUIState().GetKeyboardControl();
}

void Internal_SetKeyboardControl(int32_t id)
{
    IMGUI::GetGUIState().SetKeyboardControl(id);
}

int32_t GetControlID_Injected(int32_t hint, int32_t focusType, const Rectf& rect)
{
    return IMGUI::GetGUIState().GetControlID(hint, focusType, &rect);
}

int32_t get_guiDepth()
{
    return IMGUI::GetGUIState().onGUIDepth;
}

float get_pixelsPerPoint()
{
    return IMGUI::GetGUIState().pixelsPerPoint;
}

void set_textFieldInput(bool active)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(active);
}

void Internal_ExitGUI() {}

void GUI_GrabMouseControl(int32_t id)
{
    IMGUI::GetGUIState().SetHotControl(id);
}

bool GUI_HasMouseControl(int32_t id)
{
    return IMGUI::GetSharedGUIState().hotControl == id;
}

void GUI_ReleaseMouseControl()
{
    IMGUI::GetGUIState().ReleaseHotControl();
}

bool GUI_get_usePageScrollbars()
{
    return true;
}

void GUI_set_changed(bool changed)
{
    IMGUI::GetGUIState().SetChanged(changed);
}

void GUI_get_color_Injected(ColorRGBAf& color)
{
    color = IMGUI::GetGUIState().color;
}

void GUI_InternalRepaintEditorWindow() {}

void GUIClip_Internal_Push_Injected(const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset)
{
    IMGUI::GUIState& state = IMGUI::GetGUIState();
    state.clipState.Push(state.GetEvent(), screenRect, scrollOffset, renderOffset, resetOffset);
}

void GUIClip_Internal_Pop()
{
    IMGUI::GUIState& state = IMGUI::GetGUIState();
    state.clipState.Pop(state.GetEvent());
}

void GUIClip_get_visibleRect_Injected(Rectf& rect)
{
    rect = IMGUI::GetGUIState().clipState.GetVisibleRect();
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return kGUICursorFlashSpeed;
}
} // namespace GUIUtilityBindings
