// "QuarnProbe.dll": the witnesses of the network manager's end-to-end test,
// in which two players run the same scene, one hosting (key h on the
// manager's panel) and one joining it (key c).
// - NetworkPlayerProbe rides on the spawnable templates: it gives each copy
//   the asset hash its "assetHash" holds and sets the transform sync's mode.
//   Each copy that starts on a client prints where it starts. On the server
//   it waits for its NetworkAnimator's first report (when the template has
//   one), then sets the animator's "Speed" to 2.5 and plays "Base.Run", and
//   prints the parameter and the state hash its NetworkAnimator sent.
// - NetworkManagerProbe sits beside the manager. On awake it reads
//   "network-manager-probe.txt" of the persistent data folder: "host PORT",
//   "client PORT F1 F2" or "lobby-client PORT F1" (the frames the test takes
//   screenshots of). It gives the manager its port, the address 127.0.0.1,
//   round-robin start points, patient connections and the player template,
//   and the templates their asset hashes; then it paces the frames. The host
//   prints that it listens, moves a client's player to (0, -1.5, 0) when
//   that client asks (message 100), and stops and quits once its client has
//   gone. The client prints, after the Updates of frame F1, where its player
//   is and what its animator shows (or that its player and the host's are
//   not both there yet), then asks for the move; after those of frame F2
//   where its player is. The lobby's client puts the lobby's box behind the
//   seats ten frames before F1 and prints the seats after frame F1.
//   "online-client PORT F1" is the client of a manager whose online scene
//   is another: after frame F1 it prints where its player is and how many
//   players it sees.
//   Then a client disconnects, stops its client and quits. Each frame pauses
//   10 ms so that the network has real time to answer between the frames.
// - SceneLoadedProbeManager is a manager whose client's scene-loaded hook
//   prints the scene it finds loaded, then runs the default hook.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkAnimator.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/Probe/NetworkProbeSupport.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/Headless/HeadlessRun.h"

namespace QuarnProbe
{
namespace
{
constexpr char kManagerProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::seconds kManagerProbeWait{60};
constexpr int32_t kManagerProbeQuitFrames = 3;
constexpr int32_t kStopDelayFrames = 20;
// The lobby's box goes behind the seats this many frames before the shot.
constexpr int32_t kLobbyBoxFrames = 10;
constexpr std::chrono::milliseconds kFramePause{10};
// The client's request that the host move its player.
constexpr int16_t kMoveRequestType = 100;
constexpr float kPlayedSpeed = 2.5f;
constexpr const char* kPlayedState = "Base.Run";

namespace Net = QuarnEngine::Networking;
using QuarnEngine::Vector3;

const Vector3 kMovedTo(0.0f, -1.5f, 0.0f);

int32_t Hash(const char* name)
{
    return QuarnEngine::Animator::StringToHash(CorlibStringFromUTF8(name));
}

// The player copies that started on this client, in start order.
std::vector<Net::NetworkedBehaviour*> gClientPlayers;

struct NetworkPlayerProbe : Net::NetworkedBehaviour
{
    // The template's asset hash: the identity keeps none that a copy
    // inherits, so every copy takes it from here.
    KavexString* assetHash;
    // On the server: 0 until the animator's first report, 1 once the host
    // has played the state, 2 once it has printed what went out.
    int32_t m_ServerStep;

    QuarnEngine::Animator* OwnAnimator() { return QuarnEngine::GetComponent<QuarnEngine::Animator>(this); }

    void Awake()
    {
        // Every copy takes the template's hash from the field; the transform
        // sync follows the Transform, rotation left alone, and snaps to what
        // it receives.
        if (Net::NetworkIdentity* own = identity(); own && assetHash)
            own->AssignAssetHash(Net::AssetHash::Parse(assetHash));
        if (auto* sync = QuarnEngine::GetComponent<Net::NetworkTransform>(this))
        {
            sync->m_TransformSyncMode = Net::SyncTarget::Transform;
            sync->m_SyncRotationAxis = Net::RotationAxes::None;
        }
    }

    void OnClientSideStart()
    {
        gClientPlayers.push_back(this);
        NetworkProbeLine(this, "player " + std::to_string(get_objectId().Value()) + " starts on client at " +
                                   NetworkProbeText(NetworkProbeTransform(this, false)->get_position()));
    }

