// QuarnEngine.Networking.ListeningHost.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/ListeningHost.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

constexpr int32_t kDataEvent = 0;
constexpr int32_t kConnectEvent = 1;
constexpr int32_t kDisconnectEvent = 2;
constexpr int32_t kNothingEvent = 3;
constexpr uint8_t kTimeoutError = 6;
// The transport's error for a connection it should not have reported.
constexpr uint8_t kWrongConnectionError = 2;
constexpr int16_t kConnectType = 32;
constexpr int16_t kDisconnectType = 33;

TransportLayer* Layer()
{
    return NetworkManager::transport();
}

// An error line whatever the package's log level.
void AlwaysLogError(const std::string& text)
{
    QuarnEngine::DebugLogError(CorlibStringFromUTF8(text), nullptr);
}
} // namespace

ListeningHost* ListeningHost::New()
{
    auto* host = static_cast<ListeningHost*>(KavexObjectNew(gKavexClassSlot<ListeningHost>));
    Construct(host);
    return host;
}

void ListeningHost::Construct(ListeningHost* host)
{
    host->m_ServerHostId = -1;
    host->m_RelaySlotId = -1;
    host->m_ConnectionClass = gKavexClassSlot<PeerConnection>;
    Store(&host->m_Connections, static_cast<List<PeerConnection*>*>(KavexObjectNew(gKavexClassSlot<List<PeerConnection*>>)));
    Store(&host->m_MessageHandlers, MessageHandlerTable::New());
}

bool ListeningHost::IsPlainHost() const
{
    return KavexObjectGetClass(this) == gKavexClassSlot<ListeningHost>;
}

// ---- the virtual reactions

void ListeningHost::Initialize()
{
    if (IsPlainHost())
        return OwnInitialize();
    CallOverride(this, gKavexClassSlot<ListeningHost>, "Initialize", 0, nullptr);
}

void ListeningHost::ConnectFailed(int32_t connectionId, uint8_t error)
{
    if (IsPlainHost())
        return OwnConnectFailed(connectionId, error);
    void* arguments[] = {&connectionId, &error};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "ConnectFailed", 2, arguments);
}

void ListeningHost::DataFailed(PeerConnection* connection, uint8_t error)
{
    if (IsPlainHost())
        return OwnDataFailed(connection, error);
    void* arguments[] = {connection, &error};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "DataFailed", 2, arguments);
}

void ListeningHost::DisconnectFailed(PeerConnection* connection, uint8_t error)
{
    if (IsPlainHost())
        return OwnDisconnectFailed(connection, error);
    void* arguments[] = {connection, &error};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "DisconnectFailed", 2, arguments);
}

void ListeningHost::Connected(PeerConnection* connection)
{
    if (IsPlainHost())
        return OwnConnected(connection);
    void* arguments[] = {connection};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "Connected", 1, arguments);
}

void ListeningHost::Disconnected(PeerConnection* connection)
{
    if (IsPlainHost())
        return OwnDisconnected(connection);
    void* arguments[] = {connection};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "Disconnected", 1, arguments);
}

void ListeningHost::DataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId)
{
    if (IsPlainHost())
        return OwnDataReceived(connection, receivedSize, channelId);
    void* arguments[] = {connection, &receivedSize, &channelId};
    CallOverride(this, gKavexClassSlot<ListeningHost>, "DataReceived", 3, arguments);
}

void ListeningHost::OwnInitialize()
{
    if (m_Initialized)
        return;
    m_Initialized = true;
    TransportLayer* layer = Layer();
    layer->Operations().Init(layer);
    Store(&m_MessageBuffer, static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kMessageBufferSize)));
    Store(&m_MessageReader, MessageReader::New(m_MessageBuffer));
    if (!m_HostTopology)
    {
        ConnectionConfig* config = ConnectionConfig::New();
        config->AddChannel(QosType(5));
        config->AddChannel(QosType(0));
        Store(&m_HostTopology, HostTopology::New(config, kDefaultMaxConnections));
    }
    NetworkLogDebug("ListeningHost initialized");
}

void ListeningHost::OwnConnectFailed(int32_t connectionId, uint8_t error)
{
    AlwaysLogError("ListeningHost: connection " + std::to_string(connectionId) + " failed to connect, error " + std::to_string(error));
}

