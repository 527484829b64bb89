#pragma once
// QuarnEngine.GUILayoutUtility's pass calls as a stand-in: no layout tree is
// kept yet, so each call does nothing but note itself in a list that tests
// read.
#include <cstdint>
#include "managed/imgui/IMGUIModuleTypes.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
struct GUIStyle;
struct GUILayoutOption;
using GUILayoutOptions = KavexArrayOf<GUILayoutOption*>;

struct GUILayoutUtility : KavexObject
{
    static void BeginLayoutPass(int32_t instanceID);
    static void SelectLayoutCache(int32_t instanceID, bool isWindow);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptions* options);
    static void LayoutTopGroup();
    static void LayoutTopGroupToScreen();
};

enum class GUILayoutUtilityCall : int32_t
{
    kBeginLayoutPass,
    kSelectLayoutCache,
    kBeginWindowLayout,
    kLayoutTopGroup,
    kLayoutTopGroupToScreen,
};

struct GUILayoutUtilityRecord
{
    GUILayoutUtilityCall call;
    int32_t id;             // the instance or window id; 0 for the layout calls
    bool isWindow;          // of SelectLayoutCache
    GUIStyle* style;        // of BeginWindowLayout
    int32_t optionCount;    // of BeginWindowLayout; -1 for null options
};

const dynamic_array<GUILayoutUtilityRecord>& RecordedGUILayoutUtilityCalls();
void ClearRecordedGUILayoutUtilityCalls();
} // namespace QuarnEngine
