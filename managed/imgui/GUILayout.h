#pragma once
// The immediate-mode layout calls as a recording stand-in: each call is
// written to a list that tests read, nothing is drawn, no button reports a
// click (unless a test presses one) and a scroll view keeps the position it
// is given.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/GUIContent.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
struct GUILayout : KavexObject
{
    static void Label(KavexString* text, GUILayoutOptions* options);
    static bool Button(KavexString* text, GUILayoutOptions* options);
    static GUILayoutOption* Width(float width);
    static GUILayoutOption* Height(float height);
    static void BeginHorizontal(GUILayoutOptions* options);
    static void EndHorizontal();
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options);
    static void EndScrollView();
};

enum class GUILayoutCall : int32_t
{
    kLabel,
    kButton,
    kBeginHorizontal,
    kEndHorizontal,
    kBeginScrollView,
    kEndScrollView,
};

struct GUILayoutRecord
{
    GUILayoutCall call;
    core::string text; // of labels and buttons
    float width;       // the fixed width given, or -1
    Vector2 scroll;    // of a scroll view
};
} // namespace QuarnEngine

template <>
struct IsTriviallyRelocatable<QuarnEngine::GUILayoutRecord> : std::true_type {};

namespace QuarnEngine
{
// What the calls have recorded since the last clear.
const dynamic_array<GUILayoutRecord>& RecordedGUILayout();
void ClearRecordedGUILayout();
// The next button showing that text reports a click, once.
void PressGUILayoutButton(const char* text);
} // namespace QuarnEngine
