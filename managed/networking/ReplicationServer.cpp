// QuarnEngine.Networking.ReplicationServer: the instance, listening, the
// per-frame update, connection events, the in-process client, external
// connections and the take-over as host.
#include <cstring>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/ConnectionTable.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalClientConnection.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkAnimator.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkTransform.h"
#include "managed/networking/NetworkTransformChild.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationLinks.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

bool ReplicationServer::s_Active;
bool ReplicationServer::s_NoListen;
uint16_t ReplicationServer::s_MaxPacketSize;
ReplicationServer* ReplicationServer::s_Instance;
ShortValueBody* ReplicationServer::s_RemovePlayerBody;

namespace
{
constexpr int32_t kHeaderSize = 4;
constexpr int16_t kFragmentType = 17;

template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// A reader over exactly the message's body, so its handler cannot read the
// next message's bytes or a buffer's spare capacity.
MessageReader* BodyReader(const uint8_t* body, int32_t size)
{
    auto* bytes = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(size)));
    if (size)
        memcpy(bytes->Data(), body, size_t(size));
    return MessageReader::New(bytes);
}

// An error line whatever the package's log level.
void AlwaysLogError(const std::string& text)
{
    QuarnEngine::DebugLogError(CorlibStringFromUTF8(text), nullptr);
}

TransportLayer* Layer()
{
    return NetworkManager::transport();
}

std::string IdText(const PeerConnection* connection)
{
    return std::to_string(connection ? connection->m_ConnectionId : -1);
}

MessageHandler* HandlerOf(KavexClass* klass, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, nullptr, method));
}

// The errors a destroyed object's update raises: the update goes on.
bool IsDeadObjectError(KavexObject* exception)
{
    const std::string name = KavexClassGetName(KavexObjectGetClass(exception));
    return name == "NullReferenceException" || name == "MissingReferenceException";
}
} // namespace

// ---- the instance

namespace
{
// What networked objects ask of the server, answered by this instance.
void LinkServerCore()
{
    ServerCoreLink& link = ServerCore();
    link.active = [] { return ReplicationServer::s_Active; };
    link.localClientActive = [] { return ReplicationServer::get_LocalClientActive(); };
    link.channelCount = [] { return ReplicationServer::s_Instance ? ReplicationServer::get_ChannelCount() : 0; };
    link.maxPacketSize = [] { return int32_t(ReplicationServer::s_MaxPacketSize); };
    link.connections = []() -> ConnectionList* {
        return ReplicationServer::s_Instance ? ReplicationServer::s_Instance->m_Host->m_Connections : nullptr;
    };
    link.localConnections = []() -> ConnectionList* {
        return ReplicationServer::s_Instance ? ReplicationServer::s_Instance->m_LocalConnections : nullptr;
    };
    link.findObjectById = [](uint32_t id) -> KavexObject* { return ReplicationServer::FindObject(NetworkObjectId{id}); };
    link.registerObject = [](uint32_t id, KavexObject* gameObject) {
        ReplicationServer::Instance()->SetObjectOnServer(NetworkObjectId{id}, static_cast<QuarnEngine::GameObject*>(gameObject));
    };
    link.destroyObject = [](KavexObject* gameObject) { ReplicationServer::DestroyObject(static_cast<QuarnEngine::GameObject*>(gameObject)); };
    link.showForConnection = [](NetworkIdentity* identity, PeerConnection* connection) { ReplicationServer::ShowTo(identity, connection); };
    link.hideForConnection = [](NetworkIdentity* identity, PeerConnection* connection) { ReplicationServer::HideFrom(identity, connection); };
    link.sendWriterToReadyPeers = [](KavexObject* gameObject, MessageWriter* writer, int32_t channelId) {
        ReplicationServer::BroadcastWriterToReady(static_cast<QuarnEngine::GameObject*>(gameObject), writer, channelId);
    };
    link.update = [] { ReplicationServer::Update(); };
}
} // namespace

