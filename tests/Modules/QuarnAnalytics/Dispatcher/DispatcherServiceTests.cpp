#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatcherService.h"
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Modules/QuarnAnalytics/DispatchTestSupport.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace DispatcherServiceTests
{
using namespace QuarnEngine::Analytics;

struct Report
{
    std::string fileName;
    std::string eTag;
    bool changed = false;
    uint32_t status = 0;
};

struct ServiceListener : IDispatcherServiceListener
{
    void OnConfigDownloaded(const core::string& fileName, const core::string& eTag, bool changed,
                            uint32_t status) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({fileName.c_str(), eTag.c_str(), changed, status});
    }
    void OnFileRead(const core::string& fileName, const core::string& content, bool result) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(std::string(fileName.c_str()) + "=" + content.c_str() + (result ? "" : "!"));
        readOnMainThread = IsMainThread();
    }
    int OnDispatcherDrained() override
    {
        drained.fetch_add(1);
        if (lastWords == nullptr)
            return 0;
        // As the core service's last statistics: closing and forced.
        DispatchEventData* event = DispatchEventData::Create(core::string("stats"), core::string("{\"s\":1}"),
                                                             kDispatchEventCloseContainer | kDispatchEventForce);
        const bool queued = lastWords->QueueEvent(event);
        event->Release();
        return queued ? 1 : 0;
    }
    void OnRequestSent(const core::string&, const core::string&, uint32_t) override { sent.fetch_add(1); }
    void OnResponseReceived(const core::string&, const core::string&, uint32_t, uint32_t) override
    {
        answered.fetch_add(1);
    }
    void OnContainerReceived(const core::string&, const dynamic_array<core::string>& events,
                             dynamic_array<uint32_t>) override
    {
        containerEvents.fetch_add(static_cast<int>(events.size()));
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    void ClearReports()
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
    }
    std::vector<std::string> Reads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }

    std::mutex mutex;
    std::vector<Report> reports;
    std::vector<std::string> reads;
    bool readOnMainThread = true;
    DispatcherService* lastWords = nullptr; // queues a forced event when drained
    std::atomic<int> drained{0};
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::atomic<int> containerEvents{0};
};

class DispatcherServiceTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        m_Library = m_Folder + "/library";
        std::filesystem::create_directories(m_Library);
        SetPlatformLibraryFolder(m_Library.c_str());
        ResetPlatformPathsForTests();
        m_Base = m_Library + "/Documents";
        m_Service.SetListener(&m_Listener);
        m_Service.SetServiceType(1);
    }
    void TearDown() override
    {
        m_Service.Shutdown();
        SetRestWebRequestFactoryForTests(nullptr);
        SetPlatformLibraryFolder(nullptr);
        ResetPlatformPathsForTests();
        WebRequestTest::TearDown();
    }
    std::string ServiceFile(const char* name) const { return m_Base + "/Quarn/p1/Analytics/" + name; }
    static std::string Contents(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Every answer 200; the dispatcher posts to "http://collect.test/v1" and the producer runs.
    void StartCollecting()
    {
        SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(200); });
        ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
        DispatchConfig config;
        config.format1URL = "http://collect.test/v1";
        config.eventsPerRequest = 10;
        config.kilobytesPerRequest = 0;
        ASSERT_TRUE(m_Service.StartDispatcher(config, WebRequestRestHeaderMap()));
        ASSERT_TRUE(m_Service.StartProducer(core::string("{\"h\":1}"), 5, 0));
    }
    bool Download(const std::string& url, const WebRequestRestHeaderMap& headers = WebRequestRestHeaderMap())
    {
        return m_Service.DownloadConfig(core::string("config"), core::string(url.c_str()), headers,
                                        core::string("{\"common\":1}"));
    }

    std::string m_Library;
    std::string m_Base;
    ServiceListener m_Listener;
    DispatcherService m_Service;
};

