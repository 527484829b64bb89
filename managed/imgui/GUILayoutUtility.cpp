/*
 * Runs automatic GUI layout over trees of groups, one tree per script owner or window id.
 * BeginLayoutPass or BeginWindowLayout selects the cache for an id and, in a Layout event, starts
 * a new tree. ReserveRect and BeginGroup then append entries; LayoutTopGroup or
 * LayoutTopGroupToScreen turns the recorded sizes into rectangles, and later events read those
 * back through the groups' cursors. Calls must therefore come in the same order as in the Layout
 * event. The methods share one working copy, gCurrent, whose top group follows BeginGroup and
 * EndGroup while the selected cache keeps the root.
 */
#include "managed/imgui/GUILayoutUtility.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
using LayoutCacheMap = System::Collections::Generic::Dictionary<int32_t, KavexObject*>;

// Keyed by instance id, with OwnerLayoutCache values. Null until the static constructor has run,
// as are the next two.
LayoutCacheMap* gOwnerLayouts = nullptr;
// Kept apart from the owners' map so that a window id equal to some component's instance id cannot
// pick up that component's tree.
LayoutCacheMap* gWindowLayouts = nullptr;
// A single object that is re-pointed at the selected cache. It shares that cache's stack list, but
// its m_TopGroup moves with the open group without touching the cache's own.
OwnerLayoutCache* gCurrent = nullptr;
Rect gPlaceholderRect(0.0f, 0.0f, 1.0f, 1.0f);

// No constructor is called here, so a type that needs one has it called by the caller, as NewCache
// does.
template <class T>
T* NewObjectOf()
{
    auto* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    if (!object)
        CorlibRaise("InvalidOperationException", "Out of memory making the layout state");
    return object;
}

OwnerLayoutCache* NewCache()
{
    OwnerLayoutCache* cache = NewObjectOf<OwnerLayoutCache>();
    cache->ctor();
    return cache;
}

// Owners are script components, which go with their scenes: each unload
// lets the trees of owners that went with it go too.
void SubscribeToSceneUnloads()
{
    // Both methods are looked up by name and parameter count. If either is missing the
    // subscription is silently skipped, and the owners' trees are then not dropped on scene
    // unloads.
    const KavexMethod* add = CoreFindDeclaredMethod(gKavexClassSlot<SceneManagement::SceneManager>, "add_sceneUnloaded", 1);
    const KavexMethod* handler = CoreFindDeclaredMethod(gKavexClassSlot<GUILayoutUtility>, "OnSceneUnloaded", 1);
    if (!add || !handler)
        return;
    // The delegate's class is read from the parameter of the add method, so it matches the event's
    // type; the null target goes with a static handler.
    void* arguments[] = {CorlibDelegateCreate(KavexTypeGetClass(KavexMethodGetParam(add, 0)), nullptr, handler)};
    CoreInvokeOrRaise(add, nullptr, arguments);
}

// The subscription comes last because OnSceneUnloaded uses gOwnerLayouts without calling
// EnsureStatics. The first working copy is a cache that neither map holds.
void StaticConstructor()
{
    KavexGCWriteBarrier(&gOwnerLayouts, NewObjectOf<LayoutCacheMap>());
    KavexGCWriteBarrier(&gWindowLayouts, NewObjectOf<LayoutCacheMap>());
    KavexGCWriteBarrier(&gCurrent, NewCache());
    gPlaceholderRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    SubscribeToSceneUnloads();
}

// Has to run before a method touches the globals. LayoutWindowGroups and LayoutGroupInOwnRect work
// on their argument alone and do without it.
void EnsureStatics()
{
    KavexClassRunStaticConstructor(gKavexClassSlot<GUILayoutUtility>);
}

// Copies references, not contents: a push on the working copy's stack is a push on the cache's
// stack as well.
void PointCurrentAt(OwnerLayoutCache* cache)
{
    KavexGCWriteBarrier(&gCurrent->m_TopGroup, cache->m_TopGroup);
    KavexGCWriteBarrier(&gCurrent->m_GroupStack, cache->m_GroupStack);
    KavexGCWriteBarrier(&gCurrent->m_WindowGroup, cache->m_WindowGroup);
}

// A Layout event's fresh tree for the cache and the working copy: the given
// top-level group alone on the stack, and an empty window holder.
void StartTree(OwnerLayoutCache* cache, GUILayoutGroup* top)
{
    KavexGCWriteBarrier(&cache->m_TopGroup, top);
    KavexGCWriteBarrier(&gCurrent->m_TopGroup, top);
    // This list is also the cache's, provided SelectLayoutCache ran just before. Clearing it drops
    // groups that an unbalanced earlier pass left open.
    gCurrent->m_GroupStack->Clear();
    gCurrent->m_GroupStack->Add(top);
    GUILayoutGroup* windows = NewGUILayoutGroup();
    KavexGCWriteBarrier(&cache->m_WindowGroup, windows);
    KavexGCWriteBarrier(&gCurrent->m_WindowGroup, windows);
}

