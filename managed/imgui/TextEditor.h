#pragma once
// QuarnEngine.TextEditor: one text field's editing state between GUI passes,
// kept per control id: the text, the cursor and the selection anchor (never
// between the halves of a surrogate pair), the field's rectangle and style,
// the scroll offset, the on-screen keyboard of the touch path, the focus it
// believes it has and the state of whole-word and whole-paragraph dragging.
// The moves and selections are in TextEditorMoves.cpp, the key table in
// TextEditorKeys.cpp, editing, drawing and scrolling in TextEditorEditing.cpp.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct Event;
struct GUIContent;
struct GUIStyle;

// The operations the key table binds.
enum TextEditOp : int32_t
{
    kMoveLeft = 0,
    kMoveRight = 1,
    kMoveUp = 2,
    kMoveDown = 3,
    kMoveLineStart = 4,
    kMoveLineEnd = 5,
    kMoveTextStart = 6,
    kMoveTextEnd = 7,
    kMoveGraphicalLineStart = 10,
    kMoveGraphicalLineEnd = 11,
    kMoveWordLeft = 12,
    kMoveWordRight = 13,
    kMoveParagraphForward = 14,
    kMoveParagraphBackward = 15,
    kMoveToStartOfNextRun = 16,
    kMoveToStartOfPreviousRun = 17,
    kSelectLeft = 18,
    kSelectRight = 19,
    kSelectUp = 20,
    kSelectDown = 21,
    kSelectTextStart = 22,
    kSelectTextEnd = 23,
    kExpandSelectGraphicalLineStart = 26,
    kExpandSelectGraphicalLineEnd = 27,
    kSelectGraphicalLineStart = 28,
    kSelectGraphicalLineEnd = 29,
    kSelectWordLeft = 30,
    kSelectWordRight = 31,
    kSelectToStartOfPreviousRun = 32,
    kSelectToStartOfNextRun = 33,
    kSelectParagraphBackward = 34,
    kSelectParagraphForward = 35,
    kDelete = 36,
    kBackspace = 37,
    kDeleteWordBack = 38,
    kDeleteWordForward = 39,
    kDeleteLineBack = 40,
    kCut = 41,
    kCopy = 42,
    kPaste = 43,
    kSelectAll = 44,
    kSelectNone = 45,
};

// The unit of whole-unit dragging.
enum TextEditorDragSnap : uint8_t
{
    kDragSnapWords = 0,
    kDragSnapParagraphs = 1,
};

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
    uint8_t m_DblClickSnap;
    bool m_bJustSelected;

    void ctor();

    KavexString* get_text();
    // Null stores the empty text; both ends are made valid again.
    void set_text(KavexString* value);
    Rect get_position() { return m_Position; }
    // A changed rectangle scrolls the cursor into view again.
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

    // Index helpers over the text's UTF-16 units.
    void ClampTextIndex(int32_t& index);
    bool IsValidCodePointIndex(int32_t index);
    void EnsureValidCodePointIndex(int32_t& index);
    int32_t NextCodePointIndex(int32_t index);
    int32_t PreviousCodePointIndex(int32_t index);
    // The first line feed at or after start, or the length.
    int32_t IndexOfEndOfLine(int32_t start);
    // The last line feed at or before the index, or -1.
    int32_t LastIndexOfLineFeed(int32_t index);
    // 0 letter-like, 1 other, 3 whitespace; an index outside the text counts as other.
    int32_t ClassifyChar(int32_t index);

    // Word and run finders.
    int32_t FindStartOfPreviousWord(int32_t p);
    int32_t FindEndOfNextWord(int32_t p);
    int32_t FindStartOfNextRun(int32_t p);
    int32_t FindStartOfPreviousRun(int32_t p);
    // Direction 0 forward, 1 backward.
    int32_t FindEndOfClassification(int32_t p, int32_t direction);
    int32_t GetGraphicalLineStart(int32_t p);
    int32_t GetGraphicalLineEnd(int32_t p);

    // Moves: the selection collapses.
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveGraphicalLineStart();
    void MoveGraphicalLineEnd();
    void MoveTextStart();
    void MoveTextEnd();
    void MoveWordLeft();
    void MoveWordRight();
    void MoveParagraphForward();
    void MoveParagraphBackward();
    void MoveToStartOfNextRun();
    void MoveToStartOfPreviousRun();

    // Selections: the cursor moves, the anchor stays.
    void SelectLeft();
    void SelectRight();
    void SelectUp();
    void SelectDown();
    void SelectTextStart();
    void SelectTextEnd();
    void SelectGraphicalLineStart();
    void SelectGraphicalLineEnd();
    void ExpandSelectGraphicalLineStart();
    void ExpandSelectGraphicalLineEnd();
    void SelectWordLeft();
    void SelectWordRight();
    void SelectToStartOfPreviousRun();
    void SelectToStartOfNextRun();
    void SelectParagraphBackward();
    void SelectParagraphForward();
    void SelectAll();
    void SelectNone();

    // What the text field's mouse handling calls.
    void MoveCursorToPosition(Vector2 cursorPosition);
    void MoveCursorToPosition_Internal(Vector2 cursorPosition, bool shift);
    void SelectToPosition(Vector2 cursorPosition);
    void SelectCurrentWord();
    void SelectCurrentParagraph();
    void MouseDragSelectsWholeWords(bool on);
    void DblClickSnap(uint8_t snapping);
    // The style's pixel positions of the cursor and the anchor.
    void UpdateGraphicalPositions();

    // Keys: whether a binding matched the event (CapsLock ignored).
    bool HandleKeyEvent(Event* event);
    // Whether the text changed; a value without an operation logs and changes nothing.
    bool PerformOperation(int32_t operation);
    static void MapKey(KavexString* key, int32_t operation);
    static void InitKeyActions();

    // Editing: each answers whether the text changed.
    bool DeleteSelection();
    void ReplaceSelection(KavexString* replacement);
    void Insert(char16_t character);
    bool Delete();
    bool Backspace();
    bool DeleteWordBack();
    bool DeleteWordForward();
    bool DeleteLineBack();
    bool Cut();
    void Copy();
    bool Paste();
    // Line breaks become spaces.
    static KavexString* ReplaceNewlines(KavexString* text);

    // Draws the field with its cursor, selection and input-method composition.
    void DrawCursor(KavexString* newText);
    // Keeps the cursor in view.
    void UpdateScrollOffset();
    // Except in Repaint and Layout events.
    void UpdateScrollOffsetIfNeeded(Event* event);

private:
    void SetBoth(int32_t index);
    int32_t LengthOfText();
    char16_t CharAt(int32_t index);
    int32_t IndexAtGraphicalPosition(Vector2 position);
    // The text with the units in [from, to) removed.
    void RemoveRange(int32_t from, int32_t to);
};

TextEditor* TextEditorOfControl(int32_t controlID);

// The operating-system family that picks the key table's platform list;
// null restores the system's answer. Either way the table is built anew
// on the next key event.
using TextEditorFamilySource = int32_t (*)();
void SetTextEditorFamilySource(TextEditorFamilySource source);
} // namespace QuarnEngine
