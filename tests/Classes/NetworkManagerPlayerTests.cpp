// The network manager end to end in two built players on 127.0.0.1: both
// play one scene with a manager, its panel, two start points and a player
// template that carries an Animator and its NetworkAnimator. One player's
// event script presses h (host), the other's c (client). The client's
// screenshots show the panel's start block before it connects, then its
// status rows and both players' cubes at their start points, then its own
// cube where the host moved it; the client prints the animator parameter
// and the state hash the host set. The lobby's scene shows the lobby box and
// the seat rows of the host's and the client's lobby players. A manager
// whose online scene is a second scene takes both players there: the
// client's frame shows that scene and its player at a start point of it.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Classes/NetworkPlayerSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace NetworkManagerPlayerTests
{
namespace fs = std::filesystem;

// The bundle's extra scripts from 48 on: none, the lobby's manager and
// player, or the manager whose client prints its scene-loaded hook (with
// the online scene "Online" as the bundle's second scene).
enum class ManagerBundle
{
    Plain,
    Lobby,
    OnlineScene,
};

// The last script id of the bundle.
int LastScript(ManagerBundle bundle)
{
    return bundle == ManagerBundle::Lobby ? 49 : bundle == ManagerBundle::OnlineScene ? 48 : 47;
}

// The managers of the bundle, whose scripts are 40 up to its last id.
std::string ManagerManagers(ManagerBundle bundle)
{
    const int lastScript = LastScript(bundle);
    std::string scripts;
    for (int id = 40; id <= lastScript; ++id)
        scripts += R"({"file": "globalgamemanagers.assets", "ref": )" + std::to_string(id) + "}, ";
    return R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [)" + scripts + R"({"file": "quarn default resources", "ref": 12001}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.TextRenderingModule.dll",
                            "QuarnEngine.IMGUIModule.dll", "QuarnEngine.InputLegacyModule.dll", "QuarnEngine.AnimationModule.dll",
                            "QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngine.QuarnWebRequestWWWModule.dll",
                            "QuarnEngine.PYLNModule.dll", "QuarnEngine.Networking.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn")" +
           std::string(bundle == ManagerBundle::OnlineScene ? R"(, "Assets/Scenes/Online.quarn")" : "") + R"(], "m_GraphicsAPIs": [11, 8]}}
])";
}

std::string ScriptSource(int id, const char* name, const char* nameSpace, const char* assembly)
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "KavexScript", "fields": {"m_Name": ")" + name + R"(", "m_ClassName": ")" + name +
           R"(", "m_Namespace": ")" + nameSpace + R"(", "m_AssemblyName": ")" + assembly + R"(", "m_ExecutionOrder": 0}})";
}

// Scripts 40 to 47, then the bundle's extra ones.
std::string ManagerAssets(ManagerBundle bundle)
{
    const char* net = "QuarnEngine.Networking";
    const char* netDll = "QuarnEngine.Networking.dll";
    const int last = LastScript(bundle);
    std::string preloaded;
    for (int id = 40; id <= last; ++id)
        preloaded += std::string(id == 40 ? "" : ", ") + R"({"ref": )" + std::to_string(id) + "}";
    std::string assets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [)" + preloaded + "]}},";
    assets += ScriptSource(40, "NetworkManager", net, netDll) + "," + ScriptSource(41, "NetworkManagerHUD", net, netDll) + "," +
              ScriptSource(42, "NetworkIdentity", net, netDll) + "," + ScriptSource(43, "NetworkTransform", net, netDll) + "," +
              ScriptSource(44, "NetworkAnimator", net, netDll) + "," + ScriptSource(45, "NetworkStartPosition", net, netDll) + "," +
              ScriptSource(46, "NetworkPlayerProbe", "QuarnProbe", "QuarnProbe.dll") + "," +
              ScriptSource(47, "NetworkManagerProbe", "QuarnProbe", "QuarnProbe.dll");
    if (bundle == ManagerBundle::Lobby)
        assets += "," + ScriptSource(48, "NetworkLobbyManager", net, netDll) + "," + ScriptSource(49, "NetworkLobbyPlayer", net, netDll);
    if (bundle == ManagerBundle::OnlineScene)
        assets += "," + ScriptSource(48, "SceneLoadedProbeManager", "QuarnProbe", "QuarnProbe.dll");
    return assets + "\n]";
}