int32_t CurrentEventType()
{
    return CurrentGUIEvent()->get_type();
}

// The screen's size in points.
Vector2 ScreenPoints()
{
    static const KavexInternalCallSite<int32_t()> width(&gKavexClassSlot<Screen>, "get_width", 0);
    static const KavexInternalCallSite<int32_t()> height(&gKavexClassSlot<Screen>, "get_height", 0);
    // Pixels divided by pixels per point: a screen 1920 pixels wide at 2 pixels per point is 960
    // points wide.
    const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
    return Vector2(static_cast<float>(width()) / pixelsPerPoint, static_cast<float>(height()) / pixelsPerPoint);
}

// Both passes of one group over the given size.
void LayOut(GUILayoutGroup* group, float x, float y, float width, float height)
{
    // Widths are settled before heights are measured, because the height of word-wrapped text
    // depends on the width it was given.
    group->CalcWidth();
    group->SetHorizontal(x, width);
    group->CalcHeight();
    group->SetVertical(y, height);
}
} // namespace

KavexTypeObject* GUILayoutGroupType()
{
    return static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<GUILayoutGroup>));
}

KavexTypeObject* GUIScrollGroupType()
{
    return static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<GUIScrollGroup>));
}

// The top-level group is created first and then pushed, so the stack starts with one entry, the
// same group as m_TopGroup.
void OwnerLayoutCache::ctor()
{
    KavexGCWriteBarrier(&m_TopGroup, NewGUILayoutGroup());
    KavexGCWriteBarrier(&m_GroupStack, NewObjectOf<GUILayoutGroupList>());
    KavexGCWriteBarrier(&m_WindowGroup, NewGUILayoutGroup());
    m_GroupStack->Add(m_TopGroup);
}

OwnerLayoutCache* GUILayoutUtility::SelectLayoutCache(int32_t instanceID, bool isWindow)
{
    EnsureStatics();
    LayoutCacheMap* caches = isWindow ? gWindowLayouts : gOwnerLayouts;
    KavexObject* found = nullptr;
    // A key stored with a null value counts as missing and gets a new cache too.
    if (!caches->TryGetValue(instanceID, KavexOut<KavexObject*>{&found}) || !found)
    {
        found = NewCache();
        caches->set_Item(instanceID, found);
    }
    auto* cache = static_cast<OwnerLayoutCache*>(found);
    PointCurrentAt(cache);
    return cache;
}

void GUILayoutUtility::BeginLayoutPass(int32_t instanceID)
{
    OwnerLayoutCache* cache = SelectLayoutCache(instanceID, false);
    // In other events the tree from the last Layout event stays, and the working copy already
    // points at its root.
    if (CurrentEventType() == kEventLayout)
        StartTree(cache, NewGUILayoutGroup());
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptions* options)
{
    OwnerLayoutCache* cache = SelectLayoutCache(windowID, true);
    // Style and options matter to the new tree alone, so later events ignore them and read what
    // the Layout event recorded.
    if (CurrentEventType() != kEventLayout)
        return;
    GUILayoutGroup* top = NewGUILayoutGroup();
    top->set_style(style);
    // An id other than -1 is what makes LayoutTopGroup place this group in its own rectangle
    // instead of within the screen.
    top->m_WindowID = windowID;
    if (options)
        top->ApplyOptions(options);
    StartTree(cache, top);
}

void GUILayoutUtility::LayoutTopGroup()
{
    EnsureStatics();
    GUILayoutGroup* top = RequireGUIObject(gCurrent->m_TopGroup);
    if (top->m_WindowID == -1)
    {
        const Vector2 screen = ScreenPoints();
        top->CalcWidth();
        // The root takes its content's maximum, capped by the screen: a maximum of 300 gives 300
        // on a screen 960 wide and 200 on one 200 wide.
        top->SetHorizontal(0.0f, std::min(screen.x, top->maxWidth));
        top->CalcHeight();
        top->SetVertical(0.0f, std::min(screen.y, top->maxHeight));
    }
    else
        LayoutGroupInOwnRect(top);
    LayoutWindowGroups(gCurrent->m_WindowGroup);
}

