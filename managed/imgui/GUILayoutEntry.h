#pragma once
// The leaves of the immediate-mode GUI's automatic-layout tree:
// QuarnEngine.GUILayoutEntry, one control's size range, stretch weights,
// style margins and the rectangle the layout gives it, and
// QuarnEngine.GUIWordWrapEntry, an entry whose height follows the width it
// gets. Groups are in GUILayoutGroup.h.
//
// The passes and style hooks are virtual on the managed side. C++ callers
// reach them through the entry's own members, which run the body of the
// nearest of the layout classes the object's class derives from.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIStyle;

struct GUILayoutEntry : KavexObject
{
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* m_Style;

    // The empty style stands for a null one.
    void ctor(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style);
    void ctorWithOptions(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style,
                         GUILayoutOptions* options);

    GUIStyle* get_style() { return m_Style; }
    // A null style raises NullReferenceException.
    void set_style(GUIStyle* value);
    int32_t get_marginHorizontal() { return get_marginLeft() + get_marginRight(); }
    int32_t get_marginVertical() { return get_marginBottom() + get_marginTop(); }

    // Virtual operations, in slot order.
    int32_t get_marginLeft();
    int32_t get_marginRight();
    int32_t get_marginTop();
    int32_t get_marginBottom();
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
    void ApplyStyleSettings(GUIStyle* style);
    // Null options change nothing; a value of another type than its kind
    // expects raises InvalidCastException.
    void ApplyOptions(GUILayoutOptions* options);
    KavexString* ToString();

    // The plain entry's bodies, which the managed classes register.
    int32_t EntryMarginLeft();
    int32_t EntryMarginRight();
    int32_t EntryMarginTop();
    int32_t EntryMarginBottom();
    void EntryCalcWidth() {}
    void EntryCalcHeight() {}
    void EntrySetHorizontal(float x, float width);
    void EntrySetVertical(float y, float height);
    void EntryApplyStyleSettings(GUIStyle* style);
    void EntryApplyOptions(GUILayoutOptions* options);
    KavexString* EntryToString();

    static int32_t get_debugIndent();
    static void set_debugIndent(int32_t value);
};

struct GUIWordWrapEntry : GUILayoutEntry
{
    GUIContent* m_Content;
    float m_ForcedMinHeight;
    float m_ForcedMaxHeight;

    void ctor(GUIStyle* style, GUIContent* content, GUILayoutOptions* options);
    void CalcWidth();
    void CalcHeight();
};

// The float of a size option, the integer of a stretch or spacing option;
// a value of another type raises InvalidCastException, a null one
// NullReferenceException.
float GUILayoutOptionFloat(GUILayoutOption* option);
int32_t GUILayoutOptionInt(GUILayoutOption* option);

GUILayoutEntry* NewGUILayoutEntry(float minimumWidth, float maximumWidth, float minimumHeight, float maximumHeight, GUIStyle* style,
                                  GUILayoutOptions* options);
GUIWordWrapEntry* NewGUIWordWrapEntry(GUIStyle* style, GUIContent* content, GUILayoutOptions* options);
// A managed object of that class, not yet constructed.
KavexObject* NewGUILayoutObject(KavexClass* klass);
} // namespace QuarnEngine
