// The crash reporter: exceptions sent at once and their repeats at a flush,
// the log ring that travels with them, configuration and its refusals, the
// previous run's native crash, the re-entry guard and the overflow, over the
// web request tests' scripted transport.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <rapidjson/document.h>
#include "Modules/CrashReporting/CrashReporter.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Written by the console hook on whichever thread logs.
std::mutex gCrashConsoleMutex;
// Collects the printed text for the tests to search. SetUp empties it before installing the hook,
// so each test sees only its own lines.
std::string gCrashConsole;
// The crash report that the next load hands out. A test that sets it gives it up once the reporter
// loads it; TearDown destroys one that was not picked up.
CrashReport* gPendingNativeCrash = nullptr;
// Counts every load, including those that find nothing, so tests can tell how often the reporter
// asked.
int gPendingLoads = 0;

// Formats into a local buffer before taking the lock, so the lock covers just the append. A line
// longer than 1023 characters is cut.
int RecordCrashConsole(int32_t, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(gCrashConsoleMutex);
    gCrashConsole += text;
    return 0;
}

// The exchange clears the pending pointer, so the report passes to the caller once and a second
// load returns null.
CrashReport* LoadTestPendingCrash()
{
    ++gPendingLoads;
    return std::exchange(gPendingNativeCrash, nullptr);
}

core::string TestBundleVersion()
{
    return core::string("417");
}

// Removals are counted and nothing is deleted, which lets a test check when the reporter asks for
// one and that it asks once.
int gPendingRemovals = 0;
void RemoveTestPendingCrash()
{
    ++gPendingRemovals;
}

const CrashReportPlatform kTestPlatform = {&LoadTestPendingCrash, &TestBundleVersion, &RemoveTestPendingCrash};

// Sends the exception through the ordinary log path, so it reaches the reporter only while the
// reporter listens there. Tests that call OnLogMessage bypass that path.
void LogException(const char* className, const char* message, const char* stackTrace)
{
    LogEntry entry = MakeLogEntry(message, kLogModeException, "CrashReporterTests", __LINE__);
    entry.secondText = className;
    entry.strippedStackTrace = stackTrace;
    SubmitLogEntry(entry);
}

// The reporter receives this mode as LogType::Warning, the type checked in the report's log lines.
void LogWarning(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeAssetWarning, "CrashReporterTests", __LINE__));
}

