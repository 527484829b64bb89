// The kit's game controllers seen by the engine: the seams' count and names,
// and their axes in the input manager after each published touch frame.
#include <gtest/gtest.h>
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include "Platform/Sensors/ShellGameController.h"
#include "Runtime/Input/PlatformLayer.h"
#include "tests/PlatformDependent/iPhonePlayer/LegacyInputTestSupport.h"

namespace
{
class GameControllersTest : public LegacyInputTest
{
protected:
    void SetUp() override
    {
        LegacyInputTest::SetUp();
        ShellDisconnectAllGameControllers();
        ResetJoysticksForTests();
    }
    void TearDown() override
    {
        ShellDisconnectAllGameControllers();
        ResetJoysticksForTests();
        LegacyInputTest::TearDown();
    }
};

TEST_F(GameControllersTest, ControllersReachTheInputManagerAtEveryPublish)
{
    EXPECT_EQ(GetGameControllerCount(), 0);
    ShellConnectGameController("Acme", true, true);
    ShellGameController& second = *ShellConnectGameController("Acme", false, false);
    EXPECT_EQ(GetGameControllerCount(), 2);
    char name[128];
    GetGameControllerName(1, name, sizeof(name));
    EXPECT_STREQ(name, "[basic,wireless] joystick 2 by Acme");

    second.SetButton(kShellControllerDpadUp, true, 1.0f);
    second.SetButton(kShellControllerA, true, 0.5f);
    PublishTouches();
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 1), -1.0f) << "the pad's y, negated";
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 14), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(1, 14), 0.0f);

    ResetTouchInputForTests(false);
    second.SetButton(kShellControllerA, false, 0.0f);
    PublishTouches();
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 14), 0.5f) << "nothing is polled without the legacy input";
}
} // namespace
