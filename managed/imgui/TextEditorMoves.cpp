// The text editor's cursor moves and selections: by character, word, run
// of one class, line, paragraph and graphical line, and the mouse helpers
// of the text field (placing the cursor, dragging by whole words or
// paragraphs, double and triple clicks). Below, c is the cursor and s the
// anchor.
#include <algorithm>
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/TextEditor.h"
#include "managed/imgui/TextEditorCharClasses.h"

namespace QuarnEngine
{
namespace
{
// Finds a new index from the text or from the style's layout, then stores it in the cursor, the
// anchor or both. The Find methods compute an index without changing the editor, and the Move and
// Select methods build on them. Vertical and graphical-line steps turn an index into a pixel
// position, shift that point and ask the style which index lies there. Double-click state links
// several calls: SelectCurrentWord raises m_bJustSelected for the next SelectLeft or SelectRight,
// and MouseDragSelectsWholeWords records the position that SelectToPosition extends from.
constexpr int32_t kForward = 0;
constexpr int32_t kBackward = 1;
constexpr float kLineStepBelow = 5.0f;
constexpr float kFarRight = 5000.0f;
} // namespace

// The position is in the space of the field's rectangle without scrolling; callers that start from
// a pointer position add scrollOffset first.
int32_t TextEditor::IndexAtGraphicalPosition(Vector2 position)
{
    return style->GetCursorStringIndex(get_localPosition(), m_Content, position);
}

// Measures in the field's own rectangle, whereas drawing and scrolling store graphicalCursorPos
// for a rectangle at the origin. Steps that use the point therefore refresh it here first.
void TextEditor::UpdateGraphicalPositions()
{
    graphicalCursorPos = style->GetCursorPixelPosition(get_localPosition(), m_Content, m_CursorIndex);
    graphicalSelectCursorPos = style->GetCursorPixelPosition(get_localPosition(), m_Content, m_SelectIndex);
}

// Skips back over anything that isn't letter-like, then over the word. From 9 in "foo bar, baz" it
// passes the space and the comma, runs through "bar" to the space at 3 and returns 4.
int32_t TextEditor::FindStartOfPreviousWord(int32_t p)
{
    p = PreviousCodePointIndex(p);
    while (p > 0 && ClassifyChar(p) != kTextEditorLetterLike)
        p = PreviousCodePointIndex(p);
    if (p == 0)
        return 0;
    while (p > 0 && ClassifyChar(p) == kTextEditorLetterLike)
        p = PreviousCodePointIndex(p);
    // The loop ends either on the character before the word, so one step forward is due, or at
    // index 0 with the word starting there.
    return ClassifyChar(p) == kTextEditorLetterLike ? p : NextCodePointIndex(p);
}

// Gives the end of a word, not the start of the next: from 3 in "foo, bar" it skips the comma and
// space and returns 8.
int32_t TextEditor::FindEndOfNextWord(int32_t p)
{
    const int32_t length = LengthOfText();
    while (p < length && ClassifyChar(p) != kTextEditorLetterLike)
        p = NextCodePointIndex(p);
    while (p < length && ClassifyChar(p) == kTextEditorLetterLike)
        p = NextCodePointIndex(p);
    return p;
}

// From 0 in "foo  bar" the result is 5, past both spaces. In "foo, bar" it is 3, because the comma
// begins a run of its own.
int32_t TextEditor::FindStartOfNextRun(int32_t p)
{
    const int32_t length = LengthOfText();
    if (p >= length)
        return length;
    const int32_t kind = ClassifyChar(p);
    if (kind == kTextEditorWhitespace)
    {
        // A tab or a line feed is a run of its own; other whitespace stays.
        if (CharAt(p) == u'\t' || CharAt(p) == u'\n')
            return NextCodePointIndex(p);
    }
    else
    {
        while (p < length && ClassifyChar(p) == kind)
            p = NextCodePointIndex(p);
    }
    if (p >= length)
        return length;
    // Only spaces carry on over the whitespace after them.
    if (CharAt(p) == u' ')
    {
        while (p < length && ClassifyChar(p) == kTextEditorWhitespace)
            p = NextCodePointIndex(p);
    }
    return p;
}

// Steps back at least once, then over spaces, to the start of the run before them. In "foo  bar" 8
// leads to 5, and 5 leads to 0.
int32_t TextEditor::FindStartOfPreviousRun(int32_t p)
{
    if (p <= 0)
        return 0;
    do
        p = PreviousCodePointIndex(p);
    while (p > 0 && CharAt(p) == u' ');
    const int32_t kind = ClassifyChar(p);
    // Tabs and line feeds aren't merged with their neighbours, so one of them is a whole stop.
    if (kind == kTextEditorWhitespace)
        return p;
    while (p > 0 && ClassifyChar(PreviousCodePointIndex(p)) == kind)
        p = PreviousCodePointIndex(p);
    return p;
}

// Returns the edge of the run of one class around p. In "foo bar" with p at 5, forward gives 7 and
// backward gives 4.
int32_t TextEditor::FindEndOfClassification(int32_t p, int32_t direction)
{
    const int32_t length = LengthOfText();
    if (length == 0)
        return 0;
    ClampTextIndex(p);
    // No character stands at the end of the text, so the last one decides the class.
    if (p == length)
        p = PreviousCodePointIndex(p);
    const int32_t kind = ClassifyChar(p);
    do
    {
        if (direction == kForward)
        {
            p = NextCodePointIndex(p);
            if (p == length)
                return length;
        }
        else
        {
            p = PreviousCodePointIndex(p);
            // Index 0 is either the last character of the run or the one just before it; in the
            // second case the run starts one code point later.
            if (p == 0)
                return ClassifyChar(0) == kind ? 0 : NextCodePointIndex(0);
        }
    } while (ClassifyChar(p) == kind);
    // Going backward the loop stops on the first character outside the run, so the edge is one
    // code point after it.
    return direction == kForward ? p : NextCodePointIndex(p);
}

// Keeps the height of p and moves the point to the left, so a wrapped line counts as a line of its
// own.
int32_t TextEditor::GetGraphicalLineStart(int32_t p)
{
    Vector2 point = style->GetCursorPixelPosition(get_localPosition(), m_Content, p);
    point.x = 0.0f;
    return IndexAtGraphicalPosition(point);
}

int32_t TextEditor::GetGraphicalLineEnd(int32_t p)
{
    Vector2 point = style->GetCursorPixelPosition(get_localPosition(), m_Content, p);
    // Far enough to the right to lie beyond the end of ordinary lines; the style then picks the
    // index for that height.
    point.x += kFarRight;
    return IndexAtGraphicalPosition(point);
}

// A selection collapses to its left end without a further step: with the ends at 2 and 5, both
// become 2, whichever of them is the cursor.
void TextEditor::MoveLeft()
{
    if (m_CursorIndex == m_SelectIndex)
    {
        set_cursorIndex(PreviousCodePointIndex(m_SelectIndex));
        set_selectIndex(m_CursorIndex);
    }
    else if (m_CursorIndex < m_SelectIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::MoveRight()
{
    if (m_CursorIndex == m_SelectIndex)
    {
        set_cursorIndex(NextCodePointIndex(m_SelectIndex));
        // Gaining focus can itself change the selection, so the anchor is set to the cursor after
        // this call and not before.
        OnDetectFocusChange();
        set_selectIndex(m_CursorIndex);
    }
    else if (m_CursorIndex < m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
    else
        set_selectIndex(m_CursorIndex);
}

// A selection collapses to its later end first, and the step up starts from there.
void TextEditor::MoveUp()
{
    if (m_SelectIndex < m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
    UpdateGraphicalPositions();
    // One pixel above the cursor's position is enough to fall into the line above.
    graphicalCursorPos.y -= 1.0f;
    SetBoth(IndexAtGraphicalPosition(graphicalCursorPos));
}

// A selection collapses to its earlier end first, and the step down starts from there.
void TextEditor::MoveDown()
{
    if (m_SelectIndex > m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
    UpdateGraphicalPositions();
    // Lands a little inside the next line. With a line height of 15 and the cursor at y 30, the
    // point is at 50, in the line from 45 to 60.
    graphicalCursorPos.y += style->get_lineHeight() + kLineStepBelow;
    SetBoth(IndexAtGraphicalPosition(graphicalCursorPos));
}

// Stops just after the previous line feed, so wrapping plays no part here, unlike in
// MoveGraphicalLineStart.
void TextEditor::MoveLineStart()
{
    int32_t p = std::min(m_CursorIndex, m_SelectIndex);
    while (p > 0 && CharAt(p - 1) != u'\n')
        --p;
    SetBoth(p);
}

void TextEditor::MoveLineEnd()
{
    const int32_t length = LengthOfText();
    int32_t p = std::max(m_CursorIndex, m_SelectIndex);
    while (p < length && CharAt(p) != u'\n')
        ++p;
    SetBoth(p);
}

void TextEditor::MoveGraphicalLineStart()
{
    SetBoth(GetGraphicalLineStart(std::min(m_CursorIndex, m_SelectIndex)));
}

void TextEditor::MoveGraphicalLineEnd()
{
    SetBoth(GetGraphicalLineEnd(std::max(m_CursorIndex, m_SelectIndex)));
}

void TextEditor::MoveTextStart()
{
    SetBoth(0);
}

void TextEditor::MoveTextEnd()
{
    SetBoth(LengthOfText());
}

void TextEditor::MoveWordLeft()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(FindStartOfPreviousWord(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveWordRight()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    const int32_t end = FindEndOfNextWord(m_CursorIndex);
    set_selectIndex(end);
    set_cursorIndex(end);
}

void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    // The search starts one further on, so a cursor already on a line feed goes to the next one.
    // In "ab\ncd", 0 leads to 2 and 2 leads to 5.
    if (m_CursorIndex < LengthOfText())
        SetBoth(IndexOfEndOfLine(m_CursorIndex + 1));
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    // Looking from two back passes over the line feed right before the cursor, so a cursor at the
    // start of a paragraph reaches the previous one. In "ab\ncd", 5 leads to 3 and 3 leads to 0.
    if (m_CursorIndex > 1)
        SetBoth(LastIndexOfLineFeed(m_CursorIndex - 2) + 1);
    else
        SetBoth(0);
}

void TextEditor::MoveToStartOfNextRun()
{
    // With a selection, MoveRight just collapses it to its right end, so no run is crossed on this
    // key press.
    if (get_hasSelection())
        MoveRight();
    else
        SetBoth(FindStartOfNextRun(m_CursorIndex));
}

void TextEditor::MoveToStartOfPreviousRun()
{
    if (get_hasSelection())
        MoveLeft();
    else
        SetBoth(FindStartOfPreviousRun(m_CursorIndex));
}

// In "foo bar" with "bar" just double-clicked, the cursor is at 7 and the anchor at 4. They swap
// and the cursor goes to 3, which selects " bar" instead of shrinking to "ba".
void TextEditor::SelectLeft()
{
    // Right after a double-click the word grows to the left: the ends swap first.
    if (m_bJustSelected && m_CursorIndex > m_SelectIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    // Cleared by the first step, so the next one moves the cursor normally.
    m_bJustSelected = false;
    set_cursorIndex(PreviousCodePointIndex(m_CursorIndex));
}

void TextEditor::SelectRight()
{
    if (m_bJustSelected && m_CursorIndex < m_SelectIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    m_bJustSelected = false;
    set_cursorIndex(NextCodePointIndex(m_CursorIndex));
}

void TextEditor::SelectUp()
{
    UpdateGraphicalPositions();
    graphicalCursorPos.y -= 1.0f;
    set_cursorIndex(IndexAtGraphicalPosition(graphicalCursorPos));
}

void TextEditor::SelectDown()
{
    UpdateGraphicalPositions();
    graphicalCursorPos.y += style->get_lineHeight() + kLineStepBelow;
    set_cursorIndex(IndexAtGraphicalPosition(graphicalCursorPos));
}

void TextEditor::SelectTextStart()
{
    set_cursorIndex(0);
}

void TextEditor::SelectTextEnd()
{
    set_cursorIndex(LengthOfText());
}

void TextEditor::SelectGraphicalLineStart()
{
    set_cursorIndex(GetGraphicalLineStart(m_CursorIndex));
}

void TextEditor::SelectGraphicalLineEnd()
{
    set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex));
}

// Keeps what is already selected. On a single line with the anchor at 3 and the cursor at 7, the
// result is cursor 0 and anchor 7, where SelectGraphicalLineStart would give 0 and 3.
void TextEditor::ExpandSelectGraphicalLineStart()
{
    if (m_CursorIndex < m_SelectIndex)
    {
        set_cursorIndex(GetGraphicalLineStart(m_CursorIndex));
        return;
    }
    const int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetGraphicalLineStart(m_SelectIndex));
    set_selectIndex(cursor);
}

// The mirror case: in a line of 11 units, anchor 7 and cursor 3 become cursor 11 and anchor 3.
void TextEditor::ExpandSelectGraphicalLineEnd()
{
    if (m_SelectIndex < m_CursorIndex)
    {
        set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex));
        return;
    }
    const int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetGraphicalLineEnd(m_SelectIndex));
    set_selectIndex(cursor);
}

void TextEditor::SelectWordLeft()
{
    const int32_t anchor = m_SelectIndex;
    const int32_t cursor = m_CursorIndex;
    // MoveWordLeft starts from the lower of the two ends, so the anchor is put on the cursor for
    // the call and restored after it.
    set_selectIndex(m_CursorIndex);
    MoveWordLeft();
    set_selectIndex(anchor);
    // The move never crosses the anchor.
    if (anchor < cursor)
        set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectWordRight()
{
    const int32_t anchor = m_SelectIndex;
    const int32_t cursor = m_CursorIndex;
    set_selectIndex(m_CursorIndex);
    MoveWordRight();
    set_selectIndex(anchor);
    // In "foo bar baz" with the cursor at 3 and the anchor at 5, the word ends at 7, and the
    // cursor stops at 5. The next call starts with both ends equal and goes on to 7.
    if (cursor < anchor)
        set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectToStartOfPreviousRun()
{
    set_cursorIndex(FindStartOfPreviousRun(m_CursorIndex));
}

void TextEditor::SelectToStartOfNextRun()
{
    set_cursorIndex(FindStartOfNextRun(m_CursorIndex));
}

void TextEditor::SelectParagraphBackward()
{
    if (m_CursorIndex <= 1)
    {
        SetBoth(0);
        return;
    }
    const bool inFront = m_CursorIndex > m_SelectIndex;
    set_cursorIndex(LastIndexOfLineFeed(m_CursorIndex - 2) + 1);
    // Stops at the anchor when the step would pass it. In "ab\ncd" with the anchor at 1 and the
    // cursor at 3, the paragraph starts at 0 and the cursor ends at 1.
    if (inFront && m_CursorIndex < m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::SelectParagraphForward()
{
    if (m_CursorIndex >= LengthOfText())
        return;
    const bool behind = m_CursorIndex < m_SelectIndex;
    set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
    if (behind && m_CursorIndex > m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::SelectNone()
{
    set_selectIndex(m_CursorIndex);
}

// Without a current event, shift counts as not held.
void TextEditor::MoveCursorToPosition(Vector2 cursorPosition)
{
    Event* current = Event::get_current();
    MoveCursorToPosition_Internal(cursorPosition, current && current->get_shift());
}

// The anchor goes to the pointer; the cursor follows unless shift is held, in which case it stays
// as the other end.
void TextEditor::MoveCursorToPosition_Internal(Vector2 cursorPosition, bool shift)
{
    set_selectIndex(IndexAtGraphicalPosition(cursorPosition + scrollOffset));
    if (!shift)
        set_cursorIndex(m_SelectIndex);
    OnDetectFocusChange();
}

void TextEditor::SelectToPosition(Vector2 cursorPosition)
{
    int32_t p = IndexAtGraphicalPosition(cursorPosition + scrollOffset);
    if (!m_MouseDragSelectsWholeWords)
    {
        set_cursorIndex(p);
        return;
    }
    EnsureValidCodePointIndex(p);
    // The text may have changed since the position was recorded, so it is made valid again before
    // use.
    EnsureValidCodePointIndex(m_DblClickInitPos);
    const int32_t start = m_DblClickInitPos;
    const int32_t length = LengthOfText();
    // Any value other than kDragSnapWords selects paragraph snapping.
    if (m_DblClickSnap == kDragSnapWords)
    {
        if (p >= start)
        {
            // Both ends snap outward. In "foo bar baz" starting at 5, a pointer at 9 gives cursor
            // 11 and anchor 4, and a pointer at 1 gives cursor 0 and anchor 7.
            set_cursorIndex(FindEndOfClassification(p, kForward));
            set_selectIndex(FindEndOfClassification(start, kBackward));
        }
        else
        {
            set_cursorIndex(FindEndOfClassification(p, kBackward));
            set_selectIndex(FindEndOfClassification(start, kForward));
        }
        return;
    }
    // Paragraphs: from the start of the first paragraph to the end of the
    // one under the pointer, or from the start of the one under the pointer
    // to the end of the first.
    if (p >= start)
    {
        set_cursorIndex(p < length ? IndexOfEndOfLine(p) : length);
        set_selectIndex(LastIndexOfLineFeed(std::max(0, start - 2)) + 1);
    }
    else
    {
        set_cursorIndex(p >= 1 ? LastIndexOfLineFeed(std::max(0, p - 2)) + 1 : 0);
        set_selectIndex(start < length ? IndexOfEndOfLine(start) : length);
    }
}

void TextEditor::SelectCurrentWord()
{
    // Saved because the first setter changes the cursor that the second search would otherwise
    // start from.
    const int32_t p = m_CursorIndex;
    if (m_CursorIndex < m_SelectIndex)
    {
        set_cursorIndex(FindEndOfClassification(p, kBackward));
        set_selectIndex(FindEndOfClassification(p, kForward));
    }
    else
    {
        set_cursorIndex(FindEndOfClassification(p, kForward));
        set_selectIndex(FindEndOfClassification(p, kBackward));
    }
    // Lets the next SelectLeft or SelectRight choose which end to extend.
    m_bJustSelected = true;
}

// The line feed is included, unlike in a paragraph drag: in "ab\ncd" with both ends at 1, the
// cursor goes to 3 and the anchor to 0.
void TextEditor::SelectCurrentParagraph()
{
    if (m_CursorIndex < LengthOfText())
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex) + 1);
    if (m_SelectIndex != 0)
        set_selectIndex(LastIndexOfLineFeed(m_SelectIndex - 1) + 1);
}

// Also records the cursor as the fixed point of the drag, so the cursor has to be placed before
// this call.
void TextEditor::MouseDragSelectsWholeWords(bool on)
{
    m_MouseDragSelectsWholeWords = on;
    m_DblClickInitPos = m_CursorIndex;
}

void TextEditor::DblClickSnap(uint8_t snapping)
{
    m_DblClickSnap = snapping;
}
} // namespace QuarnEngine
