#pragma once
// The legacy input's key codes: 670 fixed codes (0 = none) with fixed names.
// Mouse buttons are the keys 323 to 329, joystick buttons 330 to 669.
#include <cstdint>

inline constexpr int32_t kKeyCodeCount = 670;
inline constexpr int32_t kMouseButtonKeyBase = 323;
inline constexpr int32_t kMouseButtonKeyCount = 7;
inline constexpr int32_t kJoystickButtonKeyBase = 330;
inline constexpr int32_t kJoystickButtonsPerJoystick = 20;
// Joystick 0 is "any joystick"; 1 to 16 one joystick each.
inline constexpr int32_t kJoystickKeyCount = 17;

// The name of a code; empty for codes without a name and outside 0 to 669.
const char* KeyCodeToName(int32_t code);
// The code of a name; 0 for the empty name and for names not in the table
// (names are case sensitive: "A" is not a name).
int32_t KeyCodeFromName(const char* name);
// 330 + joystick * 20 + button; 0 when the joystick is outside 0 to 16 or the
// button outside 0 to 19.
int32_t JoystickButtonKeyCode(int32_t joystick, int32_t button);

// Builds the name map once (the input manager's class registration runs it;
// lookups build it when it is missing); static clean-up frees it.
void InitKeyNameMap();
