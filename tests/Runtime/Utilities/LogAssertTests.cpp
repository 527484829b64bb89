/*
 * Drives the log system through SubmitLogEntry and WriteLogEntry, then compares what reaches its
 * two outputs: the registered handlers, read through ScopedLogCapture, and the console text, read
 * through ScopedConsoleCapture. The log system, its print hook and its trace settings are
 * process-wide, so the fixture resets them before and after a test. Free functions act as hooks,
 * handlers and script callbacks, and pass results back through globals because the log system
 * takes plain function pointers. The later tests pin the order of handlers and printing, the
 * nesting limit and the precedence of trace overrides.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
const char* const kTestFile = "Runtime/Utilities/LogAssertTests";

// SetUp has a fixed order: reset, then console capture. It also names the running thread as the
// main thread, because the isMainThread flag given to handlers is checked against it.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogSystemForTests();
        m_Console.emplace();
        SetMainThreadID(GetCurrentThreadID());
    }
    void TearDown() override
    {
        ResetLogSystemForTests();
        GlobalCallbacks::ResetForTests();
    }

    // Made after the reset, which drops the console stream.
    std::optional<ScopedConsoleCapture> m_Console;
};

// No row of kModeCases expects -1, so a hook that was not called shows up as a mismatch instead of
// passing on a stale level.
int32_t gLastConsoleLevel = -1;
// Returning 0 swallows the text, so the table test leaves nothing on the console and only the
// level matters.
int RecordLevelHook(int32_t level, const char*, va_list)
{
    gLastConsoleLevel = level;
    return 0;
}

// One set of mode bits with the type and console level it must give. The two are decided
// separately: 0x20000 | 0x4 is an Exception by type but prints at level 3, and 0x2 | 0x80 is an
// Assert by type but prints at the warning level 2.
struct ModeCase
{
    int32_t mode;
    LogType type;
    int32_t level;
};

// In the order the type is decided: exception, error, assert, warning, else log;
// the console level has its own order (log, warning, assert, else 0).
const ModeCase kModeCases[] = {
    {0x20000, LogType::Exception, 0},
    {0x20000 | 0x1, LogType::Exception, 0},
    {0x20000 | 0x4, LogType::Exception, 3},
    {0x1, LogType::Error, 0},
    {0x10, LogType::Error, 0},
    {0x40, LogType::Error, 0},
    {0x800, LogType::Error, 0},
    {0x100, LogType::Error, 0},
    {0x11, LogType::Error, 0},
    {0x1 | 0x2, LogType::Error, 1},
    {0x1 | 0x4, LogType::Error, 3},
    {0x2, LogType::Assert, 1},
    {0x200000, LogType::Assert, 1},
    {0x2 | 0x80, LogType::Assert, 2},
    {0x80, LogType::Warning, 2},
    {0x200, LogType::Warning, 2},
    {0x1000, LogType::Warning, 0},
    {0x200 | 0x400, LogType::Warning, 3},
    {0x4, LogType::Log, 3},
    {0x400, LogType::Log, 3},
    {0x4000, LogType::Log, 0},
    {0x40000, LogType::Log, 0},
    {0, LogType::Log, 0},
};

TEST_F(LogAssertTest, ModeBitsGiveLogTypeAndConsoleLevel)
{
    SetConsolePrintHook(&RecordLevelHook);
    ScopedLogCapture capture;
    for (const ModeCase& c : kModeCases)
    {
        capture.Clear();
        gLastConsoleLevel = -1;
        SubmitLogEntry(MakeLogEntry("table", c.mode, kTestFile, __LINE__));
        // An ASSERT, because Entry(0) is read next and needs an entry to exist. The failure text
        // prints the mode in hex to match the table.
        ASSERT_EQ(capture.Count(), 1u) << std::hex << c.mode;
        EXPECT_EQ(capture.Entry(0).logType, c.type) << std::hex << c.mode;
        // The handler's type and the direct lookup must agree, so both are held to the same table
        // column.
        EXPECT_EQ(GetLogTypeForMode(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(gLastConsoleLevel, c.level) << std::hex << c.mode;
    }
}

TEST_F(LogAssertTest, LogTypeNamesAndScriptModes)
{
    // The position in this array is the numeric value of the log type. The loop reads up to
    // kLogTypeCount, so a new type needs a name here too, or the read runs past the end.
    const char* const names[] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
    for (int32_t i = 0; i < kLogTypeCount; ++i)
        EXPECT_STREQ(GetLogTypeName(i), names[i]);
    EXPECT_EQ(GetLogTypeName(-1), nullptr);
    EXPECT_EQ(GetLogTypeName(kLogTypeCount), nullptr);

    EXPECT_EQ(LogTypeToMode(LogType::Error, false), 0x100);
    EXPECT_EQ(LogTypeToMode(LogType::Assert, false), 0x200000);
    EXPECT_EQ(LogTypeToMode(LogType::Warning, false), 0x200);
    EXPECT_EQ(LogTypeToMode(LogType::Log, false), 0x400);
    EXPECT_EQ(LogTypeToMode(LogType::Exception, false), 0x20000);
    EXPECT_EQ(LogTypeToMode(LogType::Debug, false), 0x200000);
    // A value outside the enum falls back to the same mode as Assert and Debug.
    EXPECT_EQ(LogTypeToMode(static_cast<LogType>(42), false), 0x200000);
    // Passing true adds the 0x40000 bit to the type's usual mode. The console cases below show
    // that bit keeping an error short even with full traces.
    EXPECT_EQ(LogTypeToMode(LogType::Log, true), 0x400 | 0x40000);
}

// The number in errorTraceMode goes to SetStackTraceModeForAll, so it is not limited to errors
// despite its name.
struct ConsoleCase
{
    const char* name;
    int32_t mode;
    int32_t errorTraceMode;
    const char* expected;
};

TEST_F(LogAssertTest, ConsoleBytesOfShortAndLongForms)
{
    // The short form is the message and a newline. The long form adds the trace, a space and
    // newline, the file trailer and a blank line; with an empty trace only the lone space remains
    // between the two newlines. Mode 0x11 turns from short to long when the trace mode goes from 0
    // to 1, while the script bits 0x100 and 0x200 give the long form even at 0.
    const ConsoleCase cases[] = {
        {"error without traces is short", 0x11, 0, "boom\n"},
        {"error with script traces and no callback is long", 0x11, 1, "boom\n \n(Filename: Foo.cpp Line: 7)\n\n"},
        {"script error always long", 0x100, 0, "boom\n \n(Filename: Foo.cpp Line: 7)\n\n"},
        {"no-trace log is short", 0x40000 | 0x4, 2, "boom\n"},
        {"no-trace error is short", 0x40000 | 0x1, 2, "boom\n"},
        {"no-trace script warning is long", 0x40000 | 0x200, 0, "boom\n \n(Filename: Foo.cpp Line: 7)\n\n"},
    };
    for (const ConsoleCase& c : cases)
    {
        // This cuts the fixture's m_Console off from the output, so each case opens its own
        // capture and reads that one.
        ResetLogSystemForTests();
        SetStackTraceModeForAll(c.errorTraceMode);
        ScopedConsoleCapture console;
        SubmitLogEntry(MakeLogEntry("boom", c.mode, "Foo.cpp", 7));
        EXPECT_EQ(console.Text(), c.expected) << c.name;
    }
}

TEST_F(LogAssertTest, LongFormWithoutTracePointerDependsOnNewlineInMessage)
{
    LogEntry entry = MakeLogEntry("one line", 0x400000 | 0x100, "Foo.cpp", 3);
    // A null trace is not the same as an empty one. Here no newline is added after the message, so
    // a one-line message keeps its trailer on the same line, while a message that holds a newline
    // gets the trailer on a line of its own.
    entry.stackTrace = nullptr;
    entry.strippedStackTrace = nullptr;
    WriteLogEntry(entry);
    entry.message = "two\nlines";
    SubmitLogEntry(entry); // 0x400000: passed on unchanged, trace pointer stays null
    EXPECT_EQ(m_Console->Text(), "one line (Filename: Foo.cpp Line: 3)\n"
                                "two\nlines \n(Filename: Foo.cpp Line: 3)\n\n");
}

// With full traces asked for and no script callback, the fixed notice fills both trace fields and
// is printed where a real trace would stand, between the message and the file trailer.
TEST_F(LogAssertTest, FullTraceModeAttachesUnsupportedText)
{
    SetStackTraceMode(LogType::Error, kStackTraceFull);
    ScopedLogCapture capture;
    SubmitLogEntry(MakeLogEntry("boom", kLogModeError, "Foo.cpp", 7));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).stackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(capture.Entry(0).strippedStackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_EQ(m_Console->Text(),
              "boom\nStacktrace is not supported on this platform. \n(Filename: Foo.cpp Line: 7)\n\n");
}

// Builds its outputs from its inputs, so the test can tell which values the log system passed in.
// The strings are in-out: file arrives holding the entry's own file name.
void FakeScriptStackTrace(const char* message, core::string& stripped, core::string& trace,
                          core::string& file, int32_t& line, int32_t instanceID, int32_t mode, int32_t)
{
    stripped.assign("Game.Update()");
    trace.assign((std::string("Game.Update() for ") + message + " " + file.c_str()).c_str());
    // Must come after the trace is built, which reads the incoming name. Set earlier, the trace
    // would end in Assets/Game.cs instead of Native.cpp.
    file.assign("Assets/Game.cs");
    // For the test's entry this is 40 + 2 + 1 = 43: instance 2, and one more because the mode is
    // exactly 0x100.
    line = 40 + instanceID + (mode == 0x100 ? 1 : 0);
}

TEST_F(LogAssertTest, ScriptCallbackFillsTracesAndMayReplaceFileAndLine)
{
    SetScriptStackTraceCallback(&FakeScriptStackTrace);
    ScopedLogCapture capture;
    LogEntry entry = MakeLogEntry("boom", 0x100, "Native.cpp", 7);
    entry.instanceID = 2;
    SubmitLogEntry(entry);

    ASSERT_EQ(capture.Count(), 1u);
    const CapturedLogEntry captured = capture.Entry(0);
    EXPECT_EQ(captured.strippedStackTrace, "Game.Update()");
    EXPECT_EQ(captured.stackTrace, "Game.Update() for boom Native.cpp");
    EXPECT_EQ(captured.file, "Assets/Game.cs");
    EXPECT_EQ(captured.line, 43);
    // The console shows the full trace, not the stripped one, and the trailer uses the replaced
    // file and line.
    EXPECT_EQ(m_Console->Text(), "boom\nGame.Update() for boom Native.cpp \n(Filename: Assets/Game.cs Line: 43)\n\n");

    // Log entries default to no traces: the callback is not asked.
    capture.Clear();
    SubmitLogEntry(MakeLogEntry("info", kLogModeLog, "Native.cpp", 8));
    EXPECT_EQ(capture.Entry(0).stackTrace, "");
    // The fake would have put Assets/Game.cs here, so the unchanged name shows it did not run.
    EXPECT_EQ(capture.Entry(0).file, "Native.cpp");
}

TEST_F(LogAssertTest, HandlersSeeThreadFlagAndOnlyNotifyingEntries)
{
    ScopedLogCapture capture;
    SubmitLogEntry(MakeLogEntry("main", kLogModeLog, kTestFile, __LINE__));
    std::thread worker([] { SubmitLogEntry(MakeLogEntry("worker", kLogModeLog, kTestFile, __LINE__)); });
    // Joining before the next entry fixes the order: Entry(0) is from this thread and Entry(1)
    // from the worker.
    worker.join();
    LogEntry silent = MakeLogEntry("silent", kLogModeLog, kTestFile, __LINE__);
    // Keeps the entry from handlers only. The count stays at 2, yet the text is still found on the
    // console.
    silent.notifyHandlers = false;
    SubmitLogEntry(silent);

    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(capture.Entry(0).isMainThread);
    EXPECT_EQ(capture.Entry(1).message, "worker");
    EXPECT_FALSE(capture.Entry(1).isMainThread);
    EXPECT_NE(m_Console->Text().find("silent\n"), std::string::npos);
}

// A handler that logs once more; the console hook logs again from the nested print.
int gHandlerCalls = 0;
void LoggingHandler(const LogEntry& entry, LogType, bool)
{
    ++gHandlerCalls;
    // The message check stops the handler from logging again for its own entry, so it could not
    // recurse without end even if nested entries were handed to it.
    if (std::string(entry.message) == "first")
        SubmitLogEntry(MakeLogEntry("second", kLogModeLog, kTestFile, __LINE__));
}

// Sees the final text, so the comparison includes the newline of the short form. Returning 1 lets
// that text go on to the console.
int LoggingHook(int32_t, const char* format, va_list args)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    if (std::string(text) == "second\n")
        SubmitLogEntry(MakeLogEntry("third", kLogModeLog, kTestFile, __LINE__));
    return 1;
}

// Submitting "first" calls the handler, which submits "second" one level down. That entry skips
// the handlers but is printed, and the hook then submits "third" at the third level, where it is
// dropped. "second" comes out before "first" because handlers run before the entry's own print.
TEST_F(LogAssertTest, LoggingWhileLoggingReachesConsoleButNotHandlersAndThirdLevelIsDropped)
{
    gHandlerCalls = 0;
    GlobalCallbacks::Get().logEntryWritten.Register(&LoggingHandler);
    SetConsolePrintHook(&LoggingHook);
    SubmitLogEntry(MakeLogEntry("first", kLogModeLog, kTestFile, __LINE__));
    GlobalCallbacks::Get().logEntryWritten.Unregister(&LoggingHandler);

    EXPECT_EQ(gHandlerCalls, 1);
    EXPECT_EQ(m_Console->Text(), "second\nfirst\n");
}

int ThrowingHook(int32_t, const char*, va_list)
{
    throw std::runtime_error("hook failed");
}

TEST_F(LogAssertTest, DepthIsRestoredWhenPrintingThrows)
{
    SetConsolePrintHook(&ThrowingHook);
    // Three rounds are needed because the third level is dropped. If each throw left the depth one
    // higher, the third call would return quietly and EXPECT_THROW would fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(SubmitLogEntry(MakeLogEntry("throws", kLogModeLog, kTestFile, __LINE__)), std::runtime_error);
    SetConsolePrintHook(nullptr);

    ScopedLogCapture capture;
    SubmitLogEntry(MakeLogEntry("after", kLogModeLog, kTestFile, __LINE__));
    // Handlers are called only at the outermost level, so one captured entry proves the depth is
    // back at its start.
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(m_Console->Text(), "after\n");
}

TEST_F(LogAssertTest, StackTraceSettingsStartDefaultAndOverridesWin)
{
    // Indexed by log type in the order Error, Assert, Warning, Log, Exception, Debug. Log alone
    // starts without traces; the others start at 1, script traces only.
    const int32_t defaults[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
    for (int32_t i = 0; i < kLogTypeCount; ++i)
    {
        EXPECT_EQ(GetStackTraceMode(static_cast<LogType>(i)), defaults[i]) << i;
        EXPECT_EQ(GetStackTraceModeOverride(static_cast<LogType>(i)), -1) << i;
    }

    // As the command line does for "forceFullStacktrace Warning" before a general setting.
    SetStackTraceModeOverride(LogType::Warning, kStackTraceFull);
    SetStackTraceModeForAll(kStackTraceNone);
    EXPECT_EQ(GetStackTraceMode(LogType::Warning), 2);
    EXPECT_EQ(GetStackTraceMode(LogType::Error), 0);
    SetStackTraceMode(LogType::Warning, kStackTraceScriptOnly);
    // While an override is set, a plain setting does not change the effective mode. The value set
    // above is not kept for later either, which is why it has to be set again once the override is
    // gone.
    EXPECT_EQ(GetStackTraceMode(LogType::Warning), 2);

    // Clearing the override keeps the effective mode until the next setting.
    SetStackTraceModeOverride(LogType::Warning, kStackTraceNoOverride);
    EXPECT_EQ(GetStackTraceMode(LogType::Warning), 2);
    SetStackTraceMode(LogType::Warning, kStackTraceScriptOnly);
    EXPECT_EQ(GetStackTraceMode(LogType::Warning), 1);

    // Out-of-range types are ignored.
    SetStackTraceMode(static_cast<LogType>(6), 2);
    SetStackTraceModeOverride(static_cast<LogType>(-1), 2);
    // Type 6 is one past the last, and reading it gives 0, not the 2 passed in above.
    EXPECT_EQ(GetStackTraceMode(static_cast<LogType>(6)), 0);
}

TEST_F(LogAssertTest, NoSystemLogSinkIsRegistered)
{
    EXPECT_EQ(GetSystemLogSinkCount(), 0u);
}
}
