// The game controllers as joysticks: the profile tables, the buttons of "any
// joystick", the pause button, the motion axes with their fallback, and the
// controllers' names.
#include <map>
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Input/InputDevices.h"
#include "Runtime/Input/PlatformLayer.h"
#include "tests/Classes/SensorTestSupport.h"

namespace
{
class JoysticksTest : public SensorModuleTest
{
protected:
    // The axis values reported for one joystick in the calls, by axis.
    static std::map<int, std::string> JoystickAxes(const std::vector<std::string>& calls, int joystick)
    {
        std::map<int, std::string> axes;
        // The closing dot keeps joystick 1 from also matching joystick 10 and up.
        const std::string prefix = "axis " + std::to_string(joystick) + ".";
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
            {
                // For "axis 1.11 0.5" the prefix ends at 7 and the space is at 9, giving axis 11
                // and value "0.5". A later report of the same axis replaces the earlier one.
                const size_t space = call.find(' ', prefix.size());
                axes[std::stoi(call.substr(prefix.size(), space - prefix.size()))] = call.substr(space + 1);
            }
        return axes;
    }
    // Keeps log order and duplicates, so comparing the result also checks the order of the
    // reports.
    static std::vector<std::string> KeysDown(const std::vector<std::string>& calls)
    {
        std::vector<std::string> down;
        // The 9 characters dropped are "key " and " down": "key joystick button 4 down" has 26 and
        // leaves the 17 of "joystick button 4".
        for (const std::string& call : calls)
            if (call.compare(0, 4, "key ") == 0 && call.compare(call.size() - 5, 5, " down") == 0)
                down.push_back(call.substr(4, call.size() - 9));
        return down;
    }
};

TEST_F(JoysticksTest, ExtendedAndStandardProfilesFollowTheirTables)
{
    // The first flag selects the extended profile, the second a wired connection.
    ShellGameController* extended = ShellConnectGameController("Pad", true, true);
    ShellGameController* standard = ShellConnectGameController("Remote", false, true);
    extended->SetAxis(kShellControllerLeftY, 1.0f);
    extended->SetAxis(kShellControllerLeftX, -0.25f);
    extended->SetAxis(kShellControllerRightY, -0.5f);
    // Only the trigger's axis is set, yet button 11 is expected down as well as axis 11 at 0.5.
    extended->SetAxis(kShellControllerRightTriggerAxis, 0.5f);
    extended->SetButton(kShellControllerDpadLeft, true, 1.0f);
    // One press shows up three ways: axis 1 at -1, axis 4 at 1 and button 4 down.
    standard->SetButton(kShellControllerDpadUp, true, 1.0f);
    standard->SetButton(kShellControllerRightShoulder, true, 0.25f);
    PollJoysticks();
    const std::vector<std::string> calls = TakeCalls();

    const std::map<int, std::string> first = JoystickAxes(calls, 1);
    // Whole maps are compared, so an axis too many fails just like a wrong value.
    EXPECT_EQ(first, (std::map<int, std::string>{{0, "-0.25"}, {1, "-1"}, {2, "0"}, {3, "0.5"}, {4, "0"}, {5, "0"}, {6, "0"}, {7, "1"},
                                                 {8, "0"}, {9, "0"}, {10, "0"}, {11, "0.5"}, {12, "0"}, {13, "0"}, {14, "0"}, {15, "0"}}))
        << "stick y negated; buttons report their analog value";
    const std::map<int, std::string> second = JoystickAxes(calls, 2);
    // Axes 2, 3, 10 and 11 must be missing altogether, not reported as 0.
    EXPECT_EQ(second, (std::map<int, std::string>{{0, "0"}, {1, "-1"}, {4, "1"}, {5, "0"}, {6, "0"}, {7, "0"}, {8, "0"}, {9, "0.25"},
                                                  {12, "0"}, {13, "0"}, {14, "0"}, {15, "0"}}))
        << "the pad as axes 0 and 1, no triggers";
    // Each controller's own keys come first, then the union over both: 4 and 9 from the second, 7
    // and 11 from the first.
    EXPECT_EQ(KeysDown(calls), (std::vector<std::string>{"joystick 1 button 7", "joystick 1 button 11", "joystick 2 button 4",
                                                         "joystick 2 button 9", "joystick button 4", "joystick button 7",
                                                         "joystick button 9", "joystick button 11"}));
}

TEST_F(JoysticksTest, AOnTheSecondControllerPressesItsKeyTheAggregatedKeyAndSetsItsAxis)
{
    ShellConnectGameController("First", true, true);
    ShellGameController* second = ShellConnectGameController("Second", true, false);
    second->SetButton(kShellControllerA, true, 0.75f);
    PollJoysticks();
    std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(KeysDown(calls), (std::vector<std::string>{"joystick 2 button 14", "joystick button 14"}));
    // An axis that was never reported would read as an empty string here and fail.
    EXPECT_EQ(JoystickAxes(calls, 2)[14], "0.75");
    // The aggregated buttons go last, all 17, each frame.
    ASSERT_GE(calls.size(), 17u);
    EXPECT_EQ(calls[calls.size() - 17], "key joystick button 0 up");
    EXPECT_EQ(calls.back(), "key joystick button 16 up");

    second->SetButton(kShellControllerA, false, 0.0f);
    PollJoysticks();
    EXPECT_TRUE(KeysDown(TakeCalls()).empty()) << "cleared at every poll";
}

TEST_F(JoysticksTest, WithoutControllersOnlyTheAggregatedButtonsAreReportedReleased)
{
    PollJoysticks();
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 17u);
    for (int b = 0; b < 17; ++b)
        EXPECT_EQ(calls[b], "key joystick button " + std::to_string(b) + " up");
}

