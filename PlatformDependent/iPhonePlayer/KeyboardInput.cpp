/*
 * Splits keyboard traffic over two routes. Key events go to the legacy input manager and the GUI
 * event queue, while on-screen text and status, hardware key states and key command text go to the
 * input-system back end. The functions on the second route look the back end up at the time of the
 * call and drop their input when there is none, so nothing is kept for one created later.
 */
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"

namespace
{
bool IsCharacterKey(int32_t keyCode)
{
    return keyCode >= 1 && keyCode <= 127;
}
} // namespace

void ProcessKeyEvent(int32_t keyCode, bool down)
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the key table and typed text are skipped, but the GUI event is
    // still queued.
    if (input)
        input->SetKeyState(keyCode, down);
    InputEvent event(0);
    event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    event.keyCode = static_cast<uint16_t>(keyCode);
    // Key code 97 gives character 97; key code 300 gives character 0.
    event.character = IsCharacterKey(keyCode) ? static_cast<uint16_t>(keyCode) : 0;
    if (down && IsCharacterKey(keyCode) && input)
    {
        // The range check keeps the code within 7 bits, so this one char is complete UTF-8.
        const char typed[2] = {static_cast<char>(keyCode), '\0'};
        input->AppendInputString(typed);
    }
    GetGUIEventManager().QueueEvent(event);
}

void HideKeyboard()
{
    ShellKeyboardHide();
}

void KeyboardStatusChanged(int32_t status)
{
    SetOnScreenKeyboardStatus(status);
}

void KeyboardTextChanged(const ShellText& text)
{
    SetOnScreenKeyboardText(ShellTextToUTF8(text));
}

void SetOnScreenKeyboardText(const core::string& text)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        SetNewInputOnScreenKeyboardText(*backend, text);
}

void SetOnScreenKeyboardStatus(int32_t status)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        SetNewInputOnScreenKeyboardStatus(*backend, status);
}

void SetHardwareKeyState(int32_t keyCode, bool pressed)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        SetNewInputHardwareKeyState(*backend, keyCode, pressed);
}

void SendKeyCommandText(const char* input)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        SendNewInputKeyCommandText(*backend, input ? input : "");
}
