/*
 * Checks the console layer under the log entries: the print hook, the output stream, the splitting
 * of long messages and the system log sinks. Text goes to the hook first, and the hook's return
 * value decides whether it goes on to the stream. The hook and the sinks record what they get in
 * globals, which a test must clear before it counts anything. InstallRecordingHook does that for
 * the hook, while the sink test clears its own lists.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
class LogConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogSystemForTests();
        m_Console.emplace();
    }
    void TearDown() override { ResetLogSystemForTests(); }

    // Made after the reset, which drops the console stream.
    std::optional<ScopedConsoleCapture> m_Console;
};

// Filled together with gHookLevels, so the same index in both belongs to one hook call.
std::vector<std::string> gHookLines;
std::vector<int32_t> gHookLevels;
int gHookResult = 1;

int RecordingHook(int32_t level, const char* format, va_list args)
{
    // Longer text would be cut here. The 3000-character case fits easily because it arrives in
    // pieces of at most 1023 characters and a newline.
    char text[4096];
    vsnprintf(text, sizeof(text), format, args);
    gHookLines.push_back(text);
    gHookLevels.push_back(level);
    return gHookResult;
}

// Starts a fresh recording as well as setting the result, so calling it again in the middle of a
// test drops the lines seen so far.
void InstallRecordingHook(int result)
{
    gHookLines.clear();
    gHookLevels.clear();
    gHookResult = result;
    SetConsolePrintHook(&RecordingHook);
}

TEST_F(LogConsoleTest, HookReturningZeroSwallowsAndOneLetsThrough)
{
    InstallRecordingHook(0);
    ConsolePrintf("plain %d\n", 1);
    SubmitLogEntry(MakeLogEntry("entry", kLogModeLog, "Foo.cpp", 1));
    EXPECT_EQ(m_Console->Text(), "");
    // The hook still sees text that it swallows. Plain prints arrive at level 5, log entries at
    // the level of their mode, here 3.
    EXPECT_EQ(gHookLines, (std::vector<std::string>{"plain 1\n", "entry\n"}));
    EXPECT_EQ(gHookLevels, (std::vector<int32_t>{5, 3}));

    // Only bit 0 counts.
    InstallRecordingHook(2);
    // 2 is binary 10, so bit 0 is clear and the line is swallowed just as with 0.
    ConsolePrintf("even\n");
    EXPECT_EQ(m_Console->Text(), "");

    InstallRecordingHook(1);
    ConsolePrintf("plain %d\n", 2);
    SubmitLogEntry(MakeLogEntry("warned", kLogModeAssetWarning, "Foo.cpp", 1));
    // One call for the plain print and one for the entry: the long form with its file trailer does
    // not cost a second call.
    EXPECT_EQ(gHookLines.size(), 2u);
    EXPECT_EQ(m_Console->Text(), "plain 2\nwarned\n \n(Filename: Foo.cpp Line: 1)\n\n");
}

TEST_F(LogConsoleTest, FixedLevelPrintersAndDirectPrintBypassHook)
{
    InstallRecordingHook(1);
    ConsoleLogPrintf("a");
    ConsoleWarningPrintf("b");
    ConsoleAssertPrintf("c");
    ConsoleErrorPrintf("d");
    EXPECT_EQ(gHookLevels, (std::vector<int32_t>{3, 2, 1, 0}));
    va_list none;
    // ConsoleVPrintf takes a va_list, which only a variadic function can start, hence the lambda.
    // It runs va_end after each va_start, so the shared list could be used again.
    auto direct = [&none](const char* format, ...) {
        va_start(none, format);
        ConsoleVPrintf(format, none);
        va_end(none);
    };
    direct("%s", "e");
    // Still the four calls from above, while "e" is on the console: the direct print does not ask
    // the hook.
    EXPECT_EQ(gHookLevels.size(), 4u);
    EXPECT_EQ(m_Console->Text(), "abcde");
}

TEST_F(LogConsoleTest, ConsoleStreamDefaultsToStandardOutput)
{
    ScopedConsoleCapture nested;
    EXPECT_NE(GetConsoleStream(), nullptr);
    SetConsoleStream(nullptr);
    // Null is stored as it is and stands for standard output; the getter does not replace it with
    // stdout.
    EXPECT_EQ(GetConsoleStream(), nullptr);
    testing::internal::CaptureStdout();
    ConsolePrintf("to stdout\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
}

// The lines are listed without their newline, which the test adds. The limit is passed on as
// given, so -1 and 0 both exercise the default.
struct LongMessageCase
{
    const char* name;
    std::string text;
    int32_t limit;
    std::vector<std::string> lines;
};

TEST_F(LogConsoleTest, PrintLongMessageSplitsLinesAndCutsLongOnes)
{
    const std::string big(3000, 'x');
    // The default limit is 1023 characters: 3000 = 1023 + 1023 + 954. With a limit of 3, "abcdefg"
    // becomes "abc", "def" and "g". In "abc\ndef" the cut falls right at the break, which must be
    // skipped and not printed as an empty line.
    const LongMessageCase cases[] = {
        {"3000 characters at the default limit", big, -1,
         {std::string(1023, 'x'), std::string(1023, 'x'), std::string(954, 'x')}},
        {"leading and repeated breaks are skipped", "\r\n\nab\r\n\r\ncd\n", -1, {"ab", "cd"}},
        {"a cut line goes on with its remaining characters", "abcdefg\nhi", 3, {"abc", "def", "g", "hi"}},
        {"a cut exactly at the break", "abc\ndef", 3, {"abc", "def"}},
        {"a limit of zero uses the default", "abc", 0, {"abc"}},
        {"empty text prints nothing", "", -1, {}},
        {"only breaks print nothing", "\n\r\n", -1, {}},
    };
    for (const LongMessageCase& c : cases)
    {
        // A result of 0 keeps the text off the console, and the recording starts empty for each
        // case.
        InstallRecordingHook(0);
        PrintLongMessage(c.text.c_str(), c.limit);
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            expected.push_back(line + "\n");
        EXPECT_EQ(gHookLines, expected) << c.name;
        for (int32_t level : gHookLevels)
            EXPECT_EQ(level, 5) << c.name;
    }
    // Nothing is checked afterwards; the call only has to return without crashing.
    PrintLongMessage(nullptr, -1);
}

std::vector<std::string> gSinkMessages;
std::vector<int32_t> gSinkLevels;
void FirstSink(int32_t level, const char* message)
{
    gSinkMessages.push_back(std::string("1:") + message);
    gSinkLevels.push_back(level);
}
// Leaves the level out, so gSinkLevels grows by one per message while gSinkMessages grows by two.
void SecondSink(int32_t, const char* message)
{
    gSinkMessages.push_back(std::string("2:") + message);
}

TEST_F(LogConsoleTest, SystemLogSinksGetFormattedTextInOrder)
{
    gSinkMessages.clear();
    gSinkLevels.clear();
    RegisterSystemLogSink(&FirstSink);
    RegisterSystemLogSink(&SecondSink);

    SystemLogPrintf(3, "%s-%d", "n", 5);
    const std::string big(5000, 'y');
    SystemLogPrintf(3, "%s", big.c_str());
    ASSERT_EQ(gSinkMessages.size(), 4u);
    EXPECT_EQ(gSinkMessages[0], "1:n-5");
    EXPECT_EQ(gSinkMessages[1], "2:n-5");
    // Index 2 is the first sink's copy of the second message, as sinks run in the order they were
    // registered. All 5000 characters must arrive, so formatting may not cut at a fixed buffer
    // size.
    EXPECT_EQ(gSinkMessages[2], "1:" + big);

    gSinkMessages.clear();
    gSinkLevels.clear();
    LogEntry assertEntry = MakeLogEntry("bad", kLogModeAssert, "Foo.cpp", 1);
    assertEntry.strippedStackTrace = "at A";
    assertEntry.stackTrace = "at A\nat B";
    WriteLogEntry(assertEntry);
    WriteLogEntry(MakeLogEntry("warn", kLogModeAssetWarning, "Foo.cpp", 2));
    // Sinks get the stripped trace, so "at B" from the full trace is absent. The assert prefix is
    // added for this output, and an entry without a trace ends in two newlines.
    EXPECT_EQ(gSinkMessages[0], "1:Assertion failed: bad\nat A\n\n");
    EXPECT_EQ(gSinkMessages[2], "1:warn\n\n");
    EXPECT_EQ(gSinkLevels, (std::vector<int32_t>{1, 2}));

    UnregisterSystemLogSink(&FirstSink);
    UnregisterSystemLogSink(&SecondSink);
    EXPECT_EQ(GetSystemLogSinkCount(), 0u);
}
}