// Builds the surroundings the reporter depends on: the two settings objects in their manager
// slots, a scripted transport, a test platform and a console hook. The reporter is created but not
// yet configured, so a test can change settings first and then start it with StartGraphics or a
// session event.
class CrashReporterTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        StartObjectModelForTests();
        m_Player = NewRegisteredObject<PlayerSettings>();
        m_Player->m_CloudProjectId = "proj-1";
        // The project id and the crash settings are reached through the manager slots, so both
        // slots are filled before a reporter exists.
        SetManagerAtIndex(kManagerPlayerSettings, m_Player);
        m_Connect = NewRegisteredObject<QuarnConnectSettings>();
        m_Connect->GetCrashReportingSettings().m_Enabled = true;
        m_Connect->GetCrashReportingSettings().m_EventUrl = "https://crash.example";
        SetManagerAtIndex(kManagerQuarnConnectSettings, m_Connect);
        // Every upload succeeds unless a test installs its own script.
        SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
        m_PreviousPlatform = GetCrashReportPlatform();
        SetCrashReportPlatform(&kTestPlatform);
        gPendingLoads = 0;
        gPendingRemovals = 0;
        gCrashConsole.clear();
        SetConsolePrintHook(&RecordCrashConsole);
        CrashReporter::Create();
        m_Reporter = CrashReporter::Get();
    }
    void TearDown() override
    {
        // The reporter goes first, while the platform, the settings objects and the transport it
        // uses are still in place.
        CrashReporter::Destroy();
        SetConsolePrintHook(nullptr);
        DestroyCrashReport(std::exchange(gPendingNativeCrash, nullptr));
        SetCrashReportPlatform(m_PreviousPlatform);
        // The slots are emptied before their objects are destroyed, so no slot is left pointing at
        // a destroyed object.
        SetManagerAtIndex(kManagerQuarnConnectSettings, nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        DestroySingleObject(m_Connect);
        DestroySingleObject(m_Player);
        StopObjectModelForTests();
        WebRequestTest::TearDown();
    }

    // Gives the live settings. The tests follow a change with Configure, or with an event that
    // configures, for the reporter to take it up.
    CrashReportingSettings& Settings() { return m_Connect->GetCrashReportingSettings(); }
    // The end of the graphics start-up configures the reporter.
    void StartGraphics() { GlobalCallbacks::Get().initializedPlayerGraphics.Invoke(); }
    // Tests vary only the state: 2 makes the reporter send its counted repeats, and 1 configures
    // it if it is not yet active.
    void SetSessionState(int32_t state) { GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(state, 1, 0, 1, 0); }

    // The attempts sent since the last call, once `count` of them have come.
    std::vector<TestWebAttempt> Sent(size_t count)
    {
        // The deadline keeps a missing upload from hanging the run; the caller's size check then
        // fails instead.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Sent.size() < count && std::chrono::steady_clock::now() < end)
        {
            // Taking the attempts empties the transport's list, so they are gathered in m_Sent
            // until enough have come.
            for (TestWebAttempt& attempt : TakeTestWebAttempts())
                m_Sent.push_back(std::move(attempt));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Lets running uploads finish and then collects once more, so attempts beyond the expected
        // count are seen too. Sent(0) skips the loop and relies on this step to show that nothing
        // was sent.
        m_Reporter->WaitForUploads(5.0);
        for (TestWebAttempt& attempt : TakeTestWebAttempts())
            m_Sent.push_back(std::move(attempt));
        return std::exchange(m_Sent, {});
    }

    static rapidjson::Document Body(const TestWebAttempt& attempt)
    {
        rapidjson::Document document;
        document.Parse(attempt.body.c_str(), attempt.body.size());
        EXPECT_FALSE(document.HasParseError()) << attempt.body;
        return document;
    }

    PlayerSettings* m_Player = nullptr;
    QuarnConnectSettings* m_Connect = nullptr;
    // Not owned through this pointer. A test that destroys and recreates the reporter has to fetch
    // it again.
    CrashReporter* m_Reporter = nullptr;
    const CrashReportPlatform* m_PreviousPlatform = nullptr;
    std::vector<TestWebAttempt> m_Sent;
};

TEST_F(CrashReporterTest, AnExceptionIsSentOnceAtOnceAndItsRepeatsAtThePause)
{
    // Has the same class and stack as the exceptions below. Had the inactive reporter kept it, the
    // first "boom" would count as a repeat and would not be sent at once.
    LogException("InvalidOperationException", "before activation", "at Plant.Update()");
    StartGraphics();
    ASSERT_TRUE(m_Reporter->IsActive());
    EXPECT_EQ(gPendingLoads, 1);
    // The first is sent immediately; the other two only raise the count of the same table entry.
    for (int i = 0; i < 3; ++i)
        LogException("InvalidOperationException", "boom", "at Plant.Update()");
    std::vector<TestWebAttempt> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "https://crash.example/api/v2/projects/proj-1/reports");
    EXPECT_EQ(sent[0].method, static_cast<uint32_t>(kWebRequestMethodPost));
    EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
    // Searching again just past the first match shows that one upload prints one line.
    const size_t printed = gCrashConsole.find("Uploading Crash Report\n");
    ASSERT_NE(printed, std::string::npos) << gCrashConsole;
    EXPECT_EQ(gCrashConsole.find("Uploading Crash Report", printed + 1), std::string::npos) << "printed once";
    const rapidjson::Document first = Body(sent[0]);
    EXPECT_EQ(first["counter"].GetUint(), 1u);
    EXPECT_STREQ(first["managed_exception"]["type"].GetString(), "InvalidOperationException");
    EXPECT_STREQ(first["managed_exception"]["message"].GetString(), "boom");
    EXPECT_STREQ(first["app_build"].GetString(), "417");
    EXPECT_STREQ(first["appid"].GetString(), "proj-1");
    EXPECT_STREQ(first["scripting_backend"].GetString(), "KAVEX");
    EXPECT_STREQ(first["platform"].GetString(), "iPhonePlayer");
    EXPECT_EQ(first["platformid"].GetUint(), 8u);
    EXPECT_EQ(first["device_type"].GetInt(), 1);
    EXPECT_STREQ(first["sdk_ver_full"].GetString(), GetQuarnVersionUnderscoreChangeset());
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 1u);

    SetSessionState(2);
    sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    const rapidjson::Document repeat = Body(sent[0]);
    // Three were logged and the first has its own report, so the flush carries the remaining 2,
    // not the total. The shared report id ties both uploads together.
    EXPECT_EQ(repeat["counter"].GetUint(), 2u);
    EXPECT_STREQ(repeat["client_report_id"].GetString(), first["client_report_id"].GetString());
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 0u);
    SetSessionState(0);
    EXPECT_TRUE(Sent(0).empty()) << "the table was emptied";
}