TEST_F(DispatcherServiceTest, FoldersFollowTheProjectIdAndTheFolderFlags)
{
    const char* const refused[] = {"", ".", "..", "a/b", "../p1", "p 1"};
    for (const char* id : refused)
        EXPECT_FALSE(m_Service.Initialize(core::string(id), 0)) << id;

    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    EXPECT_FALSE(m_Service.Initialize(core::string("p1"), 0));
    EXPECT_EQ(m_Service.GetArchiveFolder(), core::string((m_Base + "/Quarn/p1/Analytics/ArchivedEvents").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(ServiceFile("ArchivedEvents")));
    ASSERT_TRUE(m_Service.WriteFile(core::string("values"), "v", 1));
    { std::ofstream(ServiceFile("ArchivedEvents/stale")) << "x"; }

    struct Case
    {
        uint32_t flags;
        bool archiveFileKept;
        bool valuesKept;
    };
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(m_Service.Shutdown());
        EXPECT_FALSE(m_Service.Shutdown());
        ASSERT_TRUE(m_Service.Initialize(core::string("p1"), c.flags));
        EXPECT_TRUE(std::filesystem::is_directory(ServiceFile("ArchivedEvents")));
        EXPECT_EQ(std::filesystem::exists(ServiceFile("ArchivedEvents/stale")), c.archiveFileKept);
        EXPECT_EQ(std::filesystem::exists(ServiceFile("values")), c.valuesKept);
    }
}

TEST_F(DispatcherServiceTest, FilesAreWrittenAndReadOnTheCallerOrOnTheWorker)
{
    core::string text;
    EXPECT_FALSE(m_Service.WriteFile(core::string("values"), "abc", 3));
    EXPECT_FALSE(m_Service.ReadFile(core::string("values"), text));
    EXPECT_FALSE(m_Service.ReadFileAsync(core::string("values")));
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));

    ASSERT_TRUE(m_Service.WriteFile(core::string("values"), "a longer text", 13));
    ASSERT_TRUE(m_Service.WriteFile(core::string("values"), "abc", 3));
    EXPECT_EQ(Contents(ServiceFile("values")), "abc");
    EXPECT_TRUE(m_Service.ReadFile(core::string("values"), text));
    EXPECT_STREQ(text.c_str(), "abc");
    core::string missing;
    EXPECT_FALSE(m_Service.ReadFile(core::string("missing"), missing));
    EXPECT_TRUE(missing.empty());

    ASSERT_TRUE(m_Service.ReadFileAsync(core::string("values")));
    ASSERT_TRUE(m_Service.ReadFileAsync(core::string("missing")));
    ASSERT_TRUE(WaitFor([&] { return m_Listener.Reads().size() == 2; }));
    EXPECT_EQ(m_Listener.Reads(), (std::vector<std::string>{"values=abc", "missing=!"}));
    EXPECT_FALSE(m_Listener.readOnMainThread);
}