    void Update()
    {
        if (!get_onServer() || m_ServerStep == 2)
            return;
        auto* sync = QuarnEngine::GetComponent<Net::NetworkAnimator>(this);
        QuarnEngine::Animator* animator = OwnAnimator();
        if (!sync || !animator)
            return;
        // The first state goes out without its hash; a change after it
        // carries the new state's.
        if (m_ServerStep == 0 && sync->m_LastStateHash != 0)
        {
            animator->SetFloat(Hash("Speed"), kPlayedSpeed);
            animator->Play(Hash(kPlayedState), 0, 0.0f);
            m_ServerStep = 1;
            return;
        }
        if (m_ServerStep == 1 && sync->m_LastStateHash == Hash(kPlayedState))
        {
            std::ostringstream line;
            line << "server sent player " << get_objectId().Value() << " Speed " << animator->GetFloat(Hash("Speed")) << " state "
                 << sync->m_LastStateHash;
            NetworkProbeLine(this, line.str());
            m_ServerStep = 2;
        }
    }
};

struct SceneLoadedProbeManager : Net::NetworkManager
{
    void ctor() { Construct(this); }
    void OnClientSceneLoaded(Net::PeerConnection* connection)
    {
        KavexString* loaded = Net::FirstLoadedSceneName();
        NetworkProbeLine(this, "scene loaded " + (loaded ? CorlibStringToUTF8(loaded) : std::string("none")));
        OwnOnClientSceneLoaded(connection);
    }
};

struct NetworkManagerProbe : QuarnEngine::KavexBehaviour
{
    Net::NetworkManager* manager;
    QuarnEngine::GameObject* playerTemplate;
    // The lobby player's template, in the lobby's scene.
    QuarnEngine::GameObject* lobbyPlayerTemplate;
    int32_t m_Role;
    int32_t m_Port;
    int32_t m_FirstShot;
    int32_t m_SecondShot;
    int32_t m_QuitIn;
    bool m_Listening;
    bool m_HadClient;
    bool m_AskedToMove;
    bool m_AtStart;

    enum Role
    {
        kHost,
        kClient,
        kLobbyClient,
        kOnlineClient,
        kInert,
    };

    void Line(const std::string& text) { NetworkProbeLine(this, text); }

    void Awake()
    {
        ReadRole();
        if (m_Role == kInert || !manager || !playerTemplate)
        {
            m_Role = kInert;
            return;
        }
        for (QuarnEngine::GameObject* spawnable : {playerTemplate, lobbyPlayerTemplate})
        {
            auto* identity = spawnable ? QuarnEngine::GetComponent<Net::NetworkIdentity>(spawnable) : nullptr;
            auto* player = spawnable ? QuarnEngine::GetComponent<NetworkPlayerProbe>(spawnable) : nullptr;
            if (identity && player && player->assetHash)
                identity->AssignAssetHash(Net::AssetHash::Parse(player->assetHash));
        }
        // The port is the one the test picked when it started the players;
        // the other settings come from the scene.
        manager->m_Port = m_Port;
        // The package's default channels on connections that wait 10 s for
        // a silent peer: each side's transport keeps its player's virtual
        // time, which runs ahead of a loaded peer's.
        manager->m_UseCustomConfig = true;
        manager->m_ChannelTypes->Clear();
        manager->m_ChannelTypes->Add(Net::QosType(5));
        manager->m_ChannelTypes->Add(Net::QosType(0));
        manager->get_connectionConfig()->m_DisconnectTimeout = 10000;
    }

    void ReadRole()
    {
        std::istringstream text = NetworkProbeFile("network-manager-probe.txt");
        std::string role;
        text >> role >> m_Port;
        m_Role = kInert;
        if (role == "host" && text)
            m_Role = kHost;
        else if (role == "client" && text >> m_FirstShot >> m_SecondShot)
            m_Role = kClient;
        else if ((role == "lobby-client" || role == "online-client") && text >> m_FirstShot)
        {
            m_Role = role == "lobby-client" ? kLobbyClient : kOnlineClient;
            m_SecondShot = m_FirstShot;
        }
    }

