// The main view's hardware keyboard: the commands it declares, the key each
// command presses, the release half a second after the last repeat, and the
// on-screen keyboard taking the keys only while it is being edited.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/QuarnView.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/KeyCodes.h"

namespace QuarnViewKeyboardTests
{
constexpr double kKeyFrameTime = 1.0 / 60.0;

// Notes when the kit last fired a command.
class CommandTimingView : public QuarnView
{
public:
    CommandTimingView() : QuarnView(320.0, 480.0) {}
    // Notes the time before passing the command on, so the release delay can be measured from the
    // last command and not from the first press.
    void HandleKeyCommand(const ShellKeyCommand& command) override
    {
        lastCommandTime = ShellClockNow();
        ++commands;
        QuarnView::HandleKeyCommand(command);
    }
    // Negative until a first command arrives, since the clock itself does not run below zero here.
    double lastCommandTime = -1.0;
    int commands = 0;
};

class QuarnViewKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // This state is shared by the whole process, so it is cleared before and after each test and
    // between table cases. The event queue is emptied last, which also drops anything the earlier
    // steps may have queued.
    static void Reset()
    {
        ShellReleaseHardwareKeys();
        QuarnView::ResetPressedKeysForTests();
        KeyboardDelegate::DestroyForTests();
        ResetShellTextInputForTests();
        ResetShellRunLoopForTests();
        ResetShellClockForTests();
        GetGUIEventManager().Clear();
    }
    // "down CODE" / "up CODE" for each key event queued since the last call.
    static std::vector<std::string> TakeKeyEvents()
    {
        std::vector<std::string> events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back((event.type == InputEvent::kKeyDown ? "down " : "up ") + std::to_string(event.keyCode));
        return events;
    }
    static std::string Down(const char* name) { return "down " + std::to_string(KeyCodeFromName(name)); }
    static std::string Up(const char* name) { return "up " + std::to_string(KeyCodeFromName(name)); }
    // One frame of the kit: the clock moves, the run loop turns, the view checks its keys.
    static void KeyFrame()
    {
        // The clock moves first, so that both the kit's repeats and the view's release check see
        // the new time within the same frame.
        ShellClockAdvance(kKeyFrameTime);
        ShellRunLoopRunOnce();
        QuarnView::ProcessKeyboard();
    }
};

TEST_F(QuarnViewKeyboardTest, TheCommandListHoldsItsFiveGroupsInOrder)
{
    const ShellKeyCommandList& list = QuarnView::CreateKeyboard();
    // The groups add up as 73 + 17 + 26 + 5 + 5 = 126, and the table below samples the edges of
    // each: 0 to 72, 73 to 89, 90 to 115, 116 to 120 and 121 to 125.
    ASSERT_EQ(list.size(), 126u);
    const struct
    {
        size_t index;
        const char* input;
        uint32_t flags;
    } cases[] = {
        {0, "1", 0},
        {35, "\\", 0},
        {36, "`", 0},
        {62, "\"", 0},
        {68, " ", 0},
        {71, "\b", 0},
        {72, "\\", 0},
        {73, "1", kShellKeyModifierNumericPad},
        {89, "\r", kShellKeyModifierNumericPad},
        {90, "Q", kShellKeyModifierShift},
        {115, "M", kShellKeyModifierShift},
        {116, kShellKeyInputUpArrow, 0},
        {120, kShellKeyInputEscape, 0},
        {121, "", kShellKeyModifierAlphaShift},
        {125, "", kShellKeyModifierCommand},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(list[c.index].input, c.input) << c.index;
        EXPECT_EQ(list[c.index].modifierFlags, c.flags) << c.index;
    }
    // Compares addresses, where the loop above compared only text. An equal copy of the string
    // would fail here.
    EXPECT_EQ(list[116].input, kShellKeyInputUpArrow) << "key inputs are the kit's own strings";
    EXPECT_EQ(&QuarnView::CreateKeyboard(), &list) << "built once";
}

