// "QuarnProbe.dll": the two ends of the player's end-to-end replication test,
// each in its own player. Both work across frames: the player's transport
// sends in its frame step, so nothing waits inside one Update.
// - ReplicationServerProbe reads "replication-server-probe.txt" (port,
//   template asset hash), listens, spawns its "shared" object, spawns its
//   "owned" object for the first ready connection, and once the owner's
//   update has moved the owned copy prints where to, moves "shared" by
//   (3, 0, 0) and adds 5 to its list. It quits once its client has gone.
// - ReplicationClientProbe reads "replication-client-probe.txt" (host
//   address, port, template asset hash), registers its "template" for the
//   hash, connects and marks itself ready. It prints each spawn phase and
//   spawn as they arrive, moves the object it controls by (0, 2, 0), prints
//   the other object's position once the server has moved it and its list
//   once it holds an item, then closes its client and quits.
// ReplicatedValues rides on the template: owner authority for its object,
// the transform sync's settings, its list of numbers and its start on a
// client. Every wait gives up after 20 s.
#include <chrono>
#include <sstream>
#include <string>
#include "managed/Probe/NetworkProbeSupport.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicatedList.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
namespace
{
constexpr char kReplicationProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::seconds kReplicationProbeWait{20};
constexpr int32_t kValuesFieldHash = 0x51A7;

namespace Net = QuarnEngine::Networking;
using QuarnEngine::Vector3;

void Line(QuarnEngine::KavexBehaviour* behaviour, const std::string& text)
{
    NetworkProbeLine(behaviour, text);
}

struct ReplicatedValues;
// The client probe: the message handlers print through it.
QuarnEngine::KavexBehaviour* gClientProbe = nullptr;
// The template's copies on the client, in spawn order.
ReplicatedValues* gClientCopies[2] = {nullptr, nullptr};
int32_t gClientCopyCount = 0;

// Rides on the template: a replicated list of numbers, and a line when the
// object starts on a client.
struct ReplicatedValues : Net::NetworkedBehaviour
{
    Net::ReplicatedIntList* m_Values;

    void Awake()
    {
        // Whoever is given authority over a copy may move it; its transform
        // follows its Transform, rotation left alone.
        if (Net::NetworkIdentity* identity = this->identity())
            identity->m_OwnerAuthority = true;
        if (auto* sync = QuarnEngine::GetComponent<Net::NetworkTransform>(this))
        {
            sync->m_TransformSyncMode = Net::SyncTarget::Transform;
            sync->m_SyncRotationAxis = Net::RotationAxes::None;
            sync->m_SendInterval = 0.05f;
        }
        KavexGCWriteBarrier(&m_Values, Net::ReplicatedIntList::New());
        m_Values->BindToBehaviour(this, kValuesFieldHash);
    }

    void OnClientSideStart()
    {
        if (gClientCopyCount < 2)
            gClientCopies[gClientCopyCount++] = this;
        Line(this, "start on client " + std::to_string(get_objectId().Value()) + " at " + NetworkProbeText(NetworkProbeTransform(this, false)->get_position()));
    }

    static void InvokeListUpdateValues(Net::NetworkedBehaviour* target, Net::MessageReader* reader)
    {
        static_cast<ReplicatedValues*>(target)->m_Values->HandleChangeMessage(reader);
    }

    static void RegisterListUpdate()
    {
        KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ReplicatedValues>, "InvokeListUpdateValues", 2);
        RegisterListFunction(gKavexClassSlot<ReplicatedValues>, kValuesFieldHash,
                             static_cast<Net::InvokeFunction*>(CorlibDelegateCreate(gKavexClassSlot<Net::InvokeFunction>, nullptr, method)));
    }
};