void ListeningHost::OwnDataFailed(PeerConnection* connection, uint8_t error)
{
    AlwaysLogError("ListeningHost: data of connection " + std::to_string(connection->m_ConnectionId) + " failed, error " + std::to_string(error));
}

void ListeningHost::OwnDisconnectFailed(PeerConnection* connection, uint8_t error)
{
    AlwaysLogError("ListeningHost: connection " + std::to_string(connection->m_ConnectionId) + " disconnected with error " +
                   std::to_string(error));
}

void ListeningHost::OwnConnected(PeerConnection* connection)
{
    connection->DispatchToHandler(kConnectType, nullptr, 0);
}

void ListeningHost::OwnDisconnected(PeerConnection* connection)
{
    connection->DispatchToHandler(kDisconnectType, nullptr, 0);
}

void ListeningHost::OwnDataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId)
{
    connection->TransportReceive(m_MessageBuffer, receivedSize, channelId);
}

// ---- listening

bool ListeningHost::SetConnectionClass(KavexClass* connectionClass)
{
    if (!connectionClass ||
        (connectionClass != gKavexClassSlot<PeerConnection> && !KavexClassIsSubclassOf(connectionClass, gKavexClassSlot<PeerConnection>, false)))
    {
        NetworkLogError("ListeningHost: the connection class must be PeerConnection or a subclass of it");
        return false;
    }
    m_ConnectionClass = connectionClass;
    return true;
}

bool ListeningHost::Configure(ConnectionConfig* config, int32_t maxConnections)
{
    Store(&m_HostTopology, HostTopology::New(config, maxConnections));
    return true;
}

bool ListeningHost::ConfigureTopology(HostTopology* topology)
{
    Store(&m_HostTopology, topology);
    return true;
}

bool ListeningHost::ListenWithTopology(int32_t port, HostTopology* topology)
{
    Store(&m_HostTopology, topology);
    Initialize();
    m_ListenPort = port;
    TransportLayer* layer = Layer();
    m_ServerHostId = m_UseWebSockets ? layer->Operations().AddWsHost(layer, m_HostTopology, port, nullptr)
                                     : layer->Operations().AddHost(layer, m_HostTopology, port, nullptr);
    if (m_ServerHostId == -1)
        return false;
    NetworkLogDebug("ListeningHost listens on port " + std::to_string(port));
    return true;
}

bool ListeningHost::ListenOnAddress(KavexString* address, int32_t port)
{
    Initialize();
    m_ListenPort = port;
    TransportLayer* layer = Layer();
    m_ServerHostId = m_UseWebSockets ? layer->Operations().AddWsHost(layer, m_HostTopology, port, address)
                                     : layer->Operations().AddHost(layer, m_HostTopology, port, address);
    if (m_ServerHostId == -1)
        return false;
    NetworkLogDebug("ListeningHost listens on " + (address ? CorlibStringToUTF8(address) : std::string()) + ":" + std::to_string(port));
    return true;
}

void ListeningHost::ListenViaRelay(KavexString* relayAddress, int32_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    Initialize();
    TransportLayer* layer = Layer();
    m_ServerHostId = layer->Operations().AddHost(layer, m_HostTopology, m_ListenPort, nullptr);
    NetworkLogDebug("ListeningHost relay host " + std::to_string(m_ServerHostId));
    Update();
    uint8_t error = 0;
    layer->Operations().ConnectAsNetworkHost(layer, m_ServerHostId, relayAddress, relayPort, networkId, sourceId, nodeId, error);
    m_RelaySlotId = 0;
    NetworkLogDebug("ListeningHost connected to the relay, error " + std::to_string(error));
}

void ListeningHost::Stop()
{
    NetworkLogDebug("ListeningHost stops host " + std::to_string(m_ServerHostId));
    TransportLayer* layer = Layer();
    layer->Operations().RemoveHost(layer, m_ServerHostId);
    m_ServerHostId = -1;
}

// ---- the receive loop

