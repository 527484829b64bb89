#pragma once
// What the input field asks of its neighbours: its fixed texts, UTF-16 text
// helpers, the touch keyboard's members and the input source of the current
// event system.
#include <initializer_list>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct TouchScreenKeyboard;
}

namespace QuarnEngine::UI
{
// The character every stored value loses, and the two a single-line value loses besides.
inline constexpr char16_t kInputFieldAlwaysRemoved = u'\0';
inline constexpr char16_t kInputFieldSingleLineRemoved[2] = {u'\n', u'\r'};
// A name holds at most one apostrophe.
inline constexpr char16_t kInputFieldNameApostrophe = u'\'';
// Word moves stop after these.
inline constexpr char16_t kInputFieldSeparators[] = u" .,\t\r\n";
// The command name of the select-all command events.
inline constexpr char kInputFieldSelectAllCommand[] = "SelectAll";
// The caret child is named after the field with this suffix.
inline constexpr char kInputFieldCaretSuffix[] = " Input Caret";

namespace InputFieldText
{
std::u16string Of(const KavexString* text);
KavexString* New(const std::u16string& text);
bool Equal(const KavexString* a, const KavexString* b);
void RemoveAll(std::u16string& text, char16_t c);
} // namespace InputFieldText

// The touch keyboard through its script-facing members.
namespace InputFieldKeyboard
{
bool Supported();
bool AllowsInPlaceEditing();
TouchScreenKeyboard* Open(KavexString* text, int32_t kind, bool autocorrection, bool multiline, bool secure, int32_t characterLimit);
KavexString* GetText(TouchScreenKeyboard* keyboard);
void SetText(TouchScreenKeyboard* keyboard, KavexString* text);
bool GetActive(TouchScreenKeyboard* keyboard);
void SetActive(TouchScreenKeyboard* keyboard, bool active);
// 0 visible, 1 done, 2 canceled, 3 lost focus.
int32_t Status(TouchScreenKeyboard* keyboard);
void SetCharacterLimit(TouchScreenKeyboard* keyboard, int32_t limit);
bool CanGetSelection(TouchScreenKeyboard* keyboard);
bool CanSetSelection(TouchScreenKeyboard* keyboard);
void GetSelection(TouchScreenKeyboard* keyboard, int32_t& start, int32_t& length);
void SetSelection(TouchScreenKeyboard* keyboard, int32_t start, int32_t length);
void SetHideInput(bool hide);
// Frees the handle's native record; later calls on the handle raise.
void Destroy(TouchScreenKeyboard* keyboard);
} // namespace InputFieldKeyboard

// The input source of the current event system's input module, or the
// engine's input when there is none.
namespace InputFieldInput
{
KavexString* CompositionString();
bool TouchSupported();
void SetImeCompositionMode(int32_t mode);
void SetCompositionCursorPos(Vector2 position);
} // namespace InputFieldInput
} // namespace QuarnEngine::UI
