// The debug log as scripts use it: the logger's filter, the entries the
// default handler writes, a handler of the script's own, the console writer,
// unhandled exceptions ending the process, and the inert player connection.
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/ManagedExceptionRecord.h"
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibText.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
// Exercises the managed Debug class and the native code under it, from the logger's filter down to
// the process trap. The logger obtained in SetUp is shared state: tests change its sink, enabled
// flag and level, and TearDown puts all three back. Log output is observed through scoped
// captures, calls to a replaced sink through the static counters of CapturingSink, and process
// endings in child processes. Most calls go through managed methods found by name, while a few
// enter the native bindings directly.
class DebugApiTest : public ExportTest
{
protected:
    // The base fixture must be set up first, because the logger is fetched by a managed call. The
    // sink found here is remembered as the default one, and the static counters are zeroed since
    // they outlive a single test.
    void SetUp() override
    {
        ExportTest::SetUp();
        m_Logger = static_cast<QuarnEngine::ScriptLogger*>(CallManaged(FindKavexMethod(Debug(), "get_scriptLogger"), nullptr).value);
        ASSERT_NE(m_Logger, nullptr);
        m_DefaultSink = m_Logger->m_Sink;
        CapturingSink::s_Formats = CapturingSink::s_Exceptions = 0;
    }
    // Undoes changes to the shared logger before the base fixture is torn down; otherwise a filter
    // or sink set by one test would carry over to the next.
    void TearDown() override
    {
        m_Logger->m_Sink = m_DefaultSink;
        m_Logger->m_IsEnabled = true;
        m_Logger->m_FilterLevel = 3;
        ExportTest::TearDown();
    }
    static KavexClass* Debug() { return CoreModuleClass("Debug"); }
    // Links the inner exception by writing the field directly; with no inner exception given, the
    // chain ends at this one.
    static KavexObject* Exception(const char* message, KavexObject* inner = nullptr)
    {
        KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", message);
        static_cast<KavexException*>(exception)->m_InnerException = static_cast<KavexException*>(inner);
        return exception;
    }
    // One call of each Debug member kind: log, warning, error, exception.
    static void LogOneOfEach()
    {
        CallManaged(ManagedMethod(Debug(), "Log", 1), nullptr, {KavexStringNew("log")});
        CallManaged(ManagedMethod(Debug(), "LogWarning", 1), nullptr, {KavexStringNew("warning")});
        CallManaged(ManagedMethod(Debug(), "LogError", 1), nullptr, {KavexStringNew("error")});
        CallManaged(ManagedMethod(Debug(), "LogException", 1), nullptr, {Exception("exception")});
    }

    QuarnEngine::ScriptLogger* m_Logger = nullptr;
    QuarnEngine::LogSink* m_DefaultSink = nullptr;
};

// The first table asks the filter itself, the second counts what gets through to the log. The rows
// fit one rule: a disabled logger passes nothing, type 4 passes at each enabled level tried, and
// other types pass when they are not above the level, except at level 4, which refuses type 0
// although 0 is below 4.
TEST_F(DebugApiTest, TheFilterPassesByTypeAndLevel)
{
    KavexMethod* passes = ManagedMethod(CoreModuleClass("ScriptLogger"), "PassesFilter", 1);
    const struct
    {
        bool enabled;
        int32_t level;
        int32_t type;
        bool passes;
    } cases[] = {
        {true, 3, 3, true},  {true, 3, 0, true},  {true, 2, 3, false}, {true, 2, 2, true},  {true, 2, 0, true},
        {true, 4, 0, false}, {true, 4, 4, true},  {true, 0, 4, true},  {false, 3, 4, false}, {false, 4, 0, false},
    };
    for (const auto& c : cases)
    {
        m_Logger->m_IsEnabled = c.enabled;
        m_Logger->m_FilterLevel = c.level;
        int32_t type = c.type;
        // The pointer difference prints the index of the failing row.
        EXPECT_EQ(Unboxed<bool>(CallManaged(passes, m_Logger, {&type})), c.passes) << (&c - cases);
    }

    // Through Debug: what reaches the log per filter setting (log, warning, error, exception).
    const struct
    {
        bool enabled;
        int32_t level;
        // Of the four calls in LogOneOfEach, level 3 lets all through, level 2 drops one, and
        // level 4 leaves a single entry.
        size_t entries;
    } filters[] = {{true, 3, 4}, {true, 2, 3}, {true, 4, 1}, {false, 3, 0}};
    for (const auto& f : filters)
    {
        m_Logger->m_IsEnabled = f.enabled;
        m_Logger->m_FilterLevel = f.level;
        // A fresh capture for each row makes its count start from zero.
        ScopedLogCapture capture;
        LogOneOfEach();
        EXPECT_EQ(capture.Count(), f.entries) << f.level << (f.enabled ? "" : " disabled");
    }
}

