// Performance reporting end to end in the built quarn-player: a game of the
// test's own with connect settings (analytics in test mode, performance
// reporting on) whose URLs name a loopback server of the test's. The
// server's configuration enables the rendering-information event and the
// frame-time event with a short period; a probe loads a second scene and
// quits. The uploads must carry both events. Nothing leaves loopback.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/Classes/ProbePlayerSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"

namespace
{
namespace fs = std::filesystem;

// Ids 32 and 33 are shared by hand: the preload list here, m_Scripts in the managers and the two
// calls of PerformanceProbeLevel all name them, so a changed id has to change in each of those
// places.
const char* const kPerformanceReportingAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}, {"ref": 33}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "AnalyticsLoadProbe", "m_ClassName": "AnalyticsLoadProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 33, "class": "KavexScript", "fields": {"m_Name": "AnalyticsQuitProbe", "m_ClassName": "AnalyticsQuitProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

// One object carrying the script of that asset id.
std::string PerformanceProbeLevel(int scriptRef)
{
    // Only the script reference names a file, because the script lives in the assets; the plain
    // refs 1 to 3 point inside the level itself. Both levels can therefore use the same ids 1 to
    // 4. For scriptRef 32 the joined text reads "ref": 32.
    return R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Probe", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": )" +
           std::to_string(scriptRef) + R"(}}},
    {"id": 4, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";
}

// Both parameters are strings, so swapped arguments still compile; the configuration URL comes
// first here although the JSON below writes the event URL first.
std::string PerformanceReportingManagers(const std::string& configUrl, const std::string& eventUrl)
{
    // The URLs are pasted in without JSON escaping, so they must hold no quotes or backslashes.
    // m_AssemblyNames and m_AssemblyTypes have three entries each, to be kept at equal length.
    return R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}, {"file": "globalgamemanagers.assets", "ref": 33}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/First.quarn", "Assets/Scenes/Second.quarn"]}},
    {"id": 18, "class": "QuarnConnectSettings", "fields": {"m_Enabled": true, "m_TestMode": true,
        "m_EventUrl": ")" + eventUrl + R"(", "m_ConfigUrl": ")" + configUrl + R"(",
        "QuarnAnalyticsSettings": {"m_Enabled": true, "m_TestMode": true, "m_InitializeOnStartup": true},
        "PerformanceReportingSettings": {"m_Enabled": true}}}
])";
}

// The rendering-information event, and the frame-time event sampled every
// frame and sent every second; containers close after a second.
const char* const kServerConfig =
    R"({"connect":{"session":{"grouping":{"max_timeout_in_sec":1}},"events":{"limits":{)"
    R"("perf.renderingInfo.v3":{"enabled":true},)"
    R"("perf.framDeltaTimeMS.v1":{"enabled":true,"continuous_event_config":)"
    R"({"collector_name":"col_framDeltaTimeMS","interval":0,"period":1}}}}},"performance":{"enabled":true}})";

// Adds a two-scene content build to the probe fixture; the player's path and the scratch folder,
// m_Player and m_Root, come from the base.
class PerformanceReportingPlayerTest : public ProbePlayerTest
{
protected:
    PerformanceReportingPlayerTest() : ProbePlayerTest("analytics") {}

    // Writes the JSON sources, runs the content tool on them and returns the data folder's path.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; after a failed build the failure is recorded and the path is still
    // returned.
    std::string BuildTwoSceneData(const std::string& managers)
    {
        static const char* const kManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "sharedassets0.assets"},
        {"name": "level1", "source": "level1.json"},
        {"name": "sharedassets1.assets"}
    ]
})";
        const fs::path content = fs::path(m_Root) / "content";
        fs::create_directories(content);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before the tool is started.
        std::ofstream(content / "manifest.json") << kManifest;
        std::ofstream(content / "globalgamemanagers.json") << managers;
        std::ofstream(content / "globalgamemanagers.assets.json") << kPerformanceReportingAssets;
        // The order carries the scenario: level0 gets script 32, which loads the next scene, and
        // level1 gets script 33, which quits. Swapped, the run would start in the quitting scene.
        std::ofstream(content / "level0.json") << PerformanceProbeLevel(32);
        std::ofstream(content / "level1.json") << PerformanceProbeLevel(33);
        const fs::path data = fs::path(m_Root) / "bundle" / "Data";
        // The tool is looked up beside the player, so build/quarn-player leads to
        // build/quarn-content.
        const std::string tool = (fs::path(m_Player).parent_path() / "quarn-content").string();
        const PlayerChildRun built = SpawnPlayerChild(tool, {content.string(), data.string(), "--compression", "none"}, m_Root + "/built");
        EXPECT_EQ(built.status, 0) << built.output << built.errors;
        return data.string();
    }
};

TEST_F(PerformanceReportingPlayerTest, RenderingInformationOfTheSecondSceneAndTheFrameTimeEventAreUploaded)
{
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Requests other than the configuration one get a 200 with an empty body.
    LoopbackHTTPServer server([](const std::string& request) {
        const bool config = request.rfind("POST /config", 0) == 0;
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", config ? kServerConfig : "", "Content-Type: application/json\r\n")};
    });
    // The server has to exist before the content is built, since its URLs are written into the
    // managers.
    const std::string data = BuildTwoSceneData(PerformanceReportingManagers(server.Url("/config"), server.Url("/events")));
    ASSERT_FALSE(data.empty());
    const fs::path library = fs::path(m_Root) / "library";
    fs::create_directories(library / "Documents");

    const auto started = std::chrono::steady_clock::now();
    // 3000 frames is the upper limit of the run, should the quit not come earlier.
    const PlayerChildRun run =
        SpawnPlayerChild(m_Player, {"--frames", "3000", "--library", library.string(), data}, m_Root + "/stdout");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(run.status, 0) << DescribePlayerEnd(run) << run.output << run.errors;
    // Wall time of the whole child process, its start-up included; being an EXPECT, a slow run
    // still gets its uploads checked.
    EXPECT_LT(seconds, 30.0);

    // Read only after the child has ended, so the list holds what the whole run sent. The cap of
    // 20 catches a player that uploads every frame or keeps retrying.
    const std::vector<std::string> requests = server.Requests();
    EXPECT_LE(requests.size(), 20u);
    ASSERT_FALSE(requests.empty());
    // The configuration must be asked for before anything is uploaded.
    EXPECT_EQ(requests[0].rfind("POST /config", 0), 0u) << requests[0];
    // The bodies are joined because the events may be spread over several uploads in any order;
    // the newline keeps a match from spanning two bodies.
    std::string uploads;
    for (const std::string& request : requests)
    {
        if (request.rfind("POST /events", 0) == 0)
            uploads += LoopbackHTTPServer::BodyOf(request) + "\n";
    }
    EXPECT_NE(uploads.find(R"("type":"perf.renderingInfo.v3")"), std::string::npos) << uploads;
    // Matches exact text: the two keys must be adjacent, in this order and without spaces, which
    // ties the scene name to the same event.
    EXPECT_NE(uploads.find(R"("ctx_name":"scene_loaded_after_awake","ctx_scene":"Second")"), std::string::npos) << uploads;
    EXPECT_NE(uploads.find(R"("type":"perf.framDeltaTimeMS.v1")"), std::string::npos) << uploads;
}
} // namespace
