#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/KeyScriptVerb.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellTextInput.h"

namespace KeyScriptVerbTests
{
// Declares every command of one test's list and records the ones fired.
class RecordingKeyResponder : public ShellKeyCommandResponder
{
public:
    ShellKeyCommandList commands{kMemDefault};
    std::vector<std::string> fired;
    bool declares = true;

    const ShellKeyCommandList* KeyCommands() override { return declares ? &commands : nullptr; }
    void HandleKeyCommand(const ShellKeyCommand& command) override
    {
        fired.push_back(std::string(command.input) + "/" + std::to_string(command.modifierFlags >> 16));
    }
};

// Accepts every edit but those holding "!", and notes the returns.
class FilteringTextDelegate : public ShellTextControlDelegate
{
public:
    int changes = 0;
    int returns = 0;
    bool ShouldChangeText(ShellTextControl&, ShellTextRange, const ShellText& replacement) override
    {
        for (char16_t unit : replacement)
            if (unit == u'!')
                return false;
        return true;
    }
    void TextDidChange(ShellTextControl&) override { ++changes; }
    bool ShouldReturn(ShellTextControl&) override { return ++returns > 0; }
};

ShellEventScript ParseKeyScript(const char* text)
{
    ShellEventScript script;
    char error[256] = {};
    EXPECT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
    return script;
}

void RunKeyScript(const ShellEventScript& script, std::vector<bool>* results = nullptr)
{
    for (size_t i = 0; i < script.GetEventCount(); ++i)
    {
        const ShellScriptEvent& event = script.GetEvent(i);
        if (event.kind == ShellScriptVerb::Key)
            RunKeyScriptEvent(script, event);
        else if (results)
            results->push_back(RunKeyboardScriptEvent(script, event));
    }
}

class KeyScriptVerbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellReleaseHardwareKeys();
        ResetShellTextInputForTests();
        ResetShellRunLoopForTests();
        ResetShellClockForTests();
        ShellSetKeyCommandResponder(&m_Responder);
    }
    void TearDown() override
    {
        ShellSetKeyCommandResponder(nullptr);
        ShellReleaseHardwareKeys();
        ResetShellTextInputForTests();
        ResetShellRunLoopForTests();
    }
    RecordingKeyResponder m_Responder;
};

TEST_F(KeyScriptVerbTest, MalformedKeyboardEventsAreRefusedWithTheVerb)
{
    const char* const lines[] = {"0 key down", "0 key press a", "0 key down A", "0 key down \"left hand\"", "0 key up [x]",
                                 "0 kbd", "0 kbd type", "0 kbd done now", "0 kbd open", "0 key down a b"};
    for (const char* text : lines)
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        EXPECT_TRUE(std::string(error).rfind("events:1: key", 0) == 0 || std::string(error).rfind("events:1: kbd", 0) == 0) << error;
    }
}

TEST_F(KeyScriptVerbTest, HeldKeysFireTheirCommandsWithTheHeldModifiers)
{
    const ShellKeyCommand declared[] = {{"a", 0}, {"A", kShellKeyModifierShift}, {"!", 0}, {"5", kShellKeyModifierNumericPad},
                                        {"", kShellKeyModifierShift}, {kShellKeyInputUpArrow, 0}};
    for (const ShellKeyCommand& command : declared)
        m_Responder.commands.push_back(command);
    RunKeyScript(ParseKeyScript("0 key down a\n0 key up a\n"
                                "0 key down \"left shift\"\n0 key down a\n0 key up a\n0 key down 1\n0 key up 1\n"
                                "0 key down b\n0 key up b\n0 key up \"left shift\"\n"
                                "0 key down [5]\n0 key up [5]\n0 key down [,]\n0 key up [,]\n0 key down up\n0 key up up\n"));
    const std::vector<std::string> expected = {"a/0", "/2", "A/2", "!/0", "5/32", "UpArrow/0"};
    EXPECT_EQ(m_Responder.fired, expected);

    m_Responder.declares = false;
    RunKeyScript(ParseKeyScript("0 key down a\n0 key up a\n"));
    EXPECT_EQ(m_Responder.fired.size(), expected.size()) << "a responder that declares none gets nothing";
}

TEST_F(KeyScriptVerbTest, AHeldKeyRepeatsEveryTenthOfASecondUntilItComesUp)
{
    m_Responder.commands.push_back(ShellKeyCommand{"a", 0});
    RunKeyScript(ParseKeyScript("0 key down a\n0 key down a\n"));
    EXPECT_EQ(m_Responder.fired.size(), 1u) << "a second down of a held key is ignored";
    for (int step = 0; step < 11; ++step)
    {
        ShellClockAdvance(0.05);
        ShellRunLoopRunOnce();
    }
    EXPECT_EQ(m_Responder.fired.size(), 6u) << "five repeats in the next 0.55 s";
    RunKeyScript(ParseKeyScript("0 key up a\n"));
    ShellClockAdvance(1.0);
    ShellRunLoopRunOnce();
    EXPECT_EQ(m_Responder.fired.size(), 6u);
}

TEST_F(KeyScriptVerbTest, TheSystemKeyboardTypesIntoTheFirstResponderThroughItsDelegate)
{
    std::vector<bool> results;
    RunKeyScript(ParseKeyScript("0 kbd type \"no one\"\n0 kbd done\n"), &results);
    EXPECT_EQ(results, (std::vector<bool>{false, false})) << "nothing is being edited";

    FilteringTextDelegate delegate;
    ShellTextControl field(false);
    field.SetDelegate(&delegate);
    ShellToolbar bar;
    int done = 0, cancelled = 0;
    dynamic_array<ShellBarItem> items(kMemDefault);
    items.push_back(ShellBarItem{ShellBarItemKind::kCustomView, &field, nullptr, nullptr});
    items.push_back(ShellBarItem{ShellBarItemKind::kDone, nullptr, [](void* count) { ++*static_cast<int*>(count); }, &done});
    items.push_back(ShellBarItem{ShellBarItemKind::kCancel, nullptr, [](void* count) { ++*static_cast<int*>(count); }, &cancelled});
    bar.SetItems(items);
    ASSERT_TRUE(field.BecomeFirstResponder());
    EXPECT_TRUE(ShellIsSystemKeyboardShown());

    results.clear();
    RunKeyScript(ParseKeyScript("0 kbd type \"h\xC3\xA9llo \"\n0 kbd type \"wow!\"\n0 kbd type there\n"
                                "0 key down backspace\n0 key down return\n0 kbd done\n0 kbd cancel\n"),
                 &results);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_STREQ(ShellTextToUTF8(field.GetText()).c_str(), "h\xC3\xA9llo ther");
    EXPECT_EQ(delegate.changes, 3) << "the refused edit changes nothing";
    EXPECT_EQ(delegate.returns, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(m_Responder.fired.empty()) << "Return and Backspace edit the field";
    field.ResignFirstResponder();
    EXPECT_FALSE(ShellIsSystemKeyboardShown());
}
} // namespace KeyScriptVerbTests