ReplicationServer* ReplicationServer::Instance()
{
    if (s_Instance)
        return s_Instance;
    InitStatics();
    LinkServerCore();
    auto* server = static_cast<ReplicationServer*>(KavexObjectNew(gKavexClassSlot<ReplicationServer>));
    Store(&server->m_LocalConnections, static_cast<List<PeerConnection*>*>(KavexObjectNew(gKavexClassSlot<List<PeerConnection*>>)));
    server->m_MaxDelay = 0.1f;
    TransportLayer* layer = Layer();
    layer->Operations().Init(layer);
    NetworkLogDeveloper("ReplicationServer created version 1");
    Store(&server->m_ExternalConnections,
          static_cast<Dictionary<int32_t, int32_t>*>(KavexObjectNew(gKavexClassSlot<Dictionary<int32_t, int32_t>>)));
    Store(&server->m_Objects, ObjectRegistry::New());
    ReplicationServerHost* host = ReplicationServerHost::New(server);
    Store(&server->m_Host, host);
    Store(&server->m_Handlers, host->m_MessageHandlers);
    Store(&s_Instance, server);
    return s_Instance;
}

void ReplicationServer::InitStatics()
{
    if (!s_RemovePlayerBody)
        Store(&s_RemovePlayerBody, NewBody<ShortValueBody>());
}

void ReplicationServer::Reset()
{
    Store(&s_Instance, static_cast<ReplicationServer*>(nullptr));
    s_Active = false;
    s_NoListen = false;
    ResetReplicationLinks();
}

int32_t ReplicationServer::get_ChannelCount()
{
    HostTopology* topology = get_Topology();
    return topology && topology->m_DefConfig ? topology->m_DefConfig->m_Channels->get_Count() : 0;
}

void ReplicationServer::set_MaxDelay(float seconds)
{
    ReplicationServer* server = Instance();
    List<PeerConnection*>* connections = server->m_Host->m_Connections;
    for (int32_t i = 0; i < connections->get_Count(); ++i)
        if (PeerConnection* connection = connections->get_Item(i))
            connection->SetFlushDelay(seconds);
    server->m_MaxDelay = seconds;
}

// ---- listening

bool ReplicationServer::Configure(ConnectionConfig* config, int32_t maxConnections)
{
    Instance()->m_Host->Configure(config, maxConnections);
    return true;
}

bool ReplicationServer::Configure(HostTopology* topology)
{
    Instance()->m_Host->ConfigureTopology(topology);
    return true;
}

namespace
{
void RecordMaxPacketSize()
{
    HostTopology* topology = ReplicationServer::get_Topology();
    if (topology && topology->m_DefConfig)
        ReplicationServer::s_MaxPacketSize = topology->m_DefConfig->m_PacketSize;
}
} // namespace

bool ReplicationServer::Listen(KavexString* address, int32_t port)
{
    ReplicationServer* server = Instance();
    ReplicationServerHost* host = server->m_Host;
    if (s_NoListen)
        host->Initialize();
    else if (!(address ? host->ListenOnAddress(address, port) : host->Listen(port)))
        return false;
    RecordMaxPacketSize();
    s_Active = true;
    server->RegisterSystemHandlers();
    return true;
}

bool ReplicationServer::ListenForMatch(MatchConnectionInfo* match, int32_t port)
{
    if (match && match->usingRelay)
    {
        ListenViaRelay(match->address, match->port, match->networkId, MatchmakerIdentity::GetDeviceSourceId(), match->nodeId);
        return true;
    }
    return Listen(port);
}

void ReplicationServer::ListenViaRelay(KavexString* relayAddress, int32_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    ReplicationServer* server = Instance();
    server->m_Host->ListenViaRelay(relayAddress, relayPort, networkId, sourceId, nodeId);
    s_Active = true;
    server->RegisterSystemHandlers();
}

