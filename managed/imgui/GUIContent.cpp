/*
 * Makes the content objects that controls draw and the boxed sizing options that the layout reads,
 * and registers both classes with the Kavex runtime. Four contents are shared by the whole
 * program: the static constructor allocates them, and the static accessors make sure it has run
 * before they touch one. Temp rewrites a shared object in place, so a caller must be done with the
 * result before anything else asks for it. References are stored through the write barrier so that
 * the collector learns of them.
 */
#include "managed/imgui/GUIContent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// The shared temporaries and the empty content, made by the class's static constructor.
GUIContent* gTextTemp = nullptr;
GUIContent* gImageTemp = nullptr;
GUIContent* gTextImageTemp = nullptr;
// get_none hands out this same object each time, which lets GUILayout recognise a bare row by
// comparing pointers.
GUIContent* gNone = nullptr;

KavexString* Empty()
{
    return KavexStringNew("");
}

void StaticConstructor()
{
    KavexGCWriteBarrier(&gTextTemp, NewGUIContent());
    KavexGCWriteBarrier(&gImageTemp, NewGUIContent());
    KavexGCWriteBarrier(&gTextImageTemp, NewGUIContent());
    KavexGCWriteBarrier(&gNone, NewGUIContent());
}

void EnsureStatics()
{
    // Must come before any read of the shared pointers, which are null until the static
    // constructor has filled them.
    KavexClassRunStaticConstructor(gKavexClassSlot<GUIContent>);
}
} // namespace

GUIContent* NewGUIContent()
{
    auto* content = static_cast<GUIContent*>(KavexObjectNew(gKavexClassSlot<GUIContent>));
    if (!content)
        CorlibRaise("InvalidOperationException", "Out of memory making a GUI content");
    content->ctor();
    return content;
}

void GUIContent::ctor()
{
    ctorTextImageTooltip(Empty(), nullptr, Empty());
}

void GUIContent::ctorText(KavexString* text)
{
    ctorTextImageTooltip(text, nullptr, Empty());
}

void GUIContent::ctorTextImageTooltip(KavexString* text, Texture* image, KavexString* tooltip)
{
    KavexGCWriteBarrier(&m_Text, text);
    KavexGCWriteBarrier(&m_Image, image);
    KavexGCWriteBarrier(&m_Tooltip, tooltip);
}

void GUIContent::ctorCopy(GUIContent* source)
{
    if (!source)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // Copies the three references, not the strings or the texture behind them. Later setters on
    // either content leave the other unchanged.
    ctorTextImageTooltip(source->m_Text, source->m_Image, source->m_Tooltip);
}

void GUIContent::set_text(KavexString* value)
{
    KavexGCWriteBarrier(&m_Text, value);
}

void GUIContent::set_image(Texture* value)
{
    KavexGCWriteBarrier(&m_Image, value);
}

void GUIContent::set_tooltip(KavexString* value)
{
    KavexGCWriteBarrier(&m_Tooltip, value);
}

GUIContent* GUIContent::Temp(KavexString* text)
{
    EnsureStatics();
    gTextTemp->set_text(text);
    // The object is reused, so a tooltip left by an earlier user would otherwise appear with the
    // new text.
    gTextTemp->set_tooltip(Empty());
    return gTextTemp;
}

void GUIContent::ClearStaticCache()
{
    EnsureStatics();
    // Lets go of strings and textures handed in by callers, which the static contents would
    // otherwise keep alive.
    gTextTemp->set_text(nullptr);
    gTextTemp->set_tooltip(Empty());
    gImageTemp->set_image(nullptr);
    gImageTemp->set_tooltip(Empty());
    gTextImageTemp->set_text(nullptr);
    gTextImageTemp->set_image(nullptr);
}

GUIContent* GUIContent::get_none()
{
    EnsureStatics();
    return gNone;
}

void GUILayoutOption::ctor(int32_t kind, KavexObject* boxedValue)
{
    type = kind;
    KavexGCWriteBarrier(&value, boxedValue);
}

GUILayoutOption* NewGUILayoutOption(int32_t kind, float value)
{
    auto* option = static_cast<GUILayoutOption*>(KavexObjectNew(gKavexClassSlot<GUILayoutOption>));
    if (!option)
        CorlibRaise("InvalidOperationException", "Out of memory making a layout option");
    // Boxed as exactly a float, because GUILayoutOptionFloat accepts no other class. Kind 0 made
    // through the int32_t overload would raise InvalidCastException once the option is applied.
    option->ctor(kind, KavexValueBox(gKavexClassSlot<float>, &value));
    return option;
}

GUILayoutOption* NewGUILayoutOption(int32_t kind, int32_t value)
{
    auto* option = static_cast<GUILayoutOption*>(KavexObjectNew(gKavexClassSlot<GUILayoutOption>));
    if (!option)
        CorlibRaise("InvalidOperationException", "Out of memory making a layout option");
    // Meant for kinds that are read back with GUILayoutOptionInt, such as 6 and 7. The argument's
    // type alone picks the overload: a value of 1 boxes an integer, 1.0f a float.
    option->ctor(kind, KavexValueBox(gKavexClassSlot<int32_t>, &value));
    return option;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIContent", GUIContent, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.Field("m_Image", &Self::m_Image, kKavexFieldPrivate);
    kx.Field("m_Tooltip", &Self::m_Tooltip, kKavexFieldPrivate);
    kx.StaticField("s_Text", &gTextTemp, kKavexFieldPrivate);
    kx.StaticField("s_Image", &gImageTemp, kKavexFieldPrivate);
    kx.StaticField("s_TextImage", &gTextImageTemp, kKavexFieldPrivate);
    kx.StaticField("none", &gNone, kKavexFieldPublic | kKavexFieldInitOnly);
    kx.StaticConstructor<&StaticConstructor>();
    // The four constructors share one registered name, so only their parameter lists tell them
    // apart.
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::ctorText>(".ctor");
    kx.Method<&Self::ctorTextImageTooltip>(".ctor");
    kx.Method<&Self::ctorCopy>(".ctor");
    KX_METHOD(get_text)
    KX_METHOD(set_text)
    KX_METHOD(set_image)
    KX_METHOD(get_tooltip)
    KX_METHOD(set_tooltip)
    KX_STATIC(Temp)
    KX_STATIC(ClearStaticCache)
    KX_STATIC(get_none)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUILayoutOption", GUILayoutOption, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("type", &Self::type, kKavexFieldPrivate);
    kx.Field("value", &Self::value, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
KX_END()
