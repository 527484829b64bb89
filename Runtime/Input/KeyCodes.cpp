/*
 * Builds one table that gives key codes their names and answers lookups both ways. FillKeyNames
 * writes the names by code, then the KeyNameMap constructor sorts an index of codes by name, so
 * code to name is an array read and name to code a binary search. Both lookups reach the shared
 * map through Map(), which builds it on first use; InitKeyNameMap only forces that build early.
 * The public functions check their input before they touch the map.
 */
#include "Runtime/Input/KeyCodes.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct KeyNameMap
{
    // Fills names before sorting byName, because the sort compares through names.
    KeyNameMap();
    // names[k] is the name of code k.
    dynamic_array<core::string> names{kMemInput};
    // Codes ordered by name; among equal names the last code comes first.
    dynamic_array<int32_t> byName{kMemInput};
};

RuntimeStatic<KeyNameMap> gKeyNameMap(kMemInput, nullptr, nullptr, RuntimeStaticCreation::kOnFirstUse);

// The caller must keep first + count within the size of names; nothing is checked here.
void NameRange(dynamic_array<core::string>& names, int32_t first, const char* const* texts, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        names[first + i] = texts[i];
}

void FillKeyNames(dynamic_array<core::string>& names)
{
    const char* const kControlNames[] = {"backspace", "tab", "clear", "return", "pause", "escape"};
    const int32_t kControlCodes[] = {8, 9, 12, 13, 19, 27};
    for (size_t i = 0; i < std::size(kControlCodes); ++i)
        names[kControlCodes[i]] = kControlNames[i];
    names[32] = "space";
    // The character has no terminator after it, so the length of 1 is passed explicitly.
    auto single = [&names](int32_t code) {
        const char character = static_cast<char>(code);
        names[code] = core::string(&character, 1, kMemInput);
    };
    for (int32_t code = 33; code <= 64; ++code)
        single(code);
    // Starts at 91, which leaves 65 to 90, the upper-case letters, with empty names. That is why
    // "A" finds no code while "a" gives 97.
    for (int32_t code = 91; code <= 126; ++code)
        single(code);
    names[127] = "delete";
    char text[32];
    for (int32_t i = 0; i <= 95; ++i)
    {
        snprintf(text, sizeof(text), "world %d", i);
        names[160 + i] = text;
    }
    for (int32_t i = 0; i <= 9; ++i)
    {
        snprintf(text, sizeof(text), "[%d]", i);
        names[256 + i] = text;
    }
    const char* const kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    NameRange(names, 266, kKeypad, 7);
    const char* const kNavigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    NameRange(names, 273, kNavigation, 9);
    for (int32_t i = 1; i <= 15; ++i)
    {
        snprintf(text, sizeof(text), "f%d", i);
        names[281 + i] = text;
    }
    const char* const kModifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                      "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                                      "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                                      "menu", "power", "euro", "undo"};
    NameRange(names, 300, kModifiers, 23);
    for (int32_t i = 0; i < kMouseButtonKeyCount; ++i)
    {
        snprintf(text, sizeof(text), "mouse %d", i);
        names[kMouseButtonKeyBase + i] = text;
    }
    for (int32_t joystick = 0; joystick < kJoystickKeyCount; ++joystick)
        for (int32_t button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            if (joystick == 0)
                snprintf(text, sizeof(text), "joystick button %d", button);
            else
                snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
            // Both loops stay inside the limits JoystickButtonKeyCode checks, so its 0 result
            // cannot overwrite slot 0 here.
            names[JoystickButtonKeyCode(joystick, button)] = text;
        }
}

KeyNameMap::KeyNameMap()
{
    names.resize_filled(kKeyCodeCount, core::string(kMemInput), true);
    FillKeyNames(names);
    byName.resize(kKeyCodeCount, true);
    // Codes go in from 669 down to 0. The stable sort keeps that order among equal names, which
    // puts the highest code first.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        byName[code] = kKeyCodeCount - 1 - code;
    std::stable_sort(byName.begin(), byName.end(),
                     [this](int32_t a, int32_t b) { return strcmp(names[a].c_str(), names[b].c_str()) < 0; });
}

const KeyNameMap& Map()
{
    return *gKeyNameMap;
}
} // namespace

void InitKeyNameMap()
{
    gKeyNameMap.Get();
}

const char* KeyCodeToName(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    // Points into the map's own string: callers must not free it or use it after static clean-up.
    return Map().names[code].c_str();
}

int32_t KeyCodeFromName(const char* name)
{
    // Unnamed codes hold empty strings, so an empty name would otherwise match one of them.
    if (!name || !*name)
        return 0;
    const KeyNameMap& map = Map();
    // Must compare with strcmp just as the sort does, or the search would miss names.
    auto at = std::lower_bound(map.byName.begin(), map.byName.end(), name,
                               [&map](int32_t code, const char* text) { return strcmp(map.names[code].c_str(), text) < 0; });
    // lower_bound gives the first name not below the wanted one, which may be a different name.
    if (at == map.byName.end() || strcmp(map.names[*at].c_str(), name) != 0)
        return 0;
    return *at;
}

int32_t JoystickButtonKeyCode(int32_t joystick, int32_t button)
{
    if (joystick < 0 || joystick >= kJoystickKeyCount || button < 0 || button >= kJoystickButtonsPerJoystick)
        return 0;
    // Joystick 2, button 3 gives 330 + 40 + 3 = 373; the largest pair, 16 and 19, gives 669, the
    // last code.
    return kJoystickButtonKeyBase + joystick * kJoystickButtonsPerJoystick + button;
}