void ReplicationServer::RegisterSystemHandlers()
{
    ReplicationServerHost* host = m_Host;
    host->AddHandlerIfAbsent(35, HandlerOf(gKavexClassSlot<ReplicationServer>, "HandleReady"));
    host->AddHandlerIfAbsent(5, HandlerOf(gKavexClassSlot<ReplicationServer>, "HandleCommand"));
    host->AddHandlerIfAbsent(6, HandlerOf(gKavexClassSlot<NetworkTransform>, "ReceiveClientTransform"));
    host->AddHandlerIfAbsent(16, HandlerOf(gKavexClassSlot<NetworkTransformChild>, "ReceiveClientChildTransform"));
    host->AddHandlerIfAbsent(38, HandlerOf(gKavexClassSlot<ReplicationServer>, "HandleRemovePlayer"));
    host->AddHandlerIfAbsent(NetworkAnimator::kStateType, HandlerOf(gKavexClassSlot<NetworkAnimator>, "OnServerStateMessage"));
    host->AddHandlerIfAbsent(NetworkAnimator::kParametersType, HandlerOf(gKavexClassSlot<NetworkAnimator>, "OnServerParametersMessage"));
    host->AddHandlerIfAbsent(NetworkAnimator::kTriggerType, HandlerOf(gKavexClassSlot<NetworkAnimator>, "OnServerTriggerMessage"));
    host->AddHandlerIfAbsent(kFragmentType, HandlerOf(gKavexClassSlot<PeerConnection>, "OnFragment"));
    RecordMaxPacketSize();
}

void ReplicationServer::ResetTransport()
{
    TransportLayer* layer = Layer();
    // Hosts kept to send a closed client's disconnect die with this
    // transport; the restarted one hands their ids out anew.
    NetworkClientCore::ForgetClosingHosts();
    layer->Operations().Shutdown(layer);
    layer->Operations().Init(layer);
    Store(&s_Instance, static_cast<ReplicationServer*>(nullptr));
    s_Active = false;
}

void ReplicationServer::Shutdown()
{
    if (ReplicationServer* server = s_Instance)
    {
        server->DisconnectAllInternal();
        if (!s_NoListen)
            server->m_Host->Stop();
        Store(&s_Instance, static_cast<ReplicationServer*>(nullptr));
    }
    s_NoListen = false;
    s_Active = false;
}

void ReplicationServer::DisconnectAll()
{
    Instance()->DisconnectAllInternal();
}

void ReplicationServer::DisconnectAllInternal()
{
    m_Host->CloseAllConnections();
    if (PeerConnection* local = m_LocalConnection)
    {
        local->Disconnect();
        local->Dispose();
        Store(&m_LocalConnection, static_cast<PeerConnection*>(nullptr));
    }
    m_LocalClientActive = false;
}

void ReplicationServer::SetHandler(int16_t type, MessageHandler* handler)
{
    Instance()->m_Host->SetHandler(type, handler);
}

void ReplicationServer::RemoveHandler(int16_t type)
{
    Instance()->m_Host->RemoveHandler(type);
}

void ReplicationServer::ClearHandlers()
{
    Instance()->m_Host->RemoveAllHandlers();
}

void ReplicationServer::ClearSpawnTables()
{
    ObjectRegistry::ClearSpawnTables();
}

QuarnEngine::GameObject* ReplicationServer::FindObject(NetworkObjectId id)
{
    return s_Instance ? s_Instance->m_Objects->FindObject(id) : nullptr;
}

void ReplicationServer::ClearObjects()
{
    Instance()->m_Objects->ClearObjects();
}

// ---- the per-frame update

void ReplicationServer::Update()
{
    ReplicationServer* server = s_Instance;
    if (!server)
        return;
    server->m_Host->Update();
    if (s_NoListen)
        server->m_Host->FlushAllConnections();
    server->TickObjects();
    if (server->m_UpdateCount++ % kPurgeInterval == 0)
        server->PurgeDeadObjects();
}

void ReplicationServer::TickObjects()
{
    List<KavexObject*>* identities = m_Objects->m_Identities;
    // One guard for the whole pass: an object that raises is skipped and the
    // pass resumes after it.
    int32_t next = 0;
    while (next < identities->get_Count())
    {
        KavexObject* raised = RunCatchingManaged([&] {
            for (; next < identities->get_Count(); ++next)
            {
                KavexObject* identity = identities->get_Item(next);
                if (identity && NetworkObjectAlive(identity))
                    static_cast<NetworkIdentity*>(identity)->SendDirtyState();
            }
        });
        if (!raised)
            return;
        if (!IsDeadObjectError(raised))
            KavexRaiseException(raised);
        ++next;
    }
}

