#include "managed/imgui/GUIStyle.h"
#include <cmath>
#include <string>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIText.h"
#include "managed/imgui/GUIUtility.h"
#include "managed/text/Font.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kNormalState = 0;
constexpr int32_t kMarginOffset = 1;
constexpr int32_t kPaddingOffset = 2;
constexpr int32_t kImageOnly = 2;

bool gShowKeyboardFocus = true;
GUIStyle* gNoneStyle = nullptr;

template <class Signature>
using StyleCall = KavexInternalCallSite<Signature>;

template <class T>
T* NewManaged(const char* what)
{
    auto* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    if (!object)
        CorlibRaise("InvalidOperationException", what);
    return object;
}

void* StyleStatePtr(GUIStyle* style, int32_t index)
{
    static const StyleCall<void*(GUIStyle*, int32_t)> site(&gKavexClassSlot<GUIStyle>, "GetStyleStatePtr", 1);
    return site(style, index);
}

void* RectOffsetPtr(GUIStyle* style, int32_t index)
{
    static const StyleCall<void*(GUIStyle*, int32_t)> site(&gKavexClassSlot<GUIStyle>, "GetRectOffsetPtr", 1);
    return site(style, index);
}

RectOffset* OffsetView(GUIStyle* style, int32_t index)
{
    auto* offset = NewManaged<RectOffset>("Out of memory making a style's offsets");
    offset->ctorAdopting(style, RectOffsetPtr(style, index));
    return offset;
}

void DrawFlags(GUIStyle* style, Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    static const StyleCall<void(GUIStyle*, Rect&, GUIContent*, bool, bool, bool, bool)> site(&gKavexClassSlot<GUIStyle>,
                                                                                             "Internal_Draw_Injected", 6);
    site(style, position, content, isHover, isActive, on, hasKeyboardFocus);
}

Color CurrentCursorColor()
{
    GUISettings* settings = RequireGUIObject(RequireGUIObject(GUI::get_skin())->get_settings());
    return GUICursorColor(settings->get_cursorFlashSpeed(), settings->get_cursorColor(), TimeRealtimeSinceStartup(),
                          GUIStyle::Internal_GetCursorFlashOffset());
}
} // namespace

GUIStyle* NewGUIStyle()
{
    GUIStyle* style = NewManaged<GUIStyle>("Out of memory making a GUI style");
    style->ctor();
    return style;
}

