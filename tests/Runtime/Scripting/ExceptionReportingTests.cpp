// Exception reports over the runtime and a scripting manager set up in code:
// the managed handler, the entry's fields, the fallbacks when the report's
// own managed calls throw (one level, never a loop), the stack-trace
// provider, the argument checks of Invoke and the exceptions native code makes.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptStackTraceProvider.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ReportingTests
{
// An exception class whose name would be a format if it were used as one.
struct OddlyNamedException : KavexException {};

// Carries the traces out of the managed call, for the test to read once the call has returned.
struct TraceSeen
{
    std::string stripped;
    std::string full;
};

// The managed class whose methods the tests invoke by name. Each of them has to be listed with
// KX_STATIC below to be found.
struct Reporter : KavexObject
{
    static void Fail() { CorlibRaise("InvalidOperationException", "refused"); }
    static int32_t Sum(int32_t a, int32_t b) { return a + b; }
    // Asks the provider for the trace from inside a managed call.
    static void TraceFromManaged(int32_t mode)
    {
        core::string stripped;
        core::string full;
        core::string file("Script.cs");
        int32_t line = 12;
        ProvideScriptStackTrace("message", stripped, full, file, line, 0, mode, 0);
        // Copied into the static because the core strings end with this call.
        s_Seen.stripped = stripped.c_str();
        s_Seen.full = full.c_str();
    }
    static TraceSeen s_Seen;
};
TraceSeen Reporter::s_Seen;


// The managed name differs from the C++ one, and lookups must use the managed one. With %s and %n
// in it, a message built by using the name as a format would not come out as the expected text.
KX_CLASS("ReportingTests.dll", "ReportingTests", "Odd%s%nException", OddlyNamedException, KavexException)
KX_END()

KX_CLASS("ReportingTests.dll", "ReportingTests", "Reporter", Reporter, KavexObject)
    KX_STATIC(Fail)
    KX_STATIC(Sum)
    KX_STATIC(TraceFromManaged)
KX_END()

namespace
{
// Passes everything to the runtime, except what a test takes over: the
// managed log handler's answer and a failing exception extraction.
class ReportingInvoker final : public ScriptingInvoker
{
public:
    // Compares the invoked method with two entries of the core classes and answers those itself
    // when a test asks for it. Everything else, and an extraction that is not told to fail, ends
    // at the runtime's invoker in the last line. The fixture installs this object, so reports
    // started by native code pass through here too.
    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) override
    {
        const CoreScriptingClasses* core = GetCoreScriptingClasses();
        if (invocation.GetMethod() == core->Debug_CallOverridenDebugHandler)
        {
            // Counted before the switches are looked at, so a handler call that fails is counted
            // as well.
            ++handlerCalls;
            if (handlerRunsFailingCall)
            {
                // Runs in the middle of a report, which is the nesting under test. Afterwards the
                // handler goes on and gives its normal answer.
                ScriptingInvocation fail(handlerRunsFailingCall, "Fail");
                fail.InvokeChecked();
            }
            // Checked before the answer is built, so handlerThrows wins even when handlerAccepts
            // is set.
            if (handlerThrows)
            {
                *exception = Scripting::CreateInvalidOperationException("handler broke");
                return nullptr;
            }
            // The caller expects a managed object, so the bool is boxed. It needs a local variable
            // because boxing reads the value through an address.
            const bool answer = handlerAccepts;
            return KavexValueBox(GetCommonScriptingClasses()->boolean, &answer);
        }
        if (invocation.GetMethod() == core->StackTraceUtility_ExtractStringFromExceptionInternal)
        {
            // Counts the extractions passed on to the runtime as well as the failing ones, so a
            // test can tell that a report asked only once.
            ++extractCalls;
            if (extractThrows)
            {
                *exception = KavexExceptionFromNameMessage(KavexFindImage("ReportingTests.dll"), "ReportingTests",
                                                           "Odd%s%nException", "extraction broke");
                return nullptr;
            }
        }
        return GetKavexScriptingInvoker().Invoke(invocation, flags, exception);
    }
    // Without an instance ID the report gets 0, meaning no context object.
    void LogException(ScriptingExceptionPtr exception) override { Scripting::LogException(exception, 0); }
    void LogException(ScriptingExceptionPtr exception, int32_t instanceID) override
    {
        Scripting::LogException(exception, instanceID);
    }
    void AttachThread(int32_t value) override { GetKavexScriptingInvoker().AttachThread(value); }
    int64_t NewGCHandle(ScriptingObjectPtr object, bool weak) override { return GetKavexScriptingInvoker().NewGCHandle(object, weak); }
    void FreeGCHandle(int64_t handle) override { GetKavexScriptingInvoker().FreeGCHandle(handle); }
    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override { return GetKavexScriptingInvoker().GetGCHandleTarget(handle); }

    // The switches are all off at first: the handler declines, so reports go on to the log, and
    // extraction is left to the runtime.
    bool handlerAccepts = false;
    bool handlerThrows = false;
    bool extractThrows = false;
    ScriptingClassPtr handlerRunsFailingCall = nullptr;
    int handlerCalls = 0;
    int extractCalls = 0;
};

// Starts a scripting manager over three assemblies and puts the intercepting invoker in front of
// the runtime's. The invoker is a member, so every test begins with its switches off and its
// counters at zero.
class ExceptionReportingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The domain has to exist before the manager and the class lookup, which both work on its
        // images.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Class tables filled for an earlier manager must not be carried over into this one.
        ResetScriptingClassesTablesForTests();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 2}, {"QuarnEngine.CoreModule.dll", 2}, {"ReportingTests.dll", 2}});
        m_Reporter = Scripting::GetClassFromImage("ReportingTests.dll", "ReportingTests", "Reporter");
        ASSERT_NE(m_Reporter, nullptr);
        // Installed last, so the start of the manager runs on the usual invoker and adds nothing
        // to the counters.
        SetScriptingInvoker(&m_Invoker);
    }

    void TearDown() override
    {
        // The installed invoker is a member of this fixture, so it has to be taken out before the
        // fixture is destroyed.
        ResetScriptingInvoker();
        SetScriptStackTraceCallback(nullptr);
        ResetScriptingClassesTablesForTests();
        ObjectModelTest::TearDown();
    }

    // Gets an exception that was really thrown in managed code, without a report of it. With
    // logException off the exception comes back only through the out parameter, so the tests can
    // pass it to LogException themselves and count from zero.
    ScriptingExceptionPtr Thrown()
    {
        ScriptingInvocation fail(m_Reporter, "Fail");
        fail.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        fail.InvokeChecked(&exception);
        return exception;
    }

    KavexManager* m_Manager = nullptr;
    ScriptingClassPtr m_Reporter = nullptr;
    ReportingInvoker m_Invoker;
};