TEST_F(DebugApiTest, EntriesCarryTheScriptSourceModeBitsAndContext)
{
    // Each expected mode contains 0x4000. Option 1 adds 0x40000, turning 0x4400 into 0x44400 for
    // type 3, and type 9, outside the 0 to 4 range of the other rows, gets the same mode as type
    // 1.
    const struct
    {
        int32_t type;
        int32_t options;
        int32_t mode;
    } modes[] = {{0, 0, 0x4100}, {1, 0, 0x204000}, {2, 0, 0x4200}, {3, 0, 0x4400}, {4, 0, 0x24000}, {9, 0, 0x204000}, {3, 1, 0x44400}};
    for (const auto& m : modes)
        EXPECT_EQ(DebugBindings::LogModeForScriptLog(m.type, m.options), m.mode) << m.type << "/" << m.options;

    GameObject* gameObject = MakeGameObject();
    ScopedLogCapture capture;
    // A null message is still logged, as the text "Null", and without a context the instance ID is
    // 0.
    CallManaged(ManagedMethod(Debug(), "LogError", 1), nullptr, {nullptr});
    CallManaged(ManagedMethod(Debug(), "LogWarning", 2), nullptr, {KavexStringNew("near"), Wrapper(gameObject)});
    // Calls the binding directly from another thread with the same context object as the warning
    // before it, so the thread is what makes the difference in the instance ID.
    std::thread worker([&] { DebugBindings::Internal_Log(2, 0, KavexStringNew("far"), Wrapper(gameObject)); });
    // Joining before the count is read guarantees that the third entry is complete and that the
    // entries keep this order.
    worker.join();
    ASSERT_EQ(capture.Count(), 3u);
    const CapturedLogEntry error = capture.Entry(0);
    EXPECT_EQ(error.message, "Null");
    // The flag for attached traces is masked out first; what remains is 0x4100, the table's mode
    // for type 0.
    EXPECT_EQ(error.mode & ~kLogModeTracesAttached, 0x100 | 0x4000);
    // File and line are those of the binding, not of the managed caller, which shows up only in
    // the stack trace.
    EXPECT_EQ(error.file, "./Runtime/Export/Debug/Debug.bindings");
    EXPECT_EQ(error.line, 35);
    EXPECT_EQ(error.instanceID, 0);
    // One line per frame, the tracer's own frame left out.
    EXPECT_EQ(error.stackTrace.rfind("QuarnEngine.DebugLogHandler:LogFormat (Int32, Object, String, Object[])\nQuarnEngine.Debug:LogError (Object)\n", 0), 0u)
        << error.stackTrace;
    EXPECT_EQ(capture.Entry(1).instanceID, gameObject->GetInstanceID());
    EXPECT_EQ(capture.Entry(2).message, "far");
    EXPECT_EQ(capture.Entry(2).instanceID, 0); // no context off the main thread

    ScopedLogCapture formatted;
    auto* arguments = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(KavexObjectGetClass(KavexStringNew("")), 2));
    (*arguments)[0] = KavexStringNew("a");
    (*arguments)[1] = KavexStringNew("b");
    // Doubled braces stand for literal ones and {0,3} pads on the left to three characters: "b",
    // "a", "|", "{", "  a", "}" give "ba|{  a}".
    CallManaged(ManagedMethod(Debug(), "LogFormat", 2), nullptr, {KavexStringNew("{1}{0}|{{{0,3}}}"), arguments});
    // Index 2 lies past the two arguments, so formatting throws before anything is logged and the
    // count below stays at 1.
    EXPECT_EQ(CallManaged(ManagedMethod(Debug(), "LogFormat", 2), nullptr, {KavexStringNew("{2}"), arguments}).exception,
              "FormatException");
    ASSERT_EQ(formatted.Count(), 1u);
    EXPECT_EQ(formatted.Entry(0).message, "ba|{  a}");
}

