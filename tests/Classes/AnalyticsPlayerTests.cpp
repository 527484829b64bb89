// Analytics end to end in the built quarn-player: a game of the test's own
// whose connect settings switch analytics on in test mode, with its URLs on
// a loopback server of the test's own. The server sees the configuration
// request, then the session's lifecycle events and, at quit, "appStop" and
// "dispatcherStats". A probe script sends a custom event at Start and
// prints its result, prints each RemoteSettings.Updated, and keeps the run
// going on the real clock until a little after the first. Nothing leaves
// loopback.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>
#include "tests/Classes/ProbePlayerSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
namespace fs = std::filesystem;

// Connect settings sit in manager slot 17 (content id 18). Test init mode 2
// deletes the service folder (stored values included) at start, 0 keeps it.
std::string AnalyticsManagers(const std::string& configUrl, const std::string& eventUrl, int initMode)
{
    return R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.QuarnAnalyticsModule.dll",
                            "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}},
    {"id": 18, "class": "QuarnConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": true, "m_TestInitMode": )" + std::to_string(initMode) + R"(,
        "m_EventUrl": ")" + eventUrl + R"(", "m_ConfigUrl": ")" + configUrl + R"(",
        "QuarnAnalyticsSettings": {"m_Enabled": true, "m_TestMode": true, "m_InitializeOnStartup": true}}}
])";
}

const char* const kAnalyticsAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "AnalyticsProbe", "m_ClassName": "AnalyticsProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

const char* const kAnalyticsLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Analytics", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 32}}},
    {"id": 4, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";

class AnalyticsPlayerTest : public ProbePlayerTest
{
protected:
    AnalyticsPlayerTest() : ProbePlayerTest("analytics") {}

    struct Run
    {
        std::vector<std::string> requests; // those the server saw during the run
        std::string output;
    };
    // One run over the kept library folder.
    Run Play(LoopbackHTTPServer& server, const std::string& data, const char* name)
    {
        const size_t before = server.Requests().size();
        const PlayerChildRun run = SpawnPlayerChild(
            m_Player, {"--frames", "3000", "--library", (fs::path(m_Root) / "library").string(), data}, m_Root + "/" + name);
        EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << run.output << run.errors;
        std::vector<std::string> requests = server.Requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        return {requests, run.output};
    }
    static size_t Occurrences(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // The "type" of every event a request carries, in order.
    static std::vector<std::string> TypesOf(const std::string& request)
    {
        static const std::regex type("\"type\":\"([^\"]+)\"");
        const std::string body = LoopbackHTTPServer::BodyOf(request);
        std::vector<std::string> types;
        for (std::sregex_iterator it(body.begin(), body.end(), type), end; it != end; ++it)
            types.push_back((*it)[1].str());
        return types;
    }
    // The event types of all uploads, in order.
    static std::vector<std::string> EventTypes(const std::vector<std::string>& requests)
    {
        std::vector<std::string> types;
        for (const std::string& request : requests)
            if (request.rfind("POST /events ", 0) == 0)
                for (const std::string& type : TypesOf(request))
                    types.push_back(type);
        return types;
    }
    // Each request's line and the event types it carries, for failure messages.
    static std::string Describe(const std::vector<std::string>& requests)
    {
        std::string text;
        for (const std::string& request : requests)
        {
            text += request.substr(0, request.find(" HTTP/"));
            for (const std::string& type : TypesOf(request))
                text += " " + type;
            text += "\n";
        }
        return text;
    }
    static size_t Count(const std::vector<std::string>& requests, const char* start)
    {
        size_t count = 0;
        for (const std::string& request : requests)
            count += request.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }
    // At quit: the stop, then the dispatcher's statistics, last.
    static bool EndsWithStopAndStatistics(const std::vector<std::string>& types)
    {
        return types.size() >= 2 && types[types.size() - 2] == "analytics.appStop.v1" &&
               types.back() == "analytics.dispatcherStats.v1";
    }
    static size_t Find(const std::vector<std::string>& types, const char* type)
    {
        return static_cast<size_t>(std::find(types.begin(), types.end(), type) - types.begin());
    }
};

TEST_F(AnalyticsPlayerTest, TheFirstRunConfiguresAndReportsTheInstallationAndTheSecondOnlyTheSession)
{
    // The configuration carries a "prefs" section, which RemoteSettings.Updated announces.
    LoopbackHTTPServer server([](const std::string& request) {
        const bool config = request.rfind("POST /config ", 0) == 0;
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", config ? R"({"prefs":{"probe":1}})" : "{}")};
    });
    const auto build = [&](int initMode) {
        return BuildData(AnalyticsManagers(server.Url("/config"), server.Url("/events"), initMode).c_str(),
                         kAnalyticsAssets, kAnalyticsLevel);
    };
    std::string data = build(2);
    ASSERT_FALSE(data.empty());

    const Run firstRun = Play(server, data, "first");
    const std::vector<std::string>& first = firstRun.requests;
    SCOPED_TRACE("first run:\n" + Describe(first));
    EXPECT_LE(first.size(), 20u);
    ASSERT_EQ(Count(first, "POST /config "), 1u);
    ASSERT_EQ(first[0].rfind("POST /config ", 0), 0u);
    const std::string header = LoopbackHTTPServer::BodyOf(first[0]);
    EXPECT_EQ(header.rfind("{\"common\":{\"appid\":\"", 0), 0u) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex("\"userid\":\"[0-9a-f]{32}\""))) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex("\"sessionid\":[0-9]+"))) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex("\"platformid\":[0-9]+"))) << header;
    const std::vector<std::string> types = EventTypes(first);
    const size_t start = Find(types, "analytics.appStart.v1");
    const size_t install = Find(types, "analytics.appInstall.v1");
    const size_t device = Find(types, "analytics.deviceInfo.v2");
    ASSERT_LT(start, types.size());
    EXPECT_EQ(install, start + 1);
    EXPECT_EQ(device, start + 2);
    // The probe's custom event, sent before the configuration arrived.
    EXPECT_NE(firstRun.output.find("probe Analytics: custom 0\n"), std::string::npos) << firstRun.output;
    EXPECT_EQ(Occurrences(firstRun.output, "probe Analytics: updated\n"), 1u) << firstRun.output;
    const size_t custom = Find(types, "analytics.custom.v1");
    ASSERT_LT(custom, types.size());
    std::string customBody;
    for (const std::string& request : first)
    {
        const std::vector<std::string> carried = TypesOf(request);
        if (std::find(carried.begin(), carried.end(), "analytics.custom.v1") != carried.end())
            customBody = LoopbackHTTPServer::BodyOf(request);
    }
    EXPECT_TRUE(std::regex_search(customBody, std::regex(
        R"(\{"type":"analytics\.custom\.v1","msg":\{"custom_params":\{"a":1,"b":"x"\},"ts":[0-9]+,("t_since_start":[0-9]+,)?"name":"probe"\}\})")))
        << customBody;
    EXPECT_TRUE(EndsWithStopAndStatistics(types));
    // The device the run drew with, named as its driver names itself; this
    // Data lists no graphics APIs, so the shell chose OpenGL ES 2 (type 8).
    std::string deviceBody;
    for (const std::string& request : first)
    {
        const std::vector<std::string> carried = TypesOf(request);
        if (std::find(carried.begin(), carried.end(), "analytics.deviceInfo.v2") != carried.end())
            deviceBody = LoopbackHTTPServer::BodyOf(request);
    }
    EXPECT_TRUE(std::regex_search(deviceBody, std::regex(R"("gfx_api":8[,}])"))) << deviceBody;
    for (const char* text : {"gfx_name", "gfx_vendor", "gfx_ver", "gfx_driver"})
        EXPECT_TRUE(std::regex_search(deviceBody, std::regex(std::string("\"") + text + "\":\"[^\"]+\""))) << text << " in " << deviceBody;

    // The same game, now keeping what the first run stored (init mode 2
    // would delete it at start).
    data = build(0);
    ASSERT_FALSE(data.empty());
    const Run secondRun = Play(server, data, "second");
    const std::vector<std::string>& second = secondRun.requests;
    SCOPED_TRACE("second run:\n" + Describe(second));
    EXPECT_LE(second.size(), 20u);
    EXPECT_EQ(Count(second, "POST /config "), 1u);
    const std::vector<std::string> again = EventTypes(second);
    EXPECT_LT(Find(again, "analytics.appStart.v1"), again.size());
    EXPECT_EQ(Find(again, "analytics.appInstall.v1"), again.size());
    EXPECT_EQ(Find(again, "analytics.deviceInfo.v2"), again.size());
    EXPECT_TRUE(EndsWithStopAndStatistics(again));
}