std::string BehaviourSource(int id, int owner, int script, const std::string& fields = std::string())
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + std::to_string(owner) +
           R"(}, "m_Enabled": 1, "m_Script": {"file": "globalgamemanagers.assets", "ref": )" + std::to_string(script) + "}" +
           (fields.empty() ? "" : ", " + fields) + "}}";
}

std::string TransformSource(int id, int owner, const char* position = R"({"x": 0, "y": 0, "z": 0})")
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + std::to_string(owner) +
           R"(}, "m_LocalPosition": )" + position + "}}";
}

std::string ObjectSource(int id, const char* name, bool active, const std::vector<int>& components)
{
    std::string list;
    for (int component : components)
        list += std::string(list.empty() ? "" : ", ") + R"({"component": {"ref": )" + std::to_string(component) + "}}";
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "GameObject", "fields": {"m_Name": ")" + name + R"(", "m_IsActive": )" +
           (active ? "1" : "0") + R"(, "m_Component": [)" + list + "]}}";
}

// The start points, left and right of the view's centre.
struct ScenePoint
{
    float x, y;
};
constexpr ScenePoint kLeftStart{-1.5f, 0.0f}, kRightStart{1.5f, 0.0f}, kMovedTo{0.0f, -1.5f};

// The template of the orange player cube, "Player" (objects 50 to 58), as a
// prefab of "sharedassets0.assets"; its Animator plays "Idle" until someone
// plays "Run".
const std::string kPlayerPrefab = std::string("[") + kHalfUnitCubeMesh + R"(
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 12, "class": "AnimationClip", "fields": {"m_Name": "Idle"}, "clip": {"legacy": false, "settings": {"loopTime": true},
        "curves": [{"kind": "scale", "keys": [[0, [1, 1, 1]], [1, [1, 1, 1]]]}]}},
    {"id": 13, "class": "AnimationClip", "fields": {"m_Name": "Run"}, "clip": {"legacy": false, "settings": {"loopTime": true},
        "curves": [{"kind": "scale", "keys": [[0, [1, 1, 1]], [1, [1, 1, 1]]]}]}},
    {"id": 14, "class": "AnimatorController", "fields": {"m_Name": "Mover"}, "controller": {
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Running", "type": "bool"}],
        "layers": [{"name": "Base", "defaultState": "Idle", "states": [
            {"name": "Idle", "clip": {"ref": 12}, "loop": true}, {"name": "Run", "clip": {"ref": 13}, "loop": true}]}]}},)" +
                                   ObjectSource(50, "Player", true, {51, 52, 53, 54, 55, 56, 57, 58}) + "," + TransformSource(51, 50) + R"(,
    {"id": 52, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 50}, "m_Mesh": {"ref": 10}}},
    {"id": 53, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 50}, "m_Materials": [{"ref": 11}]}},)" +
                                   BehaviourSource(54, 50, 42) + "," +
                                   BehaviourSource(55, 50, 43, R"("m_SendInterval": 0.05, "m_SyncSpin": 0, "m_MovementTheshold": 0.001,
        "m_VelocityThreshold": 0.0001, "m_SnapThreshold": 5, "m_InterpolateRotation": 0, "m_InterpolateMovement": 0, "m_Grounded": 1)") + R"(,
    {"id": 56, "class": "Animator", "fields": {"m_GameObject": {"ref": 50}, "m_Enabled": 1, "m_Controller": {"ref": 14}}},)" +
                                   BehaviourSource(57, 50, 44, R"("m_TargetAnimator": {"ref": 56}, "m_AutoSendMask": 0)") + "," +
                                   BehaviourSource(58, 50, 46, R"("assetHash": "5eedc0de5eedc0de5eedc0de5eedc0de")");