TEST_F(DispatcherServiceTest, OnlyAWhole2xxAnswerReplacesTheConfigurationFile)
{
    struct Case
    {
        const char* name;
        TestWebResponse answer;
        const char* eTag;
        const char* ifNoneMatch;
        bool refuseToStart;
        const char* config;
        uint32_t status;
        bool changed;
    };
    auto withETag = [](TestWebResponse answer, const char* eTag) {
        answer.headers.emplace_back("ETag", eTag);
        return answer;
    };
    const Case cases[] = {
        {"200 replaces; an ETag without If-None-Match is a change", withETag(WebAnswer(200, "new"), "e1"), "e1", nullptr,
         false, "new", 200, true},
        {"the same ETag as sent is no change", withETag(WebAnswer(200, "new"), "e1"), "e1", "e1", false, "new", 200, false},
        {"304 keeps the file", withETag(WebAnswer(304), "e1"), "e1", "e1", false, "old", 304, false},
        {"503 keeps the file", WebAnswer(503, "busy"), "", nullptr, false, "old", 503, true},
        {"a transport failure keeps the file", WebFailure(kWebErrorCannotConnectToHost), "", nullptr, false, "old", 0, true},
        {"a request that cannot start reports at once", WebAnswer(200, "new"), "", nullptr, true, "old", 0, true},
    };
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_Service.WriteFile(core::string("config"), "old", 3));
        const TestWebResponse answer = c.answer;
        SetTestWebScript([answer](const TestWebAttempt&) { return answer; });
        SetRestWebRequestFactoryForTests(c.refuseToStart ? &RefusingWebRequest : nullptr);
        WebRequestRestHeaderMap headers;
        if (c.ifNoneMatch)
            headers.Set(core::string("If-None-Match"), core::string(c.ifNoneMatch), true);
        m_Listener.ClearReports();
        ASSERT_TRUE(Download("http://config.test/c", headers));
        ASSERT_TRUE(WaitFor([&] { return m_Listener.Reports().size() == 1; }));
        const Report report = m_Listener.Reports()[0];
        EXPECT_EQ(report.fileName, "config");
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.eTag, c.eTag);
        EXPECT_EQ(report.changed, c.changed);
        EXPECT_EQ(m_Service.GetConfigResponse(), c.status);
        EXPECT_EQ(Contents(ServiceFile("config")), c.config);
        EXPECT_FALSE(std::filesystem::exists(ServiceFile("config.part")));
        if (!c.refuseToStart)
        {
            const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
            ASSERT_EQ(attempts.size(), 1u);
            EXPECT_EQ(attempts[0].method, static_cast<uint32_t>(kWebRequestMethodPost));
            EXPECT_EQ(attempts[0].body, "{\"common\":1}");
        }
    }
}

TEST_F(DispatcherServiceTest, ASecondDownloadAbortsTheFirstAndOnlyTheSecondReports)
{
    SetTestWebScript([](const TestWebAttempt& attempt) {
        return attempt.url.find("first") != std::string::npos ? WebHold() : WebAnswer(200, "second");
    });
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    ASSERT_TRUE(Download("http://config.test/first"));
    ASSERT_TRUE(WaitFor([&] { return !TakeTestWebAttempts().empty(); }));
    ASSERT_TRUE(Download("http://config.test/second"));
    ASSERT_TRUE(WaitFor([&] { return !m_Listener.Reports().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    const std::vector<Report> reports = m_Listener.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, 200u);
    EXPECT_EQ(Contents(ServiceFile("config")), "second");
}

TEST_F(DispatcherServiceTest, DownloadsReplacedWhileTheirAnswersArriveNeverReachAFreedDownloader)
{
    // Each download is replaced while its answer may be completing on the
    // web request's thread: the old downloader goes only once its abort
    // has returned, and the last download's answer is the file.
    SetTestWebScript([](const TestWebAttempt& attempt) { return WebAnswer(200, attempt.url.substr(attempt.url.rfind('/') + 1)); });
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    constexpr int kDownloads = 12;
    for (int i = 0; i < kDownloads; ++i)
    {
        ASSERT_TRUE(Download("http://config.test/" + std::to_string(i)));
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 4)));
    }
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<Report> reports = m_Listener.Reports();
        return !reports.empty() && Contents(ServiceFile("config")) == std::to_string(kDownloads - 1);
    }));
    EXPECT_LE(m_Listener.Reports().size(), static_cast<size_t>(kDownloads));
    ASSERT_TRUE(m_Service.Shutdown());
    EXPECT_FALSE(std::filesystem::exists(ServiceFile("config.part")));
}

TEST_F(DispatcherServiceTest, EventsGoThroughProducerAndDispatcherAndShutdownDeliversTheOpenContainer)
{
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    for (const char* json : {"{\"e\":1}", "{\"e\":2}"})
    {
        DispatchEventData* event = DispatchEventData::Create(core::string("custom"), core::string(json));
        EXPECT_TRUE(m_Service.QueueEvent(event));
        event->Release();
    }
    // The container is still open: shutdown closes it and delivers it.
    ASSERT_TRUE(m_Service.Shutdown());
    const std::vector<TestWebAttempt> attempts = TakeTestWebAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].body, "{\"header\":{\"h\":1},\"events\":{\"e\":1},{\"e\":2}}");
    EXPECT_EQ(m_Listener.drained.load(), 1);
    EXPECT_EQ(m_Listener.containerEvents.load(), 2);
    EXPECT_EQ(m_Listener.answered.load(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(ServiceFile("ArchivedEvents")));
}