// The game's own Data keeps analytics off: a run over it, with every web
// request of the process sent through a proxy the test listens as, makes no
// request and leaves no analytics folder in the library.
TEST(AnalyticsGamePlayer, TheGamesOwnDataWithAnalyticsOffContactsNothing)
{
    const char* player = std::getenv("QUARN_PLAYER");
    const char* data = std::getenv("QUARN_PLAYER_DATA");
    if (!player || !data)
        GTEST_SKIP() << "QUARN_PLAYER and QUARN_PLAYER_DATA name the built player and its Data folder";
    char pattern[] = "/tmp/quarn-analytics-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    LoopbackHTTPServer proxy([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(503, "Unavailable", "")}; });
    const std::string through = "http://127.0.0.1:" + std::to_string(proxy.Port());
    std::vector<std::string> variables;
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        variables.push_back(std::string(name) + "=" + through);
    for (char** at = environ; *at; ++at)
    {
        const std::string entry = *at;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = name == "no_proxy" || name == "NO_PROXY";
        for (const std::string& set : variables)
            replaced = replaced || set.rfind(name + "=", 0) == 0;
        if (!replaced)
            variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& text : variables)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const fs::path library = root / "library";
    const PlayerChildRun run = SpawnPlayerChild(player, {"--frames", "90", "--library", library.string(), data},
                                                (root / "output").string(), std::string(), envp.data());
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << run.output << run.errors;
    EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests().front().substr(0, 200);
    EXPECT_FALSE(fs::exists(library / "Documents/Quarn")) << "no analytics service folder";
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
} // namespace
