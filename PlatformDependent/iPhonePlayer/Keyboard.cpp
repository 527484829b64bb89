// The on-screen keyboard as the engine reaches it. No keyboard view exists
// yet: configuring records what a view would be given, showing it and taking
// its focus do nothing, and the queries answer as for a keyboard not shown.
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include <iterator>
#include "Runtime/Misc/PlatformLayer.h"

namespace
{
// Script keyboard layouts to the platform's; layout 8 shows the default one.
constexpr int32_t kPlatformKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
// Autocorrection false asks the platform for none (its value 1), true for its default (0).
constexpr int32_t kPlatformAutocorrection[] = {1, 0};
// The alert flag picks the keyboard's appearance.
constexpr int32_t kPlatformAppearance[] = {0, 1};

KeyboardShellConfiguration gKeyboardShellConfiguration;
bool gKeyboardInputHidden = false;
bool gKeyboardInputHiddenSet = false;
std::string gKeyboardTextForTests;
} // namespace

void KeyboardShell_Show() {}

void KeyboardShell_LoseFocus() {}

void KeyboardShell_Configure(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* text, const char* placeholder, int32_t characterLimit)
{
    KeyboardShellConfiguration& config = gKeyboardShellConfiguration;
    // An unknown layout shows the default one.
    const bool knownType = keyboardType >= 0 && keyboardType < static_cast<int32_t>(std::size(kPlatformKeyboardTypes));
    config.platformKeyboardType = knownType ? kPlatformKeyboardTypes[keyboardType] : 0;
    config.platformAutocorrection = kPlatformAutocorrection[autocorrection ? 1 : 0];
    config.multiline = multiline;
    config.secure = secure;
    config.platformAppearance = kPlatformAppearance[alert ? 1 : 0];
    config.text = text ? text : "";
    config.placeholder = placeholder ? placeholder : "";
    config.characterLimit = characterLimit;
    ++config.configureCount;
}

core::string KeyboardShell_GetText()
{
    return core::string(gKeyboardTextForTests.c_str(), gKeyboardTextForTests.size(), kMemString);
}

void KeyboardShell_SetText(const char*) {}

bool KeyboardShell_IsActive()
{
    return false;
}

int32_t KeyboardShell_GetStatus()
{
    return kKeyboardStatusNoView;
}

void KeyboardShell_SetInputHidden(bool hidden)
{
    gKeyboardInputHidden = hidden;
    gKeyboardInputHiddenSet = true;
    // An active view would update its input line here.
}

void KeyboardShell_SetCharacterLimit(int32_t) {}

void KeyboardShell_GetSelection(int32_t& start, int32_t& length)
{
    start = 0;
    length = 0;
}

void KeyboardShell_SetSelection(int32_t, int32_t) {}

const KeyboardShellConfiguration& GetKeyboardShellConfiguration()
{
    return gKeyboardShellConfiguration;
}

bool IsKeyboardShellInputHidden()
{
    return gKeyboardInputHiddenSet && gKeyboardInputHidden;
}

void ResetKeyboardShellForTests()
{
    gKeyboardShellConfiguration = KeyboardShellConfiguration();
    gKeyboardInputHidden = false;
    gKeyboardInputHiddenSet = false;
    gKeyboardTextForTests.clear();
}

void SetKeyboardShellTextForTests(const char* text)
{
    gKeyboardTextForTests = text ? text : "";
}
