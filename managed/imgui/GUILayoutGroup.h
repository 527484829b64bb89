#pragma once
// The inner nodes of the automatic-layout tree: QuarnEngine.GUILayoutGroup
// arranges its entries in a row or a column (a width pass from the leaves
// up, a placement pass from the root down, then the same for height), and
// QuarnEngine.GUIScrollGroup lets its content be larger than its view.
// Controls read the placed rectangles back in recording order through
// GetNext. The passes allocate nothing.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/imgui/GUILayoutEntry.h"

namespace QuarnEngine
{
using GUILayoutEntryList = System::Collections::Generic::List<GUILayoutEntry*>;

struct GUILayoutGroup : GUILayoutEntry
{
    GUILayoutEntryList* m_Entries;
    bool m_IsVertical;
    bool m_LocalOrigin;
    float m_Spacing;
    int32_t m_WindowID;
    int32_t m_Cursor;
    int32_t m_StretchWeightX;
    int32_t m_StretchWeightY;
    bool m_HeightOptionGiven;
    bool m_WidthOptionGiven;
    float m_ChildrenMinWidth;
    float m_ChildrenMaxWidth;
    float m_ChildrenMinHeight;
    float m_ChildrenMaxHeight;
    int32_t m_MarginLeft;
    int32_t m_MarginRight;
    int32_t m_MarginTop;
    int32_t m_MarginBottom;

    void ctor();

    int32_t get_marginLeft() { return m_MarginLeft; }
    int32_t get_marginRight() { return m_MarginRight; }
    int32_t get_marginTop() { return m_MarginTop; }
    int32_t get_marginBottom() { return m_MarginBottom; }
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
    void ApplyStyleSettings(GUIStyle* style);
    void ApplyOptions(GUILayoutOptions* options);
    KavexString* ToString();

    void ResetCursor() { m_Cursor = 0; }
    // The next recorded entry; past the last one ArgumentException naming
    // the cursor, the entry count and the current event's raw type.
    GUILayoutEntry* GetNext();
    void Add(GUILayoutEntry* entry);
    int32_t EntryCount() { return m_Entries->get_Count(); }
    GUILayoutEntry* EntryAt(int32_t index) { return m_Entries->get_Item(index); }
};

struct GUIScrollGroup : GUILayoutGroup
{
    float m_NaturalMinWidth;
    float m_NaturalMaxWidth;
    float m_NaturalMinHeight;
    float m_NaturalMaxHeight;
    float m_ContentWidth;
    float m_ContentHeight;
    bool m_AllowHorizontalScroll;
    bool m_AllowVerticalScroll;
    bool m_HasHorizontalScrollbar;
    bool m_HasVerticalScrollbar;
    GUIStyle* m_HorizontalScrollbarStyle;
    GUIStyle* m_VerticalScrollbarStyle;

    void ctor();
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
};

GUILayoutGroup* NewGUILayoutGroup();
// The group if the entry is one (of any class derived from the group), else null.
GUILayoutGroup* AsGUILayoutGroup(GUILayoutEntry* entry);
} // namespace QuarnEngine
