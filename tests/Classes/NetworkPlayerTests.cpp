// The high-level networking end to end in the built quarn-player, all on
// 127.0.0.1. A probe client connects to a host this test runs, which opens a
// spawn phase, spawns the probe's template and closes the phase; its
// discovery component hears the broadcasts the test sends, and a screenshot
// shows the discovery GUI in the built-in skin. A probe client that loses
// that host parks its player and shows the host-lost panel. A server probe
// and a client probe in two players replicate through the real replication
// server: spawns, a move, a list change and the owner's transform updates.
// A host with two peers stops: the lower peer hosts on a new port and the
// other reconnects and gets its parked player back. The test's own host is
// removed at the end of each test that opens one.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <array>
#include <chrono>
#include <map>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "tests/Classes/NetworkPlayerSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
namespace fs = std::filesystem;

const char* const kNetworkManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41},
                      {"file": "globalgamemanagers.assets", "ref": 42}, {"file": "globalgamemanagers.assets", "ref": 43},
                      {"file": "globalgamemanagers.assets", "ref": 44}, {"file": "globalgamemanagers.assets", "ref": 45},
                      {"file": "globalgamemanagers.assets", "ref": 46}, {"file": "globalgamemanagers.assets", "ref": 47},
                      {"file": "globalgamemanagers.assets", "ref": 48}, {"file": "globalgamemanagers.assets", "ref": 49},
                      {"file": "globalgamemanagers.assets", "ref": 50}, {"file": "globalgamemanagers.assets", "ref": 51},
                      {"file": "quarn default resources", "ref": 12001}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.TextRenderingModule.dll",
                            "QuarnEngine.IMGUIModule.dll", "QuarnEngine.QuarnWebRequestModule.dll",
                            "QuarnEngine.QuarnWebRequestWWWModule.dll", "QuarnEngine.PYLNModule.dll", "QuarnEngine.Networking.dll",
                            "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kNetworkAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}, {"ref": 42}, {"ref": 43}, {"ref": 44}, {"ref": 45},
                                                             {"ref": 46}, {"ref": 47}, {"ref": 48}, {"ref": 49}, {"ref": 50}, {"ref": 51}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "NetworkClientProbe", "m_ClassName": "NetworkClientProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "NetworkDiscovery", "m_ClassName": "NetworkDiscovery",
        "m_Namespace": "QuarnEngine.Networking", "m_AssemblyName": "QuarnEngine.Networking.dll", "m_ExecutionOrder": 0}},
    {"id": 42, "class": "KavexScript", "fields": {"m_Name": "NetworkIdentity", "m_ClassName": "NetworkIdentity",
        "m_Namespace": "QuarnEngine.Networking", "m_AssemblyName": "QuarnEngine.Networking.dll", "m_ExecutionOrder": 0}},
    {"id": 43, "class": "KavexScript", "fields": {"m_Name": "SpawnedProbe", "m_ClassName": "SpawnedProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 44, "class": "KavexScript", "fields": {"m_Name": "HostLossProbe", "m_ClassName": "HostLossProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 45, "class": "KavexScript", "fields": {"m_Name": "NetworkMigrationManager", "m_ClassName": "NetworkMigrationManager",
        "m_Namespace": "QuarnEngine.Networking", "m_AssemblyName": "QuarnEngine.Networking.dll", "m_ExecutionOrder": 0}},
    {"id": 46, "class": "KavexScript", "fields": {"m_Name": "NetworkTransform", "m_ClassName": "NetworkTransform",
        "m_Namespace": "QuarnEngine.Networking", "m_AssemblyName": "QuarnEngine.Networking.dll", "m_ExecutionOrder": 0}},
    {"id": 47, "class": "KavexScript", "fields": {"m_Name": "ReplicatedValues", "m_ClassName": "ReplicatedValues",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 48, "class": "KavexScript", "fields": {"m_Name": "ReplicationServerProbe", "m_ClassName": "ReplicationServerProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 49, "class": "KavexScript", "fields": {"m_Name": "ReplicationClientProbe", "m_ClassName": "ReplicationClientProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 50, "class": "KavexScript", "fields": {"m_Name": "MigrationHostProbe", "m_ClassName": "MigrationHostProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}},
    {"id": 51, "class": "KavexScript", "fields": {"m_Name": "MigrationPeerProbe", "m_ClassName": "MigrationPeerProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

// The camera clears to (0.2, 0.4, 0.6); "Template" is inactive until spawned.
const std::string kCameraObjects = R"(
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},)";
const std::string kTemplateObjects = R"(
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Template", "m_IsActive": 0,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 22, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 42}}},
    {"id": 23, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 43}}})";

// "Network" carries the discovery component and the probe.
const std::string kNetworkLevel = "[" + kCameraObjects + R"(
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Network", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}}},
    {"id": 13, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}, "template": {"ref": 20}, "discovery": {"ref": 12}}},)" + kTemplateObjects + "]";