const char* const kPlayerPrefabRef = R"({"file": "sharedassets0.assets", "ref": 50})";

// The manager's stored settings: the loop-back address, round-robin start
// points and the player template.
const std::string kManagerSettings =
    std::string(R"("m_HostAddress": "127.0.0.1", "m_StartPointMode": 1, "m_PlayerObjectPrefab": )") + kPlayerPrefabRef;

// With the lobby player's template "LobbyPlayer" (objects 60 to 64), which
// draws its seat's rows.
const std::string kLobbyPrefabs = kPlayerPrefab + "," + ObjectSource(60, "LobbyPlayer", true, {61, 62, 63, 64}) + "," +
                                  TransformSource(61, 60) + "," + BehaviourSource(62, 60, 42) + "," +
                                  BehaviourSource(63, 60, 49, R"("m_ShowDefaultGui": 1)") + "," +
                                  BehaviourSource(64, 60, 46, R"("assetHash": "10bb1e5010bb1e5010bb1e5010bb1e50")") + "\n]";

// "Network" (30) carries the manager (script 40, or another manager script)
// with its stored settings and more, its panel at offsets 0 and the
// manager's probe, which gives the manager the test's port.
std::string NetworkObjects(int managerScript = 40, const std::string& moreSettings = std::string())
{
    return ObjectSource(30, "Network", true, {31, 32, 33, 34}) + "," + TransformSource(31, 30) + "," +
           BehaviourSource(32, 30, managerScript, kManagerSettings + moreSettings) + "," +
           BehaviourSource(33, 30, 41, R"("showPanel": 1, "panelOffsetX": 0, "panelOffsetY": 0)") + "," +
           BehaviourSource(34, 30, 47, R"("manager": {"ref": 32}, "playerTemplate": )" + std::string(kPlayerPrefabRef));
}

// "Left Start" (40) and "Right Start" (45) are the start points.
const std::string kStartPointObjects = ObjectSource(40, "Left Start", true, {41, 42}) + "," +
                                       TransformSource(41, 40, R"({"x": -1.5, "y": 0, "z": 0})") + "," + BehaviourSource(42, 40, 45) + "," +
                                       ObjectSource(45, "Right Start", true, {46, 47}) + "," +
                                       TransformSource(46, 45, R"({"x": 1.5, "y": 0, "z": 0})") + "," + BehaviourSource(47, 45, 45);

std::string ManagerLevel()
{
    return std::string("[") + kFrontCameraObjects + NetworkObjects() + "," + kStartPointObjects + "\n]";
}

// The online scene's camera clears to (0.6, 0.2, 0.2), so that a frame tells
// the scenes apart.
std::string OnlineCameraObjects()
{
    std::string camera = kFrontCameraObjects;
    const std::string offline = R"("r": 0.2, "g": 0.4, "b": 0.6)";
    return camera.replace(camera.find(offline), offline.size(), R"("r": 0.6, "g": 0.2, "b": 0.2)");
}

// The offline scene, level0, holds only the camera and the manager whose
// online scene is "Online" (level1), which holds the start points.
std::string OfflineLevel()
{
    return std::string("[") + kFrontCameraObjects + NetworkObjects(48, R"(, "m_OnlineSceneName": "Online")") + "\n]";
}
std::string OnlineLevel()
{
    return std::string("[") + OnlineCameraObjects() + kStartPointObjects + "\n]";
}

