#pragma once
// QuarnEngine.GUILayout: the immediate-mode controls placed by automatic
// layout. Each asks the layout utility for its rectangle (measured in the
// Layout event, handed back in the later ones) and runs the matching
// control of QuarnEngine.GUI; rows and scroll views open layout groups that
// their end closes again.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/GUIContent.h"

namespace QuarnEngine
{
struct GUIStyle;

struct GUILayout : KavexObject
{
    static void Label(KavexString* text, GUILayoutOptions* options);
    static void DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static bool Button(KavexString* text, GUILayoutOptions* options);
    static bool DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    // The empty content and style: a row that draws nothing.
    static void BeginHorizontal(GUILayoutOptions* options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static void EndHorizontal();
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options);
    // The options act only in the Layout event; later events reuse the group as measured.
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   GUILayoutOptions* options);
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);
    static GUILayoutOption* Width(float width);
    static GUILayoutOption* Height(float height);
};
} // namespace QuarnEngine