TEST_F(CrashReporterTest, AClasslessExceptionIsKeyedByItsMessageAndAClassByItsName)
{
    struct Case
    {
        const char* classA;
        const char* messageA;
        const char* classB;
        const char* messageB;
        bool same;
    };
    // With a class, the message plays no part: "E" with "one" equals "E" with "two". Without one,
    // the message takes the class's place, so an empty class with message "E" gives the same key
    // as class "E".
    for (const Case& c : {Case{"E", "one", "E", "two", true}, Case{"", "one", "", "two", false}, Case{"", "E", "E", "other", true},
                          Case{"E", "one", "F", "one", false}})
    {
        const CrashExceptionKey a = ComputeExceptionKey(c.classA, c.messageA, "at X()");
        const CrashExceptionKey b = ComputeExceptionKey(c.classB, c.messageB, "at X()");
        // Keys offer an ordering here, so two are equal when neither comes before the other.
        EXPECT_EQ(!(a < b) && !(b < a), c.same) << c.classA << "/" << c.messageA << " " << c.classB << "/" << c.messageB;
    }
    StartGraphics();
    LogException("", "first", "at X()");
    LogException("", "second", "at X()");
    LogException("", "second", "at X()");
    EXPECT_EQ(Sent(2).size(), 2u);
    // "first" and "second" were each sent on arrival; just the second "second" is waiting, so one
    // report is flushed.
    EXPECT_EQ(m_Reporter->FlushPendingExceptions(), 1);
}

TEST_F(CrashReporterTest, ReportsCarryTheNewestWarningsOldestFirstAndAnOversizedBufferIsRefused)
{
    // Set before the start, because configuring is what sizes the ring.
    Settings().m_LogBufferSize = 3;
    StartGraphics();
    for (const char* line : {"w1", "w2", "w3", "w4", "w5"})
        LogWarning(line);
    LogException("E", "with lines", "at Y()");
    std::vector<TestWebAttempt> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    const rapidjson::Document report = Body(sent[0]);
    const rapidjson::Value& lines = report["log_messages"];
    ASSERT_EQ(lines.Size(), 3u);
    EXPECT_STREQ(lines[0]["message"].GetString(), "w3");
    EXPECT_STREQ(lines[2]["message"].GetString(), "w5");
    EXPECT_EQ(lines[2]["type"].GetInt(), static_cast<int>(LogType::Warning));
    // Milliseconds since 1970 pass this bound; a count in seconds would be about a thousand times
    // too small.
    EXPECT_GT(lines[2]["ts"].GetUint64(), 1500000000000ull);

    // 60 through the settings is dropped silently; asked directly, it gives the argument error.
    Settings().m_LogBufferSize = 60;
    m_Reporter->Configure(Settings());
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetCapacity(), 3u);
    ScriptingExceptionPtr error = nullptr;
    m_Reporter->SetLogBufferSize(60, &error);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(error)), "ArgumentException");
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(error)->m_Message),
              "logBufferSize must be less than or equal to 50");
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetCapacity(), 3u);
    error = nullptr;
    // The limit is inclusive: 50 is accepted without an error and the ring takes the new size.
    m_Reporter->SetLogBufferSize(50, &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetCapacity(), 50u);
}

TEST_F(CrashReporterTest, SwitchedOffNothingIsKeptButTheHooksStayForALaterStart)
{
    Settings().m_Enabled = false;
    StartGraphics();
    EXPECT_FALSE(m_Reporter->IsActive());
    LogWarning("ignored");
    LogException("E", "ignored", "at Z()");
    // Neither line left a trace, and the pending crash was not even asked for.
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetWritePosition(), 0);
    EXPECT_EQ(gPendingLoads, 0);

    Settings().m_Enabled = true;
    // Changing the setting does nothing by itself; this event makes the reporter configure again
    // and start.
    SetSessionState(1);
    EXPECT_TRUE(m_Reporter->IsActive());
    LogWarning("kept");
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetWritePosition(), 1);
    // A later switch-off silences the active reporter.
    Settings().m_Enabled = false;
    m_Reporter->Configure(Settings());
    LogWarning("ignored again");
    // Still 1: switching off stops new lines but does not clear the ring.
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetWritePosition(), 1);
    EXPECT_TRUE(Sent(0).empty());
}