// Follows one uncaught exception from the managed throw to the log entry. The handler declines by
// default, so the report runs to its end.
TEST_F(ExceptionReportingTest, AnEscapingExceptionMakesOneEntryWithEveryField)
{
    GameObject* context = NewRegisteredObject<GameObject>();
    ScopedLogCapture capture;
    ScriptingInvocation fail(m_Reporter, "Fail");
    // The context is given as an instance ID, and the entry must carry the same ID.
    fail.objectInstanceIDContextForException = context->GetInstanceID();
    EXPECT_EQ(fail.InvokeChecked(), nullptr);
    // An assertion rather than an expectation, since the next line reads the first entry.
    ASSERT_EQ(capture.Count(), 1u);
    const CapturedLogEntry entry = capture.Entry(0);
    EXPECT_EQ(entry.message, "InvalidOperationException: refused");
    // The second text is the class name alone, whereas the message joins class name and exception
    // text.
    EXPECT_EQ(entry.secondText, "InvalidOperationException");
    // The file is a fixed text and the line is -1, so the place of the throw has to be read from
    // the stack trace.
    EXPECT_EQ(entry.file, "currently not available on kavex");
    EXPECT_EQ(entry.line, -1);
    EXPECT_EQ(entry.mode, 0x420100);
    EXPECT_EQ(entry.instanceID, context->GetInstanceID());
    // The full trace is only searched for the method, while the stripped one must match exactly,
    // including its final newline.
    EXPECT_NE(entry.stackTrace.find("ReportingTests.Reporter:Fail"), std::string::npos) << entry.stackTrace;
    EXPECT_EQ(entry.strippedStackTrace, "ReportingTests.Reporter:Fail ()\n");
    // The handler was offered the exception with the context's wrapper.
    EXPECT_EQ(m_Invoker.handlerCalls, 1);
    EXPECT_NE(Scripting::ScriptingWrapperForInstanceID(context->GetInstanceID()), nullptr);
}

