// Web requests end to end in the built quarn-player: a probe script reads a
// file through WWW and a file URL, then sends QuarnWebRequest.Get to a plain
// and a TLS server of the test's own on 127.0.0.1 (the test's CA given with
// --ca-bundle), and prints what came back. Nothing leaves loopback.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/Classes/ProbePlayerSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
namespace fs = std::filesystem;

// The web request modules are listed as a game that uses them lists them.
const char* const kWebManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.QuarnWebRequestModule.dll",
                            "QuarnEngine.QuarnWebRequestWWWModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}}
])";

// Id 32 is the script object. The preload list here, the script list in the managers and the
// behaviour in the level all refer to it by that number, so it has to change in all of them
// together.
const char* const kWebAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "WebProbe", "m_ClassName": "WebProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

// The object lists its two components and each component points back to it; both directions have
// to agree. The script lives in another file, so its reference carries the file name as well as
// the id.
const char* const kWebLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Web", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 32}}},
    {"id": 4, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";

class WebRequestPlayerTest : public ProbePlayerTest
{
protected:
    WebRequestPlayerTest() : ProbePlayerTest("web") {}
};

TEST_F(WebRequestPlayerTest, AProbeReadsAFileAndGetsFromAPlainAndATLSServerOnLoopback)
{
    TestCertificateAuthority authority("Quarn Player Web Test Root");
    const TestIssuedCertificate leaf = authority.Issue("localhost");
    // Makes a handler that gives the same answer whatever the request. It keeps only the pointer
    // to the body, so the body must outlive the server, as a string literal does.
    const auto answer = [](const char* body) {
        return [body](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", body, "Content-Type: text/plain\r\n")}; };
    };
    // The two bodies differ, so each printed line proves which server answered.
    LoopbackHTTPServer plain(answer("hello over http"));
    LoopbackHTTPServer secure(answer("hello over https"), leaf.certificateDer, leaf.keyDer);

    const std::string data = BuildData(kWebManagers, kWebAssets, kWebLevel);
    ASSERT_FALSE(data.empty());
    const fs::path library = fs::path(m_Root) / "library";
    fs::create_directories(library / "Documents");
    // The addresses come from the servers themselves, so both are constructed before the probe's
    // input file is written.
    const std::string plainUrl = plain.Url("/hello"), secureUrl = secure.Url("/hello");
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the player starts.
    std::ofstream(library / "Documents" / "web-probe.txt") << plainUrl << "\n" << secureUrl << "\n";
    const std::string bundle = m_Root + "/ca.pem";
    // Only the authority's certificate goes into the bundle; the leaf is left for the TLS server
    // to present.
    std::ofstream(bundle) << authority.CertificatePem();

    // Both requests have to finish within these 3000 frames, or their lines are missing from the
    // output.
    const PlayerChildRun run = SpawnPlayerChild(
        m_Player, {"--frames", "3000", "--library", library.string(), "--ca-bundle", bundle, data}, m_Root + "/stdout");
    ASSERT_EQ(run.status, 0) << DescribePlayerEnd(run) << run.output << run.errors;
    // The file's line breaks are printed as spaces: "a\nb\n" comes out as "a b ", hence the space
    // before the final newline.
    EXPECT_NE(run.output.find("probe Web: file " + plainUrl + " " + secureUrl + " \n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("probe Web: web " + plainUrl + " 200 ok hello over http\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("probe Web: web " + secureUrl + " 200 ok hello over https\n"), std::string::npos) << run.output;
    for (LoopbackHTTPServer* server : {&plain, &secure})
    {
        const std::vector<std::string> requests = server->Requests();
        // Exactly one request each rules out retries, and the assertion guards the indexing below.
        ASSERT_EQ(requests.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(requests[0].rfind("GET /hello HTTP/1.1\r\n", 0), 0u) << requests[0];
        // The leading line break ties the name to the start of a header line; the version's value
        // is left open.
        EXPECT_NE(requests[0].find("\r\nX-Quarn-Version: "), std::string::npos) << requests[0];
        EXPECT_NE(requests[0].find("\r\nContent-Length: 0\r\n"), std::string::npos) << requests[0];
    }
}
} // namespace
