// The shell's on-screen keyboard: the traits a script's options open it
// with, its status, the character limit and the emoji refusal of its edit
// filter, where its edit view goes, and the plain functions without it.
#include <string>
#include <gtest/gtest.h>
#include "Classes/UI/Keyboard.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "tests/Support/LogCapture.h"

namespace KeyboardDelegateTests
{
ShellText Units(std::u16string text)
{
    ShellText out(kMemString);
    for (char16_t unit : text)
        out.push_back(unit);
    return out;
}

std::u16string Plain(const ShellText& text)
{
    return std::u16string(text.begin(), text.end());
}

class KeyboardDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        KeyboardDelegate::DestroyForTests();
        ResetShellKeyboardRequestsForTests();
        ResetShellTextInputForTests();
        ResetShellRunLoopForTests();
        ResetShellClockForTests();
    }
    // A one-line keyboard with the text and the limit.
    static KeyboardDelegate& Open(const char* text, int limit, uint32_t type = 0, int multiline = 0)
    {
        ShellKeyboardCreate(type, 1, multiline, 0, 0, text, "hint", limit);
        return *KeyboardDelegate::Existing();
    }
    // Runs the delayed hides that are due after `seconds`.
    static void Wait(double seconds)
    {
        ShellClockAdvance(seconds);
        ShellRunLoopRunOnce();
    }
};

TEST_F(KeyboardDelegateTest, OptionsBecomeTheTraitsOfTheControl)
{
    const struct
    {
        uint32_t engineType;
        int autocorrection, alert;
        int64_t type, autocorrectionType, appearance, capitals;
    } cases[] = {
        {0, 1, 0, 0, 0, 0, 2},  {3, 0, 1, 3, 1, 1, 0}, {7, 1, 0, 7, 0, 0, 0}, {10, 1, 0, 10, 0, 0, 0},
        {8, 1, 0, 0, 0, 0, 2},  {4, 1, 0, 4, 0, 0, 2}, {9, 0, 0, 9, 1, 0, 2}, {11, 1, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases)
    {
        ShellKeyboardCreate(c.engineType, c.autocorrection, 0, 1, c.alert, "x", "name", 4);
        const ShellTextInputTraits& traits = KeyboardDelegate::Existing()->GetTextField().Traits();
        EXPECT_EQ(traits.keyboardType, c.type) << c.engineType;
        EXPECT_EQ(traits.autocorrectionType, c.autocorrectionType) << c.engineType;
        EXPECT_EQ(traits.appearance, c.appearance) << c.engineType;
        EXPECT_EQ(traits.autocapitalizationType, c.capitals) << c.engineType;
        EXPECT_TRUE(traits.secure);
    }
    KeyboardDelegate& keyboard = *KeyboardDelegate::Existing();
    EXPECT_TRUE(Plain(keyboard.GetTextField().GetPlaceholder()) == u"name");
    EXPECT_EQ(keyboard.GetTextField().GetSelectedRange().location, 1) << "the cursor at the end";
    EXPECT_EQ(keyboard.GetInputView(), &keyboard.GetTextField());

    ShellKeyboardCreate(0, 1, 1, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(keyboard.GetInputView(), &keyboard.GetTextView());
    EXPECT_EQ(keyboard.GetEditView(), &keyboard.GetTextView());
    EXPECT_TRUE(keyboard.GetText().empty()) << "no text opens an empty one";
}

TEST_F(KeyboardDelegateTest, StatusFollowsDoneCancelAndLostFocus)
{
    enum Step { kDone, kCancel, kLostFocus, kReopen };
    const struct
    {
        std::vector<Step> steps;
        int32_t status;
    } cases[] = {
        {{}, 0},
        {{kDone}, 1},
        {{kCancel}, 2},
        {{kLostFocus}, 3},
        {{kLostFocus, kDone}, 3},
        {{kDone, kLostFocus}, 1},
        {{kDone, kCancel}, 2},
        {{kCancel, kDone}, 2},
        {{kCancel, kReopen}, 0},
    };
    for (const auto& c : cases)
    {
        KeyboardDelegate& keyboard = Open("abc", 0);
        for (Step step : c.steps)
        {
            if (step == kDone)
                keyboard.TextInputDone();
            else if (step == kCancel)
                keyboard.TextInputCancel();
            else if (step == kLostFocus)
                keyboard.TextInputLostFocus();
            else
                Open("abc", 0);
        }
        EXPECT_EQ(ShellKeyboardGetStatus(), c.status) << c.steps.size();
    }
}

TEST_F(KeyboardDelegateTest, ShownTypedAndFinishedThroughTheSystemKeyboard)
{
    KeyboardDelegate& keyboard = Open("ab", 0);
    EXPECT_TRUE(ShellKeyboardIsActive());
    ShellKeyboardShow();
    ASSERT_EQ(ShellGetFirstResponderTextControl(), &keyboard.GetTextField());
    EXPECT_FALSE(keyboard.GetEditView()->IsHidden()) << "placed above the keyboard";
    ShellGetFirstResponderTextControl()->TypeText(ShellTextFromUTF8("cd"));
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "abcd");

    ASSERT_TRUE(ShellTapKeyboardBarItem(ShellBarItemKind::kCancel));
    EXPECT_EQ(ShellKeyboardGetStatus(), 2);
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "ab") << "a cancelled edit keeps the opening text";
    EXPECT_TRUE(ShellKeyboardIsActive()) << "the keyboard goes down after the hide delay";
    Wait(0.04);
    EXPECT_EQ(ShellGetFirstResponderTextControl(), &keyboard.GetTextField());
    Wait(0.02);
    EXPECT_EQ(ShellGetFirstResponderTextControl(), nullptr);
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_TRUE(keyboard.GetEditView()->IsHidden());
    EXPECT_EQ(ShellKeyboardGetStatus(), 2) << "the end of editing does not finish a cancelled edit";

    Open("x", 0);
    ShellKeyboardShow();
    ShellGetFirstResponderTextControl()->PressReturn();
    EXPECT_EQ(ShellKeyboardGetStatus(), 1) << "Return is Done";
}