Color GUICursorColor(float flashSpeed, Color cursorColor, float realtime, float flashOffset)
{
    if (flashSpeed == 0.0f)
        return cursorColor;
    const float phase = std::fmod(realtime - flashOffset, flashSpeed);
    return phase / flashSpeed < 0.5f ? cursorColor : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUIStyleState::ctor()
{
    static const StyleCall<void*()> site(&gKavexClassSlot<GUIStyleState>, "Init", 0);
    m_Ptr = site();
    m_SourceStyle = nullptr;
}

void GUIStyleState::Finalize()
{
    // A view into a style's memory frees nothing: the style owns it.
    if (m_SourceStyle || !m_Ptr)
        return;
    static const StyleCall<void(void*)> site(&gKavexClassSlot<GUIStyleState>, "Cleanup", 1);
    void* const owned = m_Ptr;
    m_Ptr = nullptr;
    site(owned);
}

void GUIStyleState::set_textColor(Color value)
{
    static const StyleCall<void(GUIStyleState*, Color&)> site(&gKavexClassSlot<GUIStyleState>, "set_textColor_Injected", 1);
    site(this, value);
}

void GUIStyle::ctor()
{
    static const StyleCall<void*(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "Internal_Create", 1);
    m_Ptr = site(this);
}

void GUIStyle::Finalize()
{
    if (!m_Ptr)
        return;
    static const StyleCall<void(void*)> site(&gKavexClassSlot<GUIStyle>, "Internal_Destroy", 1);
    void* const owned = m_Ptr;
    m_Ptr = nullptr;
    site(owned);
}

GUIStyle* GUIStyle::get_none()
{
    if (!gNoneStyle)
        KavexGCWriteBarrier(&gNoneStyle, NewGUIStyle());
    return gNoneStyle;
}

KavexString* GUIStyle::get_name()
{
    static const StyleCall<KavexString*(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_name", 0);
    return site(this);
}

void GUIStyle::set_name(KavexString* value)
{
    static const StyleCall<void(GUIStyle*, KavexString*)> site(&gKavexClassSlot<GUIStyle>, "set_name", 1);
    site(this, value);
}

Font* GUIStyle::get_font()
{
    static const StyleCall<Font*(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_font", 0);
    return site(this);
}

int32_t GUIStyle::get_imagePosition()
{
    static const StyleCall<int32_t(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_imagePosition", 0);
    return site(this);
}

bool GUIStyle::get_wordWrap()
{
    static const StyleCall<bool(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_wordWrap", 0);
    return site(this);
}

Vector2 GUIStyle::get_contentOffset()
{
    static const StyleCall<void(GUIStyle*, Vector2&)> site(&gKavexClassSlot<GUIStyle>, "get_contentOffset_Injected", 1);
    Vector2 offset(0.0f, 0.0f);
    site(this, offset);
    return offset;
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    static const StyleCall<void(GUIStyle*, Vector2&)> site(&gKavexClassSlot<GUIStyle>, "set_contentOffset_Injected", 1);
    site(this, value);
}

void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    static const StyleCall<void(GUIStyle*, Vector2&)> site(&gKavexClassSlot<GUIStyle>, "set_Internal_clipOffset_Injected", 1);
    site(this, value);
}

float GUIStyle::get_fixedWidth()
{
    static const StyleCall<float(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_fixedWidth", 0);
    return site(this);
}

float GUIStyle::get_fixedHeight()
{
    static const StyleCall<float(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_fixedHeight", 0);
    return site(this);
}

bool GUIStyle::get_stretchWidth()
{
    static const StyleCall<bool(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_stretchWidth", 0);
    return site(this);
}

bool GUIStyle::get_stretchHeight()
{
    static const StyleCall<bool(GUIStyle*)> site(&gKavexClassSlot<GUIStyle>, "get_stretchHeight", 0);
    return site(this);
}

void GUIStyle::set_stretchHeight(bool value)
{
    static const StyleCall<void(GUIStyle*, bool)> site(&gKavexClassSlot<GUIStyle>, "set_stretchHeight", 1);
    site(this, value);
}

GUIStyleState* GUIStyle::get_normal()
{
    if (!m_Normal)
    {
        auto* state = NewManaged<GUIStyleState>("Out of memory making a style's state");
        KavexGCWriteBarrier(&state->m_SourceStyle, this);
        state->m_Ptr = StyleStatePtr(this, kNormalState);
        KavexGCWriteBarrier(&m_Normal, state);
    }
    return m_Normal;
}

RectOffset* GUIStyle::get_margin()
{
    if (!m_Margin)
        KavexGCWriteBarrier(&m_Margin, OffsetView(this, kMarginOffset));
    return m_Margin;
}

RectOffset* GUIStyle::get_padding()
{
    if (!m_Padding)
        KavexGCWriteBarrier(&m_Padding, OffsetView(this, kPaddingOffset));
    return m_Padding;
}

float GUIStyle::get_lineHeight()
{
    static const StyleCall<float(void*)> site(&gKavexClassSlot<GUIStyle>, "Internal_GetLineHeight", 1);
    // The default rounding mode rounds halves to the even neighbour.
    return std::nearbyint(site(m_Ptr));
}

bool GUIStyle::get_heightDependsOnWidth()
{
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != kImageOnly;
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawFlags(this, position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawFlags(this, position, content, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID)
{
    DrawShared(position, content, controlID, false, false, false, false);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    DrawShared(position, content, controlID, false, false, on, false);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on, bool hover)
{
    DrawShared(position, content, controlID, hover, false, on, controlID == GUIUtility::get_keyboardControl());
}

void GUIStyle::DrawShared(Rect position, GUIContent* content, int32_t controlID, bool isHover, bool isActive, bool on,
                          bool hasKeyboardFocus)
{
    if (controlID == -1)
    {
        DrawFlags(this, position, content, isHover, isActive, on, hasKeyboardFocus);
        return;
    }
    static const StyleCall<void(GUIStyle*, Rect&, GUIContent*, int32_t, bool)> site(&gKavexClassSlot<GUIStyle>, "Internal_Draw2_Injected",
                                                                                     4);
    site(this, position, content, controlID, on);
}

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
{
    Event* current = Event::get_current();
    if (!current || current->get_type() != kEventRepaint)
        return;
    Color color = CurrentCursorColor();
    static const StyleCall<void(GUIStyle*, Rect&, GUIContent*, int32_t, Color&)> site(&gKavexClassSlot<GUIStyle>,
                                                                                      "Internal_DrawCursor_Injected", 4);
    site(this, position, content, character, color);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter, bool drawSelectionAsComposition)
{
    const bool isActive = controlID == GUIUtility::get_hotControl();
    const bool hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && gShowKeyboardFocus;
    Color selection = RequireGUIObject(RequireGUIObject(GUI::get_skin())->get_settings())->get_selectionColor();
    Color cursor = CurrentCursorColor();
    Event* current = Event::get_current();
    const bool isHover = current && position.Contains(current->get_mousePosition());
    static const StyleCall<void(GUIStyle*, Rect&, GUIContent*, bool, bool, bool, bool, bool, int32_t, int32_t, Color&, Color&)> site(
        &gKavexClassSlot<GUIStyle>, "Internal_DrawWithTextSelection_Injected", 11);
    site(this, position, content, isHover, isActive, false, hasKeyboardFocus, drawSelectionAsComposition, firstSelectedCharacter,
         lastSelectedCharacter, cursor, selection);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter)
{
    DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    static const StyleCall<void(GUIStyle*, GUIContent*, Vector2&)> site(&gKavexClassSlot<GUIStyle>, "Internal_CalcSize_Injected", 2);
    Vector2 size(0.0f, 0.0f);
    site(this, content, size);
    return size;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    static const StyleCall<void(GUIStyle*, GUIContent*, Vector2&, Vector2&)> site(&gKavexClassSlot<GUIStyle>,
                                                                                  "Internal_CalcSizeWithConstraints_Injected", 3);
    Vector2 size(0.0f, 0.0f);
    site(this, content, constraints, size);
    return size;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    static const StyleCall<float(GUIStyle*, GUIContent*, float)> site(&gKavexClassSlot<GUIStyle>, "Internal_CalcHeight", 2);
    return site(this, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, KavexOut<float> minWidth, KavexOut<float> maxWidth)
{
    static const StyleCall<void(GUIStyle*, GUIContent*, Vector2&)> site(&gKavexClassSlot<GUIStyle>, "Internal_CalcMinMaxWidth_Injected", 2);
    Vector2 range(0.0f, 0.0f);
    site(this, content, range);
    minWidth.Set(range.x);
    maxWidth.Set(range.y);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    static const StyleCall<void(GUIStyle*, Rect&, GUIContent*, int32_t, Vector2&)> site(&gKavexClassSlot<GUIStyle>,
                                                                                        "Internal_GetCursorPixelPosition_Injected", 4);
    Vector2 result(0.0f, 0.0f);
    site(this, position, content, cursorStringIndex, result);
    return result;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    static const StyleCall<int32_t(GUIStyle*, Rect&, GUIContent*, Vector2&)> site(&gKavexClassSlot<GUIStyle>,
                                                                                  "Internal_GetCursorStringIndex_Injected", 3);
    return site(this, position, content, cursorPixelPosition);
}

KavexString* GUIStyle::Internal_GetSelectedRenderedText(Rect position, GUIContent* content, int32_t first, int32_t last)
{
    static const StyleCall<KavexString*(GUIStyle*, Rect&, GUIContent*, int32_t, int32_t)> site(
        &gKavexClassSlot<GUIStyle>, "Internal_GetSelectedRenderedText_Injected", 4);
    return site(this, position, content, first, last);
}

void GUIStyle::SetMouseTooltip(KavexString* tooltip, Rect screenRect)
{
    static const StyleCall<void(KavexString*, Rect&)> site(&gKavexClassSlot<GUIStyle>, "SetMouseTooltip_Injected", 2);
    site(tooltip, screenRect);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    static const StyleCall<void(Font*)> site(&gKavexClassSlot<GUIStyle>, "SetDefaultFont", 1);
    site(font);
}

float GUIStyle::Internal_GetCursorFlashOffset()
{
    static const StyleCall<float()> site(&gKavexClassSlot<GUIStyle>, "Internal_GetCursorFlashOffset", 0);
    return site();
}

KavexString* GUIStyle::ToString()
{
    const std::string text = "GUIStyle '" + GUIUtf8Of(get_name()) + "'";
    return KavexStringNew(text.c_str());
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIStyleState", GUIStyleState, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.Field("m_SourceStyle", &Self::m_SourceStyle, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticInternalCall<void*()>("Init");
    kx.StaticInternalCall<void(void*)>("Cleanup");
    kx.InternalCall<void(Color&)>("set_textColor_Injected");
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    KX_METHOD(set_textColor)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIStyle", GUIStyle, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_Margin", &Self::m_Margin, kKavexFieldPrivate);
    kx.Field("m_Padding", &Self::m_Padding, kKavexFieldPrivate);
    kx.StaticField("s_ShowKeyboardFocus", &gShowKeyboardFocus, kKavexFieldPrivate);
    kx.StaticField("s_None", &gNoneStyle, kKavexFieldPrivate);
    kx.StaticInternalCall<void*(GUIStyle*)>("Internal_Create");
    kx.StaticInternalCall<void(void*)>("Internal_Destroy");
    kx.InternalCall<void*(int32_t)>("GetStyleStatePtr");
    kx.InternalCall<void*(int32_t)>("GetRectOffsetPtr");
    kx.InternalCall<KavexString*()>("get_name");
    kx.InternalCall<void(KavexString*)>("set_name");
    kx.InternalCall<Font*()>("get_font");
    kx.InternalCall<int32_t()>("get_imagePosition");
    kx.InternalCall<bool()>("get_wordWrap");
    kx.InternalCall<void(Vector2&)>("get_contentOffset_Injected");
    kx.InternalCall<void(Vector2&)>("set_contentOffset_Injected");
    kx.InternalCall<void(Vector2&)>("set_Internal_clipOffset_Injected");
    kx.InternalCall<float()>("get_fixedWidth");
    kx.InternalCall<float()>("get_fixedHeight");
    kx.InternalCall<bool()>("get_stretchWidth");
    kx.InternalCall<bool()>("get_stretchHeight");
    kx.InternalCall<void(bool)>("set_stretchHeight");
    kx.StaticInternalCall<float(void*)>("Internal_GetLineHeight");
    kx.InternalCall<void(Rect&, GUIContent*, bool, bool, bool, bool)>("Internal_Draw_Injected");
    kx.InternalCall<void(Rect&, GUIContent*, int32_t, bool)>("Internal_Draw2_Injected");
    kx.InternalCall<void(Rect&, GUIContent*, int32_t, Color&)>("Internal_DrawCursor_Injected");
    kx.InternalCall<void(Rect&, GUIContent*, bool, bool, bool, bool, bool, int32_t, int32_t, Color&, Color&)>(
        "Internal_DrawWithTextSelection_Injected");
    kx.InternalCall<void(GUIContent*, Vector2&)>("Internal_CalcSize_Injected");
    kx.InternalCall<void(GUIContent*, Vector2&, Vector2&)>("Internal_CalcSizeWithConstraints_Injected");
    kx.InternalCall<float(GUIContent*, float)>("Internal_CalcHeight");
    kx.InternalCall<void(GUIContent*, Vector2&)>("Internal_CalcMinMaxWidth_Injected");
    kx.InternalCall<void(Rect&, GUIContent*, int32_t, Vector2&)>("Internal_GetCursorPixelPosition_Injected");
    kx.InternalCall<int32_t(Rect&, GUIContent*, Vector2&)>("Internal_GetCursorStringIndex_Injected");
    kx.InternalCall<KavexString*(Rect&, GUIContent*, int32_t, int32_t)>("Internal_GetSelectedRenderedText_Injected");
    kx.StaticInternalCall<void(KavexString*, Rect&)>("SetMouseTooltip_Injected");
    kx.StaticInternalCall<void(Font*)>("SetDefaultFont");
    kx.StaticInternalCall<float()>("Internal_GetCursorFlashOffset");
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    KX_STATIC(get_none)
    KX_METHOD(get_name)
    KX_METHOD(set_name)
    KX_METHOD(get_font)
    KX_METHOD(get_imagePosition)
    KX_METHOD(get_wordWrap)
    KX_METHOD(get_contentOffset)
    KX_METHOD(set_contentOffset)
    KX_METHOD(set_Internal_clipOffset)
    KX_METHOD(get_fixedWidth)
    KX_METHOD(get_fixedHeight)
    KX_METHOD(get_stretchWidth)
    KX_METHOD(get_stretchHeight)
    KX_METHOD(set_stretchHeight)
    KX_METHOD(get_normal)
    KX_METHOD(get_margin)
    KX_METHOD(get_padding)
    KX_METHOD(get_lineHeight)
    KX_METHOD(get_heightDependsOnWidth)
    kx.Method<static_cast<void (Self::*)(Rect, bool, bool, bool, bool)>(&Self::Draw)>("Draw");
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, bool, bool, bool, bool)>(&Self::Draw)>("Draw");
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, int32_t)>(&Self::Draw)>("Draw");
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, int32_t, bool)>(&Self::Draw)>("Draw");
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, int32_t, bool, bool)>(&Self::Draw)>("Draw");
    KX_METHOD(DrawCursor)
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, int32_t, int32_t, int32_t, bool)>(&Self::DrawWithTextSelection)>(
        "DrawWithTextSelection");
    kx.Method<static_cast<void (Self::*)(Rect, GUIContent*, int32_t, int32_t, int32_t)>(&Self::DrawWithTextSelection)>(
        "DrawWithTextSelection");
    KX_METHOD(CalcSize)
    KX_METHOD(CalcSizeWithConstraints)
    KX_METHOD(CalcHeight)
    KX_METHOD(CalcMinMaxWidth)
    KX_METHOD(GetCursorPixelPosition)
    KX_METHOD(GetCursorStringIndex)
    KX_METHOD(Internal_GetSelectedRenderedText)
    KX_STATIC(SetMouseTooltip)
    KX_STATIC(SetDefaultFont)
    KX_STATIC(Internal_GetCursorFlashOffset)
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
