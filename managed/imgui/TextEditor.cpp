#include "managed/imgui/TextEditor.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/GUIUtility.h"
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
    KX_METHOD(SelectAll)
KX_END()
