// The transport end to end between two endpoints on loopback: a probe script
// in the built quarn-player starts the transport through the managed API and
// connects to a host this test runs on 127.0.0.1; they exchange a reliable
// and an unreliable message each way, the probe disconnects and the test's
// host sees it go. Nothing leaves loopback.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "tests/Classes/ProbePlayerSupport.h"

namespace
{
namespace fs = std::filesystem;

const char* const kTransportManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 32}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.QuarnWebRequestModule.dll",
                            "QuarnEngine.QuarnWebRequestWWWModule.dll", "QuarnEngine.PYLNModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"]}}
])";

const char* const kTransportAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 32}]}},
    {"id": 32, "class": "KavexScript", "fields": {"m_Name": "TransportProbe", "m_ClassName": "TransportProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

const char* const kTransportLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Transport", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 32}}},
    {"id": 4, "class": "LightmapSettings", "fields": {"m_GISettings": {"m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": false}}}
])";

class TransportPlayerTest : public ProbePlayerTest
{
protected:
    TransportPlayerTest() : ProbePlayerTest("transport") {}
    void TearDown() override
    {
        PYLNManager::Cleanup();
        ProbePlayerTest::TearDown();
    }
};

TEST_F(TransportPlayerTest, AProbeInThePlayerExchangesReliableAndUnreliableMessagesWithTheTestsHost)
{
    const std::string data = BuildData(kTransportManagers, kTransportAssets, kTransportLevel);
    ASSERT_FALSE(data.empty());

    // The test's host: the probe's configuration (the managed defaults, which
    // the checksum covers), channel 0 reliable, 1 unreliable.
    PYLNManager::InitializeClass();
    PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
    ConnectionConfig config;
    config.SetPacketSize(1440);
    config.AddChannel(uint8_t(QosType::Reliable));
    config.AddChannel(uint8_t(QosType::Unreliable));
    HostTopology topology(config, 1);
    const int32_t host = library.AddHost(topology, "127.0.0.1", 0, 0, 0);
    ASSERT_EQ(host, 0);
    const uint16_t port = static_cast<PYLNHost*>(library.GetHostTable().GetActiveHost(host))->GetPort();

    const fs::path library_folder = fs::path(m_Root) / "library";
    fs::create_directories(library_folder / "Documents");
    std::ofstream(library_folder / "Documents" / "transport-probe.txt") << "127.0.0.1 " << port << "\n";
    const std::string output = m_Root + "/stdout";
    const pid_t child =
        StartPlayerChild(m_Player, {"--frames", "6000", "--library", library_folder.string(), data}, output, output + ".errors");
    ASSERT_NE(child, 0);

    // Answer each message on its own channel; stop once the probe has gone.
    std::set<std::string> received;
    bool connected = false, disconnected = false, exited = false;
    int status = 0;
    std::vector<char> buffer(1500);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!disconnected && std::chrono::steady_clock::now() < deadline)
    {
        int32_t from = -1, connection = 0, channel = 0, size = 0;
        NetworkError error = NetworkError::Ok;
        const NetworkEventType type = library.PopData(&from, &connection, &channel, buffer.data(), int32_t(buffer.size()), &size, &error);
        if (type == NetworkEventType::NoEvent)
        {
            exited = exited || waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (type == NetworkEventType::ConnectEvent)
            connected = true;
        else if (type == NetworkEventType::DisconnectEvent)
            disconnected = true;
        else if (type == NetworkEventType::DataEvent)
        {
            const std::string text(buffer.data(), size_t(size));
            received.insert(std::to_string(channel) + " " + text);
            const std::string reply = text == "hello reliable" ? "reply reliable" : "reply unreliable";
            EXPECT_TRUE(library.Send(host, connection, channel, reply.data(), int32_t(reply.size()), &error)) << int(error);
        }
    }
    if (!exited)
        waitpid(child, &status, 0);
    const std::string out = ReadWholeFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << ReadWholeFile(output + ".errors");
    EXPECT_TRUE(connected);
    EXPECT_TRUE(disconnected) << "the test's host sees the probe go";
    EXPECT_EQ(received, (std::set<std::string>{"0 hello reliable", "1 hello unreliable"}));
    EXPECT_NE(out.find("probe Transport: connected\n"), std::string::npos) << out;
    EXPECT_NE(out.find("probe Transport: received 0 reply reliable\n"), std::string::npos) << out;
    EXPECT_NE(out.find("probe Transport: received 1 reply unreliable\n"), std::string::npos) << out;
    EXPECT_NE(out.find("probe Transport: disconnect ok\n"), std::string::npos) << out;
    EXPECT_TRUE(library.RemoveHost(host));
}
} // namespace
