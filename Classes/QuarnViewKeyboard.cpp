// The main view's hardware keyboard: the key commands it declares and the
// keys they hold down in the engine.
#include <cstring>
#include "Classes/QuarnView.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/GfxDevice/EngineServices.h"

namespace
{
constexpr double kKeyReleaseDelay = 0.5;

// Groups of the command list, in order.
const char kPlainCharacters[] = "1234567890-=qwertyuiop[]asdfghjkl;'\\`zxcvbnm,./!@#$%^&*()_+{}:\"|<>?~ \t\r\b\\";
const char kNumericPadCharacters[] = "1234567890-=*+/.\r";
const char kShiftedLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr size_t kPlainCount = sizeof(kPlainCharacters) - 1;
constexpr size_t kNumericPadCount = sizeof(kNumericPadCharacters) - 1;
constexpr size_t kShiftedCount = sizeof(kShiftedLetters) - 1;
static_assert(kPlainCount == 73 && kNumericPadCount == 17 && kShiftedCount == 26);

struct ModifierName
{
    uint32_t flag;
    const char* name;
};

// Tested in this order: the last flag present names the key.
constexpr ModifierName kModifierNames[] = {
    {kShellKeyModifierAlphaShift, "caps lock"}, {kShellKeyModifierShift, "left shift"}, {kShellKeyModifierControl, "left ctrl"},
    {kShellKeyModifierAlternate, "left alt"},   {kShellKeyModifierCommand, "left cmd"},
};

struct NumericPadName
{
    char character;
    const char* name;
};

constexpr NumericPadName kNumericPadNames[] = {
    {'\r', "enter"}, {'*', "[*]"}, {'+', "[+]"}, {'-', "[-]"}, {'.', "[.]"}, {'/', "[/]"}, {'0', "[0]"}, {'1', "[1]"},
    {'2', "[2]"},    {'3', "[3]"}, {'4', "[4]"}, {'5', "[5]"}, {'6', "[6]"}, {'7', "[7]"}, {'8', "[8]"}, {'9', "[9]"},
    {'=', "equals"},
};

struct KeyInputName
{
    const char* const* input;
    const char* name;
};

const KeyInputName kKeyInputNames[] = {
    {&kShellKeyInputUpArrow, "up"},     {&kShellKeyInputDownArrow, "down"}, {&kShellKeyInputRightArrow, "right"},
    {&kShellKeyInputLeftArrow, "left"}, {&kShellKeyInputEscape, "escape"},
};

struct PressedKey
{
    int32_t code;
    double time;
};

// Ordered by key code; the time of each key's last command.
dynamic_array<PressedKey> gPressedKeyTimes{kMemInput};

// The kit's clock: the wall clock in a window, the frames' clock headless.
double Now()
{
    return ShellClockNow();
}

void AddCharacters(ShellKeyCommandList& list, const char* characters, size_t count, uint32_t flags)
{
    for (size_t i = 0; i < count; ++i)
        list.push_back(ShellKeyCommand{ShellKeyInputOfCharacter(characters[i]), flags});
}

PressedKey* FindPressed(int32_t code)
{
    for (PressedKey& key : gPressedKeyTimes)
        if (key.code == code)
            return &key;
    return nullptr;
}

void InsertPressed(int32_t code, double time)
{
    size_t at = 0;
    while (at < gPressedKeyTimes.size() && gPressedKeyTimes[at].code < code)
        ++at;
    gPressedKeyTimes.insert(gPressedKeyTimes.begin() + at, PressedKey{code, time});
}
} // namespace

const ShellKeyCommandList& QuarnView::CreateKeyboard()
{
    static const ShellKeyCommandList list = [] {
        ShellKeyCommandList commands(kMemInput);
        commands.reserve(kPlainCount + kNumericPadCount + kShiftedCount + 11);
        AddCharacters(commands, kPlainCharacters, kPlainCount, 0);
        AddCharacters(commands, kNumericPadCharacters, kNumericPadCount, kShellKeyModifierNumericPad);
        AddCharacters(commands, kShiftedLetters, kShiftedCount, kShellKeyModifierShift);
        for (const char* input : {kShellKeyInputUpArrow, kShellKeyInputDownArrow, kShellKeyInputLeftArrow, kShellKeyInputRightArrow,
                                  kShellKeyInputEscape})
            commands.push_back(ShellKeyCommand{input, 0});
        for (uint32_t flag : {kShellKeyModifierAlphaShift, kShellKeyModifierShift, kShellKeyModifierControl, kShellKeyModifierAlternate,
                              kShellKeyModifierCommand})
            commands.push_back(ShellKeyCommand{"", flag});
        return commands;
    }();
    return list;
}

const ShellKeyCommandList* QuarnView::KeyCommands()
{
    // Keys go to the on-screen keyboard only while it is open and being
    // edited; its status alone is 0 from launch, before any keyboard opened.
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->IsActive() && keyboard->GetStatus() == kKeyboardStatusVisible)
        return nullptr;
    return &CreateKeyboard();
}

void QuarnView::HandleKeyCommand(const ShellKeyCommand& command)
{
    const char* input = command.input ? command.input : "";
    int32_t code = static_cast<signed char>(input[0]);
    EngineSendKeyCommand(input);
    if (!IsValidCodeForButton(code))
        code = 0;
    for (const ModifierName& modifier : kModifierNames)
        if (command.modifierFlags & modifier.flag)
            code = EngineKeyCodeFromName(modifier.name);
    if (command.modifierFlags & kShellKeyModifierNumericPad)
    {
        for (const NumericPadName& pad : kNumericPadNames)
            if (input[0] == pad.character && input[0] != '\0')
                code = EngineKeyCodeFromName(pad.name);
    }
    for (const KeyInputName& key : kKeyInputNames)
        if (input == *key.input)
            code = EngineKeyCodeFromName(key.name);

    if (PressedKey* pressed = FindPressed(code))
    {
        pressed->time = Now();
        return;
    }
    EngineSetKeyState(code, true);
    InsertPressed(code, Now());
}

void QuarnView::ProcessKeyboard()
{
    if (gPressedKeyTimes.empty())
        return;
    const double now = Now();
    dynamic_array<int32_t> released(kMemTempAlloc);
    for (const PressedKey& key : gPressedKeyTimes)
        if (key.time < now - kKeyReleaseDelay)
            released.push_back(key.code);
    for (int32_t code : released)
    {
        for (size_t i = 0; i < gPressedKeyTimes.size(); ++i)
            if (gPressedKeyTimes[i].code == code)
            {
                gPressedKeyTimes.erase(gPressedKeyTimes.begin() + i);
                break;
            }
        EngineSetKeyState(code, false);
    }
}

void QuarnView::ResetPressedKeysForTests()
{
    gPressedKeyTimes.clear();
}