TEST_F(QuarnViewKeyboardTest, EachKeyPressesTheEngineKeyOfItsCommand)
{
    // Not named again below, but it has to exist: the kit delivers the commands to it.
    QuarnView view(320.0, 480.0);
    // An empty events list means the key presses nothing. A held modifier reports its own press
    // first, so shift with 1 gives two events, while shift with a gives only the shift.
    const struct
    {
        std::vector<const char*> held; // kit key names, pressed in order
        std::vector<std::string> events;
    } cases[] = {
        {{"a"}, {Down("a")}},
        {{"left shift", "a"}, {Down("left shift")}},
        {{"[5]"}, {Down("[5]")}},
        {{"[,]"}, {}},
        {{"enter"}, {Down("enter")}},
        {{"[=]"}, {Down("equals")}},
        {{"up"}, {Down("up")}},
        {{"left"}, {Down("left")}},
        {{"escape"}, {Down("escape")}},
        {{"caps lock"}, {Down("caps lock")}},
        {{"left ctrl", "c"}, {Down("left ctrl")}},
        {{"left shift", "1"}, {Down("left shift"), Down("!")}},
        {{"return"}, {Down("return")}},
        {{"space"}, {Down("space")}},
    };
    for (const auto& c : cases)
    {
        for (const char* name : c.held)
        {
            ShellHardwareKey key;
            ASSERT_TRUE(ShellHardwareKeyFromName(name, key)) << name;
            ShellHardwareKeyDown(key);
        }
        std::vector<std::string> events = TakeKeyEvents();
        // The first modifier's own press is not what the case is about past the first name.
        EXPECT_EQ(events, c.events) << c.held.back();
        // The keys of a case are never let go one by one. Without this reset a held shift would
        // carry over into the next case.
        Reset();
    }
}

TEST_F(QuarnViewKeyboardTest, AHeldKeyIsPressedOnceAndReleasedHalfASecondAfterItsLastRepeat)
{
    CommandTimingView view;
    ShellHardwareKey key;
    ASSERT_TRUE(ShellHardwareKeyFromName("a", key));
    ShellHardwareKeyDown(key);
    while (ShellClockNow() < 1.0)
        KeyFrame();
    ShellHardwareKeyUp(key);
    EXPECT_EQ(TakeKeyEvents(), std::vector<std::string>{Down("a")}) << "repeats press nothing new";
    // One second at 0.1 s per repeat is about ten commands. Nine leaves room for the rounding to
    // whole frames.
    EXPECT_GE(view.commands, 9) << "the kit repeats every 0.1 s";

    const double lastRepeat = view.lastCommandTime;
    double releasedAt = -1.0;
    // The limit of three seconds ends the loop if no release comes. releasedAt then stays at -1
    // and the first check below fails.
    while (releasedAt < 0.0 && ShellClockNow() < 3.0)
    {
        KeyFrame();
        if (!TakeKeyEvents().empty())
            releasedAt = ShellClockNow();
    }
    EXPECT_GT(releasedAt - lastRepeat, 0.5);
    // The view looks at its keys once per frame, so the release may come up to one frame late:
    // between 0.5 and about 0.517 s. The last term absorbs floating-point error.
    EXPECT_LE(releasedAt - lastRepeat, 0.5 + kKeyFrameTime + 1e-9);
    // Another 60 frames are one more second, twice the release delay, so a second release would
    // have time to show.
    for (int i = 0; i < 60; ++i)
        KeyFrame();
    EXPECT_TRUE(TakeKeyEvents().empty()) << "released once";
}

TEST_F(QuarnViewKeyboardTest, KeysReachTheEngineFromLaunchAndStopWhileAKeyboardIsEdited)
{
    QuarnView view(320.0, 480.0);
    KeyboardDelegate::Initialize();
    ASSERT_EQ(ShellKeyboardGetStatus(), 0);
    ShellHardwareKey key;
    ASSERT_TRUE(ShellHardwareKeyFromName("x", key));
    const auto tap = [&key] {
        ShellHardwareKeyDown(key);
        ShellHardwareKeyUp(key);
        // Forgets the press at once. Otherwise the key would count as held for another half
        // second, and the next tap would be a repeat that queues nothing. The result of 1 is
        // therefore the press alone.
        QuarnView::ResetPressedKeysForTests();
        return TakeKeyEvents().size();
    };
    EXPECT_EQ(tap(), 1u) << "no keyboard has been opened yet";

    ShellKeyboardCreate(0, 1, 0, 0, 0, "", "", 0);
    ShellKeyboardShow();
    // While the text is edited the view offers no commands at all, so the kit has nothing to match
    // a key against.
    EXPECT_EQ(view.KeyCommands(), nullptr);
    EXPECT_EQ(tap(), 0u) << "the keys belong to the text field";

    ShellKeyboardHide();
    // Checked before the clock moves: losing the focus is enough to give the keys back, without
    // waiting for the keyboard to become inactive.
    EXPECT_EQ(tap(), 1u) << "a keyboard that lost its focus takes no keys";
    ShellClockAdvance(0.1);
    ShellRunLoopRunOnce();
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(tap(), 1u);
}
} // namespace QuarnViewKeyboardTests