// "Network" (30) carries the lobby manager (its scene this one, level0),
// its panel and the manager's probe.
std::string LobbyLevel()
{
    return std::string("[") + kFrontCameraObjects + ObjectSource(30, "Network", true, {31, 32, 33, 34}) + "," + TransformSource(31, 30) + "," +
           BehaviourSource(32, 30, 48, R"("m_DrawLobbyGui": 1, "m_PlayerCapacity": 4, "m_PlayersPerConnectionLimit": 1, "m_MinimumPlayers": 0,
        "m_LobbyPlayerTemplate": {"file": "sharedassets0.assets", "ref": 63}, "m_GamePlayerTemplate": )" +
                                                 std::string(kPlayerPrefabRef) + R"(, "m_LobbySceneName": "level0", "m_GameSceneName": "Game", )" + kManagerSettings) +
           "," + BehaviourSource(33, 30, 41, R"("showPanel": 1, "panelOffsetX": 0, "panelOffsetY": 0)") + "," +
           BehaviourSource(34, 30, 47,
                           R"("manager": {"ref": 32}, "playerTemplate": )" + std::string(kPlayerPrefabRef) +
                               R"(, "lobbyPlayerTemplate": {"file": "sharedassets0.assets", "ref": 60})") +
           "\n]";
}

// The GUI scene's sources with the unlit colour shader as id 20 of the
// assets and the prefabs as "sharedassets0.assets"; the online scene's
// bundle has that scene as level1.
std::vector<std::pair<std::string, std::string>> ManagerSceneSources(ManagerBundle bundle, const std::string& level, const std::string& prefabs)
{
    std::vector<std::pair<std::string, std::string>> sources =
        GUISceneSources(ManagerManagers(bundle), ManagerAssets(bundle), level);
    const std::string plain = R"({"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"})";
    std::string& manifest = sources.front().second;
    manifest.replace(manifest.find(plain), plain.size(),
                     R"({"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json",
         "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "sharedassets0.assets", "source": "prefabs.json"})");
    sources.emplace_back("shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor"));
    sources.emplace_back("prefabs.json", prefabs);
    if (bundle == ManagerBundle::OnlineScene)
    {
        const std::string first = R"({"name": "level0", "source": "level0.json"})";
        manifest.replace(manifest.find(first), first.size(), first + R"(,
        {"name": "level1", "source": "level1.json"})");
        sources.emplace_back("level1.json", OnlineLevel());
    }
    return sources;
}

// On the 1334 x 750 view with a 60 degree vertical field, the camera at
// z = -5 looking along +z: the pixel, from the top left, of a point at
// depth 5 from the camera.
uint32_t PixelX(float x) { return uint32_t(FrontCameraPixelX(x)); }
uint32_t PixelY(float y) { return uint32_t(749 - FrontCameraPixelY(y)); }
const uint8_t* PixelAt(const PNGPicture& picture, ScenePoint point) { return picture.Pixel(PixelX(point.x), PixelY(point.y)); }

constexpr RGB kCameraColor{51, 102, 153};
constexpr RGB kOrange{255, 128, 64};
bool Is(const uint8_t* pixel, const RGB& color) { return IsColor(pixel, color[0], color[1], color[2]); }
std::string Text(const uint8_t* pixel) { return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]); }

// The centre of one of the built-in skin's images, its fill.
RGB SkinFill(const std::string& image)
{
    PNGPicture picture;
    std::string error;
    if (!ReadPNGForTests((fs::path(__FILE__).parent_path() / "../../game/content/textures/GameSkin" / image).string(), picture, error) ||
        !picture.rgba8)
        return RGB{-1, -1, -1};
    const uint8_t* centre = picture.Pixel(picture.width / 2, picture.height / 2);
    return RGB{centre[0], centre[1], centre[2]};
}

// "X Y Z" as the probes print a position, as a point of the view's plane.
ScenePoint PrintedPoint(const std::string& text)
{
    std::istringstream in(text);
    ScenePoint point{};
    float z = 0;
    in >> point.x >> point.y >> z;
    return point;
}

