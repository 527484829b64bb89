/*
 * Turns key downs and ups into commands fired at a single registered responder. A key that goes
 * down is first offered to the text control; otherwise it joins the held keys under a serial, gets
 * a repeat scheduled and fires. Firing builds a wanted command from the key and the modifiers held
 * at that moment, then searches the responder's list for it. Nothing cancels a scheduled repeat:
 * it looks its serial up among the held keys and lapses when the entry is gone.
 */
#include "Platform/Shell/ShellKeyCommand.h"
#include <cstring>
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellTextInput.h"

const char* const kShellKeyInputUpArrow = "UpArrow";
const char* const kShellKeyInputDownArrow = "DownArrow";
const char* const kShellKeyInputLeftArrow = "LeftArrow";
const char* const kShellKeyInputRightArrow = "RightArrow";
const char* const kShellKeyInputEscape = "Escape";

namespace
{
struct NamedKey
{
    const char* name;
    ShellHardwareKey key;
};

// Left and right modifiers give equal keys, so SameKey takes them for one. "enter" differs from
// "return" only by its numeric pad mark.
const NamedKey kNamedKeys[] = {
    {"space", {' ', nullptr, 0, false}},
    {"tab", {'\t', nullptr, 0, false}},
    {"return", {'\r', nullptr, 0, false}},
    {"backspace", {'\b', nullptr, 0, false}},
    {"up", {0, kShellKeyInputUpArrow, 0, false}},
    {"down", {0, kShellKeyInputDownArrow, 0, false}},
    {"left", {0, kShellKeyInputLeftArrow, 0, false}},
    {"right", {0, kShellKeyInputRightArrow, 0, false}},
    {"escape", {0, kShellKeyInputEscape, 0, false}},
    {"caps lock", {0, nullptr, kShellKeyModifierAlphaShift, false}},
    {"left shift", {0, nullptr, kShellKeyModifierShift, false}},
    {"right shift", {0, nullptr, kShellKeyModifierShift, false}},
    {"left ctrl", {0, nullptr, kShellKeyModifierControl, false}},
    {"right ctrl", {0, nullptr, kShellKeyModifierControl, false}},
    {"left alt", {0, nullptr, kShellKeyModifierAlternate, false}},
    {"right alt", {0, nullptr, kShellKeyModifierAlternate, false}},
    {"left cmd", {0, nullptr, kShellKeyModifierCommand, false}},
    {"right cmd", {0, nullptr, kShellKeyModifierCommand, false}},
    {"enter", {'\r', nullptr, 0, true}},
};

// The characters a key types with shift held (a US layout).
constexpr char kUnshifted[] = "1234567890-=[];'\\`,./";
// Paired with kUnshifted by index, so both must keep the same order and length: ';' at 14 gives
// ':' at 14.
constexpr char kShifted[] = "!@#$%^&*()_+{}:\"|~<>?";

struct HeldKey
{
    ShellHardwareKey key;
    // Tells this press from a later one of the same key, which a leftover repeat must not
    // continue.
    uintptr_t serial;
};

ShellKeyCommandResponder* gResponder = nullptr;
dynamic_array<HeldKey> gHeldKeys{kMemDefault};
uintptr_t gNextSerial = 1;

bool SameKey(const ShellHardwareKey& a, const ShellHardwareKey& b)
{
    return a.character == b.character && a.input == b.input && a.modifierFlag == b.modifierFlag && a.numericPad == b.numericPad;
}

uint32_t HeldModifiers()
{
    uint32_t flags = 0;
    for (const HeldKey& held : gHeldKeys)
        flags |= held.key.modifierFlag;
    return flags;
}

ShellKeyCommand CommandOf(const ShellHardwareKey& key)
{
    ShellKeyCommand command;
    // A modifier pressed alone asks for its own flag and the empty input, whatever else is held.
    if (key.modifierFlag)
    {
        command.modifierFlags = key.modifierFlag;
        return command;
    }
    command.modifierFlags = HeldModifiers() | (key.numericPad ? kShellKeyModifierNumericPad : 0);
    if (key.input)
    {
        command.input = key.input;
        return command;
    }
    char c = key.character;
    // Numeric pad characters ignore shift: "[1]" stays "1", with both flags set. Zero is kept from
    // strchr, which would match the terminator.
    if ((command.modifierFlags & kShellKeyModifierShift) && !key.numericPad)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (const char* at = c ? std::strchr(kUnshifted, c) : nullptr)
            c = kShifted[at - kUnshifted];
    }
    command.input = ShellKeyInputOfCharacter(c);
    return command;
}

// Two empty inputs match, which is how a lone modifier finds its command. The first input may be
// null only if the second is too.
bool SameInput(const char* a, const char* b)
{
    // Key inputs are compared by address, characters by their text.
    return a == b || (std::strlen(a) <= 1 && std::strcmp(a, b) == 0);
}

