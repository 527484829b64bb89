/*
 * Event-script texts are parsed and run here, and their effect is read back from the scripted
 * accelerometer and game pads. Run parses into the fixture's script and hands its events on in
 * order: pad events give a result that is collected, other events go to the accelerometer runner.
 * Pads, motion and clock live outside the fixture, so they are reset before and after a test.
 * Malformed lines go to the parser alone, since they have to fail before an event could run.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/SensorScriptVerb.h"
#include "Platform/Shell/ShellClock.h"

namespace
{
class SensorScriptVerbTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        ResetScriptPads();
        ShellDisconnectAllGameControllers();
        ResetShellMotion();
        ResetShellClockForTests();
    }
    // Runs every event of the script; the result of each pad event.
    std::vector<bool> Run(const char* text)
    {
        char error[256] = {};
        EXPECT_TRUE(m_Script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
        std::vector<bool> results;
        for (size_t i = 0; i < m_Script.GetEventCount(); ++i)
        {
            const ShellScriptEvent& event = m_Script.GetEvent(i);
            if (event.kind == ShellScriptVerb::Pad)
                results.push_back(RunPadScriptEvent(m_Script, event));
            else
                RunAccelScriptEvent(m_Script, event);
        }
        return results;
    }

    ShellEventScript m_Script;
};

TEST_F(SensorScriptVerbTest, TheScriptedAccelerometerReadsTheScriptsSamplesStampedByTheKitClock)
{
    ShellMotionManager* manager = ShellMotionManager::Create();
    manager->StartAccelerometerUpdates();
    // The advance makes the expected timestamp: the reset clock then reads 2.5, while the script
    // line's own time of 0 does not show in the sample.
    ShellClockAdvance(2.5);
    Run("0 accel 0.5 -1 0\n");
    EXPECT_EQ(manager->GetAccelerometerData(), nullptr) << "a machine without an accelerometer ignores it";

    ShellUseScriptedMotion();
    manager->StartAccelerometerUpdates();
    Run("0 accel 0.5 -1 0\n");
    const ShellAccelerometerData* data = manager->GetAccelerometerData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->acceleration.x, 0.5);
    EXPECT_EQ(data->acceleration.y, -1.0);
    EXPECT_EQ(data->timestamp, 2.5);
    ShellMotionManager::Destroy(manager);
}

TEST_F(SensorScriptVerbTest, PadsConnectPressMoveAndDisconnect)
{
    const std::vector<bool> results = Run("0 pad 2 connect\n"
                                          "0 pad 2 connect\n"
                                          "0 pad 1 a down\n"
                                          "0 pad 1 connect\n"
                                          "0 pad 1 a down\n"
                                          "0 pad 2 axis left-y 1\n"
                                          "0 pad 2 axis right-trigger 0.25\n"
                                          "0 pad 2 up down\n");
    // The two refusals are the second connect of pad 2 and the press on pad 1 before it is
    // connected; the same press succeeds afterwards.
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true, true, true, true, true}));
    ASSERT_EQ(ShellGameControllerCount(), 2u);
    // Controllers are listed in order of connection, not by pad number: pad 2 came first, so it
    // has index 0.
    const ShellGameController& two = *ShellGameControllerAt(0);
    const ShellGameController& one = *ShellGameControllerAt(1);
    EXPECT_STREQ(two.GetVendorName(), "Scripted Pad 2");
    EXPECT_TRUE(two.HasExtendedGamepad());
    EXPECT_TRUE(two.IsAttachedToDevice());
    EXPECT_TRUE(one.GetGamepad().buttonA.pressed);
    EXPECT_EQ(two.GetGamepad().leftThumbstick.y, 1.0f);
    EXPECT_EQ(two.GetGamepad().rightTrigger.value, 0.25f);
    EXPECT_EQ(two.GetGamepad().dpad.y, 1.0f);

    // The connected pads are not part of the script, so a fresh one still finds them, and the
    // results cover just its three events.
    m_Script = ShellEventScript();
    EXPECT_EQ(Run("0 pad 2 disconnect\n0 pad 2 disconnect\n0 pad 1 a up\n"), (std::vector<bool>{true, false, true}));
    ASSERT_EQ(ShellGameControllerCount(), 1u);
    // With pad 2 gone, pad 1 has moved from index 1 to index 0.
    EXPECT_FALSE(ShellGameControllerAt(0)->GetGamepad().buttonA.pressed);
}

TEST_F(SensorScriptVerbTest, MalformedArgumentsAreRefusedWithTheirLine)
{
    // Covers missing and extra arguments, text or inf for a number, pads 0 and 17, unknown words,
    // and values out of range, such as 2 for a stick axis or -0.5 for a trigger.
    const char* const bad[] = {
        "0 accel 1 2",           "0 accel 1 2 x",         "0 accel 1 2 inf",       "0 accel 1 2 1001",
        "0 pad 0 connect",       "0 pad 17 connect",      "0 pad 1 plug",          "0 pad 1 z down",
        "0 pad 1 a press",       "0 pad 1 axis left-z 0", "0 pad 1 axis left-x 2", "0 pad 1 axis left-trigger -0.5",
        "0 pad 1 stick left-x 0", "0 pad x connect",      "0 pad 1",               "0 pad 1 axis left-x 0 1",
    };
    for (const char* text : bad)
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        const std::string message = error;
        EXPECT_TRUE(message.rfind("events:1: accel", 0) == 0 || message.rfind("events:1: pad", 0) == 0) << message;
    }
}
} // namespace