void ReplicationServer::PurgeDeadObjects()
{
    std::vector<uint32_t> dead;
    for (int32_t i = 0; i < m_Objects->m_Ids->get_Count(); ++i)
    {
        KavexObject* identity = m_Objects->m_Identities->get_Item(i);
        if (!identity || !NetworkObjectAlive(identity) || !NetworkObjectAlive(NetworkGameObjectOf(identity)))
            dead.push_back(uint32_t(m_Objects->m_Ids->get_Item(i)));
    }
    for (uint32_t id : dead)
        m_Objects->RemoveObject(NetworkObjectId{id});
}

// ---- connection events

void ReplicationServer::Connected(PeerConnection* connection)
{
    NetworkLogDebug("ReplicationServer: connection " + IdText(connection) + " connected");
    connection->SetFlushDelay(m_MaxDelay);
    connection->InvokeHandlerWithoutBody(kConnectType);
    SendScriptChecksums(connection);
}

void ReplicationServer::SendScriptChecksums(PeerConnection* connection)
{
    if (!ScriptCrcRegistry::get_checkEnabled())
        return;
    const std::map<std::string, int32_t>& scripts = ScriptCrcRegistry::scripts();
    auto* body = NewBody<NameByteTableBody>();
    auto* entries = static_cast<NameByteEntries*>(KavexArrayNew(gKavexClassSlot<NameByteEntry>, scripts.size()));
    uintptr_t index = 0;
    for (const auto& [name, channel] : scripts)
    {
        auto* entry = static_cast<NameByteEntry*>(KavexObjectNew(gKavexClassSlot<NameByteEntry>));
        Store(&entry->name, CorlibStringFromUTF8(name));
        entry->channel = uint8_t(channel);
        Store(&(*entries)[index++], entry);
    }
    Store(&body->scripts, entries);
    connection->Send(kScriptCrcType, body);
}

void ReplicationServer::Disconnected(PeerConnection* connection)
{
    connection->InvokeHandlerWithoutBody(kDisconnectType);
    List<PlayerSlot*>* slots = connection->m_PlayerHandles;
    for (int32_t i = 0; slots && i < slots->get_Count(); ++i)
    {
        PlayerSlot* slot = slots->get_Item(i);
        if (slot && slot->IsValid() && NetworkObjectAlive(slot->m_GameObject))
            NetworkLogWarning("ReplicationServer: player object " + NetworkObjectName(slot->m_GameObject) + " of connection " + IdText(connection) +
                              " was not destroyed when its connection disconnected");
    }
    NetworkLogDebug("ReplicationServer: connection " + IdText(connection) + " disconnected");
    connection->StopObservingAll();
    connection->Dispose();
}

void ReplicationServer::DataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId)
{
    connection->TransportReceive(m_Host->m_MessageBuffer, receivedSize, channelId);
}

void ReplicationServer::ConnectFailed(uint8_t error)
{
    NetworkLogError("ReplicationServer: a connection failed to connect, error " + std::to_string(error));
    RaiseError(nullptr, error);
}

void ReplicationServer::DataFailed(PeerConnection* connection, uint8_t error)
{
    NetworkLogError("ReplicationServer: data failed, error " + std::to_string(error));
    RaiseError(connection, error);
}

void ReplicationServer::DisconnectFailed(PeerConnection* connection, uint8_t error)
{
    NetworkLogError("ReplicationServer: connection " + IdText(connection) + " disconnected with error " + std::to_string(error));
    RaiseError(connection, error);
}

void ReplicationServer::RaiseError(PeerConnection* connection, uint8_t error)
{
    MessageHandler* handler = m_Handlers->FindHandler(kErrorType);
    if (!handler)
        return;
    auto* body = NewBody<ErrorCodeBody>();
    body->errorCode = error;
    MessageWriter* writer = MessageWriter::New();
    body->WriteTo(writer);
    MessageReader* reader = BodyReader(writer->get_BackingArray()->Data(), int32_t(writer->get_Position()));
    if (connection)
    {
        connection->DispatchToHandler(kErrorType, reader, 0);
        return;
    }
    auto* message = static_cast<ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<ReceivedMessage>));
    message->msgType = kErrorType;
    Store(&message->reader, reader);
    handler->InvokeLogged(message);
}

