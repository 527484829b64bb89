#pragma once
// The engine's record of one script keyboard: the options it was opened with.
// The keyboard itself is the platform's single on-screen keyboard, so text,
// status, activity and selection are the platform's, whichever record asks.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class KeyboardOnScreen
{
public:
    // Configures the platform keyboard with these options and asks the shell
    // to show it at its next repaint.
    KeyboardOnScreen(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                     const char* placeholder, int32_t characterLimit);

    int32_t GetKeyboardType() const { return m_KeyboardType; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }
    bool GetAutocorrection() const { return m_Autocorrection; }
    bool GetMultiline() const { return m_Multiline; }
    bool GetSecure() const { return m_Secure; }
    bool GetAlert() const { return m_Alert; }
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit);

    static core::string GetText();
    static void SetText(const char* text);
    static bool IsActive();
    // True shows the keyboard at once, false takes its focus (it hides).
    static void SetActive(bool active);
    static int32_t GetStatus();
    static void SetInputHidden(bool hidden);
    static void GetSelection(int32_t& start, int32_t& length);
    static void SetSelection(int32_t start, int32_t length);

private:
    int32_t m_KeyboardType;
    core::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
    int32_t m_CharacterLimit;
};