TEST_F(KeyboardDelegateTest, TheLimitCutsAnEditToWholeCodePoints)
{
    const struct
    {
        int limit;
        std::u16string text;
        ShellTextRange range;
        std::u16string typed;
        bool accepted;
        std::u16string after; // the text once the filter ran, before an accepted edit
    } cases[] = {
        {5, u"abcd", {4, 0}, u"xyz", false, u"abcdx"},
        {5, u"abcde", {5, 0}, u"x", false, u"abcde"},
        {5, u"abcdefgh", {7, 1}, u"", true, u"abcdefgh"},
        {5, u"abcdefgh", {0, 2}, u"xyz", false, u"cdefgh"},
        {0, u"abcdefgh", {8, 0}, u"ijklmnop", true, u"abcdefgh"},
        {5, u"abc", {3, 0}, u"x\U00010400", false, u"abcx"},
        {5, u"abcd", {4, 0}, u"\U00010400", false, u"abcd"},
        {6, u"abcd", {4, 0}, u"\U00010400", true, u"abcd"},
        {0, u"abc", {2, 2}, u"x", false, u"abc"},
        {5, u"abc", {3, 0}, u"\U0001F44Dx", false, u"abc"},
    };
    for (const auto& c : cases)
    {
        KeyboardDelegate& keyboard = Open("", c.limit);
        keyboard.GetTextField().SetText(Units(c.text));
        const bool accepted = keyboard.ShouldChangeText(keyboard.GetTextField(), c.range, Units(c.typed));
        EXPECT_EQ(accepted, c.accepted) << c.limit << " " << c.range.location;
        EXPECT_TRUE(Plain(keyboard.GetTextField().GetText()) == c.after) << c.limit << " " << c.range.location;
    }
}

TEST_F(KeyboardDelegateTest, TypingPastTheLimitKeepsWhatFits)
{
    Open("abcd", 5);
    ShellKeyboardShow();
    ShellTextControl& field = *ShellGetFirstResponderTextControl();
    field.TypeText(ShellTextFromUTF8("xyz"));
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "abcdx");
    field.TypeText(ShellTextFromUTF8("q"));
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "abcdx");
    field.DeleteBackward();
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "abcd");
    field.TypeText(ShellTextFromUTF8("\xF0\x9F\x91\x8D"));
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "abcd") << "an emoji is refused";
}

