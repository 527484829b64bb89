// QuarnEngine.Networking.NetworkClientCore: construction, settings, sending
// and the client registry.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/ConnectionTable.h"
#include "managed/networking/HostNameLookup.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

// Null until clientList() first runs and replaced by StopAllClients, so the functions here reach
// it through clientList() and not directly.
ClientList* NetworkClientCore::s_ClientList;
bool NetworkClientCore::s_ClientsActive;

namespace
{
ClientList* NewClientList()
{
    return static_cast<ClientList*>(KavexObjectNew(gKavexClassSlot<ClientList>));
}

TransportLayer* Transport()
{
    return NetworkManager::transport();
}

// The record message 14 is read into, reused.
NameByteTableBody* gScriptCrcMessage;

// The method is found by its text name, so renaming a handler means changing the string in
// RegisterCoreHandlers too; the compiler does not connect the two. Both uses there pass a null
// target, as no client is bound to the delegate.
MessageHandler* HandlerOf(KavexClass* klass, const char* name, KavexObject* target)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, target, method));
}

// A send needs a connection that is connected.
bool CanSend(const NetworkClientCore* client, const char* operation)
{
    if (!client->m_Connection)
    {
        NetworkLogError(std::string(operation) + ": the client has no connection");
        return false;
    }
    // Having a connection is not enough: a client in state Connecting (3) may hold one already,
    // and it is still refused here. The operation name leads the text so that the log tells which
    // send was refused.
    if (client->m_State != int32_t(ClientState::Connected))
    {
        NetworkLogError(std::string(operation) + ": the client is not connected");
        return false;
    }
    return true;
}
} // namespace

NetworkClientCore* NetworkClientCore::New()
{
    auto* client = static_cast<NetworkClientCore*>(KavexObjectNew(gKavexClassSlot<NetworkClientCore>));
    Construct(client);
    return client;
}

NetworkClientCore* NetworkClientCore::New(PeerConnection* connection)
{
    // New() has already put the client on the registry list, so the next PollAllClients reaches
    // it. The host id stays -1 from Construct, which makes GetRoundTripTime return 0 until a host
    // is opened.
    NetworkClientCore* client = New();
    SetClientsActive(true);
    // The barrier does the store itself and lets the garbage collector know of the new reference;
    // a plain assignment to a managed field would bypass that.
    KavexGCWriteBarrier(&client->m_Connection, connection);
    client->m_State = int32_t(ClientState::Connected);
    // A null connection is accepted: the state still reads Connected, and the sends then stop at
    // CanSend's connection test.
    if (connection)
        connection->UseHandlerTable(client->m_Handlers);
    // The connection got its table before this fills it. That works because client and connection
    // share one table, so handlers added later are found by both.
    client->RegisterCoreHandlers(false);
    return client;
}

void NetworkClientCore::Construct(NetworkClientCore* client)
{
    KavexGCWriteBarrier(&client->m_ConnectionType, KavexClassGetSystemType(gKavexClassSlot<PeerConnection>));
    KavexGCWriteBarrier(&client->m_RemoteAddress, KavexStringNew(""));
    KavexGCWriteBarrier(&client->m_PendingHostName, KavexStringNew(""));
    // -1 marks that no host is open; 0 cannot serve for that, since GetRoundTripTime treats every
    // value but -1 as a host to ask about.
    client->m_HostId = -1;
    client->m_PeerId = -1;
    client->m_State = int32_t(ClientState::Idle);
    KavexGCWriteBarrier(&client->m_Handlers, MessageHandlerTable::New());
    // Held in a local so that the field and the reader below are given the same array.
    auto* buffer = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kReceiveBufferSize));
    KavexGCWriteBarrier(&client->m_ReceiveBuffer, buffer);
    KavexGCWriteBarrier(&client->m_ReceiveReader, MessageReader::New(buffer));
    NetworkLogDeveloper("Client created version 1");
    // Joining the list comes last, so that a poll or a stop walking the list never meets a client
    // whose handlers or buffers are still unset.
    AddToClientList(client);
}

