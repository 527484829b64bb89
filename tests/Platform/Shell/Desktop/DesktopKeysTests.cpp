/*
 * Feeds hand-built SDL keyboard and text events to DeliverDesktopKeyEvent and checks where they
 * end up. A key press goes to a key command responder that records the command's input, while
 * typed text goes to the ShellTextControl that is first responder. A separate table checks the
 * names given to SDL key codes. The responder and the held keys live outside the test, so they are
 * reset at both ends of it.
 */
#include <cstdio>
#include <string>
#include <vector>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include "Platform/Shell/Desktop/DesktopKeys.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellTextInput.h"

namespace DesktopKeysTests
{
class CountingKeyResponder : public ShellKeyCommandResponder
{
public:
    ShellKeyCommandList commands{kMemDefault};
    std::vector<std::string> fired;
    const ShellKeyCommandList* KeyCommands() override { return &commands; }
    void HandleKeyCommand(const ShellKeyCommand& command) override { fired.push_back(command.input); }
};

SDL_Event DesktopKey(Uint32 type, SDL_Keycode code, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = code;
    event.key.repeat = repeat;
    return event;
}

TEST(DesktopKeys, SDLKeysHaveTheKitsNames)
{
    const struct
    {
        SDL_Keycode code;
        const char* name;
    } cases[] = {{SDLK_a, "a"},           {SDLK_1, "1"},           {SDLK_SEMICOLON, ";"},  {SDLK_RETURN, "return"},
                 {SDLK_KP_ENTER, "enter"}, {SDLK_KP_5, "[5]"},      {SDLK_KP_COMMA, "[,]"}, {SDLK_LSHIFT, "left shift"},
                 {SDLK_CAPSLOCK, "caps lock"}, {SDLK_ESCAPE, "escape"}, {SDLK_UP, "up"},     {SDLK_F1, nullptr}};
    for (const auto& c : cases)
    {
        const char* name = DesktopKeyName(c.code);
        // A std::string cannot be built from null, so a key without a name, F1 here, is compared
        // as "(none)".
        EXPECT_EQ(name ? std::string(name) : "(none)", c.name ? std::string(c.name) : "(none)") << c.code;
        ShellHardwareKey key;
        // A name the table yields must also be one that ShellHardwareKeyFromName accepts; a null
        // name is left out.
        EXPECT_TRUE(!name || ShellHardwareKeyFromName(name, key)) << c.code;
    }
}

TEST(DesktopKeys, PressesReachTheResponderOnceAndTextTheFirstResponder)
{
    ShellReleaseHardwareKeys();
    ResetShellTextInputForTests();
    CountingKeyResponder responder;
    responder.commands.push_back(ShellKeyCommand{"a", 0});
    ShellSetKeyCommandResponder(&responder);
    EXPECT_TRUE(DeliverDesktopKeyEvent(DesktopKey(SDL_KEYDOWN, SDLK_a)));
    EXPECT_TRUE(DeliverDesktopKeyEvent(DesktopKey(SDL_KEYDOWN, SDLK_a, 1)));
    EXPECT_TRUE(DeliverDesktopKeyEvent(DesktopKey(SDL_KEYUP, SDLK_a)));
    // Three deliveries are all taken, but only the first press fires: one "a", not two.
    EXPECT_EQ(responder.fired, std::vector<std::string>{"a"}) << "SDL's own repeats are dropped";

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "h\xC3\xA9");
    ShellTextControl field(false);
    // True means the event was of a kind handled here, even when the text goes nowhere; the mouse
    // motion below gives false.
    EXPECT_TRUE(DeliverDesktopKeyEvent(text)) << "typed with no field: dropped";
    field.BecomeFirstResponder();
    DeliverDesktopKeyEvent(text);
    EXPECT_STREQ(ShellTextToUTF8(field.GetText()).c_str(), "h\xC3\xA9");

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    EXPECT_FALSE(DeliverDesktopKeyEvent(motion));
    field.ResignFirstResponder();
    // The responder is a local of this test, so the pointer to it is cleared before it goes out of
    // scope.
    ShellSetKeyCommandResponder(nullptr);
    ShellReleaseHardwareKeys();
    ResetShellRunLoopForTests();
}
} // namespace DesktopKeysTests