TEST_F(DispatcherServiceTest, AForcedEventQueuedWhileShutdownDrainsIsStillPostedAndOthersAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartCollecting());
    DispatchEventData* event = DispatchEventData::Create(core::string("custom"), core::string("{\"e\":1}"));
    EXPECT_TRUE(m_Service.QueueEvent(event));
    // A running service's dispatcher has delivered what it had.
    m_Service.FlushEventQueue();
    ASSERT_TRUE(WaitFor([&] {
        m_Service.Tick();
        return m_Listener.answered.load() == 1;
    }));
    m_Listener.lastWords = &m_Service;
    ASSERT_TRUE(m_Service.Shutdown());
    EXPECT_EQ(m_Listener.drained.load(), 1);
    std::vector<std::string> bodies;
    for (const TestWebAttempt& attempt : TakeTestWebAttempts())
        bodies.push_back(attempt.body);
    EXPECT_EQ(bodies, std::vector<std::string>({"{\"header\":{\"h\":1},\"events\":{\"e\":1}}",
                                                "{\"header\":{\"h\":1},\"events\":{\"s\":1}}"}));
    // Once the service is down, neither a plain nor a forced event is taken.
    EXPECT_FALSE(m_Service.QueueEvent(event));
    DispatchEventData* forced = DispatchEventData::Create(core::string("stats"), core::string("{}"), kDispatchEventForce);
    EXPECT_FALSE(m_Service.QueueEvent(forced));
    forced->Release();
    event->Release();
}

TEST_F(DispatcherServiceTest, StatisticsBeginWithTheConfigurationFiguresAndHoldEveryKey)
{
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    JSONWrite writer;
    m_Service.WriteStats(writer);
    core::string text;
    writer.OutputToString(text);
    const std::string json = text.c_str();
    EXPECT_EQ(json.rfind("{\"config_response\":0,\"config_time_in_ms\":0,\"archived_recent_containers\":0,", 0), 0u) << json;
    for (const char* key : {"\"queued_events\":0", "\"queued_event_names\":{}", "\"found_past_containers\":0",
                            "\"response\":{}", "\"last_response\":0}"})
        EXPECT_NE(json.find(key), std::string::npos) << key;
}

// Over libcurl and the shell's URL layer to a loopback server of the test's own.
// Each restart's copy reaches the dispatcher on the job thread while the
// main thread resets the schedule: the reset reads the interval the job
// published, never the copy it is replacing.
TEST_F(DispatcherServiceTest, AResetBesideRestartsTakesTheFirstIntervalOfTheScheduleLastApplied)
{
    SetTestWebScript([](const TestWebAttempt&) { return WebAnswer(503); });
    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    ASSERT_TRUE(m_Service.StartProducer(core::string("{\"h\":1}"), 1, 0));
    DispatchConfig config;
    config.format1URL = "http://collect.test/v1";
    config.retryIntervalsSeconds.push_back(300);
    ASSERT_TRUE(m_Service.StartDispatcher(config, WebRequestRestHeaderMap()));
    DispatchEventData* event = DispatchEventData::Create(core::string("custom"), core::string("{\"a\":1}"));
    EXPECT_TRUE(m_Service.QueueEvent(event));
    event->Release();
    DataDispatcher& dispatcher = m_Service.GetDispatcher();
    ASSERT_TRUE(WaitFor([&] { return dispatcher.GetWaitLength() == 300; })) << "the refused post waits";
    for (int32_t restart = 0; restart < 200; ++restart)
    {
        config.retryIntervalsSeconds.clear();
        for (int32_t i = 0; i <= restart % 7; ++i)
            config.retryIntervalsSeconds.push_back(400 + restart);
        ASSERT_TRUE(m_Service.StartDispatcher(config, WebRequestRestHeaderMap()));
        m_Service.ResetRetrySchedule();
    }
    EXPECT_TRUE(WaitFor([&] {
        m_Service.ResetRetrySchedule();
        return dispatcher.GetWaitLength() == 599;
    }));
}