// Flags must match exactly, so an extra held modifier prevents a match; the first matching command
// wins.
const ShellKeyCommand* FindCommand(const ShellKeyCommandList& list, const ShellKeyCommand& wanted, uint32_t flags)
{
    for (const ShellKeyCommand& command : list)
        if (command.modifierFlags == flags && SameInput(command.input, wanted.input))
            return &command;
    return nullptr;
}

void Fire(const ShellHardwareKey& key)
{
    if (!gResponder)
        return;
    const ShellKeyCommandList* list = gResponder->KeyCommands();
    if (!list)
        return;
    const ShellKeyCommand wanted = CommandOf(key);
    const ShellKeyCommand* found = FindCommand(*list, wanted, wanted.modifierFlags);
    // Shift with 'a' looks for "A" with the shift flag, then "A" without it. A lone shift is
    // excluded, or it could match a command with no input and no flags.
    if (!found && (wanted.modifierFlags & kShellKeyModifierShift) && !key.modifierFlag)
        found = FindCommand(*list, wanted, wanted.modifierFlags & ~kShellKeyModifierShift);
    if (found)
    {
        // Copied first, since the handler may change the list that holds it.
        const ShellKeyCommand command = *found;
        gResponder->HandleKeyCommand(command);
    }
}

void Repeat(void* argument)
{
    // The argument is the serial itself, not an address.
    const uintptr_t serial = reinterpret_cast<uintptr_t>(argument);
    for (const HeldKey& held : gHeldKeys)
        if (held.serial == serial)
        {
            // The key is copied and the loop left after Fire, because a handler may change the
            // held keys.
            const ShellHardwareKey key = held.key;
            ShellPerformAfterDelay(&Repeat, argument, kShellKeyRepeatInterval);
            Fire(key);
            return;
        }
}

// Return and Backspace edit the control the system keyboard types into.
bool EditTextControl(const ShellHardwareKey& key)
{
    ShellTextControl* control = ShellGetFirstResponderTextControl();
    // The numeric pad is not checked, so "enter" presses Return as well.
    if (!control || key.input || key.modifierFlag)
        return false;
    if (key.character == '\r')
        control->PressReturn();
    else if (key.character == '\b')
        control->DeleteBackward();
    else
        return false;
    return true;
}
} // namespace

const char* ShellKeyInputOfCharacter(char c)
{
    // Static storage leaves the second byte zero, ending each string; 0xC1 maps to 0x41, "A".
    static char inputs[128][2];
    const unsigned char index = static_cast<unsigned char>(c) & 0x7F;
    inputs[index][0] = static_cast<char>(index);
    return inputs[index];
}

void ShellSetKeyCommandResponder(ShellKeyCommandResponder* responder)
{
    gResponder = responder;
}

ShellKeyCommandResponder* ShellGetKeyCommandResponder()
{
    return gResponder;
}

bool ShellHardwareKeyFromName(const char* name, ShellHardwareKey& key)
{
    if (!name)
        return false;
    for (const NamedKey& named : kNamedKeys)
        if (std::strcmp(named.name, name) == 0)
        {
            key = named.key;
            return true;
        }
    const size_t length = std::strlen(name);
    const auto printable = [](char c) { return c > ' ' && c < 0x7F; };
    // Capitals are refused: they come from the lowercase key with shift held.
    if (length == 1 && printable(name[0]) && !(name[0] >= 'A' && name[0] <= 'Z'))
    {
        key = ShellHardwareKey{name[0], nullptr, 0, false};
        return true;
    }
    if (length == 3 && name[0] == '[' && name[2] == ']' && std::strchr("0123456789*+-./,=", name[1]))
    {
        key = ShellHardwareKey{name[1], nullptr, 0, true};
        return true;
    }
    return false;
}

void ShellHardwareKeyDown(const ShellHardwareKey& key)
{
    for (const HeldKey& held : gHeldKeys)
        if (SameKey(held.key, key))
            return;
    // An edited key is never held, so it does not repeat and a second down edits again.
    if (EditTextControl(key))
        return;
    const uintptr_t serial = gNextSerial++;
    // Held before firing, so a handler that releases all keys also ends this repeat.
    gHeldKeys.push_back(HeldKey{key, serial});
    ShellPerformAfterDelay(&Repeat, reinterpret_cast<void*>(serial), kShellKeyRepeatInterval);
    Fire(key);
}

void ShellHardwareKeyUp(const ShellHardwareKey& key)
{
    for (size_t i = 0; i < gHeldKeys.size(); ++i)
        if (SameKey(gHeldKeys[i].key, key))
        {
            gHeldKeys.erase(gHeldKeys.begin() + i);
            return;
        }
}

void ShellReleaseHardwareKeys()
{
    // Serials keep counting, so old repeats cannot match later presses.
    gHeldKeys.clear();
}
