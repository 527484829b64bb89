#include "managed/imgui/TextEditor.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
#include "managed/imgui/TextEditorCharClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

int32_t LengthOf(KavexString* text)
{
    return text ? text->m_Length : 0;
}
} // namespace

TextEditor* TextEditorOfControl(int32_t controlID)
{
    auto* type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<TextEditor>));
    return static_cast<TextEditor*>(GUIUtility::GetControlState(type, controlID));
}

void TextEditor::ctor()
{
    KavexGCWriteBarrier(&style, GUIStyle::get_none());
    KavexGCWriteBarrier(&m_Content, NewGUIContent());
}

KavexString* TextEditor::get_text()
{
    return m_Content->get_text();
}

void TextEditor::set_text(KavexString* value)
{
    m_Content->set_text(value ? value : KavexStringNew(""));
    EnsureValidCodePointIndex(m_CursorIndex);
    EnsureValidCodePointIndex(m_SelectIndex);
}

void TextEditor::set_position(Rect value)
{
    if (m_Position.Equals(value))
        return;
    m_Position = value;
    UpdateScrollOffset();
}

void TextEditor::set_cursorIndex(int32_t value)
{
    const int32_t old = m_CursorIndex;
    m_CursorIndex = value;
    EnsureValidCodePointIndex(m_CursorIndex);
    if (m_CursorIndex != old)
    {
        m_RevealCursor = true;
        OnCursorIndexChange();
    }
}

void TextEditor::set_selectIndex(int32_t value)
{
    const int32_t old = m_SelectIndex;
    m_SelectIndex = value;
    EnsureValidCodePointIndex(m_SelectIndex);
    if (m_SelectIndex != old)
        OnSelectIndexChange();
}

void TextEditor::OnDetectFocusChange()
{
    const bool keyboardHere = GUIUtility::get_keyboardControl() == controlID;
    if (hasFocus && !keyboardHere)
        OnLostFocus();
    if (!hasFocus && keyboardHere)
        OnFocus();
}

void TextEditor::OnFocus()
{
    if (multiline)
    {
        set_selectIndex(0);
        set_cursorIndex(0);
    }
    else
        SelectAll();
    hasFocus = true;
}

void TextEditor::OnLostFocus()
{
    hasFocus = false;
    scrollOffset = Vector2(0.0f, 0.0f);
}

void TextEditor::SelectAll()
{
    set_cursorIndex(0);
    set_selectIndex(LengthOf(get_text()));
}

void TextEditor::ClampTextIndex(int32_t& index)
{
    const int32_t length = LengthOf(get_text());
    index = index < 0 ? 0 : (index > length ? length : index);
}

bool TextEditor::IsValidCodePointIndex(int32_t index)
{
    KavexString* text = get_text();
    const int32_t length = LengthOf(text);
    if (index < 0 || index > length)
        return false;
    if (index == 0 || index == length)
        return true;
    return !IsLowSurrogate(text->m_Chars[index]);
}

void TextEditor::EnsureValidCodePointIndex(int32_t& index)
{
    ClampTextIndex(index);
    if (!IsValidCodePointIndex(index))
        index = NextCodePointIndex(index);
}

int32_t TextEditor::NextCodePointIndex(int32_t index)
{
    KavexString* text = get_text();
    const int32_t length = LengthOf(text);
    if (index < length)
        ++index;
    while (index < length && IsLowSurrogate(text->m_Chars[index]))
        ++index;
    return index;
}

int32_t TextEditor::PreviousCodePointIndex(int32_t index)
{
    KavexString* text = get_text();
    const int32_t length = LengthOf(text);
    if (index > length)
        index = length;
    if (index > 0)
        --index;
    while (index > 0 && IsLowSurrogate(text->m_Chars[index]))
        --index;
    return index;
}

int32_t TextEditor::IndexOfEndOfLine(int32_t start)
{
    const int32_t length = LengthOfText();
    for (int32_t i = start < 0 ? 0 : start; i < length; ++i)
    {
        if (CharAt(i) == u'\n')
            return i;
    }
    return length;
}

int32_t TextEditor::LastIndexOfLineFeed(int32_t index)
{
    for (int32_t i = index < LengthOfText() ? index : LengthOfText() - 1; i >= 0; --i)
    {
        if (CharAt(i) == u'\n')
            return i;
    }
    return -1;
}

int32_t TextEditor::ClassifyChar(int32_t index)
{
    if (index < 0 || index >= LengthOfText())
        return kTextEditorSymbol;
    return ClassifyTextEditorChar(CharAt(index));
}

int32_t TextEditor::LengthOfText()
{
    return LengthOf(get_text());
}

char16_t TextEditor::CharAt(int32_t index)
{
    return get_text()->m_Chars[index];
}

