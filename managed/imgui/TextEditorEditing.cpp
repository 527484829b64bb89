// The text editor's editing: deleting and replacing the selection, the
// deletes by code point, run and line, the system copy buffer, drawing the
// field with its cursor, selection and input-method composition, and the
// scroll offset that keeps the cursor in view.
#include <algorithm>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
#include "managed/imgui/TextEditor.h"

namespace QuarnEngine
{
namespace
{
// Deletions go through RemoveRange and insertions through ReplaceSelection, and both store the new
// text in m_Content directly, so the cursor and anchor have to be brought in line right
// afterwards. The delete methods first look for a selection; if there is one they remove just
// that, whatever their own unit is. Positions are counted in UTF-16 units. DrawCursor borrows
// m_Content and the style, alters them for one draw and puts them back. UpdateScrollOffset uses up
// the m_RevealCursor request that PerformOperation raises.
constexpr char16_t kWindowsLineBreak[] = u"\r\n";

// Null counts as the empty text, so callers can pass a missing string.
std::u16string UnitsOf(const KavexString* text)
{
    return text ? std::u16string(text->m_Chars, static_cast<size_t>(text->m_Length)) : std::u16string();
}

KavexString* StringOf(const std::u16string& units)
{
    return KavexStringNewUTF16(units.data(), static_cast<int32_t>(units.size()));
}

int32_t LengthOf(const KavexString* text)
{
    return text ? text->m_Length : 0;
}
} // namespace

// Needs 0 <= from <= to, with from inside the text or at its end. The indices aren't touched here:
// after a removal in front of the cursor they still refer to the old text until the caller sets
// them.
void TextEditor::RemoveRange(int32_t from, int32_t to)
{
    std::u16string units = UnitsOf(get_text());
    units.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_Content->set_text(StringOf(units));
}

// Both ends finish at the lower index, which the removal leaves valid. With the cursor at 2 and
// the anchor at 5, "abcdefg" becomes "abfg" and both are 2.
bool TextEditor::DeleteSelection()
{
    if (m_CursorIndex == m_SelectIndex)
        return false;
    if (m_CursorIndex < m_SelectIndex)
    {
        RemoveRange(m_CursorIndex, m_SelectIndex);
        set_selectIndex(m_CursorIndex);
    }
    else
    {
        RemoveRange(m_SelectIndex, m_CursorIndex);
        set_cursorIndex(m_SelectIndex);
    }
    return true;
}

// The insertion index is read after DeleteSelection, when cursor and anchor coincide; before that
// the cursor could be the far end of the removed range. A null replacement just deletes the
// selection.
void TextEditor::ReplaceSelection(KavexString* replacement)
{
    DeleteSelection();
    std::u16string units = UnitsOf(get_text());
    units.insert(static_cast<size_t>(m_CursorIndex), UnitsOf(replacement));
    m_Content->set_text(StringOf(units));
    SetBoth(m_CursorIndex + LengthOf(replacement));
}

void TextEditor::Insert(char16_t character)
{
    ReplaceSelection(KavexStringNewUTF16(&character, 1));
}

// The cursor needs no update, because what is removed lies after it.
bool TextEditor::Delete()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CursorIndex >= LengthOfText())
        return false;
    // A surrogate pair goes as a whole.
    RemoveRange(m_CursorIndex, NextCodePointIndex(m_CursorIndex));
    return true;
}

bool TextEditor::Backspace()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CursorIndex <= 0)
        return false;
    // Found before the removal, since the search reads the text that is about to change.
    const int32_t previous = PreviousCodePointIndex(m_CursorIndex);
    RemoveRange(previous, m_CursorIndex);
    SetBoth(previous);
    return true;
}

// In "foo bar" with the cursor at 4, the space and then "foo" are passed over, so "bar" is left
// and the cursor is at 0.
bool TextEditor::DeleteWordBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t start = FindStartOfPreviousRun(m_CursorIndex);
    if (start == m_CursorIndex)
        return false;
    RemoveRange(start, m_CursorIndex);
    SetBoth(start);
    return true;
}

// Spaces after the run go with it: from 0 in "foo  bar" the end found is 5, which leaves "bar".
bool TextEditor::DeleteWordForward()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t end = FindStartOfNextRun(m_CursorIndex);
    if (m_CursorIndex >= LengthOfText())
        return false;
    RemoveRange(m_CursorIndex, end);
    return true;
}

// Works on lines separated by line feeds, not on wrapped ones. At the start of a line nothing is
// removed, so this doesn't join a line to the one above.
bool TextEditor::DeleteLineBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    int32_t start = m_CursorIndex;
    while (start > 0 && CharAt(start - 1) != u'\n')
        --start;
    if (start == m_CursorIndex)
        return false;
    RemoveRange(start, m_CursorIndex);
    SetBoth(start);
    return true;
}

// Without a selection the copy buffer keeps its earlier contents.
void TextEditor::Copy()
{
    if (!get_hasSelection())
        return;
    GUIUtility::set_systemCopyBuffer(style->Internal_GetSelectedRenderedText(get_localPosition(), m_Content, m_SelectIndex, m_CursorIndex));
}

// The copy has to come first, because deleting collapses the selection it reads.
bool TextEditor::Cut()
{
    Copy();
    return DeleteSelection();
}

bool TextEditor::Paste()
{
    KavexString* pasted = GUIUtility::get_systemCopyBuffer();
    // Checked before ReplaceSelection, so pasting nothing leaves the selection in place.
    if (LengthOf(pasted) == 0)
        return false;
    if (!multiline)
        pasted = ReplaceNewlines(pasted);
    ReplaceSelection(pasted);
    return true;
}