// ---- Settings and views

void NetworkClientCore::set_localPort(int32_t port)
{
    // Both tests stand before the store, so a refused port such as -1 or 65536 leaves the earlier
    // value in place.
    if (port < 0)
        CorlibRaise("ArgumentException", "The local port must not be negative");
    if (port >= 65536)
        CorlibRaise("ArgumentException", "The local port must be below 65536");
    m_LocalPort = port;
}

bool NetworkClientCore::SetupTopology(ConnectionConfig* config, int32_t maxConnections)
{
    KavexGCWriteBarrier(&m_Topology, HostTopology::New(config, maxConnections));
    return true;
}

bool NetworkClientCore::SetupTopology(HostTopology* topology)
{
    // The caller's object is kept, not a copy: channels added to it later show up in
    // get_channelCount. Null is accepted and makes that count 0.
    KavexGCWriteBarrier(&m_Topology, topology);
    return true;
}

void NetworkClientCore::ShareHandlers(PeerConnection* connection)
{
    connection->UseHandlerTable(m_Handlers);
}

int32_t NetworkClientCore::get_channelCount()
{
    // Each link may still be null before a topology is set up, and a client without one reports 0
    // channels instead of failing.
    if (!m_Topology || !m_Topology->m_DefConfig || !m_Topology->m_DefConfig->m_Channels)
        return 0;
    return m_Topology->m_DefConfig->m_Channels->get_Count();
}

int32_t NetworkClientCore::GetRoundTripTime()
{
    if (m_HostId == -1)
        return 0;
    TransportLayer* layer = Transport();
    uint8_t error = 0;
    return layer->Operations().GetCurrentRTT(layer, m_HostId, m_PeerId, error);
}

// ---- Handlers

void NetworkClientCore::RegisterCoreHandlers(bool localClient)
{
    // The scene's handlers go in first, and the two below only fill free types. A handler set
    // earlier for type 14 or 17, by the scene or through AddHandler, therefore stays.
    ClientObjectScene::InstallClientHandlers(this, localClient);
    AddHandlerIfFree(kScriptCrcType, HandlerOf(gKavexClassSlot<NetworkClientCore>, "OnScriptCrcMessage", nullptr));
    AddHandlerIfFree(kFragmentType, HandlerOf(gKavexClassSlot<PeerConnection>, "OnFragment", nullptr));
}

void NetworkClientCore::OnScriptCrcMessage(ReceivedMessage* message)
{
    // Made on the first message and then kept for later ones, so its contents last only until the
    // next message of this type. The entries are copied into native strings below before they are
    // checked.
    if (!gScriptCrcMessage)
        KavexGCWriteBarrier(&gScriptCrcMessage, NewBody<NameByteTableBody>());
    message->ReadInto(gScriptCrcMessage);
    std::vector<ScriptCrcEntry> remote;
    // A missing array leaves the list empty and null entries are skipped: three entries with one
    // null give two records. An entry without a name is kept under an empty one. Validation runs
    // in every case.
    if (NameByteEntries* scripts = gScriptCrcMessage->scripts)
        for (uintptr_t i = 0; i < scripts->Length(); ++i)
            if (NameByteEntry* entry = (*scripts)[i])
                remote.push_back({entry->name ? CorlibStringToUTF8(entry->name) : std::string(), entry->channel});
    // The channel count is the receiving client's.
    int32_t channelCount = 0;
    // The handler is static and is told only the connection, so the owning client is found by
    // comparing connections. With no match the count stays 0; if several clients share the
    // connection, the last one listed decides.
    ClientList* list = clientList();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (NetworkClientCore* client = list->get_Item(i); client && client->m_Connection == message->conn)
            channelCount = client->get_channelCount();
    ScriptCrcRegistry::Validate(remote, channelCount);
}

// ---- Sending and statistics

bool NetworkClientCore::SendToServer(int16_t type, NetworkMessageBase* message)
{
    // The order of the && matters here and in the sends below: m_Connection is dereferenced only
    // after CanSend has found it set.
    return CanSend(this, "SendToServer") && m_Connection->Send(type, message);
}

