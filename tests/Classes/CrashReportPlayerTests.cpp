// Crash reporting end to end in the built quarn-player, against a server of
// the test's own on 127.0.0.1: a probe's repeated exception is posted at once
// and its repeats at shutdown; a player that crashes with a segmentation
// fault has its native crash posted by the next start over the same folders,
// and again by the start after when the server refused it.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "tests/Classes/ProbePlayerSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
namespace fs = std::filesystem;

// The managers of a game whose crash reporting posts to `url`.
std::string CrashManagers(const std::string& url)
{
    // The raw string is cut in two around the url: the first piece ends right after the opening
    // quote of m_EventUrl and the second begins with the closing one. The url goes in unescaped,
    // so it must hold no quote or backslash. The project id "proj-1" comes back twice in the
    // checks, in the request path and as the report's appid.
    return R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false, "cloudProjectId": "proj-1"}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}},
    {"id": 18, "class": "QuarnConnectSettings", "fields": {"CrashReportingSettings": {"m_Enabled": true, "m_EventUrl": ")" +
           url + R"("}}}
])";
}

// Object 32 here is the script that both the managers' m_Scripts and the level's m_Script point
// to, so the number has to agree in all three texts. The class name fills m_Name and m_ClassName
// alike.
std::string CrashAssets(const char* probeClass)
{
    // The first piece is wrapped in std::string because a raw literal and a const char* cannot be
    // joined with +.
    return std::string(R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": ")") +
           probeClass + R"(", "m_ClassName": ")" + probeClass + R"(",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";
}

// The level names its behaviour only through reference 32, so one level serves every probe:
// CrashAssets decides which class that reference means.
const char* const kCrashLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Crash", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 32}}},
    {"id": 4, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";

// Reports checks the count against this with an EXPECT, so a flood of posts fails the test but is
// still read through.
constexpr size_t kMostRequests = 20;

// One server lives through all the player runs of a test, so its requests add up from run to run
// and a report left by one run can be awaited from the next.
class CrashReportPlayerTest : public ProbePlayerTest
{
protected:
    // The handler reads m_Refusing anew for each request. A test can therefore switch between 503
    // and 200 from one run to the next without replacing the server.
    CrashReportPlayerTest()
        : ProbePlayerTest("crash"),
          m_Server([this](const std::string&) {
              return LoopbackAnswer{m_Refusing.load() ? LoopbackHTTPServer::Response(503, "Service Unavailable", "")
                                                      : LoopbackHTTPServer::Response(200, "OK", "")};
          })
    {
    }

    // Each run gets an output folder of its own, but all runs of a test share the "home" folder.
    // That sharing is what lets a later start find the crash an earlier one left behind.
    PlayerChildRun Run(const char* probeClass, const char* outputName)
    {
        const std::string data = BuildData(CrashManagers(m_Server.Url("")).c_str(), CrashAssets(probeClass).c_str(), kCrashLevel);
        // This is an EXPECT since gtest's ASSERT macros return without a value, which a function
        // returning a result does not allow.
        EXPECT_FALSE(data.empty());
        return SpawnPlayerChildWithDataHome(m_Player, {"--frames", "600", data}, m_Root + "/" + outputName, m_Root + "/home");
    }

    // Parses every request since the fixture was built, not just those of the latest run. Tests
    // that start the player several times must count cumulatively.
    std::vector<rapidjson::Document> Reports()
    {
        std::vector<rapidjson::Document> reports;
        const std::vector<std::string> requests = m_Server.Requests();
        EXPECT_LE(requests.size(), kMostRequests);
        for (const std::string& request : requests)
        {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix check. The closing line break rules out anything after the HTTP version.
            EXPECT_EQ(request.rfind("POST /api/v2/projects/proj-1/reports HTTP/1.1\r\n", 0), 0u) << request;
            EXPECT_EQ(LoopbackHTTPServer::HeaderOf(request, "Content-Type"), "application/json");
            const std::string body = LoopbackHTTPServer::BodyOf(request);
            // A Document can be moved but not copied, so it is built in place. The reference holds
            // only until the next emplace_back, which may move the vector's elements.
            rapidjson::Document& report = reports.emplace_back();
            report.Parse(body.c_str(), body.size());
            EXPECT_TRUE(report.IsObject()) << body;
        }
        return reports;
    }

    // The report must have a "log_messages" array, as rapidjson asserts on a missing member. The
    // texts are copied, so the result may outlive the report.
    static std::vector<std::string> LogLines(const rapidjson::Document& report)
    {
        std::vector<std::string> lines;
        for (const rapidjson::Value& line : report["log_messages"].GetArray())
            lines.push_back(line["message"].GetString());
        return lines;
    }

    // Set, the server refuses every report it is sent.
    std::atomic<bool> m_Refusing{false};
    // Declared after m_Refusing, so the flag exists before the server's handler can read it and is
    // destroyed only after the server.
    LoopbackHTTPServer m_Server;
};

TEST_F(CrashReportPlayerTest, AnExceptionThrownThreeTimesIsPostedAtOnceAndItsRepeatsAtShutdown)
{
    const PlayerChildRun run = Run("ExceptionProbe", "exceptions");
    ASSERT_EQ(run.status, 0) << DescribePlayerEnd(run) << run.output << run.errors;
    const std::vector<rapidjson::Document> reports = Reports();
    // An ASSERT, because the checks below index both reports.
    ASSERT_EQ(reports.size(), 2u) << run.output;
    for (const rapidjson::Document& report : reports)
    {
        ASSERT_TRUE(report.HasMember("managed_exception"));
        EXPECT_STREQ(report["managed_exception"]["type"].GetString(), "InvalidOperationException");
        EXPECT_NE(std::string(report["managed_exception"]["message"].GetString()).find("the plant is gone"), std::string::npos);
        EXPECT_STREQ(report["appid"].GetString(), "proj-1");
    }
    // The counters add up to the three throws: 1 for the report sent at once and 2 for the
    // repeats. The shared client_report_id ties the second to the first.
    EXPECT_EQ(reports[0]["counter"].GetUint(), 1u);
    EXPECT_EQ(reports[1]["counter"].GetUint(), 2u);
    EXPECT_STREQ(reports[1]["client_report_id"].GetString(), reports[0]["client_report_id"].GetString());
    const std::vector<std::string> lines = LogLines(reports[0]);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "exception probe started"), lines.end()) << run.output;
    size_t printed = 0;
    // Each search resumes one character past the last match, so the loop counts every occurrence
    // and ends at npos.
    for (size_t at = run.output.find("Uploading Crash Report\n"); at != std::string::npos; at = run.output.find("Uploading Crash Report\n", at + 1))
        ++printed;
    EXPECT_EQ(printed, 2u) << run.output;
}