// ---- the in-process client of a host

int32_t ReplicationServer::AttachLocalClient(InProcessClient* client)
{
    if (m_LocalConnections->get_Count() != 0)
    {
        AlwaysLogError("ReplicationServer: Local Connection already exists");
        return -1;
    }
    LocalClientConnection* connection = LocalClientConnection::New(client);
    Store(&m_LocalConnection, static_cast<PeerConnection*>(connection));
    connection->m_ConnectionId = 0;
    m_Host->StoreConnection(connection);
    m_LocalConnections->Add(connection);
    connection->InvokeHandlerWithoutBody(kConnectType);
    return 0;
}

void ReplicationServer::DetachLocalClient(PeerConnection* connection)
{
    for (int32_t i = 0; connection && i < m_LocalConnections->get_Count(); ++i)
        if (m_LocalConnections->get_Item(i)->m_ConnectionId == connection->m_ConnectionId)
        {
            m_LocalConnections->RemoveAt(i);
            break;
        }
    if (PeerConnection* local = m_LocalConnection)
    {
        local->Disconnect();
        local->Dispose();
        Store(&m_LocalConnection, static_cast<PeerConnection*>(nullptr));
    }
    m_LocalClientActive = false;
    m_Host->ClearConnectionSlot(0);
}

void ReplicationServer::StartLocalClientObjects()
{
    if (m_LocalClientActive)
        return;
    m_LocalClientActive = true;
    List<KavexObject*>* identities = m_Objects->m_Identities;
    for (int32_t i = 0; i < identities->get_Count(); ++i)
    {
        auto* identity = static_cast<NetworkIdentity*>(identities->get_Item(i));
        if (!identity || !NetworkObjectAlive(identity) || identity->m_OnClient)
            continue;
        NetworkLogDeveloper("ReplicationServer: object " + identity->m_ObjectId.Text() + " " + NetworkObjectName(identity->gameObject()) +
                            " starts on the local client");
        ClientObjectScene::RegisterLocalObject(identity->m_ObjectId, static_cast<QuarnEngine::GameObject*>(identity->gameObject()));
        identity->StartOnClient();
    }
}

void ReplicationServer::SetObjectOnServer(NetworkObjectId id, QuarnEngine::GameObject* gameObject)
{
    NetworkLogDeveloper("ReplicationServer: object " + id.Text() + " is on the server");
    m_Objects->SetObject(id, gameObject, false, true);
}

bool ReplicationServer::DeliverLocalBytes(PeerConnection*, ByteArray* bytes, int32_t count, int32_t channelId)
{
    PeerConnection* local = LocalConnection();
    if (!bytes || count < kHeaderSize || uint32_t(count) > bytes->Length() || !local)
        return false;
    const uint8_t* at = bytes->Data();
    const int32_t size = at[0] | (at[1] << 8);
    const int16_t type = int16_t(at[2] | (at[3] << 8));
    if (!m_Handlers->Contains(type) || size > count - kHeaderSize)
        return false;
    return local->DispatchToHandler(type, BodyReader(at + kHeaderSize, size), channelId);
}

bool ReplicationServer::DeliverLocalMessage(PeerConnection* from, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    PeerConnection* local = LocalConnection();
    if (!m_Handlers->Contains(type) || !local)
    {
        NetworkLogError("DeliverLocalMessage: connection " + IdText(from) + " cannot deliver message type " + std::to_string(type));
        return false;
    }
    MessageWriter* writer = MessageWriter::New();
    if (body)
        body->WriteTo(writer);
    return local->DispatchToHandler(type, BodyReader(writer->get_BackingArray()->Data(), int32_t(writer->get_Position())), channelId);
}

// ---- external connections

