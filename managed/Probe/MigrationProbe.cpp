// "QuarnProbe.dll": the three players of the loopback host migration test.
// - MigrationHostProbe reads "migration-host-probe.txt" (port, template asset
//   hash), listens (port 0: on the port the system gives, which its line
//   names), gives its "player0" and "player1" to the first two peers
//   that ask for a player (37), sends them the peer list through its
//   "migration" manager and, once both have told it (message 64) that they
//   have the list, shuts its server down and quits.
// - MigrationPeerProbe reads "migration-peer-probe.txt" (host address, port,
//   template asset hash), hands a client to its "migration" manager,
//   connects, readies, asks for player 0 and tells the host once it has the
//   peer list. When the host goes it parks the players; the chosen peer
//   promotes itself on a port the system gives, which its line names, and
//   waits until the other's player is back on its server; the other waits
//   for that port in "migration-new-port.txt", reconnects to the new host
//   and asks for player 0 again, which while reconnecting asks for the
//   parked one (47), and waits until the new host has made it its player.
// Each works across frames and gives up after 20 s.
#include <chrono>
#include <sstream>
#include <string>
#include "managed/Probe/NetworkProbeSupport.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
namespace
{
constexpr char kMigrationProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::seconds kMigrationProbeWait{20};
// A peer tells the host that it has the peer list.
constexpr int16_t kHasPeersType = 64;
constexpr int32_t kPeerCount = 2;
constexpr int16_t kAddPlayerType = 37;

namespace Net = QuarnEngine::Networking;
using Clock = std::chrono::steady_clock;

int32_t gPeersTold = 0;

// The object id of a connection's player 0, 0 when it has none.
uint32_t PlayerZeroOf(Net::PeerConnection* connection)
{
    Net::PlayerSlot* slot = nullptr;
    if (!connection || !connection->GetPlayerHandle(0, slot) || !slot || !slot->m_Identity)
        return 0;
    return static_cast<Net::NetworkIdentity*>(slot->m_Identity)->m_ObjectId.Value();
}

struct MigrationHostProbe : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* player0;
    QuarnEngine::GameObject* player1;
    Net::NetworkMigrationManager* migration;
    KavexString* m_Hash;
    int32_t m_Step;
    int32_t m_Attached;
    int32_t m_QuitIn;

    enum Step
    {
        kStart,
        kAttach,
        kAwaitPeersTold,
        kQuitting,
        kInert,
    };

    static void OnHasPeers(Net::ReceivedMessage*) { ++gPeersTold; }

    // A peer's request for its player: the next of the two.
    void OnAddPlayer(Net::ReceivedMessage* message)
    {
        auto* request = Net::NewBody<Net::CountAndBytesBody>();
        message->ReadInto(request);
        if (m_Attached == kPeerCount || PlayerZeroOf(message->conn) != 0)
            return;
        Net::ReplicationServer::AttachPlayer(message->conn, m_Attached++ == 0 ? player0 : player1, request->value,
                                             Net::AssetHash::Parse(CorlibStringToUTF8(m_Hash)));
    }

    void Update()
    {
        static Clock::time_point deadline;
        if (m_Step == kStart)
        {
            deadline = Clock::now() + kMigrationProbeWait;
            std::istringstream text = NetworkProbeFile("migration-host-probe.txt");
            int32_t port = 0;
            std::string hash;
            if (!(text >> port >> hash))
            {
                m_Step = kInert;
                return;
            }
            KavexGCWriteBarrier(&m_Hash, CorlibStringFromUTF8(hash));
            Net::ReplicationServer::Configure(PatientNetworkProbeTopology(4));
            const bool listening = Net::ReplicationServer::Listen(port);
            Net::ReplicationServer::SetHandler(kHasPeersType, NetworkProbeHandler(gKavexClassSlot<MigrationHostProbe>, nullptr, "OnHasPeers"));
            Net::ReplicationServer::SetHandler(kAddPlayerType, NetworkProbeHandler(gKavexClassSlot<MigrationHostProbe>, this, "OnAddPlayer"));
            NetworkProbeLine(this, listening ? "host listening on " + std::to_string(NetworkProbeHostPort(Net::ReplicationServer::get_HostId()))
                                             : std::string("host not listening"));
            m_Step = listening ? kAttach : kInert;
            if (!listening)
                NetworkProbeQuit();
            return;
        }
        if (!NetworkProbeFrame(m_Step == kInert, m_QuitIn))
            return;
        if (Clock::now() > deadline)
        {
            NetworkProbeLine(this, "host gave up at step " + std::to_string(m_Step));
            return Stop();
        }
        if (m_Step == kAttach)
        {
            if (m_Attached < kPeerCount)
                return;
            migration->SendPeerList();
            NetworkProbeLine(this, "host sent the peer list");
            m_Step = kAwaitPeersTold;
            return;
        }
        if (gPeersTold >= kPeerCount)
        {
            NetworkProbeLine(this, "host stops");
            Stop();
        }
    }

