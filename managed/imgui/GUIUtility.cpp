/*
 * Brackets each GUI pass, forwards focus, control IDs and clipboard access to internal calls, and
 * keeps one state object per control. BeginGUI records the skin mode and owner and resets the
 * per-pass state; EndGUI runs the layout on Layout events and leaves the pass through ExitGUI, on
 * failure too. The skin mode and owner are plain globals shared by both ends, so the calls have to
 * come in pairs. Control states live in a separate map that outlasts the pass. The tables at the
 * end register the classes, and the internal call names there must match those used by the call
 * sites.
 */
#include "managed/imgui/GUIUtility.h"
#include <cstring>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIText.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
using StateMap = System::Collections::Generic::Dictionary<int32_t, KavexObject*>;

// Values of EndGUI's layoutType. Any other value, such as 0, runs no layout.
constexpr int32_t kLayoutToOwner = 1;
constexpr int32_t kLayoutToScreen = 2;
constexpr int32_t kNoTargetAttribute = -1;

// Set by BeginGUI and read later in the pass: the mode by GetDefaultSkin, the owner by EndGUI.
// Each holds one value, not a stack, so the latest BeginGUI wins.
int32_t gSkinMode = 0;
int32_t gOwnerInstanceID = 0;
// Optional callbacks; nothing in this system installs one.
System::Delegate* gTakeCaptureHook = nullptr;
System::Delegate* gRemoveCaptureHook = nullptr;
System::Delegate* gProcessEventHook = nullptr;
System::Delegate* gEndContainerHook = nullptr;
System::Delegate* gGUIChangedHook = nullptr;
// Made on first use by StateCache and keyed by control ID alone. Neither ResetPassState nor EndGUI
// clears it, so a control finds its state again in later passes as long as its ID stays the same.
StateMap* gStateCache = nullptr;

template <class Signature>
using UtilityCall = KavexInternalCallSite<Signature>;

void RunHook(System::Delegate* hook)
{
    // A missing hook is a normal case and does nothing; any answer of the delegate is ignored.
    if (hook)
        CorlibDelegateInvoke(hook, nullptr);
}

bool AnswerOf(KavexObject* boxed)
{
    // No boxed answer counts as false.
    return boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed));
}

void ExitGUI()
{
    static const UtilityCall<void()> site(&gKavexClassSlot<GUIUtility>, "Internal_ExitGUI", 0);
    site();
}

StateMap& StateCache()
{
    if (!gStateCache)
    {
        auto* map = static_cast<StateMap*>(KavexObjectNew(gKavexClassSlot<StateMap>));
        if (!map)
            CorlibRaise("InvalidOperationException", "Out of memory making the control state cache");
        // The global holds a managed object, so it is stored through the write barrier to let the
        // collector see the new reference.
        KavexGCWriteBarrier(&gStateCache, map);
    }
    return *gStateCache;
}