bool ReplicationServer::AdoptExternalConnection(PeerConnection* connection)
{
    const int32_t id = connection->m_ConnectionId;
    if (id < 0)
        return false;
    ReplicationServer* server = Instance();
    if (server->m_Host->ConnectionAt(id))
    {
        NetworkLogError("ReplicationServer: connection id " + std::to_string(id) + " is taken");
        return false;
    }
    NetworkLogDebug("ReplicationServer: adopts external connection " + std::to_string(id));
    server->m_Host->StoreConnection(connection);
    server->m_ExternalConnections->set_Item(id, 0);
    connection->InvokeHandlerWithoutBody(kConnectType);
    return true;
}

bool ReplicationServer::ReleaseExternalConnection(int32_t connectionId)
{
    ReplicationServer* server = Instance();
    if (!server->m_ExternalConnections->ContainsKey(connectionId))
    {
        NetworkLogError("ReplicationServer: connection " + std::to_string(connectionId) + " was never adopted");
        return false;
    }
    NetworkLogDebug("ReplicationServer: releases external connection " + std::to_string(connectionId));
    if (PeerConnection* connection = server->m_Host->ConnectionAt(connectionId))
        connection->StopObservingAll();
    server->m_Host->ClearConnectionSlot(connectionId);
    return true;
}

// ---- taking over as host

NetworkClientCore* ReplicationServer::TakeOverAsHost(NetworkClientCore* oldClient, int32_t port, MatchConnectionInfo* match, int32_t oldConnectionId,
                                                     PeerRecords* peers)
{
    if (s_Active)
    {
        NetworkLogError("ReplicationServer::TakeOverAsHost: the server is active already");
        return nullptr;
    }
    if (!NetworkClientCore::clientsActive())
    {
        NetworkLogError("ReplicationServer::TakeOverAsHost: no client is active");
        return nullptr;
    }
    ReplicationServer* server = Instance();
    Configure(server->m_Host->m_HostTopology);
    if (match)
    {
        NetworkLogDeveloper("ReplicationServer::TakeOverAsHost: listens through the relay");
        ListenViaRelay(match->address, match->port, match->networkId, MatchmakerIdentity::GetDeviceSourceId(), match->nodeId);
    }
    else
    {
        NetworkLogDeveloper("ReplicationServer::TakeOverAsHost: listens on port " + std::to_string(port));
        if (!Listen(port))
        {
            NetworkLogError("ReplicationServer::TakeOverAsHost: cannot listen on port " + std::to_string(port));
            return nullptr;
        }
    }
    ObjectRegistry* clientObjects = ClientObjectScene::Objects();
    for (int32_t i = 0; i < clientObjects->m_Identities->get_Count(); ++i)
    {
        auto* identity = static_cast<NetworkIdentity*>(clientObjects->m_Identities->get_Item(i));
        if (!identity || !NetworkObjectAlive(identity) || !NetworkObjectAlive(identity->gameObject()))
            continue;
        NetworkIdentity::ReserveObjectId(identity->m_ObjectId.Value());
        server->m_Objects->SetObject(identity->m_ObjectId, static_cast<QuarnEngine::GameObject*>(identity->gameObject()), false, false);
        identity->StartOnServer(true);
    }
    NetworkLogDeveloper("ReplicationServer::TakeOverAsHost: the client's objects are on the server");
    server->RegisterSystemHandlers();

    ClientList* clients = NetworkClientCore::clientList();
    const int32_t before = clients->get_Count();
    NetworkClientCore::RemoveFromClientList(oldClient);
    if (clients->get_Count() == before)
        NetworkLogError("ReplicationServer::TakeOverAsHost: the old client was not in the client list");

    NetworkLogDeveloper("ReplicationServer::TakeOverAsHost: connects the local client");
    InProcessClient* client = InProcessClient::New();
    // A reconnect: the client holds its objects already and is made ready
    // below, so no connect message (whose reaction would ready it again).
    client->ConnectInProcess(false);
    server->StartLocalClientObjects();
    PeerConnection* connection = client->m_Connection;
    connection->m_IsReady = true;
    ClientObjectScene::SetReadyConnection(connection);
    ClientObjectScene::SetReconnectId(oldConnectionId, peers);
    ClientObjectScene::RequestAddPlayer(connection, 0);
    return client;
}