TEST_F(CrashReporterTest, UrlsAndProjectIdsThatMayNotFormTheReportUrlLeaveTheReporterInactive)
{
    struct Case
    {
        const char* url;
        const char* projectId;
        bool active;
    };
    // Plain http is refused for an ordinary host but accepted for the loopback address. An id that
    // is empty or contains a slash would change the path of the report URL, so it is refused as
    // well.
    for (const Case& c : {Case{"http://crash.example", "proj-1", false}, Case{"", "proj-1", false},
                          Case{"https://crash.example", "../other", false}, Case{"https://crash.example", "", false},
                          Case{"https://crash.example", "a/b", false}, Case{"http://127.0.0.1:9", "proj-1", true}})
    {
        // A fresh reporter for each case, so a state reached in one cannot carry over into the
        // next.
        CrashReporter::Destroy();
        CrashReporter::Create();
        m_Reporter = CrashReporter::Get();
        Settings().m_EventUrl = c.url;
        m_Player->m_CloudProjectId = c.projectId;
        StartGraphics();
        EXPECT_EQ(m_Reporter->IsActive(), c.active) << c.url << " " << c.projectId;
        if (c.active)
        {
            EXPECT_EQ(m_Reporter->GetReportUrl(), core::string("http://127.0.0.1:9/api/v2/projects/proj-1/reports"));
        }
    }
}

TEST_F(CrashReporterTest, ThePreviousRunsNativeCrashIsSentOnceWithWhatItRecorded)
{
    // Put in place before the start, because the reporter loads the pending crash while it is
    // being activated.
    gPendingNativeCrash = CreateCrashReport();
    gPendingNativeCrash->SetNativeCrash(true);
    gPendingNativeCrash->GetNativeCrash().signal_name = "SIGSEGV";
    CrashThreadInfo thread;
    thread.crashed = true;
    gPendingNativeCrash->AddThread(std::move(thread));
    gPendingNativeCrash->AddLogMessage("line before the crash", 1700000000000ull, 9, 3);
    StartGraphics();
    LogWarning("a line of this run");
    // Configures an already active reporter, which must not load the pending crash a second time.
    SetSessionState(1);
    EXPECT_EQ(gPendingLoads, 1) << "once per activation";
    std::vector<TestWebAttempt> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    const rapidjson::Document report = Body(sent[0]);
    EXPECT_STREQ(report["native_crash"]["signal_name"].GetString(), "SIGSEGV");
    EXPECT_EQ(report["native_crash"]["threads"].Size(), 1u);
    EXPECT_FALSE(report.HasMember("managed_exception"));
    // Just the line recorded with the crash travels in the report; the warning logged in this run
    // stays out of it.
    ASSERT_EQ(report["log_messages"].Size(), 1u);
    EXPECT_STREQ(report["log_messages"][0]["message"].GetString(), "line before the crash");
    EXPECT_STREQ(report["appid"].GetString(), "proj-1") << "filled now";
}

TEST_F(CrashReporterTest, ThePendingCrashIsRemovedOnlyOnceTheServerTookItsUpload)
{
    struct Case
    {
        const char* name;
        TestWebResponse answer;
        int removals;
    };
    // An answer of 201 counts as taken. A 503 and a failed connection both keep the pending crash,
    // so it is still there for a later run.
    for (const Case& c : {Case{"taken", WebAnswer(201), 1}, Case{"refused", WebAnswer(503), 0},
                          Case{"unreachable", WebFailure(kWebErrorCannotConnectToHost), 0}})
    {
        // Ends the previous case's reporter before the counter is reset and the script replaced,
        // so its work cannot count towards this case.
        CrashReporter::Destroy();
        gPendingRemovals = 0;
        SetTestWebScript([&c](const TestWebAttempt&) { return c.answer; });
        CrashReporter::Create();
        m_Reporter = CrashReporter::Get();
        gPendingNativeCrash = CreateCrashReport();
        gPendingNativeCrash->SetNativeCrash(true);
        StartGraphics();
        EXPECT_EQ(Sent(1).size(), 1u) << c.name;
        // Sent has waited for the upload to end, so its outcome is known before the removals are
        // counted.
        EXPECT_EQ(gPendingRemovals, c.removals) << c.name;
        CrashReporter::Destroy();
        EXPECT_EQ(gPendingRemovals, c.removals) << c.name << ": not again at shutdown";
    }
}

TEST_F(CrashReporterTest, AReportWhoseUploadFailedIsNeverSentAgain)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(500); });
    StartGraphics();
    LogException("InvalidOperationException", "boom", "at Plant.Update()");
    ASSERT_EQ(Sent(1).size(), 1u);
    // The new line and the two state changes are the moments at which a queued report could go out
    // again.
    LogWarning("later");
    SetSessionState(2);
    SetSessionState(1);
    EXPECT_TRUE(Sent(0).empty()) << "nothing queued or retried";
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 0u);
}