class DispatcherServiceDeliveryTest : public DispatcherServiceTest
{
protected:
    void SetUp() override
    {
        DispatcherServiceTest::SetUp();
        SetWebRequestTransportFactoryForTests(nullptr);
        InstallWebRequestShellFunctions();
    }
    void TearDown() override
    {
        DispatcherServiceTest::TearDown();
        SetWebRequestShellFunctions(nullptr);
    }
};

TEST_F(DispatcherServiceDeliveryTest, ArchivedAndNewEventsArriveAndARetriedBodyIsResentUnchanged)
{
    const int answers[] = {200, 503, 200};
    std::atomic<int> served{0};
    LoopbackHTTPServer server([&](const std::string&) {
        const int index = served.fetch_add(1);
        const int status = index < 3 ? answers[index] : 200;
        return LoopbackAnswer{LoopbackHTTPServer::Response(status, status == 200 ? "OK" : "Busy", "")};
    });
    // What an earlier run left in the archive.
    const std::string archive = ServiceFile("ArchivedEvents");
    std::filesystem::create_directories(archive);
    for (const char* json : {"{\"old\":1}", "{\"old\":2}"})
    {
        EventContainer container;
        container.SetRoot(core::string(archive.c_str()));
        container.SetSessionHeader(core::string("{\"h\":1}"));
        container.AddEvent(core::string(json), 0);
        ASSERT_TRUE(container.Save());
    }

    ASSERT_TRUE(m_Service.Initialize(core::string("p1"), 0));
    DispatchConfig config;
    config.format1URL = server.Url("/collect").c_str();
    config.eventsPerRequest = 100;
    config.kilobytesPerRequest = 0;
    config.retryIntervalsSeconds.push_back(1);
    ASSERT_TRUE(m_Service.StartDispatcher(config, WebRequestRestHeaderMap()));
    ASSERT_TRUE(WaitFor([&] { return m_Listener.answered.load() == 1; }));
    ASSERT_TRUE(m_Service.StartProducer(core::string("{\"h\":1}"), 1, 0));
    DispatchEventData* event = DispatchEventData::Create(core::string("custom"), core::string("{\"new\":1}"));
    EXPECT_TRUE(m_Service.QueueEvent(event));
    event->Release();
    ASSERT_TRUE(WaitFor([&] {
        m_Service.Tick();
        return m_Listener.answered.load() == 3 && std::filesystem::is_empty(archive);
    }));
    ASSERT_TRUE(m_Service.Shutdown());

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(LoopbackHTTPServer::BodyOf(requests[0]), "{\"header\":{\"h\":1},\"events\":{\"old\":1},{\"old\":2}}");
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[0], "event_count"), "2");
    EXPECT_EQ(LoopbackHTTPServer::BodyOf(requests[1]), "{\"header\":{\"h\":1},\"events\":{\"new\":1}}");
    EXPECT_EQ(LoopbackHTTPServer::BodyOf(requests[2]), LoopbackHTTPServer::BodyOf(requests[1]));
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[1], "data_retry_count"), "1");
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[2], "data_retry_count"), "2");
    EXPECT_FALSE(LoopbackHTTPServer::HeaderOf(requests[1], "data_block_id").empty());
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[2], "data_block_id"),
              LoopbackHTTPServer::HeaderOf(requests[1], "data_block_id"));
    EXPECT_EQ(LoopbackHTTPServer::HeaderOf(requests[2], "Content-Type"), "application/json");
    EXPECT_TRUE(std::filesystem::is_empty(archive));
}
} // namespace DispatcherServiceTests
