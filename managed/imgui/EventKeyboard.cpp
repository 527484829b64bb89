// Event.KeyboardEvent: a KeyDown event from a key string such as "#left" or
// "^a". The key names and the names of the key codes are ours, each written
// once in the tables below.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIText.h"

namespace QuarnEngine
{
namespace
{
// Turns a key string into a new KeyDown event in stages. Leading prefix characters become modifier
// bits, the rest is folded to lower case, and that name is searched for in the key rows. Only a
// name longer than one character that no row matches goes on to the key code names; a single
// leftover character supplies the key code itself. The tables are constant and the helpers keep no
// state, so calls share nothing. A name that matches nowhere is logged, and the event is still
// returned with its prefix modifiers.
enum class FunctionKeyEffect : uint8_t
{
    kUnchanged,
    kSet,
    kCleared,
};

// A matching row always writes its key code, writes its character only when that is nonzero, and
// adjusts the function key bit on top of the prefix modifiers. "#left" therefore ends with Shift
// and the function key bit, key code 276 and no character written.
struct KeyRow
{
    const char* name;
    char16_t character; // 0: the row sets none
    int32_t keyCode;
    FunctionKeyEffect functionKey;
};

constexpr FunctionKeyEffect kSame = FunctionKeyEffect::kUnchanged;
constexpr FunctionKeyEffect kSet = FunctionKeyEffect::kSet;
constexpr FunctionKeyEffect kClear = FunctionKeyEffect::kCleared;

// The 49 key names (rows that share a key are two spellings of it).
constexpr KeyRow kKeyRows[] = {
    {"[0]", u'0', 256, kSame},        {"[1]", u'1', 257, kSame},      {"[2]", u'2', 258, kSame},     {"[3]", u'3', 259, kSame},
    {"[4]", u'4', 260, kSame},        {"[5]", u'5', 261, kSame},      {"[6]", u'6', 262, kSame},     {"[7]", u'7', 263, kSame},
    {"[8]", u'8', 264, kSame},        {"[9]", u'9', 265, kSame},      {"[.]", u'.', 266, kSame},     {"[/]", u'/', 267, kSame},
    {"[-]", u'-', 269, kSame},        {"[+]", u'+', 270, kSame},      {"[=]", u'=', 272, kSame},     {"equals", u'=', 272, kSame},
    {"[enter]", u'\n', 271, kSame},   {"up", 0, 273, kSet},           {"down", 0, 274, kSet},        {"left", 0, 276, kSet},
    {"right", 0, 275, kSet},          {"insert", 0, 277, kSet},       {"home", 0, 278, kSet},        {"end", 0, 279, kSet},
    {"pgdown", 0, 281, kSet},         {"page up", 0, 280, kSet},      {"pgup", 0, 280, kSet},        {"page down", 0, 281, kSet},
    {"backspace", 0, 8, kSet},        {"delete", 0, 127, kSet},       {"tab", 0, 9, kSame},          {"f1", 0, 282, kSet},
    {"f2", 0, 283, kSet},             {"f3", 0, 284, kSet},           {"f4", 0, 285, kSet},          {"f5", 0, 286, kSet},
    {"f6", 0, 287, kSet},             {"f7", 0, 288, kSet},           {"f8", 0, 289, kSet},          {"f9", 0, 290, kSet},
    {"f10", 0, 291, kSet},            {"f11", 0, 292, kSet},          {"f12", 0, 293, kSet},         {"f13", 0, 294, kSet},
    {"f14", 0, 295, kSet},            {"f15", 0, 296, kSet},          {"escape", 0, 27, kSame},      {"return", u'\n', 13, kClear},
    {"space", u' ', 32, kClear},
};
// Stops the build when a row is added or removed without updating the count. It does not notice a
// repeated name; the earlier row would win.
static_assert(std::size(kKeyRows) == 49, "one row per key name");

// A match here sets the key code alone, with no character and no function key change:
// "keypadenter" gives only 271, while "[enter]" in the rows above gives 271 and a newline
// character.
struct KeyCodeName
{
    const char* name;
    int32_t keyCode;
};

// The names of the key codes that have no character of their own.
constexpr KeyCodeName kKeyCodeNames[] = {
    {"Backspace", 8},       {"Tab", 9},              {"Clear", 12},           {"Return", 13},        {"Pause", 19},
    {"Escape", 27},         {"Space", 32},           {"Delete", 127},         {"Keypad0", 256},      {"Keypad1", 257},
    {"Keypad2", 258},       {"Keypad3", 259},        {"Keypad4", 260},        {"Keypad5", 261},      {"Keypad6", 262},
    {"Keypad7", 263},       {"Keypad8", 264},        {"Keypad9", 265},        {"KeypadPeriod", 266}, {"KeypadDivide", 267},
    {"KeypadMultiply", 268}, {"KeypadMinus", 269},   {"KeypadPlus", 270},     {"KeypadEnter", 271},  {"KeypadEquals", 272},
    {"Up", 273},            {"Down", 274},           {"Right", 275},          {"Left", 276},         {"Insert", 277},
    {"Home", 278},          {"End", 279},            {"PageUp", 280},         {"PageDown", 281},     {"F1", 282},
    {"F2", 283},            {"F3", 284},             {"F4", 285},             {"F5", 286},           {"F6", 287},
    {"F7", 288},            {"F8", 289},             {"F9", 290},             {"F10", 291},          {"F11", 292},
    {"F12", 293},           {"F13", 294},            {"F14", 295},            {"F15", 296},          {"NumLock", 300},
    {"CapsLock", 301},      {"ScrollLock", 302},     {"RightShift", 303},     {"LeftShift", 304},    {"RightControl", 305},
    {"LeftControl", 306},   {"RightAlt", 307},       {"LeftAlt", 308},        {"RightCommand", 309}, {"LeftCommand", 310},
    {"Help", 315},          {"Print", 316},          {"SysReq", 317},         {"Break", 318},        {"Menu", 319},
};

// Expects plain ASCII names, because strlen counts bytes while the text counts UTF-16 units.
bool SameIgnoringCase(const std::u16string& text, const char* name)
{
    // Equal lengths rule out prefix matches, such as "f1" against "f10", and keep the loop inside
    // both strings.
    if (text.size() != std::strlen(name))
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Both sides are folded: the caller's text is already lower case, but the key code names
        // contain capitals.
        if (GUIToLowerInvariant(text[i]) != GUIToLowerInvariant(static_cast<char16_t>(name[i])))
            return false;
    }
    return true;
}

int32_t ApplyFunctionKey(int32_t modifiers, FunctionKeyEffect effect)
{
    if (effect == FunctionKeyEffect::kSet)
        return modifiers | kModifierFunctionKey;
    if (effect == FunctionKeyEffect::kCleared)
        return modifiers & ~kModifierFunctionKey;
    return modifiers;
}

// Zero doubles as "not a prefix" and ends the scan in KeyboardEvent, so every modifier returned
// here has to be nonzero.
int32_t PrefixModifier(char16_t c)
{
    switch (c)
    {
    case u'#':
        return kModifierShift;
    case u'^':
        return kModifierControl;
    case u'&':
        return kModifierAlt;
    case u'%':
        return kModifierCommand;
    default:
        return 0;
    }
}
} // namespace