// A line logged from inside the reporter (here: by the console while a
// report is sent) is dropped instead of re-entering it.
TEST_F(CrashReporterTest, ALineLoggedWhileAReportIsSentDoesNotReenterTheReporter)
{
    StartGraphics();
    SetConsolePrintHook([](int32_t, const char*, va_list) {
        LogWarning("inside");
        LogException("E", "inside", "at R()");
        return 0;
    });
    // Called directly, so the reporter is already at work when the hook first runs, and what the
    // hook logs arrives from inside it.
    m_Reporter->OnLogMessage("E", "outside", "at R()", LogType::Exception);
    SetConsolePrintHook(&RecordCrashConsole);
    EXPECT_EQ(Sent(1).size(), 1u);
    // Position 0 shows that the inner warning was dropped, and a count of 1 that just the outer
    // exception was recorded.
    EXPECT_EQ(m_Reporter->GetLogBuffer().GetWritePosition(), 0);
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 1u);
}

TEST_F(CrashReporterTest, TheHundredAndFirstExceptionIsSentThenTheRepeatsThenSilence)
{
    StartGraphics();
    LogException("Repeated", "r", "at A()");
    LogException("Repeated", "r", "at A()");
    // With "Repeated" this makes 101 different exceptions. The last one passes the limit of 100:
    // it is still sent, the one waiting repeat is flushed, and the reporter then switches itself
    // off.
    for (int i = 0; i < 100; ++i)
        LogException(("Distinct" + std::to_string(i)).c_str(), "d", "at B()");
    EXPECT_EQ(Sent(102).size(), 102u) << "101 first reports and the one repeat";
    EXPECT_FALSE(m_Reporter->IsActive());
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 0u);
    LogException("Later", "l", "at C()");
    // Either event would configure a reporter that is merely inactive; after the overflow neither
    // brings it back.
    StartGraphics();
    SetSessionState(1);
    LogException("Later", "l", "at C()");
    EXPECT_FALSE(m_Reporter->IsActive()) << "every hook is gone";
    EXPECT_TRUE(Sent(0).empty());
}

TEST_F(CrashReporterTest, RepeatsPastTheLimitSendTheCountThenSilence)
{
    StartGraphics();
    m_Reporter->OnLogMessage("Repeated", "r", "at A()", LogType::Exception);
    // The first call made the report, so these are all repeats and bring the count exactly to the
    // limit, with nothing more sent.
    for (uint32_t i = 0; i < CrashReporter::kMaxRepeats; ++i)
        m_Reporter->OnLogMessage("Repeated", "r", "at A()", LogType::Exception);
    EXPECT_TRUE(m_Reporter->IsActive()) << "the limit itself is still allowed";
    EXPECT_EQ(Sent(1).size(), 1u);
    // One repeat too many: the collected count goes out as a single report, kMaxRepeats + 1
    // without the first occurrence, and the reporter stops.
    m_Reporter->OnLogMessage("Repeated", "r", "at A()", LogType::Exception);
    std::vector<TestWebAttempt> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(sent[0])["counter"].GetUint(), CrashReporter::kMaxRepeats + 1);
    EXPECT_FALSE(m_Reporter->IsActive());
    EXPECT_EQ(m_Reporter->GetExceptionCount(), 0u);
    LogException("Later", "l", "at C()");
    EXPECT_TRUE(Sent(0).empty());
}

// The log handler on several threads against flushes and configuration.
TEST_F(CrashReporterTest, TheLogHandlerOnSeveralThreadsSharesTheRingWithFlushesAndConfiguration)
{
    StartGraphics();
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
    {
        // The stop flag is shared by reference, while t is copied because the loop changes it as
        // threads start.
        loggers.emplace_back([&stop, t] {
            const std::string line = "thread " + std::to_string(t);
            for (int i = 0; i < 300 && !stop.load(); ++i)
                LogWarning(line.c_str());
        });
    }
    for (int round = 0; round < 30; ++round)
    {
        // The sizes run from 1 to 20 and start over, so the ring shrinks and grows while the
        // loggers write to it.
        Settings().m_LogBufferSize = static_cast<uint32_t>(1 + round % 20);
        m_Reporter->Configure(Settings());
        m_Reporter->FlushPendingExceptions();
    }
    // Lets the loggers leave early; they are joined before the ring is checked and before the flag
    // goes out of scope.
    stop.store(true);
    for (std::thread& logger : loggers)
        logger.join();
    EXPECT_LE(m_Reporter->GetLogBuffer().GetCapacity(), CrashLogBuffer::kMaxSlots);
    // Warnings fill the ring but do not cause an upload of their own.
    EXPECT_TRUE(Sent(0).empty());
}
} // namespace