void ListeningHost::Update()
{
    if (m_ServerHostId == -1)
        return;
    TransportLayer* layer = Layer();
    if (m_RelaySlotId != -1)
    {
        uint8_t error = 0;
        const int32_t event = layer->Operations().ReceiveRelayEventFromHost(layer, m_ServerHostId, error);
        if (event != kNothingEvent)
            NetworkLogDebug("ListeningHost relay event " + std::to_string(event) + " error " + std::to_string(error));
        if (event == kDisconnectEvent)
            NetworkLogDebug("ListeningHost: the relay dropped the host");
        if (event == kConnectEvent)
            NetworkLogDebug("ListeningHost: the relay accepted the host");
    }
    for (;;)
    {
        int32_t connectionId = 0, channelId = 0, receivedSize = 0;
        uint8_t error = 0;
        const int32_t event = layer->Operations().ReceiveFromHost(layer, m_ServerHostId, connectionId, channelId, m_MessageBuffer,
                                                                  int32_t(m_MessageBuffer->Length()), receivedSize, error);
        if (event == kNothingEvent)
            return FlushAllConnections();
        NetworkLogDeveloper("ListeningHost host " + std::to_string(m_ServerHostId) + " event " + std::to_string(event) + " error " +
                            std::to_string(error));
        switch (event)
        {
        case kDataEvent:
            ProcessDataEvent(connectionId, channelId, receivedSize, error);
            break;
        case kDisconnectEvent:
            ProcessDisconnectEvent(connectionId, error);
            break;
        case kConnectEvent:
            ProcessConnectEvent(connectionId, error);
            break;
        default:
            NetworkLogError("ListeningHost: unknown network event " + std::to_string(event));
            break;
        }
    }
}

void ListeningHost::ProcessConnectEvent(int32_t connectionId, uint8_t error)
{
    NetworkLogDebug("ListeningHost: connection " + std::to_string(connectionId) + " connects");
    if (error != 0)
        return ConnectFailed(connectionId, error);
    // The list grows to the id: an id the topology cannot have would make it
    // as large as the transport says.
    if (connectionId < 0 || connectionId > m_HostTopology->m_MaxDefConnections)
        return ConnectFailed(connectionId, kWrongConnectionError);
    TransportLayer* layer = Layer();
    KavexString* address = nullptr;
    int32_t port = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    uint8_t infoError = 0;
    layer->Operations().GetConnectionInfo(layer, m_ServerHostId, connectionId, address, port, network, node, infoError);

    // A connection still in the slot is over: it goes first.
    if (PeerConnection* previous = ConnectionAt(connectionId))
    {
        ClearConnectionSlot(connectionId);
        Disconnected(previous);
        previous->Dispose();
    }
    auto* connection = static_cast<PeerConnection*>(KavexObjectNew(m_ConnectionClass));
    PeerConnection::Construct(connection);
    connection->UseHandlerTable(m_MessageHandlers);
    connection->Initialize(address ? address : KavexStringNew(""), m_ServerHostId, connectionId, m_HostTopology);
    connection->m_LastError = infoError;
    while (m_Connections->get_Count() <= connectionId)
        m_Connections->Add(nullptr);
    m_Connections->set_Item(connectionId, connection);
    Connected(connection);
}

void ListeningHost::ProcessDisconnectEvent(int32_t connectionId, uint8_t error)
{
    NetworkLogDebug("ListeningHost: connection " + std::to_string(connectionId) + " disconnects");
    PeerConnection* connection = ConnectionAt(connectionId);
    if (!connection)
        return;
    connection->m_LastError = error;
    if (error != 0 && error != kTimeoutError)
    {
        ClearConnectionSlot(connectionId);
        NetworkLogError("ListeningHost: connection " + std::to_string(connectionId) + " disconnected with error " + std::to_string(error));
        return DisconnectFailed(connection, error);
    }
    connection->Disconnect();
    ClearConnectionSlot(connectionId);
    NetworkLogDebug("ListeningHost: connection " + std::to_string(connectionId) + " disconnected");
    Disconnected(connection);
}

void ListeningHost::ProcessDataEvent(int32_t connectionId, int32_t channelId, int32_t receivedSize, uint8_t error)
{
    PeerConnection* connection = ConnectionAt(connectionId);
    if (!connection)
    {
        NetworkLogError("ListeningHost: data for unknown connection " + std::to_string(connectionId));
        return;
    }
    connection->m_LastError = error;
    if (error != 0)
        return DataFailed(connection, error);
    m_MessageReader->Rewind();
    DataReceived(connection, receivedSize, channelId);
}

// ---- the connection table

void ListeningHost::FlushAllConnections()
{
    for (int32_t i = 0; i < m_Connections->get_Count(); ++i)
    {
        if (PeerConnection* connection = m_Connections->get_Item(i))
            connection->FlushAllChannels();
    }
}

