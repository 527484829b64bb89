// QuarnEngine.GUI's shared state, its native-backed members, the skin, the
// window callback and QuarnEngine.GUIClip. The controls are in
// GUIControls.cpp, GUIScrollViews.cpp and GUITextField.cpp.
#include "managed/imgui/GUI.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUILayout.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
using ObjectList = System::Collections::Generic::List<KavexObject*>;

// Keeps the state that the controls share in file-level globals behind small accessors, forwards
// the native-backed members through call sites found by class and name, and runs a window's
// contents inside a layout group. The class blocks at the end register the functions and the
// addresses of these same globals, so the registered fields and the accessors work on one copy.
// The control hints, the scroll view list and the next scroll time get their values in the static
// constructor, so their accessors run it first. The skin, trough side and control ids start from
// constants and need no such step.
constexpr uint64_t kTickMask = (1ull << 62) - 1;
// A DateTime tick is 100 nanoseconds, so 250 milliseconds are 2,500,000 ticks.
constexpr int64_t kTicksPerMillisecond = 10000;

int32_t gScrollControlId = 0;
int32_t gHotTextField = -1;
int32_t gBoxHash = 0;
int32_t gButtonHash = 0;
int32_t gRepeatButtonHash = 0;
int32_t gSliderHash = 0;
int32_t gScrollviewHash = 0;
int32_t gScrollTroughSide = 0;
// Zero only until the static constructor stores the current time.
System::DateTime gNextScrollStepTime{0};
GUISkin* gSkin = nullptr;
ObjectList* gScrollViewStates = nullptr;
GUIClock gClock = nullptr;

template <class Signature>
using GUICall = KavexInternalCallSite<Signature>;

// The hint depends on the name, so each control kind needs its own string.
int32_t HintOf(const char* kindName)
{
    return static_cast<int32_t>(System::Collections::Generic::DictionaryStringHash(KavexStringNew(kindName)));
}

// Reads the time through GUINow, so a clock installed before the first access also decides the
// first scroll time.
void StaticConstructor()
{
    gBoxHash = HintOf("GUI.Box");
    gButtonHash = HintOf("GUI.Button");
    gRepeatButtonHash = HintOf("GUI.RepeatButton");
    gSliderHash = HintOf("GUI.Slider");
    gScrollviewHash = HintOf("GUI.ScrollView");
    gNextScrollStepTime = GUINow();
    auto* states = static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>));
    // Raising here keeps a null list from being stored and handed to the scroll view code.
    if (!states)
        CorlibRaise("InvalidOperationException", "Out of memory making the scroll view stack");
    // The global refers to a collected object, so the store goes through the write barrier to let
    // the garbage collector see it.
    KavexGCWriteBarrier(&gScrollViewStates, states);
}

// Comes before any use of state the static constructor fills; an earlier read would find zero
// hints and a null list.
void EnsureStatics()
{
    KavexClassRunStaticConstructor(gKavexClassSlot<GUI>);
}

// With no current event the answer is false. It asks for the type as the GUI state shows it, not
// the raw type, so a Layout event shown as Ignore does not count.
bool IsLayoutEvent()
{
    Event* current = Event::get_current();
    return current && current->get_type() == kEventLayout;
}
} // namespace

// Affects later GUINow calls only; a scroll time already stored keeps its value.
void SetGUIClock(GUIClock clock)
{
    gClock = clock;
}

System::DateTime GUINow()
{
    return gClock ? gClock() : CorlibDateTimeNow();
}

// A DateTime packs its ticks in the low 62 bits and its kind in the top two. The kind is set
// aside, the ticks are moved, and the two are joined again. A negative count works too: the
// unsigned sum wraps, and the mask leaves the earlier time.
System::DateTime GUITimeAfter(System::DateTime time, int64_t milliseconds)
{
    const uint64_t kind = time.m_DateData & ~kTickMask;
    const uint64_t ticks = (time.m_DateData & kTickMask) + static_cast<uint64_t>(milliseconds * kTicksPerMillisecond);
    // Masking after the addition stops a carry out of the ticks from changing the kind.
    return System::DateTime{(ticks & kTickMask) | kind};
}

// Compares ticks alone, since a kind bit left in place would outweigh any difference in time.
// Equal times count as reached.
bool GUITimeAtOrAfter(System::DateTime time, System::DateTime other)
{
    return (time.m_DateData & kTickMask) >= (other.m_DateData & kTickMask);
}

int32_t GUIBoxHash()
{
    EnsureStatics();
    return gBoxHash;
}

int32_t GUIButtonHash()
{
    EnsureStatics();
    return gButtonHash;
}