bool NetworkClientCore::SendWriterToServer(MessageWriter* writer, int32_t channelId)
{
    return CanSend(this, "SendWriterToServer") && m_Connection->SendWriterContent(writer, channelId);
}

bool NetworkClientCore::SendBytesToServer(ByteArray* bytes, int32_t count, int32_t channelId)
{
    return CanSend(this, "SendBytesToServer") && m_Connection->SendRawBytes(bytes, count, channelId);
}

bool NetworkClientCore::SendUnreliableToServer(int16_t type, NetworkMessageBase* message)
{
    return CanSend(this, "SendUnreliableToServer") && m_Connection->SendRecordUnreliable(type, message);
}

bool NetworkClientCore::SendOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId)
{
    return CanSend(this, "SendOnChannel") && m_Connection->SendRecordOnChannel(type, message, channelId);
}

void NetworkClientCore::SetSendDelayLimit(float seconds)
{
    if (!m_Connection)
    {
        // The limit is not remembered for later: a call made before the connection exists has no
        // effect on the one made afterwards. The state is not tested, so a client that is still
        // connecting can be given a limit.
        NetworkLogWarning("SetSendDelayLimit: the client has no connection");
        return;
    }
    m_Connection->SetFlushDelay(seconds);
}

void NetworkClientCore::GetOutgoingStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond)
{
    // Cleared first, so that a client without a connection reports zeros and not whatever the
    // caller's variables held.
    messages = bufferedMessages = bytes = lastBufferedPerSecond = 0;
    if (m_Connection)
        m_Connection->GetSentStats(messages, bufferedMessages, bytes, lastBufferedPerSecond);
}

void NetworkClientCore::GetIncomingStats(int32_t& messages, int32_t& bytes)
{
    messages = bytes = 0;
    if (m_Connection)
        m_Connection->GetReceivedStats(messages, bytes);
}

ClientList* NetworkClientCore::clientList()
{
    if (!s_ClientList)
        KavexGCWriteBarrier(&s_ClientList, NewClientList());
    return s_ClientList;
}

void NetworkClientCore::SetClientsActive(bool value)
{
    // Only the change from clear to set starts the transport: the calls true, true, false, true
    // run Init twice, at the first and the last.
    if (!s_ClientsActive && value)
    {
        TransportLayer* layer = Transport();
        layer->Operations().Init(layer);
    }
    s_ClientsActive = value;
}

void NetworkClientCore::AddToClientList(NetworkClientCore* client)
{
    // Duplicates are not looked for; a client added twice would be polled twice per frame.
    // Construct adds each client once.
    clientList()->Add(client);
}

void NetworkClientCore::RemoveFromClientList(NetworkClientCore* client)
{
    ClientList* list = clientList();
    // Removes the first match and returns at once, so the shift of the later entries cannot upset
    // the index. A client that is not listed changes nothing.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == client)
        {
            list->RemoveAt(i);
            return;
        }
}

void NetworkClientCore::PollAllClients()
{
    PollClosingHosts();
    ClientList* list = clientList();
    // The count is read again on each pass because handlers run inside PollNetwork and may add or
    // stop clients. If client 1 of 3 leaves during its own poll, the next one moves to index 1 and
    // is passed over until the next frame. If StopAllClients runs in there, this list is emptied
    // and the loop ends.
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (NetworkClientCore* client = list->get_Item(i))
            client->PollNetwork();
        else
            list->RemoveAt(i);
    }
}

