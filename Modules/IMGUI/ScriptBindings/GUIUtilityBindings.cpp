/*
 * Forwards script calls to the native GUI state, and answers a few with a constant or with nothing
 * at all. Calls that touch controls, flags or clipping fetch the state afresh and keep no
 * reference to it, so they act on whichever state is current at that moment. Text input goes to
 * the input manager instead, which may be absent. The one value kept between calls is the default
 * skin's instance ID, filled by the skin lookup and cleared by ForgetDefaultSkin.
 */
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleMaterials.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace GUIUtilityBindings
{
namespace
{
constexpr float kGUICursorFlashSpeed = 2.0f;
// Instance ID of the skin found last; 0 means none is remembered.
int32_t gGUIDefaultSkin = 0;
} // namespace

int32_t Internal_GetHotControl()
{
    // Read directly from the shared GUI state, whereas the setter goes through GetGUIState().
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
    // Without an input manager the request is dropped.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(active);
}

ScriptingStringPtr get_compositionString()
{
    const InputManager* input = GetInputManagerPtr();
    if (!input)
        return Scripting::NewString("");
    const core::string& text = input->GetCompositionString();
    return Scripting::NewStringFromUTF8(text.c_str(), text.size());
}

void set_compositionCursorPos_Injected(const Vector2f& position)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPosition(position);
}

ScriptingObjectPtr Internal_GetDefaultSkin(int32_t)
{
    // The ID is resolved on each call, so a skin destroyed since gives null and is looked up again
    // below, where a stored pointer would dangle.
    Object* skin = gGUIDefaultSkin != 0 ? Object::IDToPointer(gGUIDefaultSkin) : nullptr;
    if (!skin)
    {
        skin = GetBuiltinResourceManager().GetResource(KavexBehaviour::GetClassType(), "GameSkin/GameSkin.guiskin");
        // A failed lookup stores 0, so the next call tries again.
        gGUIDefaultSkin = skin ? skin->GetInstanceID() : 0;
    }
    ScriptingObjectPtr managed = skin ? Scripting::ScriptingWrapperFor(skin) : nullptr;
    // Reached both when no skin was found and when its wrapper is null; the error is logged on
    // each such call.
    if (!managed)
        SubmitLogEntry(MakeLogEntry("Failed to find default skin in editor resources!", kLogModeError,
                                    "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.cpp", __LINE__));
    return managed;
}

void ForgetDefaultSkin()
{
    gGUIDefaultSkin = 0;
}

void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t, Rectf& rect)
{
    // No windows are made: every window's rect is the zero rect.
    rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t, const Rectf&)
{
}

ScriptingObjectPtr GUI_get_blendMaterial()
{
    // The blend material handed to scripts is the GUI clip material.
    return Scripting::ScriptingWrapperFor(IMGUI::GetGUIClipMaterial());
}

ScriptingObjectPtr GUI_get_blitMaterial()
{
    return Scripting::ScriptingWrapperFor(IMGUI::GetGUIBlitMaterial());
}

ScriptingObjectPtr GUI_get_roundedRectMaterial()
{
    return Scripting::ScriptingWrapperFor(IMGUI::GetGUIRoundedRectMaterialForScripts());
}

void Internal_ExitGUI() {}

void GUI_GrabMouseControl(int32_t id)
{
    IMGUI::GetGUIState().SetHotControl(id);
}

bool GUI_HasMouseControl(int32_t id)
{
    // A plain comparison: an id of 0 gives true whenever hotControl is 0.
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
    // The clip stack gets the current event along with the new clip. Scripts must pair this with
    // GUIClip_Internal_Pop, or the clip stays on the stack for whatever is drawn next.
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