void GUILayoutUtility::LayoutTopGroupToScreen()
{
    EnsureStatics();
    GUILayoutGroup* top = gCurrent->m_TopGroup;
    if (!top)
    {
        DebugLogError(KavexStringNew("GUILayout: there is no layout group to lay out on the screen"));
        return;
    }
    const Vector2 screen = ScreenPoints();
    // Unlike LayoutTopGroup, this hands the root the full screen size whatever its own maximum,
    // and does not look at m_WindowID.
    LayOut(top, 0.0f, 0.0f, screen.x, screen.y);
    LayoutWindowGroups(gCurrent->m_WindowGroup);
}

void GUILayoutUtility::LayoutWindowGroups(GUILayoutGroup* holder)
{
    RequireGUIObject(holder);
    for (int32_t i = 0; i < holder->EntryCount(); ++i)
    {
        GUILayoutGroup* group = AsGUILayoutGroup(holder->EntryAt(i));
        if (!group)
            CorlibRaise("InvalidCastException", "Specified cast is not valid.");
        LayoutGroupInOwnRect(group);
    }
    // Later events fetch the window groups with GetNext, which has to start again from the first
    // one.
    holder->ResetCursor();
}

void GUILayoutUtility::LayoutGroupInOwnRect(GUILayoutGroup* group)
{
    RequireGUIObject(group);
    // The sizes the options gave the group bound what its content asks for.
    const float givenMinWidth = group->minWidth;
    // Both limits are read before CalcWidth replaces them with measured sizes. Given 100 to 300, a
    // measured maximum of 500 becomes 300 and one of 50 becomes 100.
    const float givenMaxWidth = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.m_X, Mathf::Clamp(group->maxWidth, givenMinWidth, givenMaxWidth));
    // Read after the horizontal pass and before CalcHeight, so the height limits are still the
    // given ones while the width is already final.
    const float givenMinHeight = group->minHeight;
    const float givenMaxHeight = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.m_Y, Mathf::Clamp(group->maxHeight, givenMinHeight, givenMaxHeight));
}

Rect GUILayoutUtility::ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutOptions* options)
{
    GUIUtility::RequireGUIPass();
    EnsureStatics();
    const int32_t type = CurrentEventType();
    if (type == kEventUsed)
        return gPlaceholderRect;
    // The rectangle comes from the entry at the cursor, not from the arguments, so a control that
    // was not asked for during Layout shifts those after it.
    if (type != kEventLayout)
        return RequireGUIObject(gCurrent->m_TopGroup)->GetNext()->rect;

    RequireGUIObject(style);
    GUILayoutEntry* entry = nullptr;
    // The height of such a style is unknown until the width pass is done, so the entry keeps the
    // content and no size is computed here.
    if (style->get_heightDependsOnWidth())
        entry = NewGUIWordWrapEntry(style, content, options);
    else
    {
        // An axis without a maximum option stays 0. If the same option occurs twice, the later one
        // wins.
        Vector2 constraints(0.0f, 0.0f);
        for (uintptr_t i = 0; options && i < options->Length(); ++i)
        {
            GUILayoutOption* option = RequireGUIObject((*options)[i]);
            if (option->type == kLayoutMaxWidth)
                constraints.x = GUILayoutOptionFloat(option);
            else if (option->type == kLayoutMaxHeight)
                constraints.y = GUILayoutOptionFloat(option);
        }
        const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
        // Rounded up so that text is not cut: 41.2 becomes 42. The same value is passed as minimum
        // and maximum, which leaves changes of size to the options.
        const float width = std::ceil(size.x);
        const float height = std::ceil(size.y);
        entry = NewGUILayoutEntry(width, width, height, height, style, options);
    }
    RequireGUIObject(gCurrent->m_TopGroup)->Add(entry);
    return gPlaceholderRect;
}

GUILayoutGroup* GUILayoutUtility::BeginGroup(GUIStyle* style, GUILayoutOptions* options, KavexTypeObject* groupType)
{
    EnsureStatics();
    const int32_t type = CurrentEventType();
    GUILayoutGroup* group = nullptr;
    // A Used event also gets a new group instead of the next recorded one, in line with
    // ReserveRect, which reads no recorded entries in that event either.
    if (type == kEventLayout || type == kEventUsed)
    {
        group = CreateGroupOfType(groupType);
        group->set_style(style);
        if (options)
            group->ApplyOptions(options);
        RequireGUIObject(gCurrent->m_TopGroup)->Add(group);
    }
    else
    {
        // The entry at the cursor must be a group. It is not when the GUI method takes another
        // path than it took during Layout, and that raises an exception.
        group = AsGUILayoutGroup(RequireGUIObject(gCurrent->m_TopGroup)->GetNext());
        if (!group)
        {
            const std::string message = "GUILayout: a group was asked for where the Layout event recorded a control, in event type " +
                                        std::to_string(CurrentGUIEvent()->get_type());
            CorlibRaise("ArgumentException", message.c_str());
        }
        // The group may have been read in an earlier event, so its children are handed out from
        // the first one again.
        group->ResetCursor();
    }
    // Stack and m_TopGroup change together: EndGroup finds the enclosing group from the stack
    // alone.
    gCurrent->m_GroupStack->Add(group);
    KavexGCWriteBarrier(&gCurrent->m_TopGroup, group);
    return group;
}