bool Same(ScenePoint a, ScenePoint b) { return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f; }

class NetworkManagerPlayerTest : public NetworkPlayerProcessTest
{
protected:
    // An event script that presses the key at frame 3.
    std::string KeyScript(const std::string& name, const char* key)
    {
        const std::string path = m_Root + "/" + name + "keys.txt";
        std::ofstream(path) << "3 key down " << key << "\n4 key up " << key << "\n";
        return path;
    }
    std::string ShotPath(int frame) const { return m_Root + "/client-frame" + std::to_string(frame) + ".png"; }
    void ReadClientShot(int frame, PNGPicture& picture)
    {
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(ShotPath(frame), picture, error)) << error;
        ASSERT_TRUE(picture.rgba8);
    }
    // Runs the host on port 0, then once it listens the client (its probe
    // text given the port the host bound, kept in m_Port) with screenshots
    // of the frames; both must exit cleanly within 90 s.
    void RunHostAndClient(const std::string& data, const std::string& probeFile, const std::function<std::string(uint16_t)>& clientProbeText,
                          const std::vector<int>& shots)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::vector<std::string> hostOptions = kUnboundFrames;
        hostOptions.insert(hostOptions.end(), {"--input", KeyScript("host-", "h")});
        const pid_t host = StartProbePlayer("host-", data, probeFile, "host 0", hostOptions);
        ASSERT_NE(host, 0);
        m_Port = AwaitPort("host-", "probe Network: host listening on ", host, deadline);
        const bool listening = m_Port != 0;
        std::vector<std::string> clientOptions = kUnboundFrames;
        clientOptions.insert(clientOptions.end(), {"--input", KeyScript("client-", "c")});
        for (int frame : shots)
            clientOptions.insert(clientOptions.end(), {"--screenshot-at", std::to_string(frame), ShotPath(frame)});
        const pid_t client = listening ? StartProbePlayer("client-", data, probeFile, clientProbeText(m_Port), clientOptions) : 0;
        const bool clean = AwaitCleanExits({host, client}, deadline);
        m_HostOut = ReadWholeFile(Output("host-"));
        m_ClientOut = ReadWholeFile(Output("client-"));
        ASSERT_TRUE(listening && clean) << Outputs({"host-", "client-"});
    }
    std::string m_HostOut, m_ClientOut;
    uint16_t m_Port = 0;
};

// The panel's rows at offsets 0: before connecting, host, client and its
// address field, server and match-making; connected, the status label and
// the stop button.
const GUIRow kHostButton{10, 40}, kClientButton{10, 64, 105}, kAddressField{110, 64, 95}, kServerButton{10, 88}, kMatchButton{10, 122};
const GUIRow kStatusLabel{10, 40, 300}, kStopButton{10, 64}, kBelowStop{10, 88};