int32_t GUIRepeatButtonHash()
{
    EnsureStatics();
    return gRepeatButtonHash;
}

int32_t GUISliderHash()
{
    EnsureStatics();
    return gSliderHash;
}

int32_t GUIScrollviewHash()
{
    EnsureStatics();
    return gScrollviewHash;
}

// The starting value of -1 is a constant, so this is correct even before the static constructor
// has run.
int32_t GUIHotTextField()
{
    return gHotTextField;
}

void SetGUIHotTextField(int32_t controlID)
{
    gHotTextField = controlID;
}

int32_t GUIScrollControlID()
{
    return gScrollControlId;
}

void SetGUIScrollControlID(int32_t controlID)
{
    gScrollControlId = controlID;
}

Color GUI::get_color()
{
    // The call site is built on the first call and kept for later ones. Its name and argument
    // count must agree with the internal call registered in the GUI class block below; here that
    // is one argument, the colour to fill.
    static const GUICall<void(Color&)> site(&gKavexClassSlot<GUI>, "get_color_Injected", 1);
    Color color(1.0f, 1.0f, 1.0f, 1.0f);
    site(color);
    return color;
}

void GUI::set_changed(bool value)
{
    static const GUICall<void(bool)> site(&gKavexClassSlot<GUI>, "set_changed", 1);
    site(value);
}

bool GUI::get_usePageScrollbars()
{
    static const GUICall<bool()> site(&gKavexClassSlot<GUI>, "get_usePageScrollbars", 0);
    return site();
}

Material* GUI::get_blendMaterial()
{
    static const GUICall<Material*()> site(&gKavexClassSlot<GUI>, "get_blendMaterial", 0);
    return site();
}

Material* GUI::get_blitMaterial()
{
    static const GUICall<Material*()> site(&gKavexClassSlot<GUI>, "get_blitMaterial", 0);
    return site();
}

Material* GUI::get_roundedRectMaterial()
{
    static const GUICall<Material*()> site(&gKavexClassSlot<GUI>, "get_roundedRectMaterial", 0);
    return site();
}

void GUI::GrabMouseControl(int32_t controlID)
{
    static const GUICall<void(int32_t)> site(&gKavexClassSlot<GUI>, "GrabMouseControl", 1);
    site(controlID);
}

bool GUI::HasMouseControl(int32_t controlID)
{
    static const GUICall<bool(int32_t)> site(&gKavexClassSlot<GUI>, "HasMouseControl", 1);
    return site(controlID);
}

void GUI::ReleaseMouseControl()
{
    static const GUICall<void()> site(&gKavexClassSlot<GUI>, "ReleaseMouseControl", 0);
    site();
}

void GUI::InternalRepaintEditorWindow()
{
    static const GUICall<void()> site(&gKavexClassSlot<GUI>, "InternalRepaintEditorWindow", 0);
    site();
}

// Returns the stored skin as it is, null included, and installs no default.
GUISkin* GUI::get_skin()
{
    GUIUtility::RequireGUIPass();
    return gSkin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::RequireGUIPass();
    DoSetSkin(value);
}

// Makes no check for a GUI pass, unlike set_skin, which checks and then comes here.
void GUI::DoSetSkin(GUISkin* newSkin)
{
    if (!IsGUIObjectAlive(newSkin))
        newSkin = GUIUtility::GetDefaultSkin();
    // Stored before the null test: if there is no default skin either, the current skin becomes
    // null and the exception follows.
    KavexGCWriteBarrier(&gSkin, newSkin);
    if (!newSkin)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    newSkin->MakeCurrent();
}

int32_t GUI::get_scrollTroughSide()
{
    return gScrollTroughSide;
}

void GUI::set_scrollTroughSide(int32_t value)
{
    gScrollTroughSide = value;
}

System::DateTime GUI::get_nextScrollStepTime()
{
    EnsureStatics();
    return gNextScrollStepTime;
}

// The static constructor has to run before the store. If it first ran afterwards, it would replace
// the value with the current time.
void GUI::set_nextScrollStepTime(System::DateTime value)
{
    EnsureStatics();
    gNextScrollStepTime = value;
}

// Hands out the shared list itself, so what a caller adds or removes is seen by every other user.
System::Collections::Generic::List<KavexObject*>* GUI::get_scrollViewStates()
{
    EnsureStatics();
    return gScrollViewStates;
}