void TextEditor::SetBoth(int32_t index)
{
    set_cursorIndex(index);
    set_selectIndex(index);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "TextEditor", TextEditor, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("keyboardOnScreen", &Self::keyboardOnScreen);
    kx.Field("controlID", &Self::controlID);
    kx.Field("style", &Self::style);
    kx.Field("multiline", &Self::multiline);
    kx.Field("hasFocus", &Self::hasFocus);
    kx.Field("scrollOffset", &Self::scrollOffset);
    kx.Field("m_Content", &Self::m_Content, kKavexFieldPrivate);
    kx.Field("position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("cursorIndex", &Self::m_CursorIndex, kKavexFieldPrivate);
    kx.Field("selectIndex", &Self::m_SelectIndex, kKavexFieldPrivate);
    kx.Field("revealCursor", &Self::m_RevealCursor, kKavexFieldPrivate);
    kx.Field("graphicalCursorPos", &Self::graphicalCursorPos);
    kx.Field("graphicalSelectCursorPos", &Self::graphicalSelectCursorPos);
    kx.Field("mouseDragSelectsWholeWords", &Self::m_MouseDragSelectsWholeWords, kKavexFieldPrivate);
    kx.Field("dblClickInitPos", &Self::m_DblClickInitPos, kKavexFieldPrivate);
    kx.Field("dblClickSnap", &Self::m_DblClickSnap, kKavexFieldPrivate);
    kx.Field("bJustSelected", &Self::m_bJustSelected, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_localPosition>("get_localPosition", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnDetectFocusChange>("OnDetectFocusChange", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnCursorIndexChange>("OnCursorIndexChange", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnSelectIndexChange>("OnSelectIndexChange", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(get_text)
    KX_METHOD(set_text)
    KX_METHOD(get_position)
    KX_METHOD(set_position)
    KX_METHOD(get_cursorIndex)
    KX_METHOD(set_cursorIndex)
    KX_METHOD(get_selectIndex)
    KX_METHOD(set_selectIndex)
    KX_METHOD(get_hasSelection)
    KX_METHOD(OnFocus)
    KX_METHOD(OnLostFocus)
    KX_METHOD(ClassifyChar)
    KX_METHOD(IndexOfEndOfLine)
    KX_METHOD(FindStartOfPreviousWord)
    KX_METHOD(FindEndOfNextWord)
    KX_METHOD(FindStartOfNextRun)
    KX_METHOD(FindStartOfPreviousRun)
    KX_METHOD(FindEndOfClassification)
    KX_METHOD(GetGraphicalLineStart)
    KX_METHOD(GetGraphicalLineEnd)
    KX_METHOD(MoveLeft)
    KX_METHOD(MoveRight)
    KX_METHOD(MoveUp)
    KX_METHOD(MoveDown)
    KX_METHOD(MoveLineStart)
    KX_METHOD(MoveLineEnd)
    KX_METHOD(MoveGraphicalLineStart)
    KX_METHOD(MoveGraphicalLineEnd)
    KX_METHOD(MoveTextStart)
    KX_METHOD(MoveTextEnd)
    KX_METHOD(MoveWordLeft)
    KX_METHOD(MoveWordRight)
    KX_METHOD(MoveParagraphForward)
    KX_METHOD(MoveParagraphBackward)
    KX_METHOD(MoveToStartOfNextRun)
    KX_METHOD(MoveToStartOfPreviousRun)
    KX_METHOD(SelectLeft)
    KX_METHOD(SelectRight)
    KX_METHOD(SelectUp)
    KX_METHOD(SelectDown)
    KX_METHOD(SelectTextStart)
    KX_METHOD(SelectTextEnd)
    KX_METHOD(SelectGraphicalLineStart)
    KX_METHOD(SelectGraphicalLineEnd)
    KX_METHOD(ExpandSelectGraphicalLineStart)
    KX_METHOD(ExpandSelectGraphicalLineEnd)
    KX_METHOD(SelectWordLeft)
    KX_METHOD(SelectWordRight)
    KX_METHOD(SelectToStartOfPreviousRun)
    KX_METHOD(SelectToStartOfNextRun)
    KX_METHOD(SelectParagraphBackward)
    KX_METHOD(SelectParagraphForward)
    KX_METHOD(SelectAll)
    KX_METHOD(SelectNone)
    KX_METHOD(MoveCursorToPosition)
    KX_METHOD(MoveCursorToPosition_Internal)
    KX_METHOD(SelectToPosition)
    KX_METHOD(SelectCurrentWord)
    KX_METHOD(SelectCurrentParagraph)
    KX_METHOD(MouseDragSelectsWholeWords)
    KX_METHOD(DblClickSnap)
    KX_METHOD(HandleKeyEvent)
    KX_METHOD(PerformOperation)
    KX_STATIC(MapKey)
    KX_STATIC(InitKeyActions)
    KX_METHOD(DeleteSelection)
    KX_METHOD(ReplaceSelection)
    KX_METHOD(Insert)
    KX_METHOD(Delete)
    KX_METHOD(Backspace)
    KX_METHOD(DeleteWordBack)
    KX_METHOD(DeleteWordForward)
    KX_METHOD(DeleteLineBack)
    KX_METHOD(Cut)
    KX_METHOD(Copy)
    KX_METHOD(Paste)
    KX_STATIC(ReplaceNewlines)
    KX_METHOD(DrawCursor)
    KX_METHOD(UpdateScrollOffset)
    KX_METHOD(UpdateScrollOffsetIfNeeded)
KX_END()