void NetworkClientCore::StopAllClients()
{
    ClientList* list = clientList();
    // Works from the front because StopRunning takes the client off the list. With A and B listed,
    // A leaves, B is now at index 0 and differs from first, so B is kept for the next pass. Had A
    // stayed, the pointers would match and A would be removed by hand.
    while (list->get_Count() > 0)
    {
        NetworkClientCore* first = list->get_Item(0);
        if (first)
            first->StopRunning();
        // A null entry (or a stop that did not leave) must not hold the loop.
        if (list->get_Count() > 0 && list->get_Item(0) == first)
            list->RemoveAt(0);
    }
    RemoveClosingHosts();
    // A new list replaces the emptied one, so a PollAllClients still walking the old list sees a
    // count of 0 and does not pick up clients made later.
    KavexGCWriteBarrier(&s_ClientList, NewClientList());
    // With the flag clear, the next SetClientsActive(true) initialises the transport again.
    s_ClientsActive = false;
    ClientObjectScene::Shutdown();
}

MessageTypeStatsMap* NetworkClientCore::GetAllMessageTypeStats()
{
    auto* result = static_cast<MessageTypeStatsMap*>(KavexObjectNew(gKavexClassSlot<MessageTypeStatsMap>));
    ClientList* list = clientList();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        NetworkClientCore* client = list->get_Item(i);
        MessageTypeStatsMap* stats = client ? client->GetMessageTypeStats() : nullptr;
        if (!stats)
            continue;
        // Keys and values lie in parallel arrays: index n of one belongs to index n of the other,
        // up to the map's count.
        for (int32_t entry = 0; entry < stats->get_Count(); ++entry)
        {
            const int16_t type = (*stats->m_Keys)[uintptr_t(entry)];
            MessageTypeStats* theirs = (*stats->m_Values)[uintptr_t(entry)];
            MessageTypeStats* sum = nullptr;
            // The first client with a type stores a new record made from its own, and later ones
            // add to that. With type 14 counted 3 times by one client and 2 by another, the record
            // starts at 3 and ends at 5, while the first client's own record still says 3.
            if (result->TryGetValue(type, KavexOut<MessageTypeStats*>{&sum}) && sum)
            {
                sum->m_Count += theirs->m_Count;
                sum->m_ByteCount += theirs->m_ByteCount;
            }
            else
                result->set_Item(type, MessageTypeStats::New(theirs));
        }
    }
    return result;
}

MessageTypeStatsMap* NetworkClientCore::GetMessageTypeStats()
{
    // This is the connection's live map, not a copy, so a caller that changes it changes the
    // running counts. Null without a connection.
    return m_Connection ? m_Connection->m_MessageTypeStats : nullptr;
}

bool NetworkClientCore::IsPlainClient() const
{
    // An exact class comparison: an object of a subclass gives false even if it overrides nothing,
    // and so takes the CallOverride path.
    return KavexObjectGetClass(this) == gKavexClassSlot<NetworkClientCore>;
}

void NetworkClientCore::PollNetwork()
{
    // A plain client has no override to look for, so its own body runs directly without a lookup
    // by name.
    if (IsPlainClient())
        return OwnPollNetwork();
    CallOverride(this, gKavexClassSlot<NetworkClientCore>, "PollNetwork", 0, nullptr);
}

