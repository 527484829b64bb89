// The kit's game controllers: the connection list, the elements a button or
// axis moves, and the pause handler.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Sensors/ShellGameController.h"

namespace
{
// Drives the kit's controllers directly, without a device behind them: tests connect them by name,
// push button and axis values in, and read the resulting gamepad state back. The connection list
// is global, so the fixture empties it before and after each test. That keeps indices and counts
// predictable.
class ShellGameControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { ShellDisconnectAllGameControllers(); }
    void TearDown() override { ShellDisconnectAllGameControllers(); }
};

// Records each call of the pause handler, which captures nothing and so needs a global to write
// to.
std::vector<ShellGameController*> gPausedControllers;

TEST_F(ShellGameControllerTest, ControllersKeepTheirConnectionOrderUpToSixteen)
{
    ShellGameController* first = ShellConnectGameController("First", true, true);
    ShellGameController* second = ShellConnectGameController("Second", false, false);
    ShellGameController* third = ShellConnectGameController("Third", true, true);
    // Removing the middle controller closes the gap: the third moves from index 2 to 1, while its
    // pointer stays the same.
    ShellDisconnectGameController(second);
    ASSERT_EQ(ShellGameControllerCount(), 2u);
    EXPECT_EQ(ShellGameControllerAt(0), first);
    EXPECT_EQ(ShellGameControllerAt(1), third);
    EXPECT_EQ(ShellGameControllerIndex(third), 1);
    // The old pointer serves only as a key here. An unknown controller gives index -1, and an
    // index past the end gives null.
    EXPECT_EQ(ShellGameControllerIndex(second), -1);
    EXPECT_EQ(ShellGameControllerAt(2), nullptr);
    ShellDisconnectGameController(second); // not connected: nothing

    ShellGameController* fourth = ShellConnectGameController("Fourth", false, false);
    EXPECT_EQ(ShellGameControllerAt(2), fourth) << "a freed slot joins at the end";
    EXPECT_STREQ(fourth->GetVendorName(), "Fourth");
    EXPECT_FALSE(fourth->HasExtendedGamepad());
    EXPECT_FALSE(fourth->IsAttachedToDevice());
    EXPECT_EQ(fourth->GetGamepad().buttonA.pressed, false) << "a reused slot starts clean";
    // Fills whatever room is left up to the limit, after which one more connection must return
    // null instead of pushing out an older controller.
    while (ShellGameControllerCount() < kShellMaxGameControllers)
        ASSERT_NE(ShellConnectGameController("More", true, true), nullptr);
    EXPECT_EQ(ShellConnectGameController("Seventeenth", true, true), nullptr);
}

struct ControllerInputCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and get the controller
    // as their argument.
    void (*apply)(ShellGameController& controller);
    // Every row states all six expected values, zeros included, so an input that moves the wrong
    // element fails too.
    float dpadX, dpadY;
    float leftX, leftY;
    float rightTrigger;
    bool rightTriggerPressed;
};

TEST_F(ShellGameControllerTest, ButtonsAndAxesMoveTheirElements)
{
    const ControllerInputCase cases[] = {
        {"pad right", [](ShellGameController& c) { c.SetButton(kShellControllerDpadRight, true, 1.0f); }, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"pad up and left",
         [](ShellGameController& c) {
             // The two directions are held together and combine into one position, (-1, 1), so the
             // second press must not wipe out the first.
             c.SetButton(kShellControllerDpadUp, true, 1.0f);
             c.SetButton(kShellControllerDpadLeft, true, 1.0f);
         },
         -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false},
        {"pad up then released",
         [](ShellGameController& c) {
             c.SetButton(kShellControllerDpadUp, true, 1.0f);
             // The release has to take the axis back to 0, not leave it at its last value.
             c.SetButton(kShellControllerDpadUp, false, 0.0f);
         },
         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"stick clamped",
         [](ShellGameController& c) {
             // An axis value beyond the range is cut to 1, while -0.5 passes with its sign
             // unchanged: at this level y is taken as given, and turning it upward is left to the
             // SDL layer.
             c.SetAxis(kShellControllerLeftX, 3.0f);
             c.SetAxis(kShellControllerLeftY, -0.5f);
         },
         0.0f, 0.0f, 1.0f, -0.5f, 0.0f, false},
        {"trigger half", [](ShellGameController& c) { c.SetAxis(kShellControllerRightTriggerAxis, 0.5f); }, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, true},
        {"trigger released",
         [](ShellGameController& c) {
             // A half-pulled trigger already counts as pressed, so going back to 0 has to clear
             // both the value and the pressed state.
             c.SetAxis(kShellControllerRightTriggerAxis, 0.5f);
             c.SetAxis(kShellControllerRightTriggerAxis, 0.0f);
         },
         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const ControllerInputCase& c : cases)
    {
        // Gives each row a newly connected controller, so no button or axis carries over from the
        // row before.
        ShellDisconnectAllGameControllers();
        ShellGameController& controller = *ShellConnectGameController("Pad", true, true);
        c.apply(controller);
        const ShellGamepad& pad = controller.GetGamepad();
        // Exact comparison is fine because 0, 0.5 and 1 have exact float values.
        EXPECT_EQ(pad.dpad.x, c.dpadX) << c.name;
        EXPECT_EQ(pad.dpad.y, c.dpadY) << c.name;
        EXPECT_EQ(pad.leftThumbstick.x, c.leftX) << c.name;
        EXPECT_EQ(pad.leftThumbstick.y, c.leftY) << c.name;
        EXPECT_EQ(pad.rightTrigger.value, c.rightTrigger) << c.name;
        EXPECT_EQ(pad.rightTrigger.pressed, c.rightTriggerPressed) << c.name;
    }
}

TEST_F(ShellGameControllerTest, ThePauseHandlerRunsOnceForEachPress)
{
    gPausedControllers.clear();
    ShellGameController& controller = *ShellConnectGameController("Pad", true, true);
    controller.SetButton(kShellControllerPause, true, 1.0f);
    EXPECT_TRUE(gPausedControllers.empty()) << "no handler yet";
    // Releases the button so that the next press is a new one and not a repeat of the press made
    // before the handler was set.
    controller.SetButton(kShellControllerPause, false, 0.0f);
    controller.SetPauseHandler([](ShellGameController* paused) { gPausedControllers.push_back(paused); });
    controller.SetButton(kShellControllerPause, true, 1.0f);
    // A second press without a release between counts as the same press and must not call the
    // handler again.
    controller.SetButton(kShellControllerPause, true, 1.0f);
    controller.SetButton(kShellControllerPause, false, 0.0f);
    controller.SetButton(kShellControllerPause, true, 1.0f);
    // Four presses are sent in all: one comes before the handler, one is a repeat, and the other
    // two give the two entries. Both name this controller, which shows that the handler is passed
    // the one that was pressed.
    EXPECT_EQ(gPausedControllers, (std::vector<ShellGameController*>{&controller, &controller}));
    // Motion is optional: the getter returns null until some has been set, so callers have to
    // check it first.
    EXPECT_EQ(controller.GetMotion(), nullptr);
    ShellControllerMotion motion;
    motion.gravity.z = -1.0;
    controller.SetMotion(&motion);
    ASSERT_NE(controller.GetMotion(), nullptr);
    EXPECT_EQ(controller.GetMotion()->gravity.z, -1.0);
}
} // namespace