TEST_F(DebugApiTest, AReplacedHandlerReceivesWhatTheEngineWouldLog)
{
    KavexMethod* overridden = FindKavexMethod(Debug(), "CallOverridenDebugHandler");
    KavexObject* exception = Exception("boom");
    {
        ScopedLogCapture capture;
        // With the default sink in place the method returns false and logs nothing itself, which
        // leaves the exception to its caller.
        EXPECT_FALSE(Unboxed<bool>(CallManaged(overridden, nullptr, {exception, nullptr})));
        EXPECT_EQ(capture.Count(), 0u);
    }
    // Replacing the sink on the shared logger is enough: the same call now returns true and hands
    // the exception to the new sink, and Debug.Log reaches it too.
    m_Logger->m_Sink = static_cast<QuarnEngine::LogSink*>(KavexObjectNew(ExportTestClass("CapturingSink")));
    EXPECT_TRUE(Unboxed<bool>(CallManaged(overridden, nullptr, {exception, nullptr})));
    EXPECT_EQ(CapturingSink::s_Exceptions, 1);
    CallManaged(ManagedMethod(Debug(), "Log", 1), nullptr, {KavexStringNew("to the sink")});
    EXPECT_EQ(CapturingSink::s_Formats, 1);
    // The default handler refuses a null exception.
    m_Logger->m_Sink = m_DefaultSink;
    EXPECT_EQ(CallManaged(ManagedMethod(Debug(), "LogException", 1), nullptr, {nullptr}).exception, "ArgumentNullException");
}

TEST_F(DebugApiTest, TheConsoleWriterWritesExactlyTheRangeAndIsNeverInstalled)
{
    EXPECT_EQ(CorlibGetConsoleOut(), nullptr);
    KavexClass* writerClass = CoreModuleClass("QuarnLogWriter");
    KavexObject* writer = KavexObjectNew(writerClass);
    auto* chars = static_cast<KavexArrayOf<char16_t>*>(KavexArrayNew(KavexClassFromName(KavexGetCorlib(), "System", "Char"), 5));
    for (int i = 0; i < 5; ++i)
        (*chars)[i] = char16_t(u'a' + i);
    KavexMethod* writeRange = ManagedMethod(writerClass, "Write", 3);
    // The array has 5 characters. Index 5 with count 0 is accepted as an empty range at the end,
    // while index 4 with count 2 would end at 6 and is refused. A refused range must write nothing
    // at all, not even the part that fits.
    const struct
    {
        int32_t index;
        int32_t count;
        const char* written; // null: refused
    } ranges[] = {{1, 3, "bcd"}, {0, 5, "abcde"}, {5, 0, ""}, {4, 2, nullptr}, {-1, 1, nullptr}, {0, -1, nullptr}};
    for (const auto& r : ranges)
    {
        ScopedConsoleCapture console;
        // Value arguments are passed by address, and the row is const, so each call gets local
        // copies.
        int32_t index = r.index;
        int32_t count = r.count;
        const ManagedCallResult result = CallManaged(writeRange, writer, {chars, &index, &count});
        EXPECT_EQ(result.exception, r.written ? "" : "ArgumentOutOfRangeException") << r.index << "," << r.count;
        EXPECT_EQ(console.Text(), r.written ? r.written : "") << r.index << "," << r.count;
    }
    ScopedConsoleCapture console;
    // The last lookup number separates the one-argument overloads: 0 takes a string, 1 a
    // character. The null string adds nothing, so the total is "text" followed by "!".
    CallManaged(ManagedMethod(writerClass, "Write", 1, 0), writer, {nullptr});
    CallManaged(ManagedMethod(writerClass, "Write", 1, 0), writer, {KavexStringNew("text")});
    char16_t c = u'!';
    CallManaged(ManagedMethod(writerClass, "Write", 1, 1), writer, {&c});
    EXPECT_EQ(console.Text(), "text!");
}

