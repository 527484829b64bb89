#pragma once
// QuarnEngine.GUILayoutUtility, the driver of automatic layout: during a
// Layout event each layout-based control adds an entry with its size to the
// innermost open group; after the GUI method the tree is measured and
// placed; every later event hands the placed rectangles out again in
// recording order. One tree per script component (by instance id) and one
// per GUI window (by window id); a component's tree goes with the scene
// that unloads the component, the windows' trees live for the run.
#include <cstdint>
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIContent;
struct GUILayoutGroup;
struct GUILayoutOption;
struct GUIStyle;
using GUILayoutOptions = KavexArrayOf<GUILayoutOption*>;
using GUILayoutGroupList = System::Collections::Generic::List<GUILayoutGroup*>;

// One owner's tree: the group receiving entries (in the working copy the
// innermost open one), the open groups (the top-level group at the bottom)
// and the holder of the owner's window groups.
struct OwnerLayoutCache : KavexObject
{
    GUILayoutGroup* m_TopGroup;
    GUILayoutGroupList* m_GroupStack;
    GUILayoutGroup* m_WindowGroup;

    void ctor();
};

struct GUILayoutUtility : KavexObject
{
    // Found or made for the id; the working copy then points at its objects.
    static OwnerLayoutCache* SelectLayoutCache(int32_t instanceID, bool isWindow);
    // A Layout event starts a new tree; any other event reads the last one.
    static void BeginLayoutPass(int32_t instanceID);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptions* options);
    // Lays the working copy's tree out: an owner's within the screen, a
    // window's in its own rectangle, then the window groups.
    static void LayoutTopGroup();
    // An owner's tree over the whole screen; logs an error without a tree.
    static void LayoutTopGroupToScreen();
    static void LayoutWindowGroups(GUILayoutGroup* holder);
    static void LayoutGroupInOwnRect(GUILayoutGroup* group);
    // (0, 0, 1, 1) during Layout and Used events, else the next placed rectangle.
    static Rect ReserveRect(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    // The group type must be GUILayoutGroup or derived from it.
    static GUILayoutGroup* BeginGroup(GUIStyle* style, GUILayoutOptions* options, KavexTypeObject* groupType);
    // Logs an error and changes nothing when no group is open.
    static void EndGroup();
    static GUILayoutGroup* CreateGroupOfType(KavexTypeObject* groupType);
    // The working copy.
    static OwnerLayoutCache* get_current();
    // SceneManager.sceneUnloaded: the trees of owners that no longer exist go.
    static void OnSceneUnloaded(SceneManagement::Scene scene);
};

KavexTypeObject* GUILayoutGroupType();
KavexTypeObject* GUIScrollGroupType();
} // namespace QuarnEngine