// "Network" carries the migration manager, its panels at (10, 300), and the
// host-loss probe.
const std::string kHostLossLevel = "[" + kCameraObjects + R"(
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Network", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 45},
        "m_MigrationEnabled": 1, "m_ShowPanels": 1, "m_PanelX": 10, "m_PanelY": 300}},
    {"id": 13, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 44}, "template": {"ref": 20}, "migration": {"ref": 12}}},)" +
                                    kTemplateObjects + "]";

// A replicated object: identity, transform sync and the probe's list of
// numbers (which sets the other two up).
std::string ReplicatedObject(int id, const std::string& name, bool active, const std::string& position)
{
    const std::string ref = std::to_string(id);
    auto component = [&](int offset, const std::string& script, const std::string& fields) {
        return R"(
    {"id": )" + std::to_string(id + offset) + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + ref +
               R"(}, "m_Enabled": 1, "m_Script": {"file": "globalgamemanagers.assets", "ref": )" + script + "}" + fields + "}}";
    };
    return R"(
    {"id": )" + ref + R"(, "class": "GameObject", "fields": {"m_Name": ")" + name + R"(", "m_IsActive": )" + (active ? "1" : "0") + R"(,
        "m_Component": [{"component": {"ref": )" + std::to_string(id + 1) + R"(}}, {"component": {"ref": )" + std::to_string(id + 2) +
           R"(}}, {"component": {"ref": )" + std::to_string(id + 3) + R"(}}, {"component": {"ref": )" + std::to_string(id + 4) + R"(}}]}},
    {"id": )" + std::to_string(id + 1) + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + ref + R"(}, "m_LocalPosition": )" +
           position + "}}," + component(2, "42", "") + "," +
           component(3, "46", "") + "," + component(4, "47", "");
}

// "Server" carries the server probe with its two objects, "Shared" at
// (1, 2, 3) and "Owned" at (-1, 0, 0); "Client" the client probe and its
// inactive "Template". Each probe acts only in the player given its file.
const std::string kReplicationLevel = "[" + kCameraObjects + R"(
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Server", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 48}, "shared": {"ref": 40}, "owned": {"ref": 50}}},
    {"id": 13, "class": "GameObject", "fields": {"m_Name": "Client", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 14}}, {"component": {"ref": 15}}]}},
    {"id": 14, "class": "Transform", "fields": {"m_GameObject": {"ref": 13}}},
    {"id": 15, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 13}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 49}, "template": {"ref": 20}}},)" +
                                      ReplicatedObject(20, "Template", false, R"({"x": 0, "y": 0, "z": 0})") + "," +
                                      ReplicatedObject(40, "Shared", true, R"({"x": 1, "y": 2, "z": 3})") + "," +
                                      ReplicatedObject(50, "Owned", true, R"({"x": -1, "y": 0, "z": 0})") + "]";

