#include "managed/imgui/GUISkin.h"
#include <string>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIText.h"
#include "managed/text/Font.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
const int32_t kGUISkinSlotOrder[GUISkin::kSlotCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

namespace
{
using SlotMember = GUIStyle* GUISkin::*;

constexpr SlotMember kSlotMembers[GUISkin::kSlotCount] = {
    &GUISkin::m_Box,     &GUISkin::m_Button,  &GUISkin::m_Style3,  &GUISkin::m_Label,   &GUISkin::m_TextField,
    &GUISkin::m_Style6,  &GUISkin::m_Style7,  &GUISkin::m_Style8,  &GUISkin::m_Style9,  &GUISkin::m_Style10,
    &GUISkin::m_Style11, &GUISkin::m_HorizontalScrollbar, &GUISkin::m_Style13, &GUISkin::m_Style14, &GUISkin::m_Style15,
    &GUISkin::m_VerticalScrollbar, &GUISkin::m_Style17, &GUISkin::m_Style18, &GUISkin::m_Style19, &GUISkin::m_ScrollView};

constexpr const char* kSlotNames[GUISkin::kSlotCount] = {
    "box",           "button",           "toggle",        "label",
    "textfield",     "textarea",         "window",        "horizontalslider",
    "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
    "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton", "verticalscrollbar",
    "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"};

constexpr const char kErrorStyleName[] = "StyleNotFoundError";

GUIStyle* gErrorStyle = nullptr;
GUISkin* gCurrentSkin = nullptr;
// Called whenever a skin becomes current; nothing installs one here.
System::Delegate* gSkinChangedHook = nullptr;

template <class Signature>
using SkinCall = KavexInternalCallSite<Signature>;

// The cache's key: the name folded to upper case, so lookups ignore case.
KavexString* CacheKey(const KavexString* name)
{
    std::u16string folded;
    for (int32_t i = 0; name && i < name->m_Length; ++i)
        folded += GUIToUpperInvariant(name->m_Chars[i]);
    return KavexStringNewUTF16(folded.data(), static_cast<int32_t>(folded.size()));
}

KavexString* NameOfSkin(GUISkin* skin)
{
    static const SkinCall<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
    return site(skin);
}
} // namespace

const char* GUISkinSlotName(int32_t slot)
{
    return slot >= 1 && slot <= GUISkin::kSlotCount ? kSlotNames[slot - 1] : "";
}

void GUISettings::ctor()
{
    doubleClickSelectsWord = true;
    tripleClickSelectsLine = true;
    m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

float GUISettings::get_cursorFlashSpeed()
{
    if (m_CursorFlashSpeed >= 0.0f)
        return m_CursorFlashSpeed;
    static const SkinCall<float()> site(&gKavexClassSlot<GUISettings>, "Internal_GetCursorFlashSpeed", 0);
    return site();
}

void GUISkin::ctor()
{
    auto* settings = static_cast<GUISettings*>(KavexObjectNew(gKavexClassSlot<GUISettings>));
    if (!settings)
        CorlibRaise("InvalidOperationException", "Out of memory making a skin's settings");
    settings->ctor();
    KavexGCWriteBarrier(&m_Settings, settings);
    m_StyleCache = nullptr;
    static const SkinCall<void(ScriptableObject*)> site(&gKavexClassSlot<ScriptableObject>, "CreateScriptableObject", 1);
    site(this);
    KavexGCWriteBarrier(&m_CustomStyles, static_cast<GUIStyles*>(KavexArrayNew(gKavexClassSlot<GUIStyle>, 1)));
}

void GUISkin::OnEnable()
{
    Apply();
}

void GUISkin::set_font(Font* value)
{
    KavexGCWriteBarrier(&m_Font, value);
    if (gCurrentSkin == this)
        GUIStyle::SetDefaultFont(m_Font);
    Apply();
}

GUIStyle* GUISkin::GetSlot(int32_t slot)
{
    if (slot < 1 || slot > kSlotCount)
        CorlibRaise("ArgumentOutOfRangeException", "A skin's built-in style slots are 1 to 20");
    return this->*kSlotMembers[slot - 1];
}

void GUISkin::SetSlot(int32_t slot, GUIStyle* value)
{
    if (slot < 1 || slot > kSlotCount)
        CorlibRaise("ArgumentOutOfRangeException", "A skin's built-in style slots are 1 to 20");
    KavexGCWriteBarrier(&(this->*kSlotMembers[slot - 1]), value);
    Apply();
}

void GUISkin::set_customStyles(GUIStyles* value)
{
    KavexGCWriteBarrier(&m_CustomStyles, value);
    Apply();
}

void GUISkin::Apply()
{
    if (!m_CustomStyles)
        DebugLog(KavexStringNew("The skin's custom styles are null; it has none"));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    for (int32_t slot : kGUISkinSlotOrder)
    {
        GUIStyle*& style = this->*kSlotMembers[slot - 1];
        if (!style)
            KavexGCWriteBarrier(&style, NewGUIStyle());
    }
    auto* cache = static_cast<GUIStyleCache*>(KavexObjectNew(gKavexClassSlot<GUIStyleCache>));
    if (!cache)
        CorlibRaise("InvalidOperationException", "Out of memory making a skin's style cache");
    cache->ctor();
    KavexGCWriteBarrier(&m_StyleCache, cache);
    for (int32_t slot : kGUISkinSlotOrder)
    {
        GUIStyle* style = this->*kSlotMembers[slot - 1];
        KavexString* name = KavexStringNew(kSlotNames[slot - 1]);
        cache->set_Item(CacheKey(name), style);
        style->set_name(name);
    }
    for (uintptr_t i = 0; m_CustomStyles && i < m_CustomStyles->Length(); ++i)
    {
        if (GUIStyle* style = (*m_CustomStyles)[i])
            cache->set_Item(CacheKey(style->get_name()), style);
    }
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

GUIStyle* GUISkin::FindStyle(KavexString* styleName)
{
    if (!m_StyleCache)
        BuildStyleCache();
    KavexObject* found = nullptr;
    if (styleName && m_StyleCache->TryGetValue(CacheKey(styleName), KavexOut<KavexObject*>{&found}))
        return static_cast<GUIStyle*>(found);
    return nullptr;
}

GUIStyle* GUISkin::GetStyle(KavexString* styleName)
{
    if (GUIStyle* style = FindStyle(styleName))
        return style;
    Event* current = Event::get_current();
    const std::string when = current ? "Event type: " + GUIUtf8Of(current->ToString()) : "Called outside OnGUI";
    const std::string text = "Unable to find style '" + GUIUtf8Of(styleName) + "' in skin '" + GUIUtf8Of(NameOfSkin(this)) + "' " + when;
    DebugLogWarning(KavexStringNew(text.c_str()), nullptr);
    return get_error();
}

void GUISkin::MakeCurrent()
{
    KavexGCWriteBarrier(&gCurrentSkin, this);
    GUIStyle::SetDefaultFont(m_Font);
    if (gSkinChangedHook)
        CorlibDelegateInvoke(gSkinChangedHook, nullptr);
}

GUIStyles* GUISkin::GetStyles()
{
    if (!m_StyleCache)
        BuildStyleCache();
    const int32_t count = m_StyleCache->get_Count();
    auto* styles = static_cast<GUIStyles*>(KavexArrayNew(gKavexClassSlot<GUIStyle>, static_cast<uintptr_t>(count)));
    for (int32_t i = 0; i < count; ++i)
        KavexGCWriteBarrier(&(*styles)[i], static_cast<GUIStyle*>((*m_StyleCache->m_Values)[i]));
    return styles;
}

GUIStyle* GUISkin::get_error()
{
    if (!gErrorStyle)
    {
        GUIStyle* style = NewGUIStyle();
        style->set_name(KavexStringNew(kErrorStyleName));
        KavexGCWriteBarrier(&gErrorStyle, style);
    }
    return gErrorStyle;
}

GUISkin* GUISkin::get_current()
{
    return gCurrentSkin;
}

void GUISkin::CleanupRoots()
{
    gCurrentSkin = nullptr;
    gErrorStyle = nullptr;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUISettings", GUISettings, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("doubleClickSelectsWord", &Self::doubleClickSelectsWord, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("tripleClickSelectsLine", &Self::tripleClickSelectsLine, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CursorColor", &Self::m_CursorColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CursorFlashSpeed", &Self::m_CursorFlashSpeed, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_SelectionColor", &Self::m_SelectionColor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.StaticInternalCall<float()>("Internal_GetCursorFlashSpeed");
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_doubleClickSelectsWord)
    KX_METHOD(get_tripleClickSelectsLine)
    KX_METHOD(get_cursorColor)
    KX_METHOD(get_cursorFlashSpeed)
    KX_METHOD(get_selectionColor)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUISkin", GUISkin, ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Font", &Self::m_Font, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Box", &Self::m_Box, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Button", &Self::m_Button, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style3", &Self::m_Style3, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Label", &Self::m_Label, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_TextField", &Self::m_TextField, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style6", &Self::m_Style6, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style7", &Self::m_Style7, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style8", &Self::m_Style8, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style9", &Self::m_Style9, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style10", &Self::m_Style10, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style11", &Self::m_Style11, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_HorizontalScrollbar", &Self::m_HorizontalScrollbar, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style13", &Self::m_Style13, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style14", &Self::m_Style14, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style15", &Self::m_Style15, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalScrollbar", &Self::m_VerticalScrollbar, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style17", &Self::m_Style17, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style18", &Self::m_Style18, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Style19", &Self::m_Style19, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ScrollView", &Self::m_ScrollView, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CustomStyles", &Self::m_CustomStyles, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Settings", &Self::m_Settings, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_StyleCache", &Self::m_StyleCache, kKavexFieldPrivate);
    kx.StaticField("s_ErrorStyle", &gErrorStyle, kKavexFieldPrivate);
    kx.StaticField("s_SkinChangedHook", &gSkinChangedHook, kKavexFieldPrivate);
    kx.StaticField("s_Current", &gCurrentSkin, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(OnEnable)
    KX_METHOD(get_font)
    KX_METHOD(set_font)
    KX_METHOD(get_box)
    KX_METHOD(set_box)
    KX_METHOD(get_button)
    KX_METHOD(set_button)
    KX_METHOD(get_toggle)
    KX_METHOD(set_toggle)
    KX_METHOD(get_label)
    KX_METHOD(set_label)
    KX_METHOD(get_textField)
    KX_METHOD(set_textField)
    KX_METHOD(get_textArea)
    KX_METHOD(set_textArea)
    KX_METHOD(get_window)
    KX_METHOD(set_window)
    KX_METHOD(get_horizontalSlider)
    KX_METHOD(set_horizontalSlider)
    KX_METHOD(get_horizontalSliderThumb)
    KX_METHOD(set_horizontalSliderThumb)
    KX_METHOD(get_verticalSlider)
    KX_METHOD(set_verticalSlider)
    KX_METHOD(get_verticalSliderThumb)
    KX_METHOD(set_verticalSliderThumb)
    KX_METHOD(get_horizontalScrollbar)
    KX_METHOD(set_horizontalScrollbar)
    KX_METHOD(get_horizontalScrollbarThumb)
    KX_METHOD(set_horizontalScrollbarThumb)
    KX_METHOD(get_horizontalScrollbarLeftButton)
    KX_METHOD(set_horizontalScrollbarLeftButton)
    KX_METHOD(get_horizontalScrollbarRightButton)
    KX_METHOD(set_horizontalScrollbarRightButton)
    KX_METHOD(get_verticalScrollbar)
    KX_METHOD(set_verticalScrollbar)
    KX_METHOD(get_verticalScrollbarThumb)
    KX_METHOD(set_verticalScrollbarThumb)
    KX_METHOD(get_verticalScrollbarUpButton)
    KX_METHOD(set_verticalScrollbarUpButton)
    KX_METHOD(get_verticalScrollbarDownButton)
    KX_METHOD(set_verticalScrollbarDownButton)
    KX_METHOD(get_scrollView)
    KX_METHOD(set_scrollView)
    KX_METHOD(get_customStyles)
    KX_METHOD(set_customStyles)
    KX_METHOD(get_settings)
    KX_METHOD(Apply)
    KX_METHOD(BuildStyleCache)
    KX_METHOD(FindStyle)
    KX_METHOD(GetStyle)
    KX_METHOD(MakeCurrent)
    KX_METHOD(GetStyles)
    KX_STATIC(get_error)
    KX_STATIC(get_current)
    KX_STATIC(CleanupRoots)
KX_END()