struct ReplicationServerProbe : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* shared;
    QuarnEngine::GameObject* owned;
    int32_t m_Step;
    Vector3 m_OwnedStart;
    KavexString* m_OwnedHash;

    enum Step
    {
        kStart,
        kAwaitReady,
        kAwaitOwnerMove,
        kAwaitLeave,
        kDone,
        kInert,
    };

    Net::PeerConnection* FirstConnection(bool ready)
    {
        auto* connections = Net::ReplicationServer::get_Connections();
        for (int32_t i = 0; i < connections->get_Count(); ++i)
            if (Net::PeerConnection* connection = connections->get_Item(i); connection && (!ready || connection->m_IsReady))
                return connection;
        return nullptr;
    }

    void Update()
    {
        static std::chrono::steady_clock::time_point deadline;
        if (m_Step == kStart)
        {
            deadline = std::chrono::steady_clock::now() + kReplicationProbeWait;
            std::istringstream text = NetworkProbeFile("replication-server-probe.txt");
            int32_t port = 0;
            std::string hash;
            if (!(text >> port >> hash))
            {
                m_Step = kInert;
                return;
            }
            ReplicatedValues::RegisterListUpdate();
            Net::ReplicationServer::Configure(PatientNetworkProbeTopology(4));
            if (!Net::ReplicationServer::Listen(port))
            {
                Line(this, "server not listening");
                m_Step = kDone;
                return NetworkProbeQuit();
            }
            Net::ReplicationServer::SpawnObject(shared, Net::AssetHash::Parse(hash));
            KavexGCWriteBarrier(&m_OwnedHash, CorlibStringFromUTF8(hash));
            Line(this, "server listening on " + std::to_string(NetworkProbeHostPort(Net::ReplicationServer::get_HostId())));
            m_Step = kAwaitReady;
            return;
        }
        int32_t quitIn = 0;
        if (!NetworkProbeFrame(m_Step == kInert, quitIn) || m_Step == kDone)
            return;
        if (std::chrono::steady_clock::now() > deadline)
        {
            Line(this, "server gave up at step " + std::to_string(m_Step));
            m_Step = kDone;
            Net::ReplicationServer::Shutdown();
            return NetworkProbeQuit();
        }
        if (m_Step == kAwaitReady)
        {
            Net::PeerConnection* connection = FirstConnection(true);
            if (!connection)
                return;
            m_OwnedStart = NetworkProbeTransform(owned, true)->get_position();
            const bool spawned = Net::ReplicationServer::SpawnOwned(owned, Net::AssetHash::Parse(CorlibStringToUTF8(m_OwnedHash)), connection);
            Line(this, "server spawned for connection " + std::to_string(connection->m_ConnectionId) + (spawned ? "" : " failed"));
            m_Step = kAwaitOwnerMove;
            return;
        }
        if (m_Step == kAwaitOwnerMove)
        {
            const Vector3 now = NetworkProbeTransform(owned, true)->get_position();
            if (Vector3::Distance(now, m_OwnedStart) < 0.001f)
                return;
            Line(this, "server owned copy at " + NetworkProbeText(now));
            QuarnEngine::TransformApi* transform = NetworkProbeTransform(shared, true);
            transform->set_position(transform->get_position() + Vector3(3, 0, 0));
            auto* values = static_cast<ReplicatedValues*>(QuarnEngine::GetComponent<ReplicatedValues>(shared));
            values->m_Values->Add(5);
            m_Step = kAwaitLeave;
            return;
        }
        if (m_Step == kAwaitLeave && !FirstConnection(false))
        {
            Line(this, "server client left");
            m_Step = kDone;
            Net::ReplicationServer::Shutdown();
            NetworkProbeQuit();
        }
    }
};