    void Stop()
    {
        Net::ReplicationServer::Shutdown();
        m_Step = kQuitting;
        m_QuitIn = 6;
    }
};

struct MigrationPeerProbe : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* spawnTemplate;
    Net::NetworkMigrationManager* migration;
    Net::NetworkClientCore* m_Client;
    KavexString* m_HostAddress;
    int32_t m_NewPort;
    int32_t m_Step;
    int32_t m_QuitIn;
    int32_t m_ReturningConnection;
    int32_t m_ReconnectId;

    enum Step
    {
        kStart,
        kAwaitConnect,
        kAwaitPeers,
        kAwaitHostLoss,
        kAwaitReturningPlayer,
        kAwaitReturningPeerGone,
        kAwaitReconnectTime,
        kAwaitReconnect,
        kAwaitOwnPlayer,
        kQuitting,
        kInert,
    };

    void Update()
    {
        static Clock::time_point deadline;
        if (m_Step == kStart)
        {
            deadline = Clock::now() + kMigrationProbeWait;
            std::istringstream text = NetworkProbeFile("migration-peer-probe.txt");
            std::string address, hash;
            int32_t port = 0;
            if (!(text >> address >> port >> hash))
            {
                m_Step = kInert;
                return;
            }
            KavexGCWriteBarrier(&m_HostAddress, CorlibStringFromUTF8(address));
            Net::ClientObjectScene::RegisterTemplate(spawnTemplate, Net::AssetHash::Parse(hash));
            KavexGCWriteBarrier(&m_Client, Net::NetworkClientCore::New());
            m_Client->SetupTopology(PatientNetworkProbeTopology(1));
            migration->Initialize(m_Client, nullptr);
            m_Client->ConnectTo(m_HostAddress, port);
            m_Step = kAwaitConnect;
            return;
        }
        if (!NetworkProbeFrame(m_Step == kInert, m_QuitIn))
            return;
        if (Clock::now() > deadline)
        {
            NetworkProbeLine(this, "peer gave up at step " + std::to_string(m_Step));
            return Leave();
        }
        switch (m_Step)
        {
        case kAwaitConnect:
            if (!m_Client->get_connected())
                return;
            NetworkProbeLine(this, "peer connected");
            Net::ClientObjectScene::MarkReady(m_Client->m_Connection);
            Net::ClientObjectScene::RequestAddPlayer(0);
            m_Step = kAwaitPeers;
            return;
        case kAwaitPeers:
            if (!migration->m_Peers || migration->m_Peers->Length() < uintptr_t(kPeerCount))
                return;
            NetworkProbeLine(this, "peer has " + std::to_string(migration->m_Peers->Length()) + " peers as connection " +
                                       std::to_string(migration->m_FormerConnectionId));
            m_Client->m_Connection->Send(kHasPeersType, Net::NewBody<Net::NoFieldsBody>());
            m_Step = kAwaitHostLoss;
            return;
        case kAwaitHostLoss:
            return AfterHostLoss();
        case kAwaitReturningPlayer:
        {
            auto* connections = Net::ReplicationServer::get_Connections();
            for (int32_t i = 1; i < connections->get_Count(); ++i)
                if (const uint32_t player = PlayerZeroOf(connections->get_Item(i)))
                {
                    m_ReturningConnection = connections->get_Item(i)->m_ConnectionId;
                    NetworkProbeLine(this, "peer restored object " + std::to_string(player) + " as player 0 of connection " +
                                               std::to_string(m_ReturningConnection));
                    m_Step = kAwaitReturningPeerGone;
                    return;
                }
            return;
        }
        case kAwaitReturningPeerGone:
        {
            auto* connections = Net::ReplicationServer::get_Connections();
            for (int32_t i = 1; i < connections->get_Count(); ++i)
                if (connections->get_Item(i))
                    return;
            Net::ReplicationServer::Shutdown();
            return Leave();
        }
        case kAwaitReconnectTime:
        {
            // The new host's port, once its player has named it.
            std::istringstream newPort = NetworkProbeFile("migration-new-port.txt");
            if (!(newPort >> m_NewPort))
                return;
            migration->ResetMigration(m_ReconnectId);
            m_Client->SwitchToHost(m_HostAddress, m_NewPort);
            m_Step = kAwaitReconnect;
            return;
        }
        case kAwaitReconnect:
            if (!m_Client->get_connected())
                return;
            Net::ClientObjectScene::MarkReady(m_Client->m_Connection);
            // While reconnecting, the request for player 0 asks for the parked one.
            NetworkProbeLine(this, std::string("peer asks for its player ") +
                                       (Net::ClientObjectScene::RequestAddPlayer(0) ? "as connection " + std::to_string(m_ReconnectId) : "in vain"));
            m_Step = kAwaitOwnPlayer;
            return;
        case kAwaitOwnPlayer:
        {
            Net::PlayerSlot* slot = nullptr;
            if (!Net::ClientObjectScene::GetLocalPlayer(0, slot) || !slot || !slot->m_Identity)
                return;
            NetworkProbeLine(this, "peer has its player back: object " +
                                       std::to_string(static_cast<Net::NetworkIdentity*>(slot->m_Identity)->m_ObjectId.Value()));
            return Leave();
        }
        default:
            return;
        }
    }

    void AfterHostLoss()
    {
        if (m_Client->get_connected())
            return;
        m_ReconnectId = migration->m_FormerConnectionId;
        NetworkProbeLine(this, std::string("peer lost the host, migration ") + (migration->HandleHostLoss(m_Client->m_Connection) ? "goes on" : "stops"));
        Net::PeerRecordBody* chosen = nullptr;
        bool self = false;
        if (!migration->ChooseNewHost(chosen, self))
        {
            NetworkProbeLine(this, "peer found no new host");
            return Leave();
        }
        if (self)
        {
            Net::ReplicationServer::Configure(PatientNetworkProbeTopology(4));
            const bool promoted = migration->PromoteToHost(0);
            NetworkProbeLine(this, promoted ? "peer hosts on port " + std::to_string(NetworkProbeHostPort(Net::ReplicationServer::get_HostId()))
                                            : std::string("peer failed to host"));
            m_Step = promoted ? kAwaitReturningPlayer : kAwaitHostLoss;
            if (!promoted)
                Leave();
            return;
        }
        NetworkProbeLine(this, "peer reconnects to connection " + std::to_string(chosen->connectionId));
        m_Step = kAwaitReconnectTime;
    }

    void Leave()
    {
        if (m_Client && m_Client->m_Connection)
            m_Client->CloseConnection();
        m_Step = kQuitting;
        m_QuitIn = 6;
    }
};
} // namespace
} // namespace QuarnProbe

KX_CLASS(QuarnProbe::kMigrationProbeImage, "QuarnProbe", "MigrationHostProbe", QuarnProbe::MigrationHostProbe, QuarnEngine::KavexBehaviour)
    KX_FIELD(player0)
    KX_FIELD(player1)
    KX_FIELD(migration)
    KX_FIELD(m_Hash)
    KX_FIELD(m_Step)
    KX_FIELD(m_Attached)
    KX_FIELD(m_QuitIn)
    KX_METHOD(Update)
    KX_STATIC(OnHasPeers)
    KX_METHOD(OnAddPlayer)
KX_END()

KX_CLASS(QuarnProbe::kMigrationProbeImage, "QuarnProbe", "MigrationPeerProbe", QuarnProbe::MigrationPeerProbe, QuarnEngine::KavexBehaviour)
    kx.Field("template", &Self::spawnTemplate);
    KX_FIELD(migration)
    KX_FIELD(m_Client)
    KX_FIELD(m_HostAddress)
    KX_FIELD(m_NewPort)
    KX_FIELD(m_Step)
    KX_FIELD(m_QuitIn)
    KX_FIELD(m_ReturningConnection)
    KX_FIELD(m_ReconnectId)
    KX_METHOD(Update)
KX_END()
