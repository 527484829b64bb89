// The plain keyboard functions of the engine: each one asks the keyboard
// delegate, and the queries answer "not shown" while there is none.
#include <iterator>
#include "Classes/UI/Keyboard.h"

namespace
{
// Engine layouts to the kit's; layout 8 shows the default one.
constexpr int64_t kKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
// Also the answer for indexes past the table, which has 11 entries: 10 still maps to 10, while 11
// and up give this value.
constexpr int64_t kDefaultKeyboardType = 0;
constexpr int64_t kAutocorrectionDefault = 0, kAutocorrectionNo = 1;
constexpr int64_t kAppearanceDefault = 0, kAppearanceAlert = 1;
} // namespace

void ShellKeyboardCreate(uint32_t keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                         const char* placeholder, int characterLimit)
{
    KeyboardParams params;
    // An unknown layout shows the default one.
    params.keyboardType = keyboardType < std::size(kKeyboardTypes) ? kKeyboardTypes[keyboardType] : kDefaultKeyboardType;
    // Just the value 1 turns autocorrection or the alert look on, while multiline and secure take
    // any nonzero value: a 2 means no autocorrection here but true for multiline below.
    params.autocorrectionType = autocorrection == 1 ? kAutocorrectionDefault : kAutocorrectionNo;
    params.appearance = alert == 1 ? kAppearanceAlert : kAppearanceDefault;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    params.text = text;
    params.placeholder = placeholder;
    params.characterLimit = characterLimit;
    KeyboardDelegate::Instance().SetKeyboardParams(params);
}

void ShellKeyboardShow()
{
    // With no delegate there is nothing to show and the call does nothing. Create and SetText go
    // through Instance instead and need no null check.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->TextInputLostFocus();
}

void ShellKeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance().SetText(ShellTextFromUTF8(text));
}

core::string ShellKeyboardGetText()
{
    return ShellTextToUTF8(KeyboardDelegate::Instance().GetText());
}

bool ShellKeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->IsActive();
}

int ShellKeyboardGetStatus()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // Without a delegate the status reads as canceled, so a caller waiting for the input to end
    // does not wait on a keyboard that isn't there.
    return keyboard ? keyboard->GetStatus() : kKeyboardStatusCanceled;
}

void ShellKeyboardSetInputHidden(int hidden)
{
    // The request is static and made before the delegate is looked up, so it is passed on even
    // when there is no keyboard. An active keyboard also applies it at once.
    KeyboardDelegate::RequestInputHidden(hidden != 0);
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->IsActive())
        keyboard->UpdateInputHidden();
}

void ShellKeyboardSetCharacterLimit(uint32_t limit)
{
    // Limits above the signed range turn negative: 4294967295 arrives as -1.
    KeyboardDelegate::Instance().SetCharacterLimit(static_cast<int32_t>(limit));
}

void ShellKeyboardGetSelection(int& location, int& length)
{
    // Both outputs are written in every case; without a delegate they take the values of a
    // default-constructed range.
    ShellTextRange range;
    if (const KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        range = keyboard->QuerySelection();
    location = range.location;
    length = range.length;
}

void ShellKeyboardSetSelection(int location, int length)
{
    // The selection is dropped, not kept for later, when there is no delegate.
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->AssignSelection(ShellTextRange{location, length});
}

bool ShellKeyboardInputHiddenRequested()
{
    return KeyboardDelegate::InputHiddenRequested();
}

void ResetShellKeyboardRequestsForTests()
{
    KeyboardDelegate::ResetRequestsForTests();
}
