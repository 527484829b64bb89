#include "Modules/IMGUI/ScriptBindings/GUIStyleBindings.h"
#include <cstring>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace GUIStyleBindings
{
namespace
{
const char kGUIStyleBindingsSourceFile[] = "Modules/IMGUI/ScriptBindings/GUIStyleBindings";
constexpr int32_t kGUIStyleRectOffsetCount = 4;

GUIStyle& StyleOf(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<GUIStyle>(self);
}
} // namespace

void* Internal_Create(ScriptingObjectPtr)
{
    return NewWrappedNativeValue<GUIStyle>(kGUIStyleBindingsSourceFile, __LINE__);
}

void Internal_Destroy(void* style)
{
    if (style)
        DeleteWrappedNativeValue(static_cast<GUIStyle*>(style));
}

void* GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& style = StyleOf(self);
    if (index < 0 || index >= GUIStyle::kStateCount)
        Scripting::RaiseArgumentException("Style state index %d is outside 0 to %d", index, GUIStyle::kStateCount - 1);
    return &style.m_States[index];
}

void* GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& style = StyleOf(self);
    RectOffset* offsets[kGUIStyleRectOffsetCount] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    if (index < 0 || index >= kGUIStyleRectOffsetCount)
        Scripting::RaiseArgumentException("Rect offset index %d is outside 0 to %d", index, kGUIStyleRectOffsetCount - 1);
    return offsets[index];
}

ScriptingStringPtr get_name(ScriptingObjectPtr self)
{
    const core::string& name = StyleOf(self).m_Name;
    return Scripting::NewStringFromUTF8(name.c_str(), name.size());
}

void set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GUIStyle& style = StyleOf(self);
    style.m_Name = name ? Scripting::ScriptingStringToCoreString(name) : core::string();
}

int32_t get_imagePosition(ScriptingObjectPtr self)
{
    return StyleOf(self).m_ImagePosition;
}

bool get_wordWrap(ScriptingObjectPtr self)
{
    return StyleOf(self).m_WordWrap;
}

void get_contentOffset_Injected(ScriptingObjectPtr self, Vector2f& offset)
{
    offset = StyleOf(self).m_ContentOffset;
}

void set_contentOffset_Injected(ScriptingObjectPtr self, const Vector2f& offset)
{
    StyleOf(self).m_ContentOffset = offset;
}

void set_Internal_clipOffset_Injected(ScriptingObjectPtr self, const Vector2f& offset)
{
    StyleOf(self).m_ClipOffset = offset;
}

float get_fixedWidth(ScriptingObjectPtr self)
{
    return StyleOf(self).m_FixedWidth;
}

float get_fixedHeight(ScriptingObjectPtr self)
{
    return StyleOf(self).m_FixedHeight;
}

bool get_stretchWidth(ScriptingObjectPtr self)
{
    return StyleOf(self).m_StretchWidth;
}

bool get_stretchHeight(ScriptingObjectPtr self)
{
    return StyleOf(self).m_StretchHeight;
}

void set_stretchHeight(ScriptingObjectPtr self, bool stretch)
{
    StyleOf(self).m_StretchHeight = stretch;
}

float Internal_GetCursorFlashOffset()
{
    const IMGUI::GUIManager* manager = IMGUI::GetGUIManager();
    return manager ? manager->GetLastInputTime(IMGUI::GetGUIState().displayIndex) : 0.0f;
}

void* GUIStyleState_Init()
{
    return NewWrappedNativeValue<GUIStyleState>(kGUIStyleBindingsSourceFile, __LINE__);
}

void GUIStyleState_Cleanup(void* state)
{
    if (state)
        DeleteWrappedNativeValue(static_cast<GUIStyleState*>(state));
}

void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, const ColorRGBAf& color)
{
    Scripting::GetNativePtrSelf<GUIStyleState>(self).m_TextColor = color;
}
} // namespace GUIStyleBindings
