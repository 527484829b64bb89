// QuarnEngine.Networking.NetworkClientCore: the client registry and what of
// a client it needs.
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/TransportLayer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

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
} // namespace

NetworkClientCore* NetworkClientCore::New()
{
    auto* client = static_cast<NetworkClientCore*>(KavexObjectNew(gKavexClassSlot<NetworkClientCore>));
    Construct(client);
    return client;
}

void NetworkClientCore::Construct(NetworkClientCore* client)
{
    client->m_HostId = -1;
    client->m_PeerId = -1;
    client->m_State = int32_t(ClientState::Idle);
    KavexGCWriteBarrier(&client->m_Handlers, MessageHandlerTable::New());
    NetworkLogDeveloper("Client created version 1");
    AddToClientList(client);
}

ClientList* NetworkClientCore::clientList()
{
    if (!s_ClientList)
        KavexGCWriteBarrier(&s_ClientList, NewClientList());
    return s_ClientList;
}

void NetworkClientCore::SetClientsActive(bool value)
{
    if (!s_ClientsActive && value)
    {
        TransportLayer* layer = Transport();
        layer->Operations().Init(layer);
    }
    s_ClientsActive = value;
}

void NetworkClientCore::AddToClientList(NetworkClientCore* client)
{
    clientList()->Add(client);
}

void NetworkClientCore::RemoveFromClientList(NetworkClientCore* client)
{
    ClientList* list = clientList();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == client)
        {
            list->RemoveAt(i);
            return;
        }
}

void NetworkClientCore::PollAllClients()
{
    ClientList* list = clientList();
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
    while (list->get_Count() > 0)
    {
        NetworkClientCore* first = list->get_Item(0);
        if (first)
            first->StopRunning();
        // A null entry (or a stop that did not leave) must not hold the loop.
        if (list->get_Count() > 0 && list->get_Item(0) == first)
            list->RemoveAt(0);
    }
    KavexGCWriteBarrier(&s_ClientList, NewClientList());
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
        for (int32_t entry = 0; entry < stats->get_Count(); ++entry)
        {
            const int16_t type = (*stats->m_Keys)[uintptr_t(entry)];
            MessageTypeStats* theirs = (*stats->m_Values)[uintptr_t(entry)];
            MessageTypeStats* sum = nullptr;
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
    return m_Connection ? m_Connection->m_MessageTypeStats : nullptr;
}

bool NetworkClientCore::IsPlainClient() const
{
    return KavexObjectGetClass(this) == gKavexClassSlot<NetworkClientCore>;
}

void NetworkClientCore::PollNetwork()
{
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

void NetworkClientCore::OwnCloseConnection()
{
    m_State = int32_t(ClientState::Disconnected);
    ClientObjectScene::ForgetReadyConnection(m_Connection);
    if (!m_Connection)
        return;
    m_Connection->Disconnect();
    m_Connection->Dispose();
    KavexGCWriteBarrier(&m_Connection, static_cast<PeerConnection*>(nullptr));
    if (m_HostId != -1)
    {
        TransportLayer* layer = Transport();
        layer->Operations().RemoveHost(layer, m_HostId);
        m_HostId = -1;
    }
}

void NetworkClientCore::StopRunning()
{
    NetworkLogDebug("Stopping client " + std::to_string(m_HostId));
    if (m_HostId != -1)
    {
        TransportLayer* layer = Transport();
        layer->Operations().RemoveHost(layer, m_HostId);
        m_HostId = -1;
    }
    RemoveFromClientList(this);
    if (clientList()->get_Count() == 0)
        s_ClientsActive = false;
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ClientList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkClientCore", NetworkClientCore, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_HostId", &Self::m_HostId, kKavexFieldPrivate);
    kx.Field("m_PeerId", &Self::m_PeerId, kKavexFieldPrivate);
    kx.Field("m_Connection", &Self::m_Connection, kKavexFieldPrivate);
    kx.Field("m_State", &Self::m_State, kKavexFieldPrivate);
    kx.Field("m_Handlers", &Self::m_Handlers, kKavexFieldPrivate);
    kx.StaticField("s_ClientList", &NetworkClientCore::s_ClientList, kKavexFieldPrivate);
    kx.StaticField("s_ClientsActive", &NetworkClientCore::s_ClientsActive, kKavexFieldPrivate);
    kx.Method<&Self::OwnCloseConnection>("CloseConnection", kVirtual);
    kx.Method<&Self::OwnPollNetwork>("PollNetwork", kVirtual);
    KX_STATIC(clientList)
    KX_STATIC(clientsActive)
    KX_STATIC(SetClientsActive)
    KX_STATIC(PollAllClients)
    KX_STATIC(StopAllClients)
    KX_STATIC(GetAllMessageTypeStats)
    KX_METHOD(StopRunning)
    KX_METHOD(get_peer)
    KX_METHOD(get_hostId)
    KX_METHOD(get_connected)
    KX_METHOD(GetMessageTypeStats)
KX_END()