// ---- the host

ReplicationServerHost* ReplicationServerHost::New(ReplicationServer* server)
{
    auto* host = static_cast<ReplicationServerHost*>(KavexObjectNew(gKavexClassSlot<ReplicationServerHost>));
    ListeningHost::Construct(host);
    KavexGCWriteBarrier(&host->m_Server, server);
    return host;
}

void ReplicationServerHost::OnConnectFailed(int32_t, uint8_t error)
{
    m_Server->ConnectFailed(error);
}

void ReplicationServerHost::OnDataFailed(PeerConnection* connection, uint8_t error)
{
    m_Server->DataFailed(connection, error);
}

void ReplicationServerHost::OnDisconnectFailed(PeerConnection* connection, uint8_t error)
{
    m_Server->DisconnectFailed(connection, error);
}

void ReplicationServerHost::OnConnected(PeerConnection* connection)
{
    m_Server->Connected(connection);
}

void ReplicationServerHost::OnDisconnected(PeerConnection* connection)
{
    m_Server->Disconnected(connection);
}

void ReplicationServerHost::OnDataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId)
{
    m_Server->DataReceived(connection, receivedSize, channelId);
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicationServerHost", ReplicationServerHost, ListeningHost)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Field("m_Server", &Self::m_Server, kKavexFieldPrivate);
    kx.Method<&Self::OnConnectFailed>("ConnectFailed", kVirtual);
    kx.Method<&Self::OnDataFailed>("DataFailed", kVirtual);
    kx.Method<&Self::OnDisconnectFailed>("DisconnectFailed", kVirtual);
    kx.Method<&Self::OnConnected>("Connected", kVirtual);
    kx.Method<&Self::OnDisconnected>("Disconnected", kVirtual);
    kx.Method<&Self::OnDataReceived>("DataReceived", kVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicationServer", ReplicationServer, KavexObject)
    kx.Field("m_LocalClientActive", &Self::m_LocalClientActive, kKavexFieldPrivate);
    kx.Field("m_LocalConnections", &Self::m_LocalConnections, kKavexFieldPrivate);
    kx.Field("m_LocalConnection", &Self::m_LocalConnection, kKavexFieldPrivate);
    kx.Field("m_Objects", &Self::m_Objects, kKavexFieldPrivate);
    kx.Field("m_ExternalConnections", &Self::m_ExternalConnections, kKavexFieldPrivate);
    kx.Field("m_Host", &Self::m_Host, kKavexFieldPrivate);
    kx.Field("m_Handlers", &Self::m_Handlers, kKavexFieldPrivate);
    kx.Field("m_MaxDelay", &Self::m_MaxDelay, kKavexFieldPrivate);
    kx.Field("m_UpdateCount", &Self::m_UpdateCount, kKavexFieldPrivate);
    kx.StaticField("s_Active", &ReplicationServer::s_Active, kKavexFieldPrivate);
    kx.StaticField("s_NoListen", &ReplicationServer::s_NoListen, kKavexFieldPrivate);
    kx.StaticField("s_Instance", &ReplicationServer::s_Instance, kKavexFieldPrivate);
    kx.StaticField("s_RemovePlayerBody", &ReplicationServer::s_RemovePlayerBody, kKavexFieldPrivate);
    KX_STATIC(get_Active)
    KX_STATIC(get_NoListen)
    KX_STATIC(set_NoListen)
    KX_STATIC(get_LocalClientActive)
    KX_STATIC(Update)
    KX_STATIC(Shutdown)
    KX_STATIC(DisconnectAll)
    KX_STATIC(ResetTransport)
    KX_STATIC(ReleaseExternalConnection)
    KX_STATIC(AdoptExternalConnection)
    KX_METHOD(DeliverLocalBytes)
    KX_METHOD(DeliverLocalMessage)
    KX_METHOD(StartLocalClientObjects)
    KX_STATIC(HandleReady)
    KX_STATIC(HandleCommand)
    KX_STATIC(HandleRemovePlayer)
KX_END()