TEST_F(NetworkManagerPlayerTest, AClientStartedByItsKeyShowsItsStatusRowsAndFollowsThePlayerTheHostAnimatesAndMoves)
{
    const std::string data = BuildScene(ManagerSceneSources(ManagerBundle::Plain, ManagerLevel(), kPlayerPrefab + "\n]"));
    ASSERT_FALSE(data.empty());
    constexpr int kBefore = 2, kAtStart = 150, kMoved = 240;
    ASSERT_NO_FATAL_FAILURE(RunHostAndClient(
        data, "network-manager-probe.txt",
        [](uint16_t port) { return "client " + std::to_string(port) + " " + std::to_string(kAtStart) + " " + std::to_string(kMoved); },
        {kBefore, kAtStart, kMoved}));
    const uint16_t port = m_Port;
    const std::string both = "host:\n" + m_HostOut + "\nclient:\n" + m_ClientOut;

    EXPECT_EQ(ProbeLines(m_HostOut, "Network", "host"), (std::vector<std::string>{"listening on " + std::to_string(port), "client left"}))
        << both;
    // The client's own player, then each copy that started on the client:
    // "ID starts on client at X Y Z".
    const std::vector<std::string> clientLines = ProbeLines(m_ClientOut, "Network", "client");
    ASSERT_EQ(clientLines.size(), 2u) << both;
    const std::string ownId = clientLines[0].substr(std::string("player ").size(), clientLines[0].find(" at ") - std::string("player ").size());
    std::string ownStart, otherStart;
    const std::vector<std::string> starts = ProbeLines(m_ClientOut, "Player(Clone)", "player");
    ASSERT_EQ(starts.size(), 2u) << both;
    for (const std::string& line : starts)
        (line.rfind(ownId + " ", 0) == 0 ? ownStart : otherStart) = line.substr(line.find(" at ") + 4);
    const ScenePoint own = PrintedPoint(ownStart), other = PrintedPoint(otherStart);
    // Round robin: the host's player took one start point, the client's the other.
    EXPECT_TRUE((Same(own, kRightStart) && Same(other, kLeftStart)) || (Same(own, kLeftStart) && Same(other, kRightStart)))
        << ownStart << " / " << otherStart << "\n" << both;

    // What the host's NetworkAnimator sent for the client's player is what
    // the client's animator shows.
    const std::vector<std::string> sent = ProbeLines(m_HostOut, "Player(Clone)", "server");
    const auto sentForOwn =
        std::find_if(sent.begin(), sent.end(), [&](const std::string& line) { return line.rfind("sent player " + ownId + " ", 0) == 0; });
    ASSERT_NE(sentForOwn, sent.end()) << both;
    const std::string animatorText = sentForOwn->substr(sentForOwn->find(" Speed "));
    EXPECT_EQ(animatorText.rfind(" Speed 2.5 state ", 0), 0u) << animatorText;
    EXPECT_EQ(clientLines[0], "player " + ownId + " at " + ownStart + animatorText) << both;
    EXPECT_NE(std::find(sent.begin(), sent.end(), "moved player " + ownId + " of connection 1 to 0 -1.5 0"), sent.end()) << both;
    EXPECT_EQ(clientLines[1], "player " + ownId + " moved to 0 -1.5 0") << both;

    const RGB buttonFill = SkinFill("button.png");
    PNGPicture before, atStart, moved;
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kBefore, before));
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kAtStart, atStart));
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kMoved, moved));

    // Before the key: the start block, each button filled with the skin's
    // button colour, the address field in a colour of its own.
    for (const GUIRow& row : {kHostButton, kClientButton, kServerButton, kMatchButton})
        EXPECT_EQ(CommonestColor(before, row), buttonFill) << row.x << "," << row.y;
    EXPECT_NE(CommonestColor(before, kAddressField), buttonFill);
    EXPECT_NE(CommonestColor(before, kAddressField), kCameraColor);
    EXPECT_TRUE(Is(before.Pixel(220, 64 + 10), kCameraColor)) << "between the client button's row and the view's middle";

    // Connected: the status label's letters on the camera's colour, the stop
    // button under it, nothing below.
    EXPECT_GT(BrightPixels(atStart, kStatusLabel), 20u) << "the status label's letters";
    EXPECT_EQ(CommonestColor(atStart, kStatusLabel), kCameraColor);
    EXPECT_EQ(CommonestColor(atStart, kStopButton), buttonFill);
    EXPECT_EQ(CommonestColor(atStart, kBelowStop), kCameraColor);
    EXPECT_EQ(BrightPixels(atStart, kBelowStop), 0u);
    // Both players' cubes at their start points.
    EXPECT_TRUE(Is(PixelAt(atStart, own), kOrange)) << Text(PixelAt(atStart, own));
    EXPECT_TRUE(Is(PixelAt(atStart, other), kOrange)) << Text(PixelAt(atStart, other));
    EXPECT_TRUE(Is(PixelAt(atStart, kMovedTo), kCameraColor)) << Text(PixelAt(atStart, kMovedTo));

    // After the host's move: the client's cube has left its start point for
    // (0, -1.5); the host's stays.
    EXPECT_TRUE(Is(PixelAt(moved, kMovedTo), kOrange)) << Text(PixelAt(moved, kMovedTo));
    EXPECT_TRUE(Is(PixelAt(moved, own), kCameraColor)) << Text(PixelAt(moved, own));
    EXPECT_TRUE(Is(PixelAt(moved, other), kOrange)) << Text(PixelAt(moved, other));
}
// The online scene's camera colour, and a pixel no cube or panel covers.
constexpr RGB kOnlineCameraColor{153, 51, 51};
constexpr uint32_t kOpenX = 1100, kOpenY = 600;