TEST_F(JoysticksTest, OnePausePressShowsButtonZeroForExactlyOneFrame)
{
    ShellGameController* pads[5];
    // The loop variable is a reference to the pointer, so the assignment fills the array.
    for (ShellGameController*& pad : pads)
        pad = ShellConnectGameController("Pad", true, true);
    PollJoysticks(); // gives every controller its pause handler
    TakeCalls();

    // Press and release both fall between two polls, yet the press must still be reported by the
    // next one.
    pads[0]->SetButton(kShellControllerPause, true, 1.0f);
    pads[0]->SetButton(kShellControllerPause, false, 0.0f);
    pads[1]->SetButton(kShellControllerPause, true, 1.0f);
    pads[1]->SetButton(kShellControllerPause, false, 0.0f);
    pads[1]->SetButton(kShellControllerPause, true, 1.0f);
    pads[4]->SetButton(kShellControllerPause, true, 1.0f);
    PollJoysticks();
    EXPECT_EQ(KeysDown(TakeCalls()), (std::vector<std::string>{"joystick 1 button 0", "joystick button 0"}))
        << "two presses cancel; the fifth controller has no pause flag";
    // No controller changed since the last poll, so a button 0 still down here would mean the
    // pause flag outlived its frame.
    PollJoysticks();
    EXPECT_TRUE(KeysDown(TakeCalls()).empty());
}

TEST_F(JoysticksTest, AButtonNumberOf17OrMoreFails)
{
    // Throwing carries the assertion's text out of the function under test, where the catch block
    // can check it.
    const ShellAssertionHandler previous = SetShellAssertionHandler([](const char* text) { throw std::logic_error(text); });
    try
    {
        // Valid numbers run from 0 to 16, so 17 is the first one refused.
        ReportAggregatedJoystickButton(1, 17, true);
        ADD_FAILURE() << "no assertion";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("buttonNum < BTN_COUNT"), std::string::npos) << error.what();
    }
    // The handler outlives the test, so it is put back on both paths; ADD_FAILURE records the
    // failure without leaving the function.
    SetShellAssertionHandler(previous);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"key joystick 1 button 17 down"}) << "the key is reported first";
}

struct FromToRotationCase
{
    SensorVector from;
    SensorVector to;
    SensorQuaternion rotation;
};

TEST_F(JoysticksTest, FromToRotationCases)
{
    // The inputs need not have unit length: (0, 0, 2) to (0, 3, 0) expects a plain quarter turn,
    // whose parts are sin 45° and cos 45°. A zero or 1e-8 long vector expects the identity.
    const FromToRotationCase cases[] = {
        {{0, 0, -1}, {0, 0, -1}, {0, 0, 0, 1}},
        {{0, 0, 1}, {0, 0, -1}, {0, 0, 1, 0}},
        {{0, 0, 0}, {0, 0, -1}, {0, 0, 0, 1}},
        {{1e-8f, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.70710677f, 0.70710677f}},
        {{0, 0, 2}, {0, 3, 0}, {-0.70710677f, 0, 0, 0.70710677f}},
    };
    for (const FromToRotationCase& c : cases)
    {
        const SensorQuaternion q = FromToRotation(c.from, c.to);
        const std::string from = SensorNumbers({c.from.x, c.from.y, c.from.z});
        // Compared part by part, so the sign matters, although q and -q describe the same
        // rotation.
        EXPECT_NEAR(q.x, c.rotation.x, 1e-6f) << from;
        EXPECT_NEAR(q.y, c.rotation.y, 1e-6f) << from;
        EXPECT_NEAR(q.z, c.rotation.z, 1e-6f) << from;
        EXPECT_NEAR(q.w, c.rotation.w, 1e-6f) << from;
    }
}