// What the crash reporter would find: the record, printed from the trap.
void PrintManagedExceptionRecordOnTrap(int)
{
    const ManagedExceptionInfo info = GetManagedExceptionInfo();
    fprintf(stderr, "record %d [%s] [%s]\n", info.present ? 1 : 0, info.type, info.message);
    // Leaves at once, without exit handlers, and the code 42 tells the parent that the trap was
    // reached and handled.
    _exit(42);
}

TEST_F(DebugApiTest, AnUnhandledExceptionLogsItsChainThenRecordsAndTraps)
{
    // In this style the child process runs the test binary again and executes this test up to the
    // death statement, so the registration below also happens in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CallManaged(FindKavexMethod(CoreModuleClass("UnhandledExceptionHandler"), "RegisterUECatcher"), nullptr);
    // The console is pointed at stderr because that is the stream the pattern is matched against.
    // The pattern fixes the order: the outer message, the inner one, then the record, which
    // carries only the outer exception.
    EXPECT_EXIT(
        {
            SetConsoleStream(stderr);
            signal(SIGTRAP, &PrintManagedExceptionRecordOnTrap);
            CorlibRaiseUnhandledException(Exception("outer", Exception("inner")), true);
        },
        testing::ExitedWithCode(42), "outer(.|\n)*inner(.|\n)*record 1 \\[InvalidOperationException\\] \\[outer\\]");
    // The handler installed above lived only in that child, so here the signal itself ends the
    // process.
    EXPECT_EXIT(TrapProcess(), testing::KilledBySignal(SIGTRAP), "");

    // Off the main thread the native handler does nothing.
    std::thread worker([] { ReportUnhandledManagedException(nullptr, nullptr, nullptr); });
    worker.join();
    // The parent has no record either: the raise above took place in a child, and the call from
    // the worker left nothing behind.
    EXPECT_FALSE(GetManagedExceptionInfo().present);
}

TEST_F(DebugApiTest, ThePlayerConnectionIsInert)
{
    KavexClass* connection = CoreModuleClass("PlayerConnectionInternal");
    KavexObject* backend = KavexObjectNew(connection);
    EXPECT_FALSE(Unboxed<bool>(CallManaged(ManagedMethod(connection, "IsConnected", 0), backend)));
    for (const char* name : {"Initialize", "Poll", "DisconnectAll"})
        EXPECT_EQ(CallManaged(ManagedMethod(connection, name, 0), backend).exception, "") << name;
    System::Guid id{};
    int32_t player = 0;
    // SendMessage refuses the value-initialized id, though Register accepts the same one just
    // below.
    EXPECT_EQ(CallManaged(ManagedMethod(connection, "SendMessage", 3), backend, {&id, nullptr, &player}).exception, "ArgumentException");
    EXPECT_EQ(CallManaged(ManagedMethod(connection, "Register", 1), backend, {&id}).exception, "");
    // Setting the last byte is enough for SendMessage to accept the id. The same byte appears as
    // the final two digits of the text form, in lower case.
    id.m_Bytes[15] = 0xAB;
    EXPECT_EQ(CallManaged(ManagedMethod(connection, "SendMessage", 3), backend, {&id, nullptr, &player}).exception, "");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(CorlibGuidToString(id)), core::string("00000000-0000-0000-0000-0000000000ab"));
}
} // namespace ExportTests