// Pairs are handled before single characters; otherwise "\r\n" would give two spaces. "a\r\nb\nc"
// becomes "a b c".
KavexString* TextEditor::ReplaceNewlines(KavexString* text)
{
    std::u16string units = UnitsOf(text);
    // A Windows line break is one break: one space.
    for (size_t at = units.find(kWindowsLineBreak); at != std::u16string::npos; at = units.find(kWindowsLineBreak, at + 1))
        units.replace(at, 2, u" ");
    std::replace(units.begin(), units.end(), u'\n', u' ');
    std::replace(units.begin(), units.end(), u'\r', u' ');
    return StringOf(units);
}

void TextEditor::DrawCursor(KavexString* newText)
{
    // The text is swapped for drawing and restored by the last statement, so any new early return
    // would leave newText or the composition in the field.
    KavexString* const kept = get_text();
    // The composition stands in place of the selection, whichever way it runs.
    const int32_t first = std::min(m_CursorIndex, m_SelectIndex);
    const int32_t last = std::max(m_CursorIndex, m_SelectIndex);
    KavexString* composition = GUIUtility::get_compositionString();
    const int32_t composed = LengthOf(composition);
    int32_t cursor = m_CursorIndex;
    if (composed > 0)
    {
        const std::u16string shown = UnitsOf(newText);
        // newText can be shorter than the text the indices belong to, and substr throws on a start
        // past the end, hence the limits. With "hello", ends at 1 and 4 and the composition "xy",
        // "hxyo" is shown and the cursor is drawn at 3.
        const size_t before = std::min(static_cast<size_t>(first), shown.size());
        const size_t after = std::min(static_cast<size_t>(last), shown.size());
        m_Content->set_text(StringOf(shown.substr(0, before) + UnitsOf(composition) + shown.substr(after)));
        cursor = first + composed;
    }
    else
        m_Content->set_text(newText);

    // Measured in a rectangle at the origin, which is why the field's own position is added for
    // the input-method window below.
    graphicalCursorPos = style->GetCursorPixelPosition(Rect(0.0f, 0.0f, m_Position.m_Width, m_Position.m_Height), m_Content, cursor);
    const Vector2 contentOffset = style->get_contentOffset();
    style->set_contentOffset(contentOffset - scrollOffset);
    style->set_Internal_clipOffset(scrollOffset);
    // Where the input method shows its window.
    GUIUtility::set_compositionCursorPos(graphicalCursorPos + Vector2(m_Position.m_X, m_Position.m_Y + style->get_lineHeight()) - scrollOffset);
    if (composed > 0)
        style->DrawWithTextSelection(m_Position, m_Content, controlID, first, first + composed, true);
    else
        style->DrawWithTextSelection(m_Position, m_Content, controlID, m_CursorIndex, m_SelectIndex);

    // The style can serve other fields too, so its content offset mustn't keep this field's
    // scrolling.
    style->set_contentOffset(contentOffset);
    style->set_Internal_clipOffset(Vector2(0.0f, 0.0f));
    m_Content->set_text(kept);
}

void TextEditor::UpdateScrollOffset()
{
    graphicalCursorPos =
        style->GetCursorPixelPosition(Rect(0.0f, 0.0f, m_Position.m_Width, m_Position.m_Height), m_Content, m_CursorIndex);
    RectOffset* padding = style->get_padding();
    const float left = static_cast<float>(padding->get_left());
    const float top = static_cast<float>(padding->get_top());
    const float bottom = static_cast<float>(padding->get_bottom());
    const Rect inside = padding->Remove(m_Position);
    const Vector2 size(style->CalcSize(m_Content).x, style->CalcHeight(m_Content, m_Position.m_Width));
    const float lineHeight = style->get_lineHeight();

    // A text narrower than the field never scrolls sideways.
    if (size.x < m_Position.m_Width)
        scrollOffset.x = 0.0f;
    else if (m_RevealCursor)
    {
        // The extra 1 leaves room for the cursor itself. With an inner width of 94, a cursor at x
        // 150 and no scrolling, 151 exceeds 94 and the offset becomes 56.
        if (graphicalCursorPos.x + 1.0f > scrollOffset.x + inside.m_Width)
            scrollOffset.x = graphicalCursorPos.x - inside.m_Width;
        if (graphicalCursorPos.x < scrollOffset.x + left)
            scrollOffset.x = graphicalCursorPos.x - left;
    }

    if (size.y < inside.m_Height)
        scrollOffset.y = 0.0f;
    else
    {
        if (m_RevealCursor)
        {
            if (graphicalCursorPos.y + lineHeight > scrollOffset.y + inside.m_Height + top)
                scrollOffset.y = graphicalCursorPos.y - inside.m_Height - top + lineHeight;
            if (graphicalCursorPos.y < scrollOffset.y + top)
                scrollOffset.y = graphicalCursorPos.y - top;
        }
        // Not past the end of the text.
        if (scrollOffset.y > 0.0f && size.y - scrollOffset.y < inside.m_Height + top + bottom)
            scrollOffset.y = size.y - inside.m_Height - top - bottom;
    }
    // A text taller than the inner height but shorter than the whole field makes the limit above
    // negative: 82 high with 80 inside and padding of 3 and 3 gives -4.
    if (scrollOffset.y < 0.0f)
        scrollOffset.y = 0.0f;
    // A request counts once. Later updates leave the offset where it is, within its limits, until
    // another one is raised.
    m_RevealCursor = false;
}

// A request raised before a Repaint or Layout event stays pending through it.
void TextEditor::UpdateScrollOffsetIfNeeded(Event* event)
{
    const int32_t type = RequireGUIObject(event)->get_type();
    if (type != kEventRepaint && type != kEventLayout)
        UpdateScrollOffset();
}
} // namespace QuarnEngine