// A string of prefixes alone, such as "#", leaves an empty name that matches no row and passes
// neither length test, so the event carries Shift and no key.
Event* Event::KeyboardEvent(KavexString* key)
{
    Event* event = NewEvent();
    event->set_type(kEventKeyDown);
    if (!key || key->m_Length == 0)
        return event;

    int32_t index = 0;
    for (; index < key->m_Length; ++index)
    {
        // Prefixes count only at the front. In "a#" the scan stops at once and the whole text
        // becomes the name.
        const int32_t bit = PrefixModifier(key->m_Chars[index]);
        if (bit == 0)
            break;
        // Combining with the bits already set lets "^#a" hold both Control and Shift; a repeated
        // prefix changes nothing.
        event->set_modifiers(event->get_modifiers() | bit);
    }
    // Folding makes "A" and "a" the same key, code 97; a capital does not imply Shift.
    std::u16string name;
    for (int32_t i = index; i < key->m_Length; ++i)
        name += GUIToLowerInvariant(key->m_Chars[i]);

    for (const KeyRow& row : kKeyRows)
    {
        if (!SameIgnoringCase(name, row.name))
            continue;
        if (row.character != 0)
            event->set_character(row.character);
        event->set_keyCode(row.keyCode);
        // The modifiers are read back so the prefix bits survive: "^return" loses only the
        // function key bit and keeps Control.
        event->set_modifiers(ApplyFunctionKey(event->get_modifiers(), row.functionKey));
        return event;
    }

    if (name.size() > 1)
    {
        for (const KeyCodeName& entry : kKeyCodeNames)
        {
            if (SameIgnoringCase(name, entry.name))
            {
                event->set_keyCode(entry.keyCode);
                return event;
            }
        }
        // Quotes the whole string as given, prefixes and capitals included, not the folded name.
        const std::string message = "Unable to find key name that matches '" + GUIUtf8Of(key) + "'";
        DebugLogError(KavexStringNew(message.c_str()));
        return event;
    }
    if (name.size() == 1)
    {
        event->set_character(name[0]);
        event->set_keyCode(name[0]);
        // With a modifier held, the key code alone identifies the key: "a" gives character 'a' and
        // code 97, while "^a" gives character 0 and code 97.
        if (event->get_modifiers() != 0)
            event->set_character(0);
    }
    return event;
}
} // namespace QuarnEngine