// The return value of LogException tells whether the handler took the exception: true leaves the
// log empty, false goes with one entry.
TEST_F(ExceptionReportingTest, AManagedHandlerThatAcceptsStopsTheReport)
{
    ScriptingExceptionPtr exception = Thrown();
    ASSERT_NE(exception, nullptr);
    ScopedLogCapture capture;
    m_Invoker.handlerAccepts = true;
    EXPECT_TRUE(Scripting::LogException(exception, 0));
    EXPECT_EQ(capture.Count(), 0u);

    // A handler that throws counts as declining, and its own exception is not reported.
    m_Invoker.handlerAccepts = true;
    // Accepting stays switched on, so the false below shows that the throw outweighs the answer.
    m_Invoker.handlerThrows = true;
    // The prefix goes in front of the whole message, before the class name.
    EXPECT_FALSE(Scripting::LogException(exception, 0, "Prefix: "));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Prefix: InvalidOperationException: refused");
}

// Makes the call that turns an exception into text throw an exception of its own. The report must
// still produce one entry, built from what it knows without the text.
TEST_F(ExceptionReportingTest, AFailingExtractionLogsTheExceptionOnceWithTheFailureAsItsMessage)
{
    ScriptingExceptionPtr exception = Thrown();
    ASSERT_NE(exception, nullptr);
    ScopedLogCapture capture;
    m_Invoker.extractThrows = true;
    // No object is needed behind the 5: it is only checked to reach the entry unchanged.
    Scripting::LogException(exception, 5);
    // One extraction: its exception is not reported again through the same path.
    EXPECT_EQ(m_Invoker.extractCalls, 1);
    ASSERT_EQ(capture.Count(), 1u);
    // The class name is text, never a format.
    EXPECT_EQ(capture.Entry(0).message,
              "Couldn't extract exception string from exception (another exception of class 'Odd%s%nException' was "
              "thrown while processing the stack trace)");
    EXPECT_EQ(capture.Entry(0).mode, 0x420100);
    // The second text still names the exception being reported, not the one that broke the
    // extraction.
    EXPECT_EQ(capture.Entry(0).secondText, "InvalidOperationException");
    EXPECT_EQ(capture.Entry(0).instanceID, 5);
    // The trace would have come from the extraction, so it stays empty.
    EXPECT_EQ(capture.Entry(0).stackTrace, "");
    // The reporting state must end on this failure path too, or later exceptions would be taken
    // for nested ones and go unreported.
    EXPECT_FALSE(Scripting::IsReportingException());
}

TEST_F(ExceptionReportingTest, CallsMadeWhileReportingDoNotReportTheirOwnExceptions)
{
    // The handler makes a managed call that throws: reported as usual, that
    // would start the report again, and again, without end.
    m_Invoker.handlerRunsFailingCall = m_Reporter;
    ScopedLogCapture capture;
    ScriptingInvocation fail(m_Reporter, "Fail");
    fail.InvokeChecked();
    // The nested Fail threw as well, but it reached neither the handler nor the log: one handler
    // call and one entry, both from the outer call.
    EXPECT_EQ(m_Invoker.handlerCalls, 1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "InvalidOperationException: refused");
    // The state has ended with the outer report, which is what lets the next call report again.
    EXPECT_FALSE(Scripting::IsReportingException());
    // After the report, calls report again.
    m_Invoker.handlerRunsFailingCall = nullptr;
    // The same invocation object can be run again, and its second failure brings the count from 1
    // to 2.
    fail.InvokeChecked();
    EXPECT_EQ(capture.Count(), 2u);
}

// A null method is logged as an error, but a wrong number of arguments only makes Invoke return
// null. The count of entries therefore stays at 1 to the end of the test.
TEST_F(ExceptionReportingTest, InvokeChecksTheMethodAndTheArgumentCount)
{
    ScopedLogCapture capture;
    // The cast selects the constructor that takes a method; a bare nullptr would not say which
    // pointer type is meant.
    ScriptingInvocation none(static_cast<ScriptingMethodPtr>(nullptr));
    EXPECT_EQ(none.Invoke(), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to call function because it was null");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);

    ScriptingInvocation sum(m_Reporter, "Sum");
    // Sum takes two arguments, so with one the call is refused. The argument stays in the list,
    // and adding 3 completes it: 2 + 3 = 5.
    sum.Arguments().AddInt(2);
    EXPECT_EQ(sum.Invoke(), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    sum.Arguments().AddInt(3);
    ScriptingObjectPtr result = sum.Invoke();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(result)), 5);

    // A third argument is refused just like a missing one.
    sum.Arguments().AddInt(4);
    EXPECT_EQ(sum.Invoke(), nullptr);
    // Cuts the list down to the method's two parameters. The surplus 4 at the end is dropped and 2
    // and 3 remain, so the sum is 5 again.
    sum.AdjustArgumentCount();
    EXPECT_EQ(sum.Arguments().GetCount(), 2);
    EXPECT_EQ(sum.InvokeInt(), 5);
    EXPECT_EQ(capture.Count(), 1u);
}