PeerConnection* ListeningHost::ConnectionAt(int32_t connectionId)
{
    if (connectionId < 0 || connectionId >= m_Connections->get_Count())
        return nullptr;
    return m_Connections->get_Item(connectionId);
}

bool ListeningHost::StoreConnection(PeerConnection* connection)
{
    const int32_t id = connection->m_ConnectionId;
    if (id < 0)
        return false;
    while (m_Connections->get_Count() <= id)
        m_Connections->Add(nullptr);
    if (m_Connections->get_Item(id))
        return false;
    m_Connections->set_Item(id, connection);
    connection->UseHandlerTable(m_MessageHandlers);
    return true;
}

bool ListeningHost::ClearConnectionSlot(int32_t connectionId)
{
    if (connectionId < 0 || connectionId >= m_Connections->get_Count())
        return false;
    m_Connections->set_Item(connectionId, nullptr);
    return true;
}

void ListeningHost::Disconnect(int32_t connectionId)
{
    if (PeerConnection* connection = ConnectionAt(connectionId))
    {
        connection->Disconnect();
        ClearConnectionSlot(connectionId);
    }
}

void ListeningHost::CloseAllConnections()
{
    for (int32_t i = 0; i < m_Connections->get_Count(); ++i)
    {
        if (PeerConnection* connection = m_Connections->get_Item(i))
        {
            connection->Disconnect();
            connection->Dispose();
        }
    }
}

void ListeningHost::OutgoingStats(int32_t connectionId, int32_t& messages, int32_t& bufferedMessages, int32_t& bytes,
                                  int32_t& lastBufferedPerSecond)
{
    if (PeerConnection* connection = ConnectionAt(connectionId))
        connection->GetSentStats(messages, bufferedMessages, bytes, lastBufferedPerSecond);
}

void ListeningHost::IncomingStats(int32_t connectionId, int32_t& messages, int32_t& bytes)
{
    if (PeerConnection* connection = ConnectionAt(connectionId))
        connection->GetReceivedStats(messages, bytes);
}

// ---- registration

namespace
{
struct ListeningHostMembers : ListeningHost
{
    void ctor() { Construct(this); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ListeningHost", ListeningHost, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Initialized", &Self::m_Initialized, kKavexFieldPrivate);
    kx.Field("m_ListenPort", &Self::m_ListenPort, kKavexFieldPrivate);
    kx.Field("m_ServerHostId", &Self::m_ServerHostId, kKavexFieldPrivate);
    kx.Field("m_RelaySlotId", &Self::m_RelaySlotId, kKavexFieldPrivate);
    kx.Field("m_UseWebSockets", &Self::m_UseWebSockets, kKavexFieldPrivate);
    kx.Field("m_MessageBuffer", &Self::m_MessageBuffer, kKavexFieldPrivate);
    kx.Field("m_MessageReader", &Self::m_MessageReader, kKavexFieldPrivate);
    kx.Field("m_HostTopology", &Self::m_HostTopology, kKavexFieldPrivate);
    kx.Field("m_Connections", &Self::m_Connections, kKavexFieldPrivate);
    kx.Field("m_MessageHandlers", &Self::m_MessageHandlers, kKavexFieldPrivate);
    kx.Method<&ListeningHostMembers::ctor>(".ctor");
    kx.Method<&Self::OwnInitialize>("Initialize", kVirtual);
    kx.Method<&Self::OwnConnectFailed>("ConnectFailed", kVirtual);
    kx.Method<&Self::OwnDataFailed>("DataFailed", kVirtual);
    kx.Method<&Self::OwnDisconnectFailed>("DisconnectFailed", kVirtual);
    kx.Method<&Self::OwnConnected>("Connected", kVirtual);
    kx.Method<&Self::OwnDisconnected>("Disconnected", kVirtual);
    kx.Method<&Self::OwnDataReceived>("DataReceived", kVirtual);
    KX_METHOD(Update)
    KX_METHOD(Stop)
    KX_METHOD(ConnectionAt)
    KX_METHOD(StoreConnection)
    KX_METHOD(ClearConnectionSlot)
    KX_METHOD(Disconnect)
    KX_METHOD(CloseAllConnections)
    KX_METHOD(FlushAllConnections)
KX_END()
