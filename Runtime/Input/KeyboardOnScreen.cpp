/*
 * Forwards script keyboard requests to the platform's single keyboard and keeps the opening
 * options in the record. The constructor configures the shell before it requests the show; later
 * calls go straight to the shell, and only the character limit is also written back to the record.
 */
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include "Runtime/Input/PlatformLayer.h"

KeyboardOnScreen::KeyboardOnScreen(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                   const char* placeholder, int32_t characterLimit)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder ? placeholder : "", kMemDefault), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert), m_CharacterLimit(characterLimit)
{
    // The shell gets the placeholder as passed, null included, while the record stores "" for
    // null. The initial text is not kept in the record.
    KeyboardShell_Configure(keyboardType, autocorrection, multiline, secure, alert, text, placeholder, characterLimit);
    RequestKeyboardShow();
}

void KeyboardOnScreen::SetCharacterLimit(int32_t limit)
{
    // GetCharacterLimit answers from the record, so both copies must change together.
    m_CharacterLimit = limit;
    KeyboardShell_SetCharacterLimit(limit);
}

core::string KeyboardOnScreen::GetText()
{
    return KeyboardShell_GetText();
}

void KeyboardOnScreen::SetText(const char* text)
{
    // Null clears the text, as "" does.
    KeyboardShell_SetText(text ? text : "");
}

bool KeyboardOnScreen::IsActive()
{
    return KeyboardShell_IsActive();
}

void KeyboardOnScreen::SetActive(bool active)
{
    if (active)
        KeyboardShell_Show();
    else
        KeyboardShell_LoseFocus();
}

int32_t KeyboardOnScreen::GetStatus()
{
    return KeyboardShell_GetStatus();
}

void KeyboardOnScreen::SetInputHidden(bool hidden)
{
    KeyboardShell_SetInputHidden(hidden);
}

void KeyboardOnScreen::GetSelection(int32_t& start, int32_t& length)
{
    KeyboardShell_GetSelection(start, length);
}

void KeyboardOnScreen::SetSelection(int32_t start, int32_t length)
{
    KeyboardShell_SetSelection(start, length);
}
