#pragma once
// QuarnEngine.TextEditor: one text field's editing state between GUI passes,
// kept per control id: the text, the cursor and the selection anchor (never
// between the halves of a surrogate pair), the field's rectangle and style,
// the on-screen keyboard of the touch path and the focus it believes it has.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct GUIContent;
struct GUIStyle;

struct TextEditor : KavexObject
{
    KavexObject* keyboardOnScreen; // the touch keyboard the field opened, or null
    int32_t controlID;
    GUIStyle* style;
    bool multiline;
    bool hasFocus;
    Vector2 scrollOffset;
    GUIContent* m_Content;
    Rect m_Position;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;
    bool m_RevealCursor;
    Vector2 graphicalCursorPos;
    Vector2 graphicalSelectCursorPos;
    bool m_MouseDragSelectsWholeWords;
    int32_t m_DblClickInitPos;
    uint8_t m_DblClickSnap; // 0 words, 1 paragraphs
    bool m_bJustSelected;

    void ctor();

    KavexString* get_text();
    // Null stores the empty text; both ends are made valid again.
    void set_text(KavexString* value);
    Rect get_position() { return m_Position; }
    void set_position(Rect value);
    Rect get_localPosition() { return m_Position; }
    int32_t get_cursorIndex() { return m_CursorIndex; }
    void set_cursorIndex(int32_t value);
    int32_t get_selectIndex() { return m_SelectIndex; }
    void set_selectIndex(int32_t value);
    bool get_hasSelection() { return m_CursorIndex != m_SelectIndex; }

    // Loses focus when the field no longer has keyboard control, then takes
    // it when it has: a single-line field selects all, a multiline one puts
    // the cursor at the start.
    void OnDetectFocusChange();
    void OnFocus();
    void OnLostFocus();
    void OnCursorIndexChange() {}
    void OnSelectIndexChange() {}
    void SelectAll();

    void ClampTextIndex(int32_t& index);
    bool IsValidCodePointIndex(int32_t index);
    void EnsureValidCodePointIndex(int32_t& index);
    int32_t NextCodePointIndex(int32_t index);
};

TextEditor* TextEditorOfControl(int32_t controlID);
} // namespace QuarnEngine