TEST_F(JoysticksTest, MotionProfilesReportAxes15To27WithTheFallbackWithoutAttitude)
{
    ShellGameController* pad = ShellConnectGameController("Pad", true, true);
    ShellControllerMotion motion;
    motion.gravity = {0.0, 0.0, -1.0};
    motion.userAcceleration = {0.1, 0.2, 0.3};
    motion.hasAttitudeAndRotationRate = true;
    motion.rotationRate = {1.0, 2.0, 3.0};
    motion.attitude = {0.5, 0.5, 0.5, 0.5};
    pad->SetMotion(&motion);
    PollJoysticks();
    std::map<int, std::string> axes = JoystickAxes(TakeCalls(), 1);
    std::string reported;
    // Four groups in a row: gravity on 15 to 17, user acceleration on 18 to 20, rotation rate on
    // 21 to 23, attitude on 24 to 27.
    for (int axis = 15; axis <= 27; ++axis)
        reported += (axis == 15 ? "" : " ") + axes[axis];
    // 0.3 reads 0.30000001 because the value passes through a float.
    EXPECT_EQ(reported, "0 0 -1 0.1 0.2 0.30000001 1 2 3 0.5 0.5 0.5 0.5");

    // Without attitude: gravity gives it; the rate is the turn since the last poll.
    motion.hasAttitudeAndRotationRate = false;
    pad->SetMotion(&motion);
    gSensorRecorder.now = 1.0;
    PollJoysticks();
    axes = JoystickAxes(TakeCalls(), 1);
    // The first poll on the fallback expects no rate, although the attitude differs from the 0.5
    // values reported before.
    EXPECT_EQ(axes[21] + " " + axes[22] + " " + axes[23], "0 0 0");
    EXPECT_EQ(axes[24] + " " + axes[25] + " " + axes[26] + " " + axes[27], "0 0 0 1");

    motion.gravity = {0.0, 0.0, 1.0};
    pad->SetMotion(&motion);
    gSensorRecorder.now = 1.5;
    PollJoysticks();
    axes = JoystickAxes(TakeCalls(), 1);
    EXPECT_EQ(axes[24] + " " + axes[25] + " " + axes[26] + " " + axes[27], "0 0 1 0");
    EXPECT_NE(axes[23], "0") << "a half turn about z in half a second";

    // Neither the clock nor gravity has moved since the last poll, so the elapsed time is zero.
    PollJoysticks();
    axes = JoystickAxes(TakeCalls(), 1);
    EXPECT_EQ(axes[21] + " " + axes[22] + " " + axes[23], "0 0 0") << "two polls at one instant have no rate";
}

TEST_F(JoysticksTest, NamesTellTheProfileTheConnectionTheNumberAndTheVendor)
{
    ShellConnectGameController("Acme", true, true);
    ShellConnectGameController("Acme", false, false);
    // Expected as "unknown" despite the wired flag; only the name differs from the first
    // controller's.
    ShellConnectGameController("Forwarded Acme", true, true);
    ShellConnectGameController(std::string(200, 'v').c_str(), true, true);
    EXPECT_EQ(GetGameControllerCount(), 4);
    char name[32];
    // The 32-byte buffer keeps 31 characters. The first two texts fit exactly, leaving no vendor;
    // the third has 33 and ends at "joystick 3 b".
    const char* expected[] = {"[extended,wired] joystick 1 by ", "[basic,wireless] joystick 2 by ", "[extended,unknown] joystick 3 by "};
    for (int i = 0; i < 3; ++i)
    {
        GetGameControllerName(i, name, sizeof(name));
        EXPECT_EQ(std::string(name), std::string(expected[i]).substr(0, sizeof(name) - 1)) << "cut to the buffer";
    }
    // Indices start at 0, so 4 is one past the last of the four controllers.
    GetGameControllerName(4, name, sizeof(name));
    EXPECT_STREQ(name, "unknown");

    dynamic_array<core::string> names(kMemTest);
    // An old entry shows that the refresh replaces the list: 4 names are expected, not 5.
    names.push_back(core::string("stale", kMemTest));
    RefreshJoystickNames(names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[1].c_str(), "[basic,wireless] joystick 2 by Acme");
    EXPECT_STREQ(names[2].c_str(), "[extended,unknown] joystick 3 by Forwarded Acme");
    EXPECT_EQ(names[3].size(), 127u) << "a 128-byte buffer";
}
} // namespace