// Order matters here: choose the window's layout cache, remember the caller's skin, begin the
// window's group, switch skins, run the contents, lay the group out on a Layout event, then put
// the caller's skin back.
void GUI::CallWindowDelegate(WindowCallback* callback, int32_t id, int32_t, GUISkin* skin, int32_t forceRect, float width, float height,
                             GUIStyle* style)
{
    // Comes before BeginWindowLayout so that the group is begun with this window's cache selected.
    GUILayoutUtility::SelectLayoutCache(id, true);
    GUISkin* const callerSkin = get_skin();
    if (IsLayoutEvent())
    {
        GUILayoutOptions* options = nullptr;
        // A nonzero forceRect fixes the size: 200 by 100 becomes the two options Width(200) and
        // Height(100). With zero, the options stay null and impose no size.
        if (forceRect != 0)
        {
            options = static_cast<GUILayoutOptions*>(KavexArrayNew(gKavexClassSlot<GUILayoutOption>, 2));
            KavexGCWriteBarrier(&(*options)[0], GUILayout::Width(width));
            KavexGCWriteBarrier(&(*options)[1], GUILayout::Height(height));
        }
        // The window's style and size options are passed only on the Layout event; other events
        // pass the empty style and no options.
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    else
        GUILayoutUtility::BeginWindowLayout(id, GUIStyle::get_none(), nullptr);
    // A null or destroyed skin from the native side becomes the default skin here, so the contents
    // run with a live one.
    set_skin(skin);
    // The delegate call takes an array of pointers to its arguments; id is a local that outlives
    // the call.
    void* arguments[] = {&id};
    CorlibDelegateInvoke(callback, arguments);
    // Asks again instead of reusing the earlier answer, because the contents may have changed the
    // current event, for example by using it.
    if (IsLayoutEvent())
        GUILayoutUtility::LayoutTopGroup();
    // Goes through set_skin so the native side is switched back as well. If the caller had no
    // skin, this installs the default one.
    set_skin(callerSkin);
}

// The rectangle and offsets arrive by value, so the references given to the native call point at
// this call's copies, not the caller's variables. The clips form a stack, so each Push needs its
// own Pop.
void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    static const GUICall<void(Rect&, Vector2&, Vector2&, bool)> site(&gKavexClassSlot<GUIClip>, "Internal_Push_Injected", 4);
    site(screenRect, scrollOffset, renderOffset, resetOffset);
}

void GUIClip::Pop()
{
    static const GUICall<void()> site(&gKavexClassSlot<GUIClip>, "Internal_Pop", 0);
    site();
}