// "Host" carries the host probe, its migration manager and its two players
// "PlayerA" and "PlayerB"; "Peer" the peer probe, its own migration manager
// and its inactive "Template". Each probe acts only in the player given its
// file; no panels are drawn.
const std::string kMigrationLevel = "[" + kCameraObjects + R"(
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Host", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 45}, "m_MigrationEnabled": 1, "m_ShowPanels": 0}},
    {"id": 13, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 50}, "player0": {"ref": 40}, "player1": {"ref": 50},
        "migration": {"ref": 12}}},
    {"id": 14, "class": "GameObject", "fields": {"m_Name": "Peer", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 15}}, {"component": {"ref": 16}}, {"component": {"ref": 17}}]}},
    {"id": 15, "class": "Transform", "fields": {"m_GameObject": {"ref": 14}}},
    {"id": 16, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 14}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 45}, "m_MigrationEnabled": 1, "m_ShowPanels": 0}},
    {"id": 17, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 14}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 51}, "template": {"ref": 20}, "migration": {"ref": 16}}},)" +
                                    ReplicatedObject(20, "Template", false, R"({"x": 0, "y": 0, "z": 0})") + "," +
                                    ReplicatedObject(40, "PlayerA", true, R"({"x": 1, "y": 0, "z": 0})") + "," +
                                    ReplicatedObject(50, "PlayerB", true, R"({"x": 2, "y": 0, "z": 0})") + "]";

constexpr const char* kTemplateHash = "0123456789abcdef0123456789abcdef";
constexpr uint32_t kSpawnedId = 7;
const std::string kHeardPayload = "NetworkManager:127.0.0.1:7777";

// The discovery GUI's rows, in GUI pixels from the top left.
constexpr int kRowWidth = 200, kRowHeight = 20;
constexpr GUIRow kModeLabel{10, 40}, kStopButton{10, 64}, kHeardButton{10, 108};
// The host-lost panel at (10, 300): its label, the pick and the leave buttons.
constexpr GUIRow kLostLabel{10, 300}, kPickButton{10, 325}, kLeaveButton{10, 350};


// A framed message of the networking package: {u16 body size, i16 type}, body.
std::vector<uint8_t> Framed(int16_t type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes = {uint8_t(body.size()), uint8_t(body.size() >> 8), uint8_t(type), uint8_t(uint16_t(type) >> 8)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t bits = 0;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(bits >> (8 * i)));
}

// Spawn of the template as object 7 at (1, 2, 3), no state, no rotation.
std::vector<uint8_t> SpawnBody()
{
    std::vector<uint8_t> body = {uint8_t(kSpawnedId)};
    for (int i = 0; i < 16; ++i)
        body.push_back(uint8_t(std::stoi(std::string(kTemplateHash + 2 * i, 2), nullptr, 16)));
    for (float coordinate : {1.0f, 2.0f, 3.0f})
        AppendFloat(body, coordinate);
    body.push_back(0);
    body.push_back(0);
    for (float part : {0.0f, 0.0f, 0.0f, 1.0f})
        AppendFloat(body, part);
    return body;
}

