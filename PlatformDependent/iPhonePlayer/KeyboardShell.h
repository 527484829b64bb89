#pragma once
// The platform's on-screen keyboard: one process-wide keyboard that the shell's
// keyboard delegate shows. Configuring creates the delegate; without one the
// queries answer "not shown": inactive, status 2, selection (0, 0), and the
// commands do nothing. Showing it and taking its focus are declared with the
// other platform calls in Runtime/Input/PlatformLayer.h.
#include <cstdint>
#include <string>
#include "Runtime/Containers/CoreString.h"

// Status of a keyboard that no view shows (a cancelled edit to the UI).
inline constexpr int32_t kKeyboardStatusNoView = 2;

// What the last configure sent, in the platform's values: the type mapped
// through the layout table, autocorrection as the platform's flag (1 = none);
// the count of configure calls.
struct KeyboardShellConfiguration
{
    int32_t platformKeyboardType = 0;
    int32_t platformAutocorrection = 0;
    bool multiline = false;
    bool secure = false;
    int32_t platformAppearance = 0;
    std::string text;
    std::string placeholder;
    int32_t characterLimit = 0;
    int32_t configureCount = 0;
};

void KeyboardShell_Configure(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* text, const char* placeholder, int32_t characterLimit);
core::string KeyboardShell_GetText();
void KeyboardShell_SetText(const char* text);
bool KeyboardShell_IsActive();
int32_t KeyboardShell_GetStatus();
void KeyboardShell_SetInputHidden(bool hidden);
void KeyboardShell_SetCharacterLimit(int32_t limit);
void KeyboardShell_GetSelection(int32_t& start, int32_t& length);
void KeyboardShell_SetSelection(int32_t start, int32_t length);

KeyboardShellConfiguration GetKeyboardShellConfiguration();
bool IsKeyboardShellInputHidden();
// Destroys the delegate and forgets the requests.
void ResetKeyboardShellForTests();
// Sets the keyboard's text, for tests of its callers.
void SetKeyboardShellTextForTests(const char* text);