void GUILayoutUtility::EndGroup()
{
    EnsureStatics();
    GUILayoutGroupList* stack = gCurrent->m_GroupStack;
    if (stack->get_Count() == 0)
    {
        DebugLogError(KavexStringNew("GUILayout: EndGroup was called without an open group"));
        return;
    }
    stack->RemoveAt(stack->get_Count() - 1);
    // With the top-level group gone too, later entries land in a group no
    // cache holds.
    GUILayoutGroup* top = stack->get_Count() > 0 ? stack->get_Item(stack->get_Count() - 1) : NewGUILayoutGroup();
    KavexGCWriteBarrier(&gCurrent->m_TopGroup, top);
}

GUILayoutGroup* GUILayoutUtility::CreateGroupOfType(KavexTypeObject* groupType)
{
    // A null type leaves klass null and ends in the same exception as an unrelated type.
    KavexClass* klass = groupType ? KavexClassFromSystemType(groupType) : nullptr;
    if (!klass || !KavexClassIsSubclassOf(klass, gKavexClassSlot<GUILayoutGroup>, false))
        CorlibRaise("ArgumentException", "CreateGroupOfType can only create types derived from GUILayoutGroup");
    KavexObject* group = NewGUILayoutObject(klass);
    KavexObject* exception = nullptr;
    // Runs the constructor of the actual class, derived ones included. An exception from it comes
    // back through the out parameter and is raised again here.
    KavexRuntimeObjectInit(group, &exception);
    if (exception)
        KavexRaiseException(exception);
    return static_cast<GUILayoutGroup*>(group);
}

OwnerLayoutCache* GUILayoutUtility::get_current()
{
    EnsureStatics();
    return gCurrent;
}

// The scene argument is not used: the whole owner map is checked, so owners destroyed for other
// reasons go as well. Window trees are left alone.
void GUILayoutUtility::OnSceneUnloaded(SceneManagement::Scene)
{
    static const KavexInternalCallSite<Object*(int32_t)> find(&gKavexClassSlot<Object>, "FindObjectFromInstanceID", 1);
    // From the end: a removal moves the last entry, already looked at, into the gap.
    for (int32_t i = gOwnerLayouts->get_Count() - 1; i >= 0; --i)
    {
        const int32_t owner = (*gOwnerLayouts->m_Keys)[i];
        if (!find(owner))
            gOwnerLayouts->Remove(owner);
    }
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", GUILayoutGroupList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUILayoutUtility", GUILayoutUtility, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The fields are registered by the address of the globals, so the runtime and this code work
    // on the same storage.
    kx.StaticField("s_OwnerLayouts", &gOwnerLayouts, kKavexFieldPrivate);
    kx.StaticField("s_WindowLayouts", &gWindowLayouts, kKavexFieldPrivate);
    kx.StaticField("s_Current", &gCurrent, kKavexFieldPrivate);
    kx.StaticField("s_PlaceholderRect", &gPlaceholderRect, kKavexFieldPrivate);
    kx.StaticConstructor<&StaticConstructor>();
    // The names registered here are also what lookups by name find; SubscribeToSceneUnloads
    // depends on OnSceneUnloaded being among them.
    KX_STATIC(SelectLayoutCache)
    KX_STATIC(BeginLayoutPass)
    KX_STATIC(BeginWindowLayout)
    KX_STATIC(LayoutTopGroup)
    KX_STATIC(LayoutTopGroupToScreen)
    KX_STATIC(LayoutWindowGroups)
    KX_STATIC(LayoutGroupInOwnRect)
    KX_STATIC(ReserveRect)
    KX_STATIC(BeginGroup)
    KX_STATIC(EndGroup)
    KX_STATIC(CreateGroupOfType)
    KX_STATIC(get_current)
    KX_STATIC(OnSceneUnloaded)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "OwnerLayoutCache", OwnerLayoutCache, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<GUILayoutUtility>();
    kx.Field("m_TopGroup", &Self::m_TopGroup);
    kx.Field("m_GroupStack", &Self::m_GroupStack);
    kx.Field("m_WindowGroup", &Self::m_WindowGroup);
    kx.Method<&Self::ctor>(".ctor");
KX_END()
