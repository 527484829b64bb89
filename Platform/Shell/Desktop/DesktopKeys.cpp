/*
 * Translates SDL key codes into the kit's key names, and feeds SDL keyboard events to the kit as
 * hardware key changes or typed text. Names come from a table of special keys first, then from the
 * printable characters. Presses and text arrive as separate SDL events, so one keystroke can reach
 * the kit by both paths.
 */
#include "Platform/Shell/Desktop/DesktopKeys.h"
#include <SDL2/SDL.h>
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellTextInput.h"

namespace
{
struct SDLKeyName
{
    SDL_Keycode code;
    const char* name;
};

// Keypad keys have bracketed names, which keeps them apart from the main row: keypad 7 is \"[7]\",
// while the main 7 is named by its character.
constexpr SDLKeyName kSDLKeyNames[] = {
    {SDLK_SPACE, "space"},         {SDLK_TAB, "tab"},               {SDLK_RETURN, "return"},        {SDLK_BACKSPACE, "backspace"},
    {SDLK_UP, "up"},               {SDLK_DOWN, "down"},             {SDLK_LEFT, "left"},            {SDLK_RIGHT, "right"},
    {SDLK_ESCAPE, "escape"},       {SDLK_CAPSLOCK, "caps lock"},    {SDLK_LSHIFT, "left shift"},    {SDLK_RSHIFT, "right shift"},
    {SDLK_LCTRL, "left ctrl"},     {SDLK_RCTRL, "right ctrl"},      {SDLK_LALT, "left alt"},        {SDLK_RALT, "right alt"},
    {SDLK_LGUI, "left cmd"},       {SDLK_RGUI, "right cmd"},        {SDLK_KP_ENTER, "enter"},       {SDLK_KP_0, "[0]"},
    {SDLK_KP_1, "[1]"},            {SDLK_KP_2, "[2]"},              {SDLK_KP_3, "[3]"},             {SDLK_KP_4, "[4]"},
    {SDLK_KP_5, "[5]"},            {SDLK_KP_6, "[6]"},              {SDLK_KP_7, "[7]"},             {SDLK_KP_8, "[8]"},
    {SDLK_KP_9, "[9]"},            {SDLK_KP_MULTIPLY, "[*]"},       {SDLK_KP_PLUS, "[+]"},          {SDLK_KP_MINUS, "[-]"},
    {SDLK_KP_PERIOD, "[.]"},       {SDLK_KP_DIVIDE, "[/]"},         {SDLK_KP_COMMA, "[,]"},         {SDLK_KP_EQUALS, "[=]"},
};

// The printable characters' names are the characters themselves.
const char* CharacterName(int code)
{
    // SDL's codes for letter keys are the lowercase characters, so 'a' (97) passes and 'A' (65)
    // gives null. Space is left out here because the table names it, and codes from 0x7F up are
    // not printable ASCII.
    if (code <= ' ' || code >= 0x7F || (code >= 'A' && code <= 'Z'))
        return nullptr;
    return ShellKeyInputOfCharacter(static_cast<char>(code));
}

bool KeyOf(const SDL_KeyboardEvent& event, ShellHardwareKey& key)
{
    const char* name = DesktopKeyName(event.keysym.sym);
    return name && ShellHardwareKeyFromName(name, key);
}
} // namespace

const char* DesktopKeyName(int sdlKeyCode)
{
    for (const SDLKeyName& named : kSDLKeyNames)
        if (named.code == sdlKeyCode)
            return named.name;
    return CharacterName(sdlKeyCode);
}

bool DeliverDesktopKeyEvent(const SDL_Event& event)
{
    ShellHardwareKey key;
    switch (event.type)
    {
        case SDL_KEYDOWN:
            // A repeat or an unnamed key delivers nothing, yet still counts as the keyboard's
            // event.
            if (!event.key.repeat && KeyOf(event.key, key))
                ShellHardwareKeyDown(key);
            return true;
        case SDL_KEYUP:
            if (KeyOf(event.key, key))
                ShellHardwareKeyUp(key);
            return true;
        case SDL_TEXTINPUT:
            // Without a text control as first responder the text is dropped.
            if (ShellTextControl* control = ShellGetFirstResponderTextControl())
                control->TypeText(ShellTextFromUTF8(event.text.text));
            return true;
        default:
            return false;
    }
}