TEST_F(CrashReportPlayerTest, ASegmentationFaultIsPostedByEachNextStartUntilTheServerTakesIt)
{
    const PlayerChildRun crashed = Run("CrashProbe", "crashed");
    ASSERT_EQ(crashed.signal, SIGSEGV) << DescribePlayerEnd(crashed) << crashed.output << crashed.errors;
    EXPECT_TRUE(m_Server.Requests().empty()) << "a crash posts nothing itself";
    const fs::path caches = fs::path(m_Root) / "home/quarn3d/Caches";

    // The server refuses the report: it waits on the device for the next start.
    m_Refusing = true;
    // "Probe" ends normally with status 0, so the report posted during this run stems from the
    // crash before it.
    const PlayerChildRun refused = Run("Probe", "refused");
    ASSERT_EQ(refused.status, 0) << DescribePlayerEnd(refused) << refused.output << refused.errors;
    ASSERT_EQ(Reports().size(), 1u) << refused.output;
    EXPECT_TRUE(fs::exists(caches / "CrashReports/crash-pending.qcr")) << refused.output;
    EXPECT_EQ(refused.output.find("CrashReporter: Successfully deleted pending crash report"), std::string::npos) << refused.output;

    m_Refusing = false;
    const PlayerChildRun next = Run("Probe", "next");
    ASSERT_EQ(next.status, 0) << DescribePlayerEnd(next) << next.output << next.errors;
    const std::vector<rapidjson::Document> reports = Reports();
    // The total of two is the refused post plus this one, which is why the new report is
    // reports[1].
    ASSERT_EQ(reports.size(), 2u) << next.output;
    const rapidjson::Document& report = reports[1];
    ASSERT_TRUE(report.HasMember("native_crash")) << next.output;
    EXPECT_FALSE(report.HasMember("managed_exception"));
    EXPECT_STREQ(report["native_crash"]["signal_name"].GetString(), "SIGSEGV");
    const rapidjson::Value& threads = report["native_crash"]["threads"];
    ASSERT_EQ(threads.Size(), 1u);
    EXPECT_TRUE(threads[0]["crashed"].GetBool());
    ASSERT_GT(threads[0]["frames"].Size(), 0u);
    EXPECT_EQ(threads[0]["frames"][0]["absolute_pc"].GetUint64(),
              reports[0]["native_crash"]["threads"][0]["frames"][0]["absolute_pc"].GetUint64())
        << "the refused crash, sent again";
    const std::vector<std::string> lines = LogLines(report);
    // The second search starts at the first hit, so it succeeds only if the last line comes after
    // the earlier one.
    const auto first = std::find(lines.begin(), lines.end(), "a line before the crash");
    ASSERT_NE(first, lines.end()) << next.output;
    EXPECT_NE(std::find(first, lines.end(), "the last line before the crash"), lines.end()) << "oldest first";
    EXPECT_NE(next.output.find("CrashReporter: Successfully deleted pending crash report after sending it: "), std::string::npos)
        << next.output;
    EXPECT_FALSE(fs::exists(caches / "CrashReports/crash-pending.qcr"));
    // The iterator throws when the folder is missing, so this loop also needs "CrashReporter" to
    // exist still. It is a different folder from "CrashReports", where the pending copy was kept.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(caches / "CrashReporter"))
        EXPECT_NE(entry.path().filename(), "live_report.qcr") << entry.path();
}
} // namespace
