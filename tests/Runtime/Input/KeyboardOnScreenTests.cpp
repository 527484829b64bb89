// The keyboard record and the platform keyboard: what configure sends
// (layout, autocorrection and appearance tables), the deferred show, the
// answers of a keyboard that no view shows, and every member forwarded.
#include <gtest/gtest.h>
#include "Classes/UI/Keyboard.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include "Runtime/Input/KeyboardOnScreen.h"

namespace KeyboardOnScreenTests
{
class KeyboardOnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyboard shell and the deferred requests outlive a single test, so both are reset
        // before and after each one.
        ResetKeyboardShellForTests();
        ResetDeferredPlayerEventsForTests();
    }
    void TearDown() override
    {
        ResetKeyboardShellForTests();
        ResetDeferredPlayerEventsForTests();
    }
};

TEST_F(KeyboardOnScreenTest, ConstructingConfiguresThePlatformKeyboardAndRequestsAShow)
{
    // The fifth argument is the secure flag and the sixth the alert flag, which arrives below as
    // appearance 1.
    KeyboardOnScreen keyboard("draft", 4, true, true, false, true, "Your name", 12);
    EXPECT_EQ(keyboard.GetKeyboardType(), 4);
    EXPECT_STREQ(keyboard.GetPlaceholder().c_str(), "Your name");
    EXPECT_TRUE(keyboard.GetAutocorrection() && keyboard.GetMultiline() && keyboard.GetAlert());
    EXPECT_FALSE(keyboard.GetSecure());
    EXPECT_EQ(keyboard.GetCharacterLimit(), 12);

    const KeyboardShellConfiguration& sent = GetKeyboardShellConfiguration();
    EXPECT_EQ(sent.configureCount, 1);
    EXPECT_EQ(sent.platformKeyboardType, 4);
    // The platform value runs against the flag: on sends 0 and off sends 1, as the next test
    // shows.
    EXPECT_EQ(sent.platformAutocorrection, 0) << "autocorrection on is the platform's default";
    EXPECT_TRUE(sent.multiline);
    EXPECT_FALSE(sent.secure);
    EXPECT_EQ(sent.platformAppearance, 1);
    EXPECT_EQ(sent.text, "draft");
    EXPECT_EQ(sent.placeholder, "Your name");
    EXPECT_EQ(sent.characterLimit, 12);
    // Construction leaves a request to show the keyboard, which waits among the deferred player
    // events.
    EXPECT_TRUE(IsKeyboardShowRequested());

    keyboard.SetCharacterLimit(3);
    EXPECT_EQ(keyboard.GetCharacterLimit(), 3);
}

TEST_F(KeyboardOnScreenTest, LayoutsMapThroughTheTableAndAutocorrectionOffIsOne)
{
    const struct
    {
        int32_t type, platform;
    } cases[] = {{0, 0}, {7, 7}, {8, 0}, {9, 9}, {10, 10}, {11, 0}, {-1, 0}};
    // Types 0, 7, 9 and 10 are sent unchanged, while 8 becomes 0, so the type is neither copied
    // nor clamped. 11 and -1 are outside the table and also give 0.
    for (const auto& c : cases)
    {
        // A null placeholder is accepted and reads back as an empty string.
        KeyboardOnScreen keyboard("", c.type, false, false, true, false, nullptr, 0);
        // The shell keeps one configuration, and each new keyboard overwrites it, so it must be
        // read before the next pass.
        EXPECT_EQ(GetKeyboardShellConfiguration().platformKeyboardType, c.platform) << c.type;
        EXPECT_EQ(GetKeyboardShellConfiguration().platformAutocorrection, 1);
        EXPECT_EQ(GetKeyboardShellConfiguration().platformAppearance, 0);
        EXPECT_TRUE(GetKeyboardShellConfiguration().secure);
        EXPECT_STREQ(keyboard.GetPlaceholder().c_str(), "");
    }
}

TEST_F(KeyboardOnScreenTest, WithoutAKeyboardViewTheKeyboardIsNotShown)
{
    // No keyboard has been made yet. These calls must be harmless and leave the status at 2 and
    // the selection empty.
    KeyboardOnScreen::SetActive(true);
    KeyboardOnScreen::SetSelection(1, 2);
    EXPECT_FALSE(KeyboardOnScreen::IsActive());
    EXPECT_EQ(KeyboardOnScreen::GetStatus(), 2);
    // Starting at -1 shows that GetSelection writes zeros itself when there is no keyboard.
    int32_t start = -1, length = -1;
    KeyboardOnScreen::GetSelection(start, length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    KeyboardOnScreen::SetInputHidden(true);
    EXPECT_TRUE(IsKeyboardShellInputHidden()) << "the flag is kept for a view made later";
    // Reading or setting the text makes the keyboard, closed until configured.
    EXPECT_STREQ(KeyboardOnScreen::GetText().c_str(), "");
    // The text is stored even though the keyboard is closed, and storing it doesn't make the
    // keyboard active.
    KeyboardOnScreen::SetText("kept");
    EXPECT_STREQ(KeyboardOnScreen::GetText().c_str(), "kept");
    EXPECT_FALSE(KeyboardOnScreen::IsActive());
}

TEST_F(KeyboardOnScreenTest, EveryMemberReachesTheOpenKeyboard)
{
    // Construction alone opens the keyboard: it is active with status 0 before any call to
    // SetActive.
    KeyboardOnScreen keyboard("hello", 0, true, false, false, false, "", 0);
    EXPECT_TRUE(KeyboardOnScreen::IsActive());
    EXPECT_EQ(KeyboardOnScreen::GetStatus(), 0);
    EXPECT_STREQ(KeyboardOnScreen::GetText().c_str(), "hello");
    // The second character takes two bytes in UTF-8, so five characters make six bytes, and they
    // must come back unchanged.
    KeyboardOnScreen::SetText("h\xC3\xA9llo");
    EXPECT_STREQ(KeyboardOnScreen::GetText().c_str(), "h\xC3\xA9llo");
    KeyboardOnScreen::SetSelection(1, 2);
    // Starting at 0 means the 1 and 2 below can only have come from the keyboard.
    int32_t start = 0, length = 0;
    KeyboardOnScreen::GetSelection(start, length);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 2);
    // Called on the object, but the limit must also arrive at the live delegate, which is what the
    // next line reads.
    keyboard.SetCharacterLimit(3);
    EXPECT_EQ(KeyboardDelegate::Existing()->GetCharacterLimit(), 3);
    KeyboardOnScreen::SetActive(false);
    EXPECT_EQ(KeyboardOnScreen::GetStatus(), 3) << "taking the focus";

    // A second keyboard opens after the first was closed, and the status returns from 3 to 0.
    KeyboardOnScreen second("", 0, true, false, false, false, "", 0);
    EXPECT_EQ(KeyboardOnScreen::GetStatus(), 0);
    // Hiding from outside ends in the same status, 3, as SetActive(false).
    HideKeyboard();
    EXPECT_EQ(KeyboardOnScreen::GetStatus(), 3) << "a scene load takes the focus";
}
} // namespace KeyboardOnScreenTests
