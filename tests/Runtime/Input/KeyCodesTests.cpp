// The key-name table: its 670 names, the map from names to codes and the
// joystick button codes.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Input/KeyCodes.h"

namespace
{
TEST(KeyCodesTest, NamesFollowTheTableAndLookUpBackToTheirCodes)
{
    // Mostly the ends of each run of codes, where an offset mistake would show. World keys run
    // from 160 to 160 + 95 = 255, and joystick buttons reach 350 + 15 * 20 + 19 = 669.
    const std::pair<int32_t, const char*> cases[] = {
        {8, "backspace"},   {13, "return"},       {27, "escape"},     {32, "space"},
        {33, "!"},          {48, "0"},            {64, "@"},          {91, "["},
        {97, "a"},          {122, "z"},           {126, "~"},         {127, "delete"},
        {160, "world 0"},   {255, "world 95"},    {256, "[0]"},       {265, "[9]"},
        {266, "[.]"},       {271, "enter"},       {272, "equals"},    {273, "up"},
        {281, "page down"}, {282, "f1"},          {296, "f15"},       {300, "numlock"},
        {306, "left ctrl"}, {322, "undo"},        {323, "mouse 0"},   {329, "mouse 6"},
        {330, "joystick button 0"},               {349, "joystick button 19"},
        {350, "joystick 1 button 0"},             {669, "joystick 16 button 19"},
    };
    for (const auto& [code, name] : cases)
    {
        EXPECT_STREQ(KeyCodeToName(code), name) << code;
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
    }
}

TEST(KeyCodesTest, UnnamedCodesAndUnknownNamesGiveEmptyAndZero)
{
    // 65 and 90 are the ASCII capitals A and Z, which have no names here. -1 and 670 lie just
    // outside the table and must give an empty name, not read past it.
    for (int32_t code : {0, 1, 65, 90, 128, 159, 297, 299, -1, 670, 100000})
        EXPECT_STREQ(KeyCodeToName(code), "") << code;
    // Names are case-sensitive, and each numbered one here is one past the end of its run.
    for (const char* name : {"", "A", "Space", "mouse 7", "joystick 17 button 0", "joystick button 20", "world 96"})
        EXPECT_EQ(KeyCodeFromName(name), 0) << name;
    EXPECT_EQ(KeyCodeFromName(nullptr), 0);
    int named = 0;
    // An unnamed code gives an empty string, not null, so its first character can be read
    // directly.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        named += *KeyCodeToName(code) != 0;
    // The terms add up to 583 named codes. The last, 340, is 17 * 20: twenty buttons for any
    // joystick and for each of the 16 numbered ones.
    EXPECT_EQ(named, 6 + 1 + 32 + 6 + 26 + 4 + 1 + 96 + 10 + 7 + 9 + 15 + 23 + 7 + 340);
}

TEST(KeyCodesTest, JoystickButtonCodesStayInsideTheirRange)
{
    EXPECT_EQ(JoystickButtonKeyCode(0, 0), 330);
    EXPECT_EQ(JoystickButtonKeyCode(1, 0), 350);
    EXPECT_EQ(JoystickButtonKeyCode(16, 19), 669);
    EXPECT_EQ(KeyCodeFromName("joystick 3 button 7"), JoystickButtonKeyCode(3, 7));
    // Unchecked, joystick 0 button 20 would come out as 330 + 20 = 350, joystick 1's first button.
    // 0 stands for no key.
    for (auto [joystick, button] : {std::pair{-1, 0}, {17, 0}, {0, -1}, {0, 20}})
        EXPECT_EQ(JoystickButtonKeyCode(joystick, button), 0) << joystick << " " << button;
}
} // namespace