TEST_F(NetworkManagerPlayerTest, AClientFollowsTheHostIntoTheOnlineSceneAndGetsItsPlayerAtOneOfThatScenesStartPoints)
{
    const std::string data =
        BuildScene(ManagerSceneSources(ManagerBundle::OnlineScene, OfflineLevel(), kPlayerPrefab + "\n]"));
    ASSERT_FALSE(data.empty());
    constexpr int kBefore = 2, kOnline = 200;
    ASSERT_NO_FATAL_FAILURE(RunHostAndClient(
        data, "network-manager-probe.txt", [](uint16_t port) { return "online-client " + std::to_string(port) + " " + std::to_string(kOnline); },
        {kBefore, kOnline}));
    const uint16_t port = m_Port;
    const std::string both = "host:\n" + m_HostOut + "\nclient:\n" + m_ClientOut;
    EXPECT_EQ(ProbeLines(m_HostOut, "Network", "host"), (std::vector<std::string>{"listening on " + std::to_string(port), "client left"}))
        << both;
    // Each side's scene-loaded hook ran once, with the online scene loaded.
    EXPECT_EQ(ProbeLines(m_HostOut, "Network", "scene"), std::vector<std::string>{"loaded Online"}) << both;
    EXPECT_EQ(ProbeLines(m_ClientOut, "Network", "scene"), std::vector<std::string>{"loaded Online"}) << both;

    // "player ID at X Y Z with N players": the client's own player, and the
    // host's beside it.
    const std::vector<std::string> clientLines = ProbeLines(m_ClientOut, "Network", "client");
    ASSERT_EQ(clientLines.size(), 1u) << both;
    const std::string& line = clientLines[0];
    ASSERT_EQ(line.rfind("player ", 0), 0u) << both;
    const size_t at = line.find(" at "), with = line.find(" with ");
    ASSERT_TRUE(at != std::string::npos && with != std::string::npos) << line;
    EXPECT_EQ(line.substr(with), " with 2 players") << both;
    const ScenePoint own = PrintedPoint(line.substr(at + 4, with - at - 4));
    // Round robin over the online scene's start points: the host's player
    // took one, the client's the other.
    ASSERT_TRUE(Same(own, kLeftStart) || Same(own, kRightStart)) << line;
    const ScenePoint other = Same(own, kLeftStart) ? kRightStart : kLeftStart;

    PNGPicture before, online;
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kBefore, before));
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kOnline, online));
    EXPECT_TRUE(Is(before.Pixel(kOpenX, kOpenY), kCameraColor)) << Text(before.Pixel(kOpenX, kOpenY));
    EXPECT_TRUE(Is(online.Pixel(kOpenX, kOpenY), kOnlineCameraColor)) << Text(online.Pixel(kOpenX, kOpenY));
    EXPECT_TRUE(Is(PixelAt(online, own), kOrange)) << Text(PixelAt(online, own));
    EXPECT_TRUE(Is(PixelAt(online, other), kOrange)) << Text(PixelAt(online, other));
    EXPECT_TRUE(Is(PixelAt(online, kMovedTo), kOnlineCameraColor)) << Text(PixelAt(online, kMovedTo));
}