    void Update()
    {
        if (m_Role == kInert)
            return;
        // The manager's frame update runs the network; the pause gives each
        // frame real time for the peer to answer.
        std::this_thread::sleep_for(kFramePause);
        if (m_QuitIn > 0)
        {
            if (--m_QuitIn == 0)
                NetworkProbeQuit();
            return;
        }
        if (m_Role == kHost)
            HostStep();
        else
            ClientStep(ShellRunFrame());
    }

    static int32_t RemoteConnectionCount()
    {
        int32_t count = 0;
        auto* connections = Net::ReplicationServer::get_Connections();
        // The host's own client has a connection of no transport host.
        for (int32_t i = 0; connections && i < connections->get_Count(); ++i)
            count += connections->get_Item(i) != nullptr && connections->get_Item(i)->m_HostId != -1;
        return count;
    }

    void HostStep()
    {
        static std::chrono::steady_clock::time_point deadline;
        if (!m_Listening)
        {
            if (!Net::ReplicationServer::get_Active())
                return;
            m_Listening = true;
            deadline = std::chrono::steady_clock::now() + kManagerProbeWait;
            Net::ReplicationServer::SetHandler(kMoveRequestType,
                                               NetworkProbeHandler(gKavexClassSlot<NetworkManagerProbe>, nullptr, "OnMoveRequest"));
            Line("host listening on " + std::to_string(NetworkProbeHostPort(Net::ReplicationServer::get_HostId())));
            return;
        }
        const int32_t remote = RemoteConnectionCount();
        m_HadClient = m_HadClient || remote > 0;
        const bool gaveUp = std::chrono::steady_clock::now() > deadline;
        if ((m_HadClient && remote == 0) || gaveUp)
        {
            Line(gaveUp ? "host gave up waiting for its client" : "host client left");
            manager->ShutdownHost();
            m_QuitIn = kManagerProbeQuitFrames;
        }
    }

    static void OnMoveRequest(Net::ReceivedMessage* message)
    {
        Net::PlayerSlot* slot = nullptr;
        if (!message->conn->GetPlayerHandle(0, slot) || !slot->m_GameObject)
            return;
        NetworkProbeTransform(slot->m_GameObject, true)->set_position(kMovedTo);
        auto* probe = QuarnEngine::GetComponent<NetworkPlayerProbe>(static_cast<QuarnEngine::GameObject*>(slot->m_GameObject));
        if (probe)
            NetworkProbeLine(probe, "server moved player " + std::to_string(probe->get_objectId().Value()) + " of connection " +
                                        std::to_string(message->conn->m_ConnectionId) + " to " + NetworkProbeText(kMovedTo));
    }

    static Net::NetworkedBehaviour* ClientPlayer(bool local)
    {
        for (Net::NetworkedBehaviour* player : gClientPlayers)
            if (player->get_isLocalPlayerObject() == local)
                return player;
        return nullptr;
    }

    // The GUI paints behaviours of one depth newest first, so the lobby's
    // box, older than the lobby players spawned into it, would cover their
    // seat rows: enabled again once they are there, it is the newest.
    void PutLobbyBoxBehindSeats()
    {
        static const KavexInternalCallSite<void(QuarnEngine::Behaviour*, bool)> enable(&gKavexClassSlot<QuarnEngine::Behaviour>, "set_enabled",
                                                                                       1);
        enable(manager, false);
        enable(manager, true);
    }

    void ClientStep(int32_t frame)
    {
        if (m_Role == kLobbyClient && frame == m_FirstShot - kLobbyBoxFrames)
            PutLobbyBoxBehindSeats();
        if (frame == m_FirstShot + 1 && m_AtStart && m_Role == kClient && manager->client)
            m_AskedToMove = manager->client->SendToServer(kMoveRequestType, Net::NewBody<Net::IntegerBody>());
        // The disconnect goes out frames before the client is stopped: the
        // stop removes the transport's host at once, and with it a
        // disconnect not sent yet.
        if (frame == m_SecondShot + 1 && manager->client && manager->client->m_Connection)
            manager->client->m_Connection->Disconnect();
        if (frame == m_SecondShot + kStopDelayFrames)
        {
            gClientPlayers.clear();
            manager->ShutdownClient();
            m_QuitIn = kManagerProbeQuitFrames;
        }
    }