struct ReplicationClientProbe : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* spawnTemplate;
    Net::NetworkClientCore* m_Client;
    int32_t m_Step;
    int32_t m_QuitIn;

    enum Step
    {
        kStart,
        kAwaitConnect,
        kAwaitControl,
        kAwaitServerMove,
        kQuitting,
        kInert,
    };

    static void OnSpawnPhase(Net::ReceivedMessage* message)
    {
        Net::ClientObjectScene::OnSpawnPhase(message);
        Line(gClientProbe, "phase " + std::to_string(Net::ClientObjectScene::s_SpawnPhaseMessage->state));
    }
    static void OnSpawnObject(Net::ReceivedMessage* message)
    {
        Net::ClientObjectScene::OnSpawnObject(message);
        Line(gClientProbe, "spawn " + std::to_string(Net::ClientObjectScene::s_SpawnMessage->objectId.Value()));
    }

    // The copy this client controls, or (other) the one it does not.
    static ReplicatedValues* Copy(bool controlled)
    {
        for (int32_t i = 0; i < gClientCopyCount; ++i)
            if (gClientCopies[i]->get_hasControl() == controlled)
                return gClientCopies[i];
        return nullptr;
    }

    void Update()
    {
        static std::chrono::steady_clock::time_point deadline;
        static Vector3 serverCopyStart;
        if (m_Step == kStart)
        {
            deadline = std::chrono::steady_clock::now() + kReplicationProbeWait;
            gClientProbe = this;
            std::istringstream text = NetworkProbeFile("replication-client-probe.txt");
            std::string address, hash;
            int32_t port = 0;
            if (!(text >> address >> port >> hash))
            {
                m_Step = kInert;
                return;
            }
            ReplicatedValues::RegisterListUpdate();
            Net::ClientObjectScene::RegisterTemplate(spawnTemplate, Net::AssetHash::Parse(hash));
            KavexGCWriteBarrier(&m_Client, Net::NetworkClientCore::New());
            m_Client->SetupTopology(PatientNetworkProbeTopology(1));
            // Ahead of the scene's own handlers, which then keep these.
            m_Client->AddHandlerIfFree(12, NetworkProbeHandler(gKavexClassSlot<ReplicationClientProbe>, nullptr, "OnSpawnPhase"));
            m_Client->AddHandlerIfFree(3, NetworkProbeHandler(gKavexClassSlot<ReplicationClientProbe>, nullptr, "OnSpawnObject"));
            m_Client->ConnectTo(CorlibStringFromUTF8(address), port);
            m_Step = kAwaitConnect;
            return;
        }
        if (!NetworkProbeFrame(m_Step == kInert, m_QuitIn))
            return;
        if (std::chrono::steady_clock::now() > deadline)
        {
            Line(this, "client gave up at step " + std::to_string(m_Step));
            return Leave();
        }
        if (m_Step == kAwaitConnect)
        {
            if (!m_Client->get_connected())
                return;
            Line(this, "client connected");
            Net::ClientObjectScene::MarkReady(m_Client->m_Connection);
            m_Step = kAwaitControl;
            return;
        }
        if (m_Step == kAwaitControl)
        {
            ReplicatedValues* controlled = Copy(true);
            ReplicatedValues* other = Copy(false);
            if (!controlled || !other)
                return;
            serverCopyStart = NetworkProbeTransform(other, false)->get_position();
            QuarnEngine::TransformApi* transform = NetworkProbeTransform(controlled, false);
            transform->set_position(transform->get_position() + Vector3(0, 2, 0));
            Line(this, "client moved " + std::to_string(controlled->get_objectId().Value()) + " to " + NetworkProbeText(transform->get_position()));
            m_Step = kAwaitServerMove;
            return;
        }
        ReplicatedValues* other = Copy(false);
        const Vector3 now = NetworkProbeTransform(other, false)->get_position();
        if (Vector3::Distance(now, serverCopyStart) < 0.001f || other->m_Values->get_Count() == 0)
            return;
        Line(this, "client sees " + std::to_string(other->get_objectId().Value()) + " at " + NetworkProbeText(now));
        std::string items;
        for (int32_t i = 0; i < other->m_Values->get_Count(); ++i)
            items += " " + std::to_string(other->m_Values->get_Item(i));
        Line(this, "client list" + items);
        Leave();
    }

    void Leave()
    {
        m_Client->CloseConnection();
        m_Step = kQuitting;
        m_QuitIn = 3;
    }
};
} // namespace
} // namespace QuarnProbe

KX_CLASS(QuarnProbe::kReplicationProbeImage, "QuarnProbe", "ReplicatedValues", QuarnProbe::ReplicatedValues,
         QuarnEngine::Networking::NetworkedBehaviour)
    KX_FIELD(m_Values)
    KX_METHOD(Awake)
    kx.Method<&Self::OnClientSideStart>("OnClientSideStart", kKavexMethodPublic | kKavexMethodVirtual);
    KX_STATIC(InvokeListUpdateValues)
KX_END()

KX_CLASS(QuarnProbe::kReplicationProbeImage, "QuarnProbe", "ReplicationServerProbe", QuarnProbe::ReplicationServerProbe,
         QuarnEngine::KavexBehaviour)
    KX_FIELD(shared)
    KX_FIELD(owned)
    KX_FIELD(m_Step)
    KX_FIELD(m_OwnedStart)
    KX_FIELD(m_OwnedHash)
    KX_METHOD(Update)
KX_END()

KX_CLASS(QuarnProbe::kReplicationProbeImage, "QuarnProbe", "ReplicationClientProbe", QuarnProbe::ReplicationClientProbe,
         QuarnEngine::KavexBehaviour)
    kx.Field("template", &Self::spawnTemplate);
    KX_FIELD(m_Client)
    KX_FIELD(m_Step)
    KX_FIELD(m_QuitIn)
    KX_METHOD(Update)
    KX_STATIC(OnSpawnPhase)
    KX_STATIC(OnSpawnObject)
KX_END()
