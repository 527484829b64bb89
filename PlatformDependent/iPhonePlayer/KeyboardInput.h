#pragma once
// The engine's side of the shell's keys and on-screen keyboard: key events
// into the legacy input's key table, its typed text and the GUI event queue;
// the keyboard's text and status for the input-system back end; the
// keyboard's hide request. Main thread only.
#include <cstdint>
#include "Platform/Shell/ShellTextInput.h"

// Sets the key in the input manager, appends its character (codes 1 to 127)
// to the typed text when it goes down, and queues a key-down or key-up event
// for display 0 with that character (0 for other codes).
void ProcessKeyEvent(int32_t keyCode, bool down);
// The shell keyboard loses its focus (a loading scene takes over).
void HideKeyboard();

// The shell keyboard's reports, handed to the input-system back end.
void KeyboardStatusChanged(int32_t status);
void KeyboardTextChanged(const ShellText& text);

// The input-system back end's keyboard receivers: nothing until that back end exists.
void SetOnScreenKeyboardText(const core::string& text);
void SetOnScreenKeyboardStatus(int32_t status);
void SetHardwareKeyState(int32_t keyCode, bool pressed);
void SendKeyCommandText(const char* input);