    // The seats of the lobby players on this client, in seat order.
    void PrintSeats()
    {
        std::vector<std::string> seats;
        for (Net::NetworkedBehaviour* player : gClientPlayers)
            if (auto* seated = QuarnEngine::GetComponent<Net::NetworkLobbyPlayer>(player))
                seats.push_back(std::to_string(seated->m_SeatIndex) + (player->get_isLocalPlayerObject() ? " local" : " remote") +
                                (seated->m_IsReady ? " ready" : " not ready"));
        std::sort(seats.begin(), seats.end());
        std::string line = "client seats";
        for (const std::string& seat : seats)
            line += ", " + seat;
        Line(line);
    }

    void PrintOwnPlayer(int32_t frame)
    {
        Net::NetworkedBehaviour* own = ClientPlayer(true);
        const std::string players = std::to_string(gClientPlayers.size()) + " players";
        if (!own)
            return Line("client is not ready at frame " + std::to_string(frame) + " with " + players);
        Line("client player " + std::to_string(own->get_objectId().Value()) + " at " +
             NetworkProbeText(NetworkProbeTransform(own, false)->get_position()) + " with " + players);
    }

    // After every Update of the frame: what the screenshot of the frame shows.
    void LateUpdate()
    {
        const int32_t frame = ShellRunFrame();
        if (m_Role == kLobbyClient && frame == m_FirstShot)
            return PrintSeats();
        if (m_Role == kOnlineClient && frame == m_FirstShot)
            return PrintOwnPlayer(frame);
        if (m_Role != kClient)
            return;
        if (frame != m_FirstShot && frame != m_SecondShot)
            return;
        Net::NetworkedBehaviour* own = ClientPlayer(true);
        QuarnEngine::Animator* animator = own ? QuarnEngine::GetComponent<QuarnEngine::Animator>(own) : nullptr;
        if (frame == m_FirstShot)
        {
            if (!own || !ClientPlayer(false) || !animator)
                return Line("client is not ready at frame " + std::to_string(frame) + " with " + std::to_string(gClientPlayers.size()) +
                            " players");
            m_AtStart = true;
            std::ostringstream line;
            line << "client player " << own->get_objectId().Value() << " at " << NetworkProbeText(NetworkProbeTransform(own, false)->get_position())
                 << " Speed " << animator->GetFloat(Hash("Speed")) << " state " << animator->GetCurrentAnimatorStateInfo(0).m_FullPath;
            Line(line.str());
        }
        if (frame == m_SecondShot && own)
        {
            const Vector3 at = NetworkProbeTransform(own, false)->get_position();
            Line("client player " + std::to_string(own->get_objectId().Value()) +
                 (Vector3::Distance(at, kMovedTo) < 0.001f ? " moved to " : " stayed at ") + NetworkProbeText(at));
        }
    }
};
} // namespace
} // namespace QuarnProbe

KX_CLASS(QuarnProbe::kManagerProbeImage, "QuarnProbe", "NetworkPlayerProbe", QuarnProbe::NetworkPlayerProbe,
         QuarnEngine::Networking::NetworkedBehaviour)
    KX_FIELD(assetHash)
    KX_FIELD(m_ServerStep)
    KX_METHOD(Awake)
    kx.Method<&Self::OnClientSideStart>("OnClientSideStart", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(Update)
KX_END()

KX_CLASS(QuarnProbe::kManagerProbeImage, "QuarnProbe", "SceneLoadedProbeManager", QuarnProbe::SceneLoadedProbeManager,
         QuarnEngine::Networking::NetworkManager)
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::OnClientSceneLoaded>("OnClientSceneLoaded", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnProbe::kManagerProbeImage, "QuarnProbe", "NetworkManagerProbe", QuarnProbe::NetworkManagerProbe, QuarnEngine::KavexBehaviour)
    KX_FIELD(manager)
    KX_FIELD(playerTemplate)
    KX_FIELD(lobbyPlayerTemplate)
    KX_FIELD(m_Role)
    KX_FIELD(m_Port)
    KX_FIELD(m_FirstShot)
    KX_FIELD(m_SecondShot)
    KX_FIELD(m_QuitIn)
    KX_FIELD(m_Listening)
    KX_FIELD(m_HadClient)
    KX_FIELD(m_AskedToMove)
    KX_FIELD(m_AtStart)
    KX_METHOD(Awake)
    KX_METHOD(Update)
    KX_METHOD(LateUpdate)
    KX_STATIC(OnMoveRequest)
KX_END()