// The package's packed unsigned integer: one byte up to 240, else 251 and
// four bytes.
void AppendPacked(std::vector<uint8_t>& bytes, uint32_t value)
{
    if (value <= 240)
        return bytes.push_back(uint8_t(value));
    bytes.push_back(251);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A peer record: connection id, address, port, host and "you" flags (the
// receiver sets its own), then its players as object id and controller id.
void AppendPeer(std::vector<uint8_t>& bytes, uint32_t connection, uint16_t port, bool isHost, const std::vector<uint32_t>& players)
{
    const std::string address = "127.0.0.1";
    AppendPacked(bytes, connection);
    bytes.insert(bytes.end(), {uint8_t(address.size()), 0});
    bytes.insert(bytes.end(), address.begin(), address.end());
    AppendPacked(bytes, port);
    bytes.insert(bytes.end(), {uint8_t(isHost), 0});
    AppendPacked(bytes, uint32_t(players.size()));
    for (uint32_t player : players)
    {
        AppendPacked(bytes, player);
        AppendPacked(bytes, 0);
    }
}

// The host's peer list as it tells connection `you`: the host with its
// listen port, then that client owning the spawned object as its player 0.
std::vector<uint8_t> PeerListBody(uint32_t you, uint16_t listenPort)
{
    std::vector<uint8_t> body;
    AppendPacked(body, you);
    body.insert(body.end(), {2, 0});
    AppendPeer(body, 0, listenPort, true, {});
    AppendPeer(body, you, 0, false, {kSpawnedId});
    return body;
}

class NetworkPlayerTest : public NetworkPlayerProcessTest
{
protected:
    void TearDown() override
    {
        if (m_Broadcaster >= 0)
            close(m_Broadcaster);
        PYLNManager::Cleanup();
        NetworkPlayerProcessTest::TearDown();
    }
    // The test's host, configured as the client's default topology: channel 0
    // reliable sequenced, 1 unreliable. Returns its id, -1 on failure.
    int32_t AddTestHost(uint16_t& port)
    {
        PYLNManager::InitializeClass();
        PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
        ConnectionConfig config;
        config.SetPacketSize(1440);
        config.AddChannel(uint8_t(QosType::ReliableSequenced));
        config.AddChannel(uint8_t(QosType::Unreliable));
        HostTopology topology(config, 1);
        const int32_t host = library.AddHost(topology, "127.0.0.1", 0, 0, 0);
        if (host >= 0)
            port = static_cast<PYLNHost*>(library.GetHostTable().GetActiveHost(host))->GetPort();
        return host;
    }
    // Starts the player on `data` with `probeText` as the probe's file in
    // its persistent data folder, screenshot at frame 6, and pumps `host`
    // until the player exits (at most 90 s), calling `onTick` before each
    // event and `onEvent` with each one. Removes the host; false when the
    // player did not start or did not exit cleanly.
    bool RunProbePlayer(int32_t host, const std::string& data, const std::string& probeFile, const std::string& probeText,
                        const std::function<void()>& onTick, const std::function<void(NetworkEventType, int32_t)>& onEvent)
    {
        const pid_t child = StartProbePlayer("", data, probeFile, probeText, {"--frames", "60", "--screenshot-at", "6", Shot()});
        PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
        bool exited = child == 0;
        int status = 0;
        std::vector<char> buffer(1500);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!exited && std::chrono::steady_clock::now() < deadline)
        {
            onTick();
            int32_t fromHost = -1, connection = 0, channel = 0, size = 0;
            NetworkError error = NetworkError::Ok;
            const NetworkEventType type = library.PopData(&fromHost, &connection, &channel, buffer.data(), int32_t(buffer.size()), &size, &error);
            onEvent(type, connection);
            if (type == NetworkEventType::NoEvent)
            {
                exited = waitpid(child, &status, WNOHANG) == child;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (child != 0 && !exited)
            waitpid(child, &status, 0);
        EXPECT_TRUE(library.RemoveHost(host));
        return child != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Sends framed messages on channel 0.
    static void SendAll(int32_t host, int32_t connection, const std::vector<std::vector<uint8_t>>& messages)
    {
        PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
        for (const std::vector<uint8_t>& message : messages)
        {
            NetworkError error = NetworkError::Ok;
            EXPECT_TRUE(library.Send(host, connection, 0, message.data(), int32_t(message.size()), &error)) << int(error);
        }
    }
    int m_Broadcaster = -1;
};

TEST_F(NetworkPlayerTest, AProbeClientGetsItsTemplateSpawnedInAPhaseAndItsDiscoveryShowsTheHeardGame)
{
    const std::string data = BuildScene(GUISceneSources(kNetworkManagers, kNetworkAssets, kNetworkLevel));
    ASSERT_FALSE(data.empty());

    uint16_t port = 0;
    const int32_t host = AddTestHost(port);
    ASSERT_GE(host, 0);

    // The broadcaster: a plain socket on loopback sending discovery packets
    // with the discovery component's default credentials, to the port the
    // probe's discovery bound (it listens on port 0 and prints the port).
    uint16_t discoveryPort = 0;
    m_Broadcaster = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(m_Broadcaster, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    socklen_t fromLength = sizeof from;
    getsockname(m_Broadcaster, reinterpret_cast<sockaddr*>(&from), &fromLength);
    std::vector<uint8_t> payload;
    for (char c : kHeardPayload)
        payload.insert(payload.end(), {uint8_t(c), 0});
    std::vector<uint8_t> packet(PYLNPacketFormat::kBroadcastHeaderSize + payload.size());
    const uint32_t packetSize = PYLNPacketFormat::WriteBroadcastDiscovery(packet.data(), packet.size(), ntohs(from.sin_port), PYLNPacketFormat::BroadcastCredentials{2225, 1, 1},
                                                        payload.data(), uint32_t(payload.size()));
    ASSERT_GT(packetSize, 0u);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // On the probe's connect: phase start, the spawn, phase end. Broadcast
    // every 20 ms until the player has gone.
    bool connected = false;
    auto nextBroadcast = std::chrono::steady_clock::now();
    const std::string probeText = "127.0.0.1 " + std::to_string(port) + " 0 " + kTemplateHash;
    const std::string listeningOn = "probe Network: connecting, discovery listening on ";
    const bool clean = RunProbePlayer(
        host, data, "network-probe.txt", probeText,
        [&] {
            if (std::chrono::steady_clock::now() < nextBroadcast)
                return;
            if (discoveryPort == 0)
            {
                const std::string out = ReadWholeFile(Output());
                const size_t at = out.find(listeningOn);
                if (at == std::string::npos || out.find('\n', at) == std::string::npos)
                    return;
                discoveryPort = uint16_t(std::atoi(out.c_str() + at + listeningOn.size()));
                to.sin_port = htons(discoveryPort);
            }
            sendto(m_Broadcaster, packet.data(), packetSize, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            nextBroadcast += std::chrono::milliseconds(20);
        },
        [&](NetworkEventType type, int32_t connection) {
            if (type != NetworkEventType::ConnectEvent || connected)
                return;
            connected = true;
            SendAll(host, connection, {Framed(12, {0}), Framed(3, SpawnBody()), Framed(12, {1})});
        });
    const std::string out = ReadWholeFile(Output());
    ASSERT_TRUE(clean) << out << ReadWholeFile(Output() + ".errors");
    EXPECT_TRUE(connected);
    ASSERT_NE(discoveryPort, 0) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "connecting,"), std::vector<std::string>{"discovery listening on " + std::to_string(discoveryPort)}) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "client"), std::vector<std::string>{"connected"}) << out;
    // The sender as the transport names it (an IPv4 address, possibly in its
    // IPv6-mapped form) and the payload.
    const std::vector<std::string> heard = ProbeLines(out, "Network", "heard");
    ASSERT_EQ(heard.size(), 1u) << out;
    EXPECT_TRUE(heard[0] == "127.0.0.1 " + kHeardPayload || heard[0] == "::ffff:127.0.0.1 " + kHeardPayload) << heard[0];
    EXPECT_EQ(ProbeLines(out, "Network", "starts"), std::vector<std::string>{"on client 1"}) << out;
    EXPECT_EQ(ProbeLines(out, "Template(Clone)", "start"), std::vector<std::string>{"on client 7 at 1 2 3"}) << out;

    PNGPicture picture;
    std::string pictureError;
    ASSERT_TRUE(ReadPNGForTests(Shot(), picture, pictureError)) << pictureError;
    ASSERT_TRUE(picture.rgba8);
    EXPECT_GT(BrightPixels(picture, kModeLabel), 20u) << "the mode label's letters";
    // Each button's fill, the commonest colour inside its frame, is the
    // built-in skin's button colour, the same for both and not the camera's.
    const RGB stop = CommonestColor(picture, kStopButton);
    const RGB heardFill = CommonestColor(picture, kHeardButton);
    EXPECT_EQ(stop, heardFill);
    EXPECT_NE(stop, (RGB{51, 102, 153}));
    EXPECT_TRUE(IsColor(picture.Pixel(uint32_t(kStopButton.x + 8), uint32_t(kStopButton.y + kRowHeight / 2)), stop[0], stop[1], stop[2]))
        << "the stop button's fill left of its caption";
    for (const GUIRow& row : {kModeLabel, kStopButton, kHeardButton})
    {
        const uint8_t* beside = picture.Pixel(uint32_t(row.x + kRowWidth + 10), uint32_t(row.y + kRowHeight / 2));
        EXPECT_TRUE(IsColor(beside, 51, 102, 153)) << row.y << ": " << int(beside[0]) << "," << int(beside[1]) << "," << int(beside[2]);
    }
}

// The host spawns the probe's player, sends the peer list and, once the probe
// has it, drops the connection: the probe's migration manager parks the
// player and shows the host-lost panel.
TEST_F(NetworkPlayerTest, AProbeClientThatLosesItsHostParksItsPlayerAndShowsTheHostLostPanel)
{
    const std::string data = BuildScene(GUISceneSources(kNetworkManagers, kNetworkAssets, kHostLossLevel));
    ASSERT_FALSE(data.empty());
    uint16_t port = 0;
    const int32_t host = AddTestHost(port);
    ASSERT_GE(host, 0);
    PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();

    // On the probe's connect: phase start, the spawn, phase end and the peer
    // list; once the probe has printed the list, the connection is dropped.
    int32_t client = -1;
    bool dropped = false;
    const bool clean = RunProbePlayer(
        host, data, "host-loss-probe.txt", "127.0.0.1 " + std::to_string(port) + " " + kTemplateHash, [] {},
        [&](NetworkEventType type, int32_t connection) {
            if (type == NetworkEventType::ConnectEvent && client == -1)
            {
                client = connection;
                SendAll(host, connection, {Framed(12, {0}), Framed(3, SpawnBody()), Framed(12, {1}), Framed(11, PeerListBody(uint32_t(client), port))});
            }
            if (client != -1 && !dropped && ReadWholeFile(Output()).find("probe Network: peers ") != std::string::npos)
            {
                dropped = true;
                NetworkError error = NetworkError::Ok;
                EXPECT_TRUE(library.Disconnect(host, client, &error)) << int(error);
            }
        });
    const std::string out = ReadWholeFile(Output());
    ASSERT_TRUE(clean) << out << ReadWholeFile(Output() + ".errors");
    EXPECT_TRUE(dropped) << out;
    EXPECT_EQ(ProbeLines(out, "Template(Clone)", "start"), std::vector<std::string>{"on client 7 at 1 2 3"}) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "client"), std::vector<std::string>{"connected"}) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "peers"), std::vector<std::string>{"2 as connection " + std::to_string(client)}) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "host"), std::vector<std::string>{"lost, migration goes on"}) << out;
    EXPECT_EQ(ProbeLines(out, "Network", "parked"), std::vector<std::string>{"object 7 yes"}) << out;

    PNGPicture picture;
    std::string pictureError;
    ASSERT_TRUE(ReadPNGForTests(Shot(), picture, pictureError)) << pictureError;
    ASSERT_TRUE(picture.rgba8);
    EXPECT_GT(BrightPixels(picture, kLostLabel), 20u) << "the host-lost label's letters";
    const RGB pick = CommonestColor(picture, kPickButton);
    EXPECT_EQ(pick, CommonestColor(picture, kLeaveButton));
    EXPECT_NE(pick, (RGB{51, 102, 153}));
    for (const GUIRow& row : {kLostLabel, kPickButton, kLeaveButton})
    {
        const uint8_t* beside = picture.Pixel(uint32_t(row.x + kRowWidth + 10), uint32_t(row.y + kRowHeight / 2));
        EXPECT_TRUE(IsColor(beside, 51, 102, 153)) << row.y << ": " << int(beside[0]) << "," << int(beside[1]) << "," << int(beside[2]);
    }
    // Nothing of the panel below its leave button.
    const uint8_t* below = picture.Pixel(uint32_t(kLeaveButton.x + kRowWidth / 2), uint32_t(kLeaveButton.y + kRowHeight + 15));
    EXPECT_TRUE(IsColor(below, 51, 102, 153));
}
// Two players on 127.0.0.1: the server probe's player runs the replication
// server, the client probe's player joins it. The client gets the spawn
// phase with the shared object, then its own object; the server's move of
// the shared object by (3, 0, 0) and its list's Add(5) reach the client, and
// the client's move of its own object (type 6) moves the server's copy.
TEST_F(NetworkPlayerTest, AProbeClientFollowsTheServersObjectAndListAndMovesTheServersCopyOfItsOwn)
{
    const std::string data = BuildScene(GUISceneSources(kNetworkManagers, kNetworkAssets, kReplicationLevel));
    ASSERT_FALSE(data.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const pid_t server = StartProbePlayer("server-", data, "replication-server-probe.txt", std::string("0 ") + kTemplateHash, kUnboundFrames);
    ASSERT_NE(server, 0);
    const uint16_t port = AwaitPort("server-", "probe Server: server listening on ", server, deadline);
    const bool listening = port != 0;
    const pid_t client = listening ? StartProbePlayer("client-", data, "replication-client-probe.txt",
                                                      "127.0.0.1 " + std::to_string(port) + " " + kTemplateHash, kUnboundFrames)
                                   : 0;
    const bool clean = AwaitCleanExits({server, client}, deadline);
    const std::string serverOut = ReadWholeFile(Output("server-")), clientOut = ReadWholeFile(Output("client-"));
    const std::string both = Outputs({"server-", "client-"});
    ASSERT_TRUE(listening && clean) << both;

    EXPECT_EQ(ProbeLines(serverOut, "Server", "server"),
              (std::vector<std::string>{"listening on " + std::to_string(port), "spawned for connection 1", "owned copy at -1 2 0", "client left"}))
        << both;
    // The client's messages in order: the phase around the shared object's
    // spawn, then its own object's spawn outside any phase.
    std::vector<std::string> phasesAndSpawns;
    std::istringstream lines(clientOut);
    for (std::string line; std::getline(lines, line);)
        for (const char* prefix : {"probe Client: phase ", "probe Client: spawn ", "probe Template(Clone): start on client "})
            if (line.find(prefix) != std::string::npos)
                phasesAndSpawns.push_back(line.substr(line.find(prefix) + 6));
    ASSERT_EQ(phasesAndSpawns.size(), 6u) << both;
    EXPECT_EQ(phasesAndSpawns[0], "Client: phase 0");
    EXPECT_EQ(phasesAndSpawns[1].rfind("Client: spawn ", 0), 0u) << phasesAndSpawns[1];
    const std::string sharedId = phasesAndSpawns[1].substr(std::string("Client: spawn ").size());
    EXPECT_EQ(phasesAndSpawns[2], "Template(Clone): start on client " + sharedId + " at 1 2 3");
    EXPECT_EQ(phasesAndSpawns[3], "Client: phase 1");
    EXPECT_EQ(phasesAndSpawns[4].rfind("Template(Clone): start on client ", 0), 0u) << phasesAndSpawns[4];
    const std::string ownedId = phasesAndSpawns[4].substr(std::string("Template(Clone): start on client ").size(), sharedId.size());
    EXPECT_NE(ownedId, sharedId);
    EXPECT_EQ(phasesAndSpawns[4], "Template(Clone): start on client " + ownedId + " at -1 0 0");
    EXPECT_EQ(phasesAndSpawns[5], "Client: spawn " + ownedId);
    EXPECT_EQ(ProbeLines(clientOut, "Client", "client"),
              (std::vector<std::string>{"connected", "moved " + ownedId + " to -1 2 0", "sees " + sharedId + " at 4 2 3", "list 5"}))
        << both;
}
// Loopback host migration: a host with two peers sends them the peer list and
// stops. The peer with the lower connection id promotes itself on a new port;
// the other reconnects to it and gets its parked player back (message 47).
TEST_F(NetworkPlayerTest, WhenTheHostStopsTheLowerPeerHostsOnANewPortAndTheOtherGetsItsParkedPlayerBack)
{
    const std::string data = BuildScene(GUISceneSources(kNetworkManagers, kNetworkAssets, kMigrationLevel));
    ASSERT_FALSE(data.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const pid_t host = StartProbePlayer("host-", data, "migration-host-probe.txt", std::string("0 ") + kTemplateHash, kUnboundFrames);
    ASSERT_NE(host, 0);
    // The first peer connects before the second starts, so it has the lower id.
    const uint16_t port = AwaitPort("host-", "probe Host: host listening on ", host, deadline);
    const std::string peerText = "127.0.0.1 " + std::to_string(port) + " " + kTemplateHash;
    const pid_t first = port != 0 ? StartProbePlayer("first-", data, "migration-peer-probe.txt", peerText, kUnboundFrames) : 0;
    const bool firstConnected = first != 0 && AwaitOutput("first-", "peer connected", first, deadline);
    const pid_t second = firstConnected ? StartProbePlayer("second-", data, "migration-peer-probe.txt", peerText, kUnboundFrames) : 0;
    // The promoted peer names the port it hosts on; the other waits for it.
    const uint16_t newPort = second != 0 ? AwaitPort("first-", "probe Peer: peer hosts on port ", first, deadline) : 0;
    if (newPort != 0)
        std::ofstream(fs::path(m_Root) / "second-library" / "Documents" / "migration-new-port.txt") << newPort << "\n";
    const bool clean = AwaitCleanExits({host, first, second}, deadline);
    const std::string all = Outputs({"host-", "first-", "second-"});
    ASSERT_TRUE(clean) << all;

    ASSERT_NE(newPort, 0) << all;
    EXPECT_NE(newPort, port);
    EXPECT_EQ(ProbeLines(ReadWholeFile(Output("host-")), "Host", "host"),
              (std::vector<std::string>{"listening on " + std::to_string(port), "sent the peer list", "stops"}))
        << all;
    const std::vector<std::string> firstLines = ProbeLines(ReadWholeFile(Output("first-")), "Peer", "peer");
    const std::vector<std::string> secondLines = ProbeLines(ReadWholeFile(Output("second-")), "Peer", "peer");
    ASSERT_EQ(firstLines.size(), 5u) << all;
    ASSERT_EQ(secondLines.size(), 6u) << all;
    EXPECT_EQ((std::vector<std::string>(firstLines.begin(), firstLines.begin() + 4)),
              (std::vector<std::string>{"connected", "has 2 peers as connection 1", "lost the host, migration goes on",
                                        "hosts on port " + std::to_string(newPort)}))
        << all;
    EXPECT_EQ((std::vector<std::string>(secondLines.begin(), secondLines.begin() + 5)),
              (std::vector<std::string>{"connected", "has 2 peers as connection 2", "lost the host, migration goes on", "reconnects to connection 1",
                                        "asks for its player as connection 2"}))
        << all;
    // The same object: the second peer's player on the old host.
    const std::string restored = firstLines[4], back = secondLines[5];
    ASSERT_EQ(back.rfind("has its player back: object ", 0), 0u) << all;
    const std::string object = back.substr(std::string("has its player back: object ").size());
    EXPECT_EQ(restored.rfind("restored object " + object + " as player 0 of connection ", 0), 0u) << restored;
}
} // namespace
