#pragma once
// The kit's hardware keyboard. A responder declares key commands (an input
// and modifier flags); a key press fires the responder's command of the
// same input and flags (a shifted character also finds the command without
// the shift flag), and the kit fires it again every 0.1 s while the key is
// held. Keys carry no release for the responder. While a text control is
// first responder, Return and Backspace edit it instead. Main thread only.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

constexpr uint32_t kShellKeyModifierAlphaShift = 0x10000;
constexpr uint32_t kShellKeyModifierShift = 0x20000;
constexpr uint32_t kShellKeyModifierControl = 0x40000;
constexpr uint32_t kShellKeyModifierAlternate = 0x80000;
constexpr uint32_t kShellKeyModifierCommand = 0x100000;
constexpr uint32_t kShellKeyModifierNumericPad = 0x200000;

// The inputs of the keys that type no character, compared by address.
extern const char* const kShellKeyInputUpArrow;
extern const char* const kShellKeyInputDownArrow;
extern const char* const kShellKeyInputLeftArrow;
extern const char* const kShellKeyInputRightArrow;
extern const char* const kShellKeyInputEscape;

// The repeat interval of a held key.
constexpr double kShellKeyRepeatInterval = 0.1;

struct ShellKeyCommand
{
    const char* input = ""; // one character, empty for a modifier alone, or a key input above
    uint32_t modifierFlags = 0;
};

using ShellKeyCommandList = dynamic_array<ShellKeyCommand>;

// The one-character input of an ASCII character (its low seven bits), kept
// for the process.
const char* ShellKeyInputOfCharacter(char c);

class ShellKeyCommandResponder
{
public:
    virtual ~ShellKeyCommandResponder() = default;
    // Null declares none.
    virtual const ShellKeyCommandList* KeyCommands() = 0;
    virtual void HandleKeyCommand(const ShellKeyCommand& command) = 0;
};

// The responder the hardware keyboard's commands go to (not owned); null removes it.
void ShellSetKeyCommandResponder(ShellKeyCommandResponder* responder);
ShellKeyCommandResponder* ShellGetKeyCommandResponder();

// One key of the hardware keyboard.
struct ShellHardwareKey
{
    char character = 0;           // the unshifted character, 0 for the others
    const char* input = nullptr;  // an arrow or escape input, else null
    uint32_t modifierFlag = 0;    // for a modifier key
    bool numericPad = false;
};

// The key of a name: a character ("a", "1", ";"), "space", "tab", "return",
// "backspace", "up", "down", "left", "right", "escape", "caps lock",
// "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
// "right alt", "left cmd", "right cmd", the numeric pad's "[0]" to "[9]",
// "[*]", "[+]", "[-]", "[.]", "[/]", "[,]", "[=]" and "enter". False for any other.
bool ShellHardwareKeyFromName(const char* name, ShellHardwareKey& key);
// A key goes down (a second down of a held key is ignored) or up.
void ShellHardwareKeyDown(const ShellHardwareKey& key);
void ShellHardwareKeyUp(const ShellHardwareKey& key);
// Every key comes up (focus lost, end of a run, tests).
void ShellReleaseHardwareKeys();