// The lobby's GUI: its box and its add-player button; the seat rows of a
// player in seat s from x = 100 + 100 s, 90 wide: two labels for a remote
// player, a label and two buttons for the local one.
const GUIRow kLobbyBox{90, 180, 500, 150}, kAddPlayerButton{100, 300, 120};
GUIRow SeatRow(int seat, int row) { return GUIRow{100 + 100 * seat, 200 + 25 * row, 90}; }

TEST_F(NetworkManagerPlayerTest, TheLobbysClientShowsTheLobbyBoxAndTheSeatRowsOfTheHostsAndItsOwnLobbyPlayer)
{
    const std::string data = BuildScene(ManagerSceneSources(ManagerBundle::Lobby, LobbyLevel(), kLobbyPrefabs));
    ASSERT_FALSE(data.empty());
    constexpr int kSeated = 150;
    ASSERT_NO_FATAL_FAILURE(RunHostAndClient(
        data, "network-manager-probe.txt", [](uint16_t port) { return "lobby-client " + std::to_string(port) + " " + std::to_string(kSeated); },
        {kSeated}));
    const uint16_t port = m_Port;
    const std::string both = "host:\n" + m_HostOut + "\nclient:\n" + m_ClientOut;
    EXPECT_EQ(ProbeLines(m_HostOut, "Network", "host"), (std::vector<std::string>{"listening on " + std::to_string(port), "client left"}))
        << both;
    // The host's player took the first seat, the client's the second.
    EXPECT_EQ(ProbeLines(m_ClientOut, "Network", "client"), std::vector<std::string>{"seats, 0 remote not ready, 1 local not ready"}) << both;

    PNGPicture seated;
    ASSERT_NO_FATAL_FAILURE(ReadClientShot(kSeated, seated));
    const RGB boxFill = SkinFill("box.png"), buttonFill = SkinFill("button.png");
    // The box's fill right of the seats and below their rows, its frame's
    // outside the camera's colour.
    EXPECT_TRUE(Is(seated.Pixel(450, 210), boxFill)) << Text(seated.Pixel(450, 210));
    EXPECT_TRUE(Is(seated.Pixel(300, 285), boxFill)) << Text(seated.Pixel(300, 285));
    EXPECT_TRUE(Is(seated.Pixel(kLobbyBox.x - 3, 250), kCameraColor)) << Text(seated.Pixel(kLobbyBox.x - 3, 250));
    EXPECT_TRUE(Is(seated.Pixel(kLobbyBox.x + kLobbyBox.width + 3, 250), kCameraColor));
    EXPECT_TRUE(Is(seated.Pixel(300, kLobbyBox.y + kLobbyBox.height + 3), kCameraColor));
    EXPECT_EQ(CommonestColor(seated, kAddPlayerButton), buttonFill);
    // Seat 0, the host's player: two labels, letters on the box.
    for (int row : {0, 1})
    {
        EXPECT_GT(BrightPixels(seated, SeatRow(0, row)), 20u) << "seat 0 row " << row;
        EXPECT_EQ(CommonestColor(seated, SeatRow(0, row)), boxFill) << "seat 0 row " << row;
    }
    // Seat 1, the client's own: its label, then the ready and remove buttons.
    EXPECT_GT(BrightPixels(seated, SeatRow(1, 0)), 20u);
    EXPECT_EQ(CommonestColor(seated, SeatRow(1, 0)), boxFill);
    EXPECT_EQ(CommonestColor(seated, SeatRow(1, 1)), buttonFill);
    EXPECT_EQ(CommonestColor(seated, SeatRow(1, 2)), buttonFill);
    // No third seat.
    EXPECT_EQ(CommonestColor(seated, SeatRow(2, 1)), boxFill);
    EXPECT_EQ(BrightPixels(seated, SeatRow(2, 1)), 0u);
}
} // namespace NetworkManagerPlayerTests
