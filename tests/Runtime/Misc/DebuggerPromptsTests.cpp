/*
 * Checks when the native and managed debugger prompts appear. The fixture swaps the blocking alert
 * for a handler that only appends the message to gAlerts, so no fixture test waits for input.
 * Options come from the boot config and the environment variable, and both are cleared around each
 * test. The last test uses no handler and reads standard error instead.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Misc/DebuggerPrompts.h"

namespace
{
std::vector<std::string> gAlerts;

constexpr const char* kVariable = "QUARN_GIVE_CHANCE_TO_ATTACH_DEBUGGER";
constexpr const char* kNative = "You can attach a native debugger now if you want";
constexpr const char* kManaged = "You can attach a managed debugger now if you want";

class DebuggerPromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gAlerts.clear();
        unsetenv(kVariable);
        GetBootConfig().Clear();
        ResetDebuggerPromptsForTests();
        SetBlockingAlertHandler([](const char* message, DebuggerWaitPoll) { gAlerts.push_back(message); });
    }
    void TearDown() override
    {
        ResetBlockingAlertHandlerForTests();
        ResetDebuggerPromptsForTests();
        GetBootConfig().Clear();
        unsetenv(kVariable);
    }
    // Asks for each prompt twice, interleaved, so a prompt that repeated itself would appear as an
    // extra entry in the returned copy of gAlerts.
    static std::vector<std::string> PromptTwiceEach()
    {
        WaitForNativeDebugger();
        WaitForManagedDebugger();
        WaitForNativeDebugger();
        WaitForManagedDebugger();
        return gAlerts;
    }
};

TEST_F(DebuggerPromptsTest, WithNeitherOptionNorVariableNothingIsShown)
{
    EXPECT_TRUE(PromptTwiceEach().empty());
}

TEST_F(DebuggerPromptsTest, OptionsAndTheVariableShowEachPromptOnce)
{
    struct Case
    {
        const char* key;
        const char* value;
        bool setVariable;
        std::vector<std::string> expected;
    };
    // A null value is an option given without one and counts as on, while "false" and "0" turn it
    // off. The variable alone brings just the managed prompt.
    const Case cases[] = {
        {"wait-for-native-debugger", nullptr, false, {kNative}},
        {"wait-for-native-debugger", "true", false, {kNative}},
        {"wait-for-native-debugger", "false", false, {}},
        {"wait-for-managed-debugger", nullptr, false, {kManaged}},
        {"wait-for-managed-debugger", "0", false, {}},
        {nullptr, nullptr, true, {kManaged}},
        {"wait-for-native-debugger", "1", true, {kNative, kManaged}},
    };
    for (const Case& c : cases)
    {
        // The rows share one fixture, so each needs a fresh state: prompts already shown would
        // otherwise stay silent and earlier options would linger.
        SetUp();
        if (c.key)
            GetBootConfig().Append(c.key, c.value);
        if (c.setVariable)
            setenv(kVariable, "", 1);
        EXPECT_EQ(PromptTwiceEach(), c.expected) << (c.key ? c.key : "(variable)") << " " << (c.value ? c.value : "(no value)");
    }
}

TEST(BlockingAlert, WithoutATerminalTheMessageGoesToStandardErrorAndTheCallReturns)
{
    ResetBlockingAlertHandlerForTests();
    testing::internal::CaptureStderr();
    ShowBlockingAlert("attach now");
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("attach now\n", 0), 0u);
}
} // namespace
