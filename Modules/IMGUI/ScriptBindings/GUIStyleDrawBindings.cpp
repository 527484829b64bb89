#include "Modules/IMGUI/ScriptBindings/GUIStyleDrawBindings.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleDraw.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Modules/IMGUI/ScriptBindings/GUIContentConversion.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace GUIStyleBindings
{
namespace
{
GUIStyle& DrawnStyleOf(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<GUIStyle>(self);
}

IMGUI::GUIStyleDrawFlags ScriptDrawFlags(bool hover, bool active, bool on, bool keyboardFocus)
{
    IMGUI::GUIStyleDrawFlags flags;
    flags.hover = hover;
    flags.active = active;
    flags.on = on;
    flags.keyboardFocus = keyboardFocus;
    return flags;
}
} // namespace

float Internal_GetLineHeight(void* style)
{
    return style ? IMGUI::GetGUIStyleLineHeight(*static_cast<const GUIStyle*>(style)) : 0.0f;
}

void Internal_Draw_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, bool isHover, bool isActive,
                            bool on, bool hasKeyboardFocus)
{
    const GUIStyle& style = DrawnStyleOf(self);
    IMGUI::DrawGUIStyle(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content),
                        ScriptDrawFlags(isHover, isActive, on, hasKeyboardFocus));
}

void Internal_Draw2_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    const GUIStyle& style = DrawnStyleOf(self);
    IMGUI::DrawGUIStyleWithControlID(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content), controlID, on);
}

void Internal_DrawCursor_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t index,
                                  const ColorRGBAf& cursorColor)
{
    const GUIStyle& style = DrawnStyleOf(self);
    IMGUI::DrawGUIStyleCursor(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content), index, cursorColor);
}

void Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, bool isHover,
                                             bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first,
                                             int32_t last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    const GUIStyle& style = DrawnStyleOf(self);
    IMGUI::GUITextSelection selection;
    selection.drawAsComposition = drawSelectionAsComposition;
    selection.first = first;
    selection.last = last;
    selection.cursorColor = cursorColor;
    selection.selectionColor = selectionColor;
    IMGUI::DrawGUIStyleWithTextSelection(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content),
                                         ScriptDrawFlags(isHover, isActive, on, hasKeyboardFocus), selection);
}

void Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content, int32_t index,
                                              Vector2f& result)
{
    const GUIStyle& style = DrawnStyleOf(self);
    result = IMGUI::GetGUICursorPixelPosition(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content), index);
}

int32_t Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content,
                                               const Vector2f& cursorPixelPosition)
{
    const GUIStyle& style = DrawnStyleOf(self);
    return IMGUI::GetGUICursorStringIndex(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content),
                                          cursorPixelPosition);
}

ScriptingStringPtr Internal_GetSelectedRenderedText_Injected(ScriptingObjectPtr self, const Rectf& position, ScriptingObjectPtr content,
                                                             int32_t first, int32_t last)
{
    const GUIStyle& style = DrawnStyleOf(self);
    const core::string text =
        IMGUI::GetGUISelectedRenderedText(style, IMGUI::GetGUIState(), position, IMGUI::ConvertScriptGUIContent(content), first, last);
    return Scripting::NewStringFromUTF8(text.c_str(), text.size());
}

void Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f& result)
{
    const GUIStyle& style = DrawnStyleOf(self);
    result = IMGUI::CalcGUIStyleSize(style, IMGUI::GetGUIState(), IMGUI::ConvertScriptGUIContent(content));
}

void Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, const Vector2f& maximum,
                                               Vector2f& result)
{
    const GUIStyle& style = DrawnStyleOf(self);
    result = IMGUI::CalcGUIStyleSize(style, IMGUI::GetGUIState(), IMGUI::ConvertScriptGUIContent(content), maximum);
}

float Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    const GUIStyle& style = DrawnStyleOf(self);
    return IMGUI::CalcGUIStyleHeight(style, IMGUI::GetGUIState(), IMGUI::ConvertScriptGUIContent(content), width);
}

void Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f& result)
{
    const GUIStyle& style = DrawnStyleOf(self);
    result = IMGUI::CalcGUIStyleMinMaxWidth(style, IMGUI::GetGUIState(), IMGUI::ConvertScriptGUIContent(content));
}

void SetMouseTooltip_Injected(ScriptingStringPtr tooltip, const Rectf&)
{
    IMGUI::GUIState& state = IMGUI::GetGUIState();
    if (!tooltip)
    {
        state.SetMouseTooltip(nullptr);
        return;
    }
    char16_t* copy = IMGUI::CopyGUITooltip(Scripting::GetStringChars(tooltip), size_t(Scripting::GetStringLength(tooltip)));
    state.SetMouseTooltip(copy);
}

ScriptingObjectPtr get_font(ScriptingObjectPtr self)
{
    Object* font = IMGUI::ResolveGUIFont(DrawnStyleOf(self).m_Font);
    return font ? Scripting::ScriptingWrapperFor(font) : nullptr;
}

void SetDefaultFont(ScriptingObjectPtr font)
{
    IMGUI::SetGUIDefaultFont(font ? Scripting::GetInstanceIDFromScriptingWrapper(font) : 0);
}
} // namespace GUIStyleBindings