void NetworkClientCore::CloseConnection()
{
    if (IsPlainClient())
        return OwnCloseConnection();
    CallOverride(this, gKavexClassSlot<NetworkClientCore>, "CloseConnection", 0, nullptr);
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ClientList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkClientCore", NetworkClientCore, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // m_NameLookup has no entry among these fields, as it points to a native object and not to a
    // managed one.
    kx.Field("m_ConnectionType", &Self::m_ConnectionType, kKavexFieldPrivate);
    kx.Field("m_Topology", &Self::m_Topology, kKavexFieldPrivate);
    kx.Field("m_LocalPort", &Self::m_LocalPort, kKavexFieldPrivate);
    kx.Field("m_SimulateNetwork", &Self::m_SimulateNetwork, kKavexFieldPrivate);
    kx.Field("m_SimLatency", &Self::m_SimLatency, kKavexFieldPrivate);
    kx.Field("m_SimPacketLoss", &Self::m_SimPacketLoss, kKavexFieldPrivate);
    kx.Field("m_RemoteAddress", &Self::m_RemoteAddress, kKavexFieldPrivate);
    kx.Field("m_RemotePort", &Self::m_RemotePort, kKavexFieldPrivate);
    kx.Field("m_HostId", &Self::m_HostId, kKavexFieldPrivate);
    kx.Field("m_PeerId", &Self::m_PeerId, kKavexFieldPrivate);
    kx.Field("m_StatSecond", &Self::m_StatSecond, kKavexFieldPrivate);
    kx.Field("m_RemoteEndPoint", &Self::m_RemoteEndPoint, kKavexFieldPrivate);
    kx.Field("m_Handlers", &Self::m_Handlers, kKavexFieldPrivate);
    kx.Field("m_Connection", &Self::m_Connection, kKavexFieldPrivate);
    kx.Field("m_ReceiveBuffer", &Self::m_ReceiveBuffer, kKavexFieldPrivate);
    kx.Field("m_ReceiveReader", &Self::m_ReceiveReader, kKavexFieldPrivate);
    kx.Field("m_State", &Self::m_State, kKavexFieldPrivate);
    kx.Field("m_PendingHostName", &Self::m_PendingHostName, kKavexFieldPrivate);
    kx.StaticField("s_ClientList", &NetworkClientCore::s_ClientList, kKavexFieldPrivate);
    kx.StaticField("s_ClientsActive", &NetworkClientCore::s_ClientsActive, kKavexFieldPrivate);
    // The virtual names are bound to the Own bodies, not to the dispatching methods. Bound to
    // PollNetwork itself, a subclass without an override would go from CallOverride back into
    // PollNetwork and never end.
    kx.Method<&Self::OwnCloseConnection>("CloseConnection", kVirtual);
    kx.Method<&Self::OwnPollNetwork>("PollNetwork", kVirtual);
    // OnScriptCrcMessage has to stay among these entries, since HandlerOf looks it up on this
    // class by name.
    KX_STATIC(clientList)
    KX_STATIC(clientsActive)
    KX_STATIC(SetClientsActive)
    KX_STATIC(PollAllClients)
    KX_STATIC(StopAllClients)
    KX_STATIC(GetAllMessageTypeStats)
    KX_STATIC(OnScriptCrcMessage)
    KX_METHOD(StopRunning)
    KX_METHOD(get_localPort)
    KX_METHOD(set_localPort)
    KX_METHOD(get_topology)
    kx.Method<static_cast<bool (Self::*)(ConnectionConfig*, int32_t)>(&Self::SetupTopology)>("SetupTopology");
    // The cast selects one of the two SetupTopology overloads, as the bare name would be
    // ambiguous; both are registered under the same name and told apart by their parameters.
    kx.Method<static_cast<bool (Self::*)(HostTopology*)>(&Self::SetupTopology)>("SetupTopology");
    KX_METHOD(get_remoteAddress)
    KX_METHOD(get_remotePort)
    KX_METHOD(get_hostId)
    KX_METHOD(get_peer)
    KX_METHOD(get_connectionType)
    KX_METHOD(get_handlerMap)
    KX_METHOD(ShareHandlers)
    KX_METHOD(get_channelCount)
    KX_METHOD(get_connected)
    KX_METHOD(GetRoundTripTime)
    KX_METHOD(ConnectTo)
    KX_METHOD(ConnectSimulated)
    KX_METHOD(ConnectToEndPoint)
    KX_METHOD(ConnectThroughRelay)
    KX_METHOD(SwitchToHost)
    KX_METHOD(SwitchToEndPoint)
    KX_METHOD(AddHandler)
    KX_METHOD(AddHandlerIfFree)
    KX_METHOD(RemoveHandler)
    KX_METHOD(SendToServer)
    KX_METHOD(SendWriterToServer)
    KX_METHOD(SendBytesToServer)
    KX_METHOD(SendUnreliableToServer)
    KX_METHOD(SendOnChannel)
    KX_METHOD(SetSendDelayLimit)
    KX_METHOD(GetMessageTypeStats)
    KX_METHOD(ResetStatistics)
KX_END()
