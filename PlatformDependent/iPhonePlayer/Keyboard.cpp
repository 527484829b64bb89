// The on-screen keyboard as the engine reaches it: each call is the shell
// keyboard function of the same job.
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "Runtime/Input/PlatformLayer.h"

namespace
{
// Counts every KeyboardShell_Configure call since the last test reset, whether or not a keyboard
// resulted.
int32_t gConfigureCount = 0;
} // namespace

void KeyboardShell_Show()
{
    ShellKeyboardShow();
}

void KeyboardShell_LoseFocus()
{
    // Goes through HideKeyboard, unlike the neighbouring calls, which use the ShellKeyboard
    // functions.
    HideKeyboard();
}

void KeyboardShell_Configure(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* text, const char* placeholder, int32_t characterLimit)
{
    ++gConfigureCount;
    // A negative layout is out of the table as well: the default one.
    const uint32_t layout = keyboardType < 0 ? UINT32_MAX : static_cast<uint32_t>(keyboardType);
    // Every negative type arrives here as 4294967295. A plain cast would turn -5 into 4294967291,
    // so the single value makes all negatives alike.
    ShellKeyboardCreate(layout, autocorrection, multiline, secure, alert, text, placeholder, characterLimit);
}

core::string KeyboardShell_GetText()
{
    return ShellKeyboardGetText();
}

void KeyboardShell_SetText(const char* text)
{
    ShellKeyboardSetText(text);
}

bool KeyboardShell_IsActive()
{
    return ShellKeyboardIsActive();
}

int32_t KeyboardShell_GetStatus()
{
    return ShellKeyboardGetStatus();
}

void KeyboardShell_SetInputHidden(bool hidden)
{
    ShellKeyboardSetInputHidden(hidden);
}

void KeyboardShell_SetCharacterLimit(int32_t limit)
{
    // A negative limit would read as a huge one: none.
    ShellKeyboardSetCharacterLimit(limit < 0 ? 0u : static_cast<uint32_t>(limit));
}

void KeyboardShell_GetSelection(int32_t& start, int32_t& length)
{
    // The locals start at 0, so the caller gets an empty selection at the start if the shell
    // leaves them unwritten.
    int location = 0, count = 0;
    ShellKeyboardGetSelection(location, count);
    start = location;
    length = count;
}

void KeyboardShell_SetSelection(int32_t start, int32_t length)
{
    ShellKeyboardSetSelection(start, length);
}

// A snapshot of the last configuration, with platform enums flattened to integers so that the
// reader needs no platform types.
KeyboardShellConfiguration GetKeyboardShellConfiguration()
{
    KeyboardShellConfiguration config;
    config.configureCount = gConfigureCount;
    // Only looks for a keyboard. When there is none, the result carries the call count and
    // defaults for the rest.
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (!keyboard)
        return config;
    // These are the delegate's cached parameters, whereas KeyboardShell_GetText asks the shell for
    // the text.
    const KeyboardParams& params = keyboard->GetCachedParams();
    config.platformKeyboardType = static_cast<int32_t>(params.keyboardType);
    config.platformAutocorrection = static_cast<int32_t>(params.autocorrectionType);
    config.multiline = params.multiline;
    config.secure = params.secure;
    config.platformAppearance = static_cast<int32_t>(params.appearance);
    // Null strings become empty ones, so the reader needs no null check.
    config.text = params.text ? params.text : "";
    config.placeholder = params.placeholder ? params.placeholder : "";
    config.characterLimit = params.characterLimit;
    return config;
}

bool IsKeyboardShellInputHidden()
{
    return ShellKeyboardInputHiddenRequested();
}

// Keyboard, recorded requests and call count are separate states; all three must be reset, or one
// test's leftovers show up in the next.
void ResetKeyboardShellForTests()
{
    KeyboardDelegate::DestroyForTests();
    ResetShellKeyboardRequestsForTests();
    gConfigureCount = 0;
}

// Takes the same road as KeyboardShell_SetText, so a test's text is treated like text set by the
// engine.
void SetKeyboardShellTextForTests(const char* text)
{
    ShellKeyboardSetText(text);
}