// Checks the exceptions made by native code: the length limit of their text, the class each
// function creates, and the class used when the core module is not loaded.
TEST_F(ExceptionReportingTest, ExceptionTextsKeep5119BytesAndQuarnExceptionsComeFromTheCoreModule)
{
    const std::string longText(6000, 'x');
    // 6000 characters go in and 5119 must remain. The text is passed as an argument to %s, so the
    // limit applies to the formatted result.
    ScriptingExceptionPtr argument = Scripting::CreateArgumentException("%s", longText.c_str());
    ASSERT_NE(argument, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(argument)), "ArgumentException");
    const core::string message = Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(argument)->m_Message);
    EXPECT_EQ(message.size(), 5119u);

    ScriptingExceptionPtr quarn = Scripting::CreateQuarnException("bad %d", 7);
    ASSERT_NE(quarn, nullptr);
    ScriptingClassPtr klass = Scripting::GetObjectClass(quarn);
    EXPECT_STREQ(Scripting::GetClassName(klass), "QuarnException");
    EXPECT_STREQ(Scripting::GetClassAssemblyName(klass), "QuarnEngine.CoreModule");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(quarn)->m_Message), "bad 7");

    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(Scripting::CreateNullReferenceException())),
                 "NullReferenceException");
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(Scripting::CreateIndexOutOfRangeException("i"))),
                 "IndexOutOfRangeException");
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(Scripting::CreateArgumentNullException("p"))),
                 "ArgumentNullException");

    // Without the core module among the loaded assemblies: System.Exception, never null.
    DestroySingleObject(m_Manager);
    // The object is gone, so the fixture must not keep its address.
    m_Manager = nullptr;
    ScriptingExceptionPtr fallback = Scripting::CreateQuarnException("lonely");
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(fallback)), "Exception");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(fallback)->m_Message), "lonely");
}

// Runs the provider inside a managed call, once for each mode, because the trace it makes is that
// of the invokes running at that moment.
TEST_F(ExceptionReportingTest, TheProviderTracesTheRunningInvokesAndHonoursTheModeBits)
{
    struct Case
    {
        int32_t mode;
        bool traced;
        bool fileAppended;
    };
    // Mode 0 gives a trace with the file line at its end, the script debug bit keeps the trace but
    // leaves out that line, and the last bit suppresses the trace altogether.
    const Case cases[] = {
        {0, true, true},
        {kLogModeScriptDebug, true, false},
        {kLogModeDontExtractStacktrace, false, false},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so a call that stores nothing cannot pass with the trace of the
        // case before.
        Reporter::s_Seen = TraceSeen();
        ScriptingInvocation trace(m_Reporter, "TraceFromManaged");
        trace.Arguments().AddInt(c.mode);
        trace.InvokeChecked();
        const std::string& full = Reporter::s_Seen.full;
        if (!c.traced)
        {
            EXPECT_TRUE(full.empty()) << full;
            continue;
        }
        EXPECT_NE(full.find("ReportingTests.Reporter:TraceFromManaged (Int32)"), std::string::npos) << full;
        const std::string appended = "\n[Script.cs line 12]";
        // An ends-with test. The size is compared first because the subtraction is unsigned and
        // would wrap around for a trace shorter than the suffix.
        const bool hasFile = full.size() >= appended.size() && full.compare(full.size() - appended.size(), appended.size(), appended) == 0;
        EXPECT_EQ(hasFile, c.fileAppended) << c.mode << ": " << full;
        // The stripped trace is the cleaned one: the blank line left out, every line ended.
        std::string cleaned = full;
        // Takes out one newline at a time until no two stand together: "a\n\n\nb" becomes "a\nb"
        // after two rounds.
        for (size_t blank; (blank = cleaned.find("\n\n")) != std::string::npos;)
            cleaned.erase(blank, 1);
        if (!cleaned.empty() && cleaned.back() != '\n')
            cleaned += '\n';
        EXPECT_EQ(Reporter::s_Seen.stripped, cleaned);
    }
}
} // namespace
} // namespace ReportingTests