TEST_F(KeyboardDelegateTest, EmojiAreFoundBySequence)
{
    const struct
    {
        std::u16string text;
        bool emoji;
    } cases[] = {
        {u"\U0001F44D", true}, {u"ok \U0001F44D", true}, {u"1\u20E3", true},  {u"\u00A9", true},     {u"\u3299", true},
        {u"\U0001D000", true}, {u"\U0001F9FF", true},    {u"\U0001FA00", false}, {u"\U00010400", false}, {u"\u00E9", false},
        {u"e\u0301", false},   {u"hello", false},        {u"", false},           {u"\xD83D", false},     {u"\u2764\uFE0F", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringContainsEmoji(Units(c.text)), c.emoji) << std::string(c.text.begin(), c.text.end());

    int singles = 0;
    for (uint32_t unit = 1; unit < 0x10000; ++unit)
        if ((unit < 0xD800 || unit > 0xDFFF) && StringContainsEmoji(Units(std::u16string(1, static_cast<char16_t>(unit)))))
            ++singles;
    EXPECT_EQ(singles, 163);
}

TEST_F(KeyboardDelegateTest, HiddenInputKeepsTheEditViewOfNumberPads)
{
    ShellKeyboardSetInputHidden(1);
    const struct
    {
        uint32_t type;
        bool hidden;
    } cases[] = {{0, true}, {1, true}, {3, true}, {9, true}, {10, true}, {4, false}, {5, false}, {6, false}, {8, true}};
    for (const auto& c : cases)
    {
        KeyboardDelegate& keyboard = Open("", 0, c.type);
        ShellKeyboardShow();
        EXPECT_EQ(keyboard.IsInputHidden(), c.hidden) << c.type;
        EXPECT_EQ(keyboard.GetEditView()->IsHidden(), c.hidden) << c.type;
        EXPECT_EQ(keyboard.GetTextField().Traits().returnKeyType, c.hidden ? 9 : 0) << c.type;
        keyboard.TextInputDone();
        Wait(0.1);
    }
}

TEST_F(KeyboardDelegateTest, MultiLineEditViewHeightFollowsTheScreenDensity)
{
    const struct
    {
        uint32_t generation;
        double height;
    } cases[] = {{39, 75.0}, {12, 100.0}};
    for (const auto& c : cases)
    {
        ResetDeviceSettingsForTests();
        SetDeviceGenerationForTests(c.generation);
        KeyboardDelegate& keyboard = Open("", 0, 0, 1);
        keyboard.PositionInput(ShellRect{0, 264, 320, 216}, 0.0f, 264.0f);
        const ShellRect frame = keyboard.GetEditView()->GetFrame();
        EXPECT_EQ(frame.height, c.height) << c.generation;
        EXPECT_EQ(frame.y, 264.0 - c.height) << c.generation;
        EXPECT_EQ(keyboard.QueryArea().height, 216.0 + c.height) << "the edit view joins the area";
    }
    SetDeviceGenerationForTests(0);
    ResetDeviceSettingsForTests();
}

TEST_F(KeyboardDelegateTest, WithoutAnInstanceTheFunctionsAnswerNotShown)
{
    ShellKeyboardShow();
    ShellKeyboardHide();
    ShellKeyboardSetSelection(1, 1);
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(ShellKeyboardGetStatus(), 2);
    int location = -1, length = -1;
    ShellKeyboardGetSelection(location, length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);

    KeyboardDelegate::Initialize();
    EXPECT_EQ(ShellKeyboardGetStatus(), 0) << "before any keyboard was opened";
    EXPECT_FALSE(ShellKeyboardIsActive());
    ScopedLogCapture capture;
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    KeyboardDelegate::Initialize();
    EXPECT_EQ(KeyboardDelegate::Existing(), first);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "[KeyboardDelegate Initialize] called after creating keyboard");
    EXPECT_EQ(capture.Entry(0).file, "Classes/UI/Keyboard");
    EXPECT_EQ(capture.Entry(0).line, 169);
}

TEST_F(KeyboardDelegateTest, ARotationKeepsTheEditViewThroughTheSystemsHide)
{
    KeyboardDelegate::StartReorientation();
    EXPECT_FALSE(KeyboardDelegate::Instance().IsRotating()) << "nothing is open to keep";
    KeyboardDelegate& keyboard = Open("abc", 0);
    ShellKeyboardShow();
    KeyboardDelegate::StartReorientation();
    ShellKeyboardFrame frame{ShellRect{0, 1000, 320, 216}};
    ShellPostNotification(kShellKeyboardWillHideNotification, nullptr, &frame);
    EXPECT_FALSE(keyboard.GetEditView()->IsHidden());
    EXPECT_TRUE(ShellKeyboardIsActive());
    KeyboardDelegate::FinishReorientation();
    ShellPostNotification(kShellKeyboardWillHideNotification, nullptr, &frame);
    EXPECT_TRUE(keyboard.GetEditView()->IsHidden());
    EXPECT_FALSE(ShellKeyboardIsActive()) << "the field's bar is not what holds the focus";
    EXPECT_EQ(keyboard.QueryArea().height, 0.0);
}

TEST_F(KeyboardDelegateTest, SelectionAndTextReachTheActiveControl)
{
    Open("hello", 0);
    ShellKeyboardSetSelection(1, 3);
    int location = 0, length = 0;
    ShellKeyboardGetSelection(location, length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 3);
    ShellKeyboardSetText("h\xC3\xA9");
    EXPECT_STREQ(ShellKeyboardGetText().c_str(), "h\xC3\xA9");
    ShellKeyboardSetCharacterLimit(2);
    EXPECT_EQ(KeyboardDelegate::Existing()->GetCharacterLimit(), 2);
}
} // namespace KeyboardDelegateTests