Rect GUIClip::get_visibleRect()
{
    static const GUICall<void(Rect&)> site(&gKavexClassSlot<GUIClip>, "get_visibleRect_Injected", 1);
    Rect rect(0.0f, 0.0f, 0.0f, 0.0f);
    site(rect);
    return rect;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// Adds a method but no fields, so Invoke can be registered on the delegate while WindowCallback
// keeps its layout. It packs the id just as CallWindowDelegate does.
struct WindowCallbackMembers : WindowCallback
{
    void Invoke(int32_t id)
    {
        void* arguments[] = {&id};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "WindowCallback", WindowCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<GUI>();
    kx.Method<&WindowCallbackMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "ScrollViewState", ScrollViewState, KavexObject)
    kx.Flags(kKavexClassSealed);
    KX_FIELD(m_Position)
    KX_FIELD(m_VisibleRect)
    KX_FIELD(m_ViewRect)
    KX_FIELD(m_ScrollPosition)
    KX_FIELD(m_ApplyScroll)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIClip", GUIClip, KavexObject)
    kx.Flags(kKavexClassSealed);
    // These names and signatures pair with the call sites in Push, Pop and get_visibleRect, which
    // look them up with 4, 0 and 1 arguments; a change on one side needs the same change on the
    // other.
    kx.StaticInternalCall<void(Rect&, Vector2&, Vector2&, bool)>("Internal_Push_Injected");
    kx.StaticInternalCall<void()>("Internal_Pop");
    kx.StaticInternalCall<void(Rect&)>("get_visibleRect_Injected");
    KX_STATIC(Push)
    KX_STATIC(Pop)
    KX_STATIC(get_visibleRect)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUI", GUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The fields are registered by address, so a write through the class changes the very globals
    // the accessors read.
    kx.StaticField("s_ScrollControlId", &gScrollControlId, kKavexFieldPrivate);
    kx.StaticField("s_HotTextField", &gHotTextField, kKavexFieldPrivate);
    // The five hint fields are marked init-only; in this code only the static constructor writes
    // them.
    kx.StaticField("s_BoxHash", &gBoxHash, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticField("s_ButtonHash", &gButtonHash, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticField("s_RepeatButtonHash", &gRepeatButtonHash, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticField("s_SliderHash", &gSliderHash, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticField("s_ScrollviewHash", &gScrollviewHash, kKavexFieldPrivate | kKavexFieldInitOnly);
    kx.StaticField("s_ScrollTroughSide", &gScrollTroughSide, kKavexFieldPrivate);
    kx.StaticField("s_NextScrollStepTime", &gNextScrollStepTime, kKavexFieldPrivate);
    kx.StaticField("s_Skin", &gSkin, kKavexFieldPrivate);
    kx.StaticField("s_ScrollViewStates", &gScrollViewStates, kKavexFieldPrivate);
    // This registration is what EnsureStatics relies on to have the hints, the list and the scroll
    // time filled.
    kx.StaticConstructor<&StaticConstructor>();
    // Each internal call here has a matching call site in the GUI member that uses it, with the
    // same name, parameters and result.
    kx.StaticInternalCall<void(Color&)>("get_color_Injected");
    kx.StaticInternalCall<void(bool)>("set_changed");
    kx.StaticInternalCall<bool()>("get_usePageScrollbars");
    kx.StaticInternalCall<Material*()>("get_blendMaterial");
    kx.StaticInternalCall<Material*()>("get_blitMaterial");
    kx.StaticInternalCall<Material*()>("get_roundedRectMaterial");
    kx.StaticInternalCall<void(int32_t)>("GrabMouseControl");
    kx.StaticInternalCall<bool(int32_t)>("HasMouseControl");
    kx.StaticInternalCall<void()>("ReleaseMouseControl");
    kx.StaticInternalCall<void()>("InternalRepaintEditorWindow");
    KX_STATIC(get_color)
    KX_STATIC(set_changed)
    KX_STATIC(get_usePageScrollbars)
    KX_STATIC(get_blendMaterial)
    KX_STATIC(get_blitMaterial)
    KX_STATIC(get_roundedRectMaterial)
    KX_STATIC(get_skin)
    KX_STATIC(set_skin)
    KX_STATIC(DoSetSkin)
    KX_STATIC(get_scrollTroughSide)
    KX_STATIC(set_scrollTroughSide)
    KX_STATIC(get_nextScrollStepTime)
    KX_STATIC(set_nextScrollStepTime)
    KX_STATIC(get_scrollViewStates)
    KX_STATIC(CallWindowDelegate)
    kx.StaticMethod<static_cast<void (*)(Rect, KavexString*)>(&Self::Label)>("Label");
    // An overloaded name has no single address, so the cast picks the version by its exact
    // signature. Members with one version can use the shorter KX_STATIC form.
    kx.StaticMethod<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Label)>("Label");
    KX_STATIC(DoLabel)
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*)>(&Self::DrawTexture)>("DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t)>(&Self::DrawTexture)>("DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t, bool)>(&Self::DrawTexture)>("DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t, bool, float)>(&Self::DrawTexture)>("DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t, bool, float, Color, float, float)>(&Self::DrawTexture)>("DrawTexture");
    // The last three DrawTexture versions differ only in their border parameters: two floats, then
    // a Vector4 and a float, then two Vector4s. The cast has to spell these out to reach the right
    // one.
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t, bool, float, Color, Vector4, float)>(&Self::DrawTexture)>(
        "DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, Texture*, int32_t, bool, float, Color, Vector4, Vector4)>(&Self::DrawTexture)>(
        "DrawTexture");
    kx.StaticMethod<static_cast<void (*)(Rect, KavexString*)>(&Self::Box)>("Box");
    kx.StaticMethod<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Box)>("Box");
    kx.StaticMethod<static_cast<bool (*)(Rect, KavexString*)>(&Self::Button)>("Button");
    kx.StaticMethod<static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&Self::Button)>("Button");
    KX_STATIC(DoButton)
    KX_STATIC(DoControl)
    KX_STATIC(DoRepeatButton)
    KX_STATIC(TextField)
    kx.StaticMethod<static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*)>(&Self::DoTextField)>("DoTextField");
    // The longer version adds the secure text and the mask character to the parameters of the one
    // above.
    kx.StaticMethod<static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, KavexString*, char16_t)>(
        &Self::DoTextField)>("DoTextField");
    KX_STATIC(Slider)
    KX_STATIC(HorizontalScrollbar)
    KX_STATIC(VerticalScrollbar)
    KX_STATIC(Scroller)
    KX_STATIC(ScrollerRepeatButton)
    KX_STATIC(BeginScrollView)
    KX_STATIC(EndScrollView)
KX_END()
