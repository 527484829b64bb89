/*
 * Takes the click and slide verbs of an event script from their text to the handlers behind them.
 * The fixture registers handlers that log each call and give back a preset answer; a test parses a
 * script, runs its events and compares the logged calls, the taken flags and the text on standard
 * output. The handlers are shared by the whole process, so the fixture keeps the ones it replaced
 * and registers them again afterwards.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Shell/Headless/ControlScriptVerb.h"
#include "Platform/Shell/Headless/EventScript.h"

namespace ControlScriptVerbTests
{
struct ControlCall
{
    std::string verb;
    std::string path;
    float value;
};

// The handlers are plain function pointers with no context argument, so the log and the answer
// have to be globals.
std::vector<ControlCall> gControlCalls;
ShellControlResult gControlAnswer = ShellControlResult::kDone;

ShellControlResult RecordClick(const char* path)
{
    gControlCalls.push_back({"click", path, 0.0f});
    return gControlAnswer;
}

ShellControlResult RecordSlide(const char* path, float value)
{
    gControlCalls.push_back({"slide", path, value});
    return gControlAnswer;
}

class ControlScriptVerbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gControlCalls.clear();
        gControlAnswer = ShellControlResult::kDone;
        // Registering returns the handlers that were in place, which TearDown needs to restore
        // them.
        m_Replaced = RegisterShellScriptControlHandlers({&RecordClick, &RecordSlide});
    }
    void TearDown() override { RegisterShellScriptControlHandlers(m_Replaced); }

    static ShellEventScript ParseControlScript(const char* text)
    {
        ShellEventScript script;
        char error[256] = {};
        // ASSERT cannot be used in a function that returns a value, so after a failed parse the
        // script is still returned and the test goes on.
        EXPECT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
        return script;
    }

    // Every event of the script in order: what each answered, and stdout.
    static std::string RunControlScript(const ShellEventScript& script, std::vector<bool>& taken)
    {
        ::testing::internal::CaptureStdout();
        for (size_t i = 0; i < script.GetEventCount(); ++i)
        {
            const ShellScriptEvent& event = script.GetEvent(i);
            // Whatever is not a click is run as a slide, so scripts passed here may hold only
            // these two verbs.
            taken.push_back(event.kind == ShellScriptVerb::Click ? RunClickScriptEvent(script, event)
                                                                            : RunSlideScriptEvent(script, event));
        }
        return ::testing::internal::GetCapturedStdout();
    }

    ShellScriptControlHandlers m_Replaced;
};

TEST_F(ControlScriptVerbTest, MalformedControlEventsAreRefusedWithTheVerb)
{
    // The lines cover a missing or empty path, too few or too many words, and values that are not
    // plain finite floats: "1x" has trailing text, and 1e39 is above the largest float, about
    // 3.4e38.
    const char* const lines[] = {"0 click",         "0 click \"\"",   "0 click a b",      "0 slide a",
                                 "0 slide a x",     "0 slide a 1x",   "0 slide a nan",    "0 slide a inf",
                                 "0 slide a 1e39",  "0 slide \"\" 1", "0 slide a 1 2"};
    for (const char* text : lines)
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        const std::string message = error;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: the message opens with the source name, the line and the verb.
        EXPECT_TRUE(message.rfind("events:1: click", 0) == 0 || message.rfind("events:1: slide", 0) == 0) << message;
    }
}

TEST_F(ControlScriptVerbTest, TheHandlersGetThePathAndTheValueAndATakenControlPrintsNothing)
{
    // The quotes keep a path with a space in one piece and are not part of what the handler
    // receives.
    const ShellEventScript script = ParseControlScript(
        "3 click \"Canvas/Level Select/Level1\"\n3 slide Canvas/Power 0.75\n4 slide Canvas/Power -2\n5 slide Canvas/Power 1e3\n");
    std::vector<bool> taken;
    EXPECT_EQ(RunControlScript(script, taken), "");
    EXPECT_EQ(taken, std::vector<bool>(4, true));
    // Stops the test here if calls are missing, since the entries below are read by index.
    ASSERT_EQ(gControlCalls.size(), 4u);
    EXPECT_EQ(gControlCalls[0].verb, "click");
    EXPECT_EQ(gControlCalls[0].path, "Canvas/Level Select/Level1");
    // The value goes through as written: the slider clamps it, not the kit.
    const float values[] = {0.75f, -2.0f, 1000.0f};
    // Call 0 is the click, so the slides start at 1 and take their values from one place earlier.
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(gControlCalls[i].verb, "slide");
        EXPECT_EQ(gControlCalls[i].path, "Canvas/Power");
        EXPECT_FLOAT_EQ(gControlCalls[i].value, values[i - 1]);
    }
}

TEST_F(ControlScriptVerbTest, AControlThatCannotBeReachedPrintsOneLineAndIsNotTaken)
{
    const struct
    {
        ShellControlResult answer;
        bool withHandlers;
        const char* expected;
    } cases[] = {
        {ShellControlResult::kNotFound, true,
         "line 1: click Menu/Play: no active object there with a Button\n"
         "line 2: slide Menu/Power: no active object there with a Slider\n"},
        {ShellControlResult::kNotInteractable, true, "line 1: click Menu/Play: the Button is not interactable\n"
                                                     "line 2: slide Menu/Power: the Slider is not interactable\n"},
        // Without an engine behind the kit nothing can be found.
        {ShellControlResult::kDone, false,
         "line 1: click Menu/Play: no active object there with a Button\n"
         "line 2: slide Menu/Power: no active object there with a Slider\n"},
    };
    const ShellEventScript script = ParseControlScript("1 click Menu/Play\n1 slide Menu/Power 0.5\n");
    for (const auto& entry : cases)
    {
        gControlAnswer = entry.answer;
        // The handlers stay removed for the rest of the loop, so the row without them has to be
        // last. Its kDone answer is never asked for, and the event is still not taken.
        if (!entry.withHandlers)
            RegisterShellScriptControlHandlers({});
        std::vector<bool> taken;
        EXPECT_EQ(RunControlScript(script, taken), entry.expected);
        EXPECT_EQ(taken, std::vector<bool>(2, false));
    }
}
} // namespace ControlScriptVerbTests