// The first instance method of that name on the class or its bases.
KavexMethod* FindInstanceMethod(KavexClass* klass, const char* name)
{
    // Goes from the class itself upwards, so an override is found before the method it overrides.
    // Only the name is compared: among overloads in one class the first one listed wins.
    for (; klass; klass = KavexClassGetParent(klass))
    {
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        {
            if (!(KavexMethodGetFlags(method) & kKavexMethodStatic) && std::strcmp(KavexMethodGetName(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

// The mask of the method's first GUITargetAttribute (exactly that class), or -1.
int32_t TargetMaskOf(const KavexMethod* method)
{
    KavexCustomAttrInfo* info = KavexCustomAttrsFromMethod(method);
    if (!info)
        return kNoTargetAttribute;
    // -1 doubles as the "no attribute" answer, so an attribute that itself holds -1 is treated as
    // absent and the caller goes on to the base classes.
    int32_t mask = kNoTargetAttribute;
    if (auto* attributes = static_cast<KavexArrayOf<KavexObject*>*>(KavexCustomAttrsConstruct(info)))
    {
        for (uintptr_t i = 0; i < attributes->Length(); ++i)
        {
            KavexObject* attribute = (*attributes)[i];
            if (attribute && KavexObjectGetClass(attribute) == gKavexClassSlot<GUITargetAttribute>)
            {
                mask = static_cast<GUITargetAttribute*>(attribute)->m_DisplayMask;
                break;
            }
        }
    }
    // The mask has been copied out by now, so the attribute info can be freed on this single way
    // out, whether or not an attribute matched.
    KavexCustomAttrsFree(info);
    return mask;
}
} // namespace

float GUIUtility::get_pixelsPerPoint()
{
    // The site is a static, so it is set up once and reused. It names the class, the call and the
    // parameter count; its signature has to agree with the registration below.
    static const UtilityCall<float()> site(&gKavexClassSlot<GUIUtility>, "get_pixelsPerPoint", 0);
    return site();
}

int32_t GUIUtility::get_guiDepth()
{
    static const UtilityCall<int32_t()> site(&gKavexClassSlot<GUIUtility>, "get_guiDepth", 0);
    return site();
}

void GUIUtility::set_textFieldInput(bool value)
{
    static const UtilityCall<void(bool)> site(&gKavexClassSlot<GUIUtility>, "set_textFieldInput", 1);
    site(value);
}

KavexString* GUIUtility::get_systemCopyBuffer()
{
    static const UtilityCall<KavexString*()> site(&gKavexClassSlot<GUIUtility>, "get_systemCopyBuffer", 0);
    return site();
}

void GUIUtility::set_systemCopyBuffer(KavexString* value)
{
    static const UtilityCall<void(KavexString*)> site(&gKavexClassSlot<GUIUtility>, "set_systemCopyBuffer", 1);
    site(value);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect rect)
{
    // The rectangle goes by reference, as the _Injected form of the call expects; the by-value
    // parameter gives it something to point at. The other two overloads end up here.
    static const UtilityCall<int32_t(int32_t, int32_t, Rect&)> site(&gKavexClassSlot<GUIUtility>, "GetControlID_Injected", 3);
    return site(hint, focus, rect);
}

int32_t GUIUtility::GetControlID(int32_t focus, Rect rect)
{
    // Without a hint, 0 is passed.
    return GetControlID(0, focus, rect);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    // A control without a known position passes an empty rectangle.
    return GetControlID(hint, focus, Rect::get_zero());
}

KavexString* GUIUtility::get_compositionString()
{
    static const UtilityCall<KavexString*()> site(&gKavexClassSlot<GUIUtility>, "get_compositionString", 0);
    return site();
}

void GUIUtility::set_compositionCursorPos(Vector2 value)
{
    static const UtilityCall<void(Vector2&)> site(&gKavexClassSlot<GUIUtility>, "set_compositionCursorPos_Injected", 1);
    site(value);
}

int32_t GUIUtility::get_hotControl()
{
    static const UtilityCall<int32_t()> site(&gKavexClassSlot<GUIUtility>, "Internal_GetHotControl", 0);
    return site();
}

void GUIUtility::set_hotControl(int32_t value)
{
    static const UtilityCall<void(int32_t)> site(&gKavexClassSlot<GUIUtility>, "Internal_SetHotControl", 1);
    site(value);
}

int32_t GUIUtility::get_keyboardControl()
{
    static const UtilityCall<int32_t()> site(&gKavexClassSlot<GUIUtility>, "Internal_GetKeyboardControl", 0);
    return site();
}

void GUIUtility::set_keyboardControl(int32_t value)
{
    static const UtilityCall<void(int32_t)> site(&gKavexClassSlot<GUIUtility>, "Internal_SetKeyboardControl", 1);
    site(value);
}

GUISkin* GUIUtility::GetDefaultSkin()
{
    static const UtilityCall<KavexObject*(int32_t)> site(&gKavexClassSlot<GUIUtility>, "Internal_GetDefaultSkin", 1);
    KavexObject* skin = site(gSkinMode);
    // The class must be exactly GUISkin. A null answer or an object of another class, derived ones
    // included, gives null, so callers have to check.
    return skin && KavexObjectGetClass(skin) == gKavexClassSlot<GUISkin> ? static_cast<GUISkin*>(skin) : nullptr;
}

KavexObject* GUIUtility::GetControlState(KavexTypeObject* type, int32_t controlID)
{
    return GUIControlStateCache::GetControlState(type, controlID);
}

void GUIUtility::RequireGUIPass()
{
    // The depth is above 0 only inside a pass, so a GUI call made elsewhere raises here before it
    // touches any control state.
    if (get_guiDepth() <= 0)
        CorlibRaise("ArgumentException", "You can only call GUI functions from inside OnGUI.");
}

void GUIUtility::ResetPassState()
{
    // Clears what a script may have left behind in an earlier pass: its skin, the changed flag and
    // the scroll view states.
    GUI::set_skin(nullptr);
    GUI::set_changed(false);
    GUI::get_scrollViewStates()->Clear();
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    gSkinMode = skinMode;
    gOwnerInstanceID = instanceID;
    ResetPassState();
    // Owners that do not use automatic layout pass 0 and skip the layout start.
    if (useGUILayout != 0)
        GUILayoutUtility::BeginLayoutPass(instanceID);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // Layout can raise, and the pass must still be closed. Both ways out call ExitGUI exactly
    // once: the handler before it rethrows, the normal path after the block.
    try
    {
        Event* current = Event::get_current();
        // Sizes are worked out on the Layout event only; the other events skip to the cleanup.
        if (current && current->get_type() == kEventLayout)
        {
            if (layoutType == kLayoutToOwner)
                GUILayoutUtility::LayoutTopGroup();
            else if (layoutType == kLayoutToScreen)
                GUILayoutUtility::LayoutTopGroupToScreen();
        }
        // Runs for every event type and uses the owner stored by BeginGUI, so that value must not
        // change in between.
        GUILayoutUtility::SelectLayoutCache(gOwnerInstanceID, false);
        GUIContent::ClearStaticCache();
    }
    catch (...)
    {
        ExitGUI();
        throw;
    }
    ExitGUI();
}

bool GUIUtility::EndGUIFromException(KavexException* exception)
{
    // The pass is closed first, whatever the exception is. The result then tells the caller
    // whether it was only the deliberate GUI exit (true) or a real error (false).
    ExitGUI();
    return IsGUIExitException(exception);
}

bool GUIUtility::EndContainerGUIFromException(KavexException* exception)
{
    // With no hook installed the exception counts as not handled.
    if (!gEndContainerHook)
        return false;
    void* arguments[] = {exception};
    return AnswerOf(CorlibDelegateInvoke(gEndContainerHook, arguments));
}

bool GUIUtility::ProcessEvent(int32_t instanceID, void* nativeEventPtr)
{
    if (!gProcessEventHook)
        return false;
    // Both are value arguments, so their addresses are passed; EndContainerGUIFromException passes
    // its exception object directly.
    void* arguments[] = {&instanceID, &nativeEventPtr};
    return AnswerOf(CorlibDelegateInvoke(gProcessEventHook, arguments));
}

void GUIUtility::MarkGUIChanged()
{
    RunHook(gGUIChangedHook);
}

void GUIUtility::TakeCapture()
{
    RunHook(gTakeCaptureHook);
}

void GUIUtility::RemoveCapture()
{
    RunHook(gRemoveCaptureHook);
}

bool GUIUtility::IsGUIExitException(KavexException* exception)
{
    KavexClass* const wrapper = gKavexClassSlot<System::Reflection::TargetInvocationException>;
    // Reflection wraps what an invoked method raises, possibly several times. A GUIExitException
    // inside two TargetInvocationExceptions is reached after two steps; a wrapper with no inner
    // exception ends the loop and answers false.
    while (exception && wrapper && KavexObjectGetClass(exception) == wrapper && exception->m_InnerException)
        exception = exception->m_InnerException;
    return exception && KavexObjectGetClass(exception) == gKavexClassSlot<GUIExitException>;
}

bool GUIUtility::ShouldRethrow(KavexException* exception)
{
    return IsGUIExitException(exception);
}

KavexObject* GUIControlStateCache::GetControlState(KavexTypeObject* type, int32_t controlID)
{
    // A null type and a type without a class raise the same exception, before the cache is
    // touched.
    KavexClass* const klass = type ? KavexClassFromSystemType(type) : nullptr;
    if (!klass)
        CorlibRaise("ArgumentNullException", "Value cannot be null.\nParameter name: t");
    StateMap& cache = StateCache();
    KavexObject* state = nullptr;
    // A cached state is reused only if its class is exactly the requested one. If ID 7 holds one
    // class and another is asked for, a new object replaces the old, whose contents are lost to
    // that control.
    if (cache.TryGetValue(controlID, KavexOut<KavexObject*>{&state}) && state && KavexObjectGetClass(state) == klass)
        return state;
    state = KavexObjectNew(klass);
    if (!state)
        CorlibRaise("InvalidOperationException", "Out of memory making a control's state");
    KavexObject* exception = nullptr;
    // Runs the parameterless constructor. If it raises, the exception is passed on and nothing is
    // stored, so the next request starts afresh.
    KavexRuntimeObjectInit(state, &exception);
    if (exception)
        KavexRaiseException(exception);
    // Assigning overwrites an entry of another class under the same ID, where adding would fail on
    // the duplicate key.
    cache.set_Item(controlID, state);
    return state;
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(KavexTypeObject* klass, KavexString* methodName)
{
    KavexClass* const owner = klass ? KavexClassFromSystemType(klass) : nullptr;
    // A missing class or name is answered like a method without the attribute, not with an
    // exception.
    if (!owner || !methodName)
        return kNoTargetAttribute;
    const std::string name = GUIUtf8Of(methodName);
    const KavexMethod* method = FindInstanceMethod(owner, name.c_str());
    if (!method)
        return kNoTargetAttribute;
    // The method's own attributes first, then those of the methods it overrides.
    for (KavexClass* declaring = KavexMethodGetClass(method); declaring; declaring = KavexClassGetParent(declaring))
    {
        const KavexMethod* declared = FindInstanceMethod(declaring, name.c_str());
        // The search climbs by itself and may return a base's method; that one is skipped here and
        // looked at when the loop reaches its own class. If C overrides A's method and B between
        // them does not, C is checked, B skipped, then A checked.
        if (!declared || KavexMethodGetClass(declared) != declaring)
            continue;
        // The nearest mask wins, so an override's attribute hides the one on the base method.
        if (const int32_t mask = TargetMaskOf(declared); mask != kNoTargetAttribute)
            return mask;
    }
    return kNoTargetAttribute;
}
} // namespace QuarnEngine

using namespace QuarnEngine;
using GUIControlStateMap = System::Collections::Generic::Dictionary<int32_t, KavexObject*>;

// Registers the closed dictionary that holds the control states, so that StateCache has a class to
// create its map from.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", GUIControlStateMap, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Keys", &Self::m_Keys, kKavexFieldPrivate);
    kx.Field("m_Values", &Self::m_Values, kKavexFieldPrivate);
    kx.Field("m_Count", &Self::m_Count, kKavexFieldPrivate);
    kx.Field("m_Version", &Self::m_Version, kKavexFieldPrivate);
    kx.Field("m_Buckets", &Self::m_Buckets, kKavexFieldPrivate);
    // Links this closed form to the generic definition it is an instance of.
    kx.InflatedFrom<System::Collections::Generic::Dictionary<System::Collections::Generic::GenericParameter*,
                                                             System::Collections::Generic::GenericParameter*>>();
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIUtility", GUIUtility, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The static fields are bound to the addresses of the globals above, so both sides read and
    // write the same storage.
    kx.StaticField("s_SkinMode", &gSkinMode, kKavexFieldPrivate);
    kx.StaticField("s_OwnerInstanceID", &gOwnerInstanceID, kKavexFieldPrivate);
    kx.StaticField("s_TakeCaptureHook", &gTakeCaptureHook, kKavexFieldPrivate);
    kx.StaticField("s_RemoveCaptureHook", &gRemoveCaptureHook, kKavexFieldPrivate);
    kx.StaticField("s_ProcessEventHook", &gProcessEventHook, kKavexFieldPrivate);
    kx.StaticField("s_EndContainerHook", &gEndContainerHook, kKavexFieldPrivate);
    kx.StaticField("s_GUIChangedHook", &gGUIChangedHook, kKavexFieldPrivate);
    // The names and signatures here are the ones the call sites above ask for; changing one side
    // alone breaks the match. Rect and Vector2 are taken by reference.
    kx.StaticInternalCall<float()>("get_pixelsPerPoint");
    kx.StaticInternalCall<int32_t()>("get_guiDepth");
    kx.StaticInternalCall<void(bool)>("set_textFieldInput");
    kx.StaticInternalCall<KavexString*()>("get_systemCopyBuffer");
    kx.StaticInternalCall<void(KavexString*)>("set_systemCopyBuffer");
    kx.StaticInternalCall<int32_t(int32_t, int32_t, Rect&)>("GetControlID_Injected");
    kx.StaticInternalCall<KavexString*()>("get_compositionString");
    kx.StaticInternalCall<void(Vector2&)>("set_compositionCursorPos_Injected");
    kx.StaticInternalCall<int32_t()>("Internal_GetHotControl");
    kx.StaticInternalCall<void(int32_t)>("Internal_SetHotControl");
    kx.StaticInternalCall<int32_t()>("Internal_GetKeyboardControl");
    kx.StaticInternalCall<void(int32_t)>("Internal_SetKeyboardControl");
    kx.StaticInternalCall<KavexObject*(int32_t)>("Internal_GetDefaultSkin");
    kx.StaticInternalCall<void()>("Internal_ExitGUI");
    KX_STATIC(get_pixelsPerPoint)
    KX_STATIC(get_guiDepth)
    KX_STATIC(set_textFieldInput)
    KX_STATIC(get_systemCopyBuffer)
    KX_STATIC(set_systemCopyBuffer)
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, int32_t, Rect)>(&Self::GetControlID)>("GetControlID");
    // The overloads share one name, so each cast picks the function meant; the bare member name
    // would be ambiguous.
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, Rect)>(&Self::GetControlID)>("GetControlID");
    kx.StaticMethod<static_cast<int32_t (*)(int32_t, int32_t)>(&Self::GetControlID)>("GetControlID");
    KX_STATIC(get_compositionString)
    KX_STATIC(set_compositionCursorPos)
    KX_STATIC(get_hotControl)
    KX_STATIC(set_hotControl)
    KX_STATIC(get_keyboardControl)
    KX_STATIC(set_keyboardControl)
    KX_STATIC(GetDefaultSkin)
    KX_STATIC(GetControlState)
    KX_STATIC(RequireGUIPass)
    KX_STATIC(ResetPassState)
    KX_STATIC(BeginGUI)
    KX_STATIC(EndGUI)
    KX_STATIC(EndGUIFromException)
    KX_STATIC(EndContainerGUIFromException)
    KX_STATIC(ProcessEvent)
    KX_STATIC(MarkGUIChanged)
    KX_STATIC(TakeCapture)
    KX_STATIC(RemoveCapture)
    KX_STATIC(IsGUIExitException)
    KX_STATIC(ShouldRethrow)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIControlStateCache", GUIControlStateCache, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // Sealed and abstract together are how the runtime marks a static class: it can be neither
    // created nor derived from.
    kx.StaticField("s_StateCache", &gStateCache, kKavexFieldPrivate);
    KX_STATIC(GetControlState)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUITargetAttribute", GUITargetAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_DisplayMask", &Self::m_DisplayMask, kKavexFieldPrivate);
    KX_STATIC(GetGUITargetAttrValue)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIExitException", GUIExitException, KavexException)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
