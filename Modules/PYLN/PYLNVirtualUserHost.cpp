#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include <cstring>
#include <netinet/in.h>
#include <new>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNSendPlan.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Allocator/MemoryManager.h"

using namespace PYLNPacketFormat;

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNVirtualUserHost";

void SetError(NetworkError* error, NetworkError value)
{
    if (error)
        *error = value;
}
} // namespace

PYLNVirtualUserHost* PYLNVirtualUserHost::Create(PYLNNetLibraryManager& manager, const HostTopology& topology)
{
    return new (AllocateMemory(sizeof(PYLNVirtualUserHost), alignof(PYLNVirtualUserHost), kMemNetwork, 0, kSourceFile, __LINE__))
        PYLNVirtualUserHost(manager, topology);
}

void PYLNVirtualUserHost::Delete(PYLNVirtualUserHost* host)
{
    if (!host)
        return;
    host->~PYLNVirtualUserHost();
    FreeMemory(host, kMemNetwork);
}

PYLNVirtualUserHost::PYLNVirtualUserHost(PYLNNetLibraryManager& manager, const HostTopology& topology) : m_Manager(manager)
{
    m_Topology = new (AllocateMemory(sizeof(RuntimeHostTopology), alignof(RuntimeHostTopology), kMemNetwork, 0, kSourceFile, __LINE__))
        RuntimeHostTopology(topology);
    m_ConnectionCount = m_Topology->m_ConnectionSlotCount;
    m_ReceivedEvents = PYLNEventPool::Create("ReceivedEventBus", m_Topology->m_ReceivedMessagePoolSize);
    m_SentEvents = PYLNEventPool::Create("SentEventBus", m_Topology->m_SentMessagePoolSize);
}

PYLNVirtualUserHost::~PYLNVirtualUserHost()
{
    if (m_Current)
        ReleaseEvent(m_Current);
    PYLNEvent* event = nullptr;
    while (m_Received.Pop(&event))
        ReleaseEvent(event);
    if (m_Connections)
    {
        for (uint32_t id = 0; id < m_ConnectionCount; ++id)
        {
            m_Connections[id]->~PYLNConnection();
            FreeMemory(m_Connections[id], kMemNetwork);
        }
        FreeMemory(m_Connections, kMemNetwork);
    }
    while (m_Received.Pop(&event))
        ReleaseEvent(event);
    if (m_Host)
    {
        m_Host->~PYLNHost();
        FreeMemory(m_Host, kMemNetwork);
    }
    if (m_FragmentIds)
        FreeMemory(m_FragmentIds, kMemNetwork);
    m_ReceivedEvents->Abandon();
    m_SentEvents->Abandon();
    m_Topology->~RuntimeHostTopology();
    FreeMemory(m_Topology, kMemNetwork);
}

bool PYLNVirtualUserHost::Initialise(const char* address, uint16_t port)
{
    // Connection id 0 stands for the host itself (broadcast events): with no
    // slot beyond it (no default and no special connection) there is nothing
    // to connect, and a negative default count wraps the slot count below 1.
    if (m_ConnectionCount <= 1)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Internal error: Max comnnection == 0");
        return false;
    }
    const RuntimeConnectionConfig& defaults = m_Topology->GetDefaultConfig();
    for (uint32_t special = 0; special <= m_Topology->GetSpecialConfigCount(); ++special)
    {
        const RuntimeConnectionConfig& config = special == 0 ? defaults : m_Topology->GetSpecialConfig(special - 1);
        if (config.m_ProtocolRequired.m_AcksType > 4)
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "AcksType {%d} is not supported; it must be 0 to 4", config.m_ProtocolRequired.m_AcksType);
            return false;
        }
    }
    m_Host = new (AllocateMemory(sizeof(PYLNHost), alignof(PYLNHost), kMemNetwork, 0, kSourceFile, __LINE__))
        PYLNHost(*this, m_Manager, *m_Topology, address, port);
    m_Connections = static_cast<PYLNConnection**>(
        AllocateMemory(sizeof(PYLNConnection*) * m_ConnectionCount, alignof(PYLNConnection*), kMemNetwork, 0, kSourceFile, __LINE__));
    m_FragmentIds = static_cast<uint8_t*>(AllocateMemory(size_t(m_ConnectionCount) * 256, 1, kMemNetwork, 0, kSourceFile, __LINE__));
    memset(m_FragmentIds, 0, size_t(m_ConnectionCount) * 256);
    const uint32_t now = PYLNGetTime();
    for (uint32_t id = 0; id < m_ConnectionCount; ++id)
    {
        const bool special = id >= 1 && id <= m_Topology->GetSpecialConfigCount();
        const RuntimeConnectionConfig& config = special ? m_Topology->GetSpecialConfig(id - 1) : defaults;
        m_Connections[id] = new (AllocateMemory(sizeof(PYLNConnection), alignof(PYLNConnection), kMemNetwork, 0, kSourceFile, __LINE__))
            PYLNConnection(*m_Host, uint16_t(id), config);
        m_Connections[id]->m_SessionId.store(PYLNMakeSessionId(m_Random), std::memory_order_relaxed);
        m_Connections[id]->ResetRecord(now);
        m_Connections[id]->SetUpBucket(now);
    }
    return m_Host->HasSocket();
}

void PYLNVirtualUserHost::SetHostId(int32_t hostId)
{
    m_HostId = hostId;
    if (m_Host)
        m_Host->SetHostId(hostId);
}

PYLNEvent* PYLNVirtualUserHost::NewEvent()
{
    return PYLNNewWorkerEvent(m_Manager, m_HostId, m_Host ? m_Host->GetGeneration() : 0);
}

PYLNEvent* PYLNVirtualUserHost::NewReceivedEvent(bool evenWhenFull)
{
    PYLNEvent* event = m_ReceivedEvents->Take(m_Manager, m_HostId, m_Host ? m_Host->GetGeneration() : 0);
    return event || !evenWhenFull ? event : NewEvent();
}

PYLNEvent* PYLNVirtualUserHost::NewSentEvent()
{
    return m_SentEvents->Take(m_Manager, m_HostId, m_Host ? m_Host->GetGeneration() : 0);
}

void PYLNVirtualUserHost::FreeEvent(PYLNEvent* event)
{
    PYLNFreeWorkerEvent(m_Manager, event);
}

void PYLNVirtualUserHost::ReleaseEvent(PYLNEvent* event)
{
    if (event->m_Buffer)
        PYLNReleaseBuffer(m_Manager, event->m_Buffer);
    FreeEvent(event);
}

bool PYLNVirtualUserHost::PostRequest(PYLNConnection& connection)
{
    PYLNEvent* request = NewEvent();
    if (!request)
        return false;
    request->m_ConnectionId = connection.GetId();
    request->m_SessionId = connection.m_SessionId.load(std::memory_order_relaxed);
    request->m_ChannelId = kPYLNStateNoticeChannel;
    m_Manager.GetWorkerSet().PostEvent(connection.m_WorkerIndex.load(std::memory_order_acquire), request);
    if (PYLNNetworkThread* thread = m_Manager.GetNetworkThread())
        thread->Nudge();
    return true;
}

PYLNConnection* PYLNVirtualUserHost::ValidReported(uint16_t connectionId, NetworkError* error)
{
    if (!m_Connections || connectionId == 0 || connectionId >= m_ConnectionCount ||
        m_Connections[connectionId]->m_State.load(std::memory_order_acquire) != kSlotConnectedReported)
    {
        SetError(error, NetworkError::WrongConnection);
        return nullptr;
    }
    return m_Connections[connectionId];
}

bool PYLNVirtualUserHost::Send(uint16_t connectionId, uint8_t channelId, const void* data, uint32_t length, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    if (!data)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Data buffer is not initialized");
        SetError(error, NetworkError::WrongOperation);
        return false;
    }
    if (!m_Connections || connectionId == 0 || connectionId >= m_ConnectionCount)
    {
        SetError(error, NetworkError::WrongConnection);
        return false;
    }
    PYLNConnection& connection = *m_Connections[connectionId];
    const RuntimeConnectionConfig& config = connection.GetConfig();
    if (channelId >= config.m_ChannelCount)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Wrong channelId {%d} for connectionId {%d}", channelId, connectionId);
        SetError(error, NetworkError::WrongChannel);
        return false;
    }
    if (connection.m_State.load(std::memory_order_acquire) != kSlotConnectedReported)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Attempt to send to not connected connection {%d}", connectionId);
        SetError(error, NetworkError::WrongConnection);
        return false;
    }
    const uint8_t flags = GetQosTypeInfo(config.m_ChannelQos[channelId]).flags;
    PYLNSendChannel channel;
    channel.channelId = channelId;
    channel.connectionId = connectionId;
    channel.qosFlags = flags;
    channel.inSharedOrderGroup = connection.IsInSharedOrderGroup(channelId);
    channel.packetSize = config.m_ProtocolRequired.m_PacketSize;
    channel.fragmentSize = config.m_ProtocolRequired.m_FragmentSize;
    channel.maxSentMessageQueueSize = config.m_ProtocolOptional.m_MaxSentMessageQueueSize;
    const int32_t queued = connection.GetQueuedCount();
    const uint32_t freePlaces = queued < int32_t(channel.maxSentMessageQueueSize) ? uint32_t(channel.maxSentMessageQueueSize - queued) : 0;
    const PYLNSendPlan plan = PYLNPlanSend(channel, length, freePlaces);
    if (plan.error != NetworkError::Ok)
    {
        SetError(error, plan.error);
        return false;
    }
    PYLNMessageBus& buffers = m_Manager.GetSentMessagesBus();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t count = plan.fragmentCount;
    if (m_SentEvents->GetFreeCount() < count)
    {
        if (count == 1)
            PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "no free events for message in the pool");
        SetError(error, NetworkError::NoResources);
        return false;
    }
    PYLNEvent* events[128];
    for (uint32_t i = 0; i < count; ++i)
    {
        PYLNEvent* event = NewSentEvent();
        PYLNPacket* buffer = event ? buffers.Take() : nullptr;
        if (!buffer)
        {
            for (uint32_t j = 0; j < i; ++j)
                ReleaseEvent(events[j]);
            if (event)
                FreeEvent(event);
            if (!event)
            {
                if (count == 1)
                    PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "No free outgoing events for connectionId {%d}, channelId {%d}", connectionId, channelId);
                SetError(error, NetworkError::NoResources);
            }
            else if (count > 1)
            {
                PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "no free memory for long message");
                SetError(error, NetworkError::MessageTooLong);
            }
            else
            {
                PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "No memory to allocate message with len {%d} ", length);
                SetError(error, NetworkError::NoResources);
            }
            return false;
        }
        event->m_Buffer = buffer;
        event->m_ConnectionId = connectionId;
        event->m_ChannelId = channelId;
        event->m_DataPosition = uint16_t(kPYLNMessageHeadroom);
        events[i] = event;
    }
    if (flags & kQosFragmented)
    {
        uint8_t& id = m_FragmentIds[size_t(connectionId) * 256 + channelId];
        id = uint8_t(id >= 255 ? 1 : id + 1);
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            PYLNEvent* event = events[i];
            const uint32_t size = i + 1 == count ? plan.lastFragmentSize : plan.fragmentSize;
            memcpy(event->m_Buffer->Data() + kPYLNMessageHeadroom, bytes + offset, size);
            offset += size;
            event->m_DataLength = uint16_t(size);
            event->m_FragmentId = id;
            event->m_FragmentIndex = uint8_t(i);
            event->m_FragmentCount = uint8_t(count);
            connection.m_Outgoing.Push(event);
        }
        return true;
    }
    PYLNEvent* event = events[0];
    uint8_t* at = event->m_Buffer->Data() + kPYLNMessageHeadroom;
    const uint32_t orderHeader = connection.WriteOrderHeader(channelId, at);
    memcpy(at + orderHeader, bytes, length);
    event->m_DataLength = uint16_t(length + orderHeader);
    if (flags & kQosStateUpdate)
    {
        if (PYLNEvent* displaced = connection.m_LatestSent[channelId].exchange(event, std::memory_order_acq_rel))
        {
            // Its notice is queued already.
            ReleaseEvent(displaced);
            return true;
        }
        PYLNEvent* notice = NewSentEvent();
        if (!notice)
            return true; // the state waits in its slot for the next notice
        notice->m_ConnectionId = connectionId;
        notice->m_ChannelId = channelId;
        connection.m_Outgoing.Push(notice);
        return true;
    }
    connection.m_Outgoing.Push(event);
    return true;
}

bool PYLNVirtualUserHost::RequestSendNow(uint16_t connectionId, NetworkError* error)
{
    PYLNConnection* connection = ValidReported(connectionId, error);
    return connection && PostRequest(*connection);
}

uint16_t PYLNVirtualUserHost::TakeSlot(uint16_t specialConnectionId, NetworkError* error)
{
    const uint32_t specials = m_Topology->GetSpecialConfigCount();
    if (specialConnectionId != 0)
    {
        if (specialConnectionId > specials)
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "connection Id {%d} greater then registered amount of connection exceptions", specialConnectionId);
            SetError(error, NetworkError::NoResources);
            return 0;
        }
        uint32_t expected = kSlotFree;
        if (!m_Connections[specialConnectionId]->m_State.compare_exchange_strong(expected, kSlotReserved, std::memory_order_seq_cst))
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, " Connection {%d} has been already in use", specialConnectionId);
            SetError(error, NetworkError::NoResources);
            return 0;
        }
        return specialConnectionId;
    }
    for (uint32_t id = specials + 1; id < m_ConnectionCount; ++id)
    {
        uint32_t expected = kSlotFree;
        if (m_Connections[id]->m_State.compare_exchange_strong(expected, kSlotReserved, std::memory_order_seq_cst))
            return uint16_t(id);
    }
    PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "No free connection");
    SetError(error, NetworkError::NoResources);
    return 0;
}

uint16_t PYLNVirtualUserHost::ReserveAndResolve(const char* address, uint16_t port, uint16_t specialConnectionId, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    if (!address || !*address)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Wrong ip address {} or port {%d}", port);
        SetError(error, NetworkError::WrongOperation);
        return 0;
    }
    const uint16_t id = TakeConnectSlot(specialConnectionId, error);
    if (id == 0)
        return 0;
    PYLNConnection& connection = *m_Connections[id];
    sockaddr_storage peer = {};
    const int32_t length = ResolveNumericAddress(address, port, &peer, sizeof(peer), m_Host->GetFamily());
    if (length <= 0)
    {
        connection.m_State.store(kSlotFree, std::memory_order_seq_cst);
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Wrong ip address {%s} or port {%d}", address, port);
        SetError(error, NetworkError::WrongOperation);
        return 0;
    }
    PrepareConnection(connection, &peer, uint32_t(length));
    return id;
}

uint16_t PYLNVirtualUserHost::TakeConnectSlot(uint16_t specialConnectionId, NetworkError* error)
{
    if (!m_Connections || !m_Host->HasSocket())
    {
        SetError(error, NetworkError::WrongOperation);
        return 0;
    }
    return TakeSlot(specialConnectionId, error);
}

void PYLNVirtualUserHost::PrepareConnection(PYLNConnection& connection, const void* peer, uint32_t length)
{
    const uint32_t now = PYLNGetTime();
    connection.ResetRecord(now);
    connection.SetUpBucket(now);
    connection.SetPeer(peer, length);
}

void PYLNVirtualUserHost::StartConnecting(PYLNConnection& connection)
{
    connection.m_WorkerIndex.store(uint8_t(m_Manager.GetWorkerSet().AssignConnection(m_HostId, &connection.GetMembership())), std::memory_order_relaxed);
    connection.m_State.store(kSlotConnecting, std::memory_order_seq_cst);
    PostRequest(connection);
}

uint16_t PYLNVirtualUserHost::Connect(const char* address, uint16_t port, uint16_t specialConnectionId, NetworkError* error)
{
    const uint16_t id = ReserveAndResolve(address, port, specialConnectionId, error);
    if (id)
        StartConnecting(*m_Connections[id]);
    return id;
}

uint16_t PYLNVirtualUserHost::ConnectSockAddr(const void* address, uint32_t length, uint16_t specialConnectionId, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    // Linux's layout: the family is the first 16-bit field.
    sa_family_t family = AF_UNSPEC;
    if (address && length >= sizeof(sa_family_t))
        memcpy(&family, address, sizeof(family));
    const bool valid = (family == AF_INET && length >= sizeof(sockaddr_in)) || (family == AF_INET6 && length >= sizeof(sockaddr_in6));
    if (!valid || length > sizeof(sockaddr_storage))
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Invalid sockaddr object");
        SetError(error, NetworkError::WrongOperation);
        return 0;
    }
    const uint16_t id = TakeConnectSlot(specialConnectionId, error);
    if (id == 0)
        return 0;
    PYLNConnection& connection = *m_Connections[id];
    PrepareConnection(connection, address, length);
    StartConnecting(connection);
    return id;
}

bool PYLNVirtualUserHost::GetConnectionInfo(uint16_t connectionId, char* host, uint32_t hostSize, int32_t* port, uint64_t* relayNetworkId,
                                            uint16_t* relaySlot, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    PYLNConnection* connection = ValidReported(connectionId, error);
    if (!connection)
        return false;
    AddressToHostAndPort(reinterpret_cast<const sockaddr*>(&connection->GetPeer()), connection->GetPeerLength(), host, hostSize, port);
    *relayNetworkId = connection->GetRelayNetworkId();
    *relaySlot = connection->GetRelaySlot();
    return true;
}

uint16_t PYLNVirtualUserHost::ConnectToNetworkPeer(const char* relayAddress, uint16_t port, uint16_t specialConnectionId, uint16_t relaySlotId,
                                                   uint64_t networkId, uint64_t sourceId, uint16_t nodeId, uint32_t bytesPerSecond,
                                                   float bucketFactor, NetworkError* error)
{
    const uint16_t id = ReserveAndResolve(relayAddress, port, specialConnectionId, error);
    if (!id)
        return 0;
    PYLNConnection& connection = *m_Connections[id];
    if (bytesPerSecond && bucketFactor != 0.0f)
        connection.SetBucketRate(bytesPerSecond, bucketFactor, PYLNGetTime());
    connection.SetRelayPath(networkId, sourceId, nodeId, relaySlotId, relayAddress, port);
    StartConnecting(connection);
    return id;
}

bool PYLNVirtualUserHost::ConnectAsNetworkHost(const char* address, uint16_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                               NetworkError* error)
{
    const NetworkError result = m_Host ? m_Host->ConnectAsNetworkHost(address, port, networkId, sourceId, nodeId) : NetworkError::WrongOperation;
    SetError(error, result);
    return result == NetworkError::Ok;
}

bool PYLNVirtualUserHost::Disconnect(uint16_t connectionId, NetworkError* error)
{
    PYLNConnection* connection = ValidReported(connectionId, error);
    if (!connection)
        return false;
    uint32_t expected = kSlotConnectedReported;
    if (connection->m_State.compare_exchange_strong(expected, kSlotDisconnectRequested, std::memory_order_seq_cst))
        PostRequest(*connection);
    return true;
}

uint32_t PYLNVirtualUserHost::GetCurrentRtt(uint16_t connectionId, NetworkError* error)
{
    PYLNConnection* connection = ValidReported(connectionId, error);
    return connection ? connection->m_Rtt.load(std::memory_order_relaxed) : 0;
}

bool PYLNVirtualUserHost::HandOut(uint16_t* connectionId, uint8_t* channelId, void* buffer, uint32_t bufferSize, uint32_t* receivedSize,
                                  NetworkError* error, NetworkEventType* result)
{
    PYLNEvent* event = m_Current;
    const uint8_t* data = event->m_Buffer->Data() + event->m_DataPosition;
    if (!event->m_Combined)
    {
        *connectionId = event->m_ConnectionId;
        *channelId = event->m_ChannelId;
        *result = NetworkEventType::DataEvent;
        if (bufferSize < event->m_DataLength)
        {
            // Kept for the next call with a buffer large enough.
            *receivedSize = event->m_DataLength;
            SetError(error, NetworkError::MessageTooLong);
            return true;
        }
        memcpy(buffer, data, event->m_DataLength);
        *connectionId = event->m_ConnectionId;
        *channelId = event->m_ChannelId;
        *receivedSize = event->m_DataLength;
        m_Current = nullptr;
        ReleaseEvent(event);
        *result = NetworkEventType::DataEvent;
        return true;
    }
    uint32_t position = m_CurrentPosition;
    uint32_t payload = 0;
    uint32_t length = 0;
    if (!ReadSubMessage(data, event->m_DataLength, &position, &payload, &length))
    {
        m_Current = nullptr;
        m_CurrentPosition = 0;
        ReleaseEvent(event);
        return false;
    }
    *connectionId = event->m_ConnectionId;
    *channelId = event->m_ChannelId;
    *result = NetworkEventType::DataEvent;
    if (bufferSize < length)
    {
        *receivedSize = length;
        SetError(error, NetworkError::MessageTooLong);
        return true;
    }
    memcpy(buffer, data + payload, length);
    *connectionId = event->m_ConnectionId;
    *channelId = event->m_ChannelId;
    *receivedSize = length;
    m_CurrentPosition = position;
    if (position >= event->m_DataLength)
    {
        m_Current = nullptr;
        m_CurrentPosition = 0;
        ReleaseEvent(event);
    }
    *result = NetworkEventType::DataEvent;
    return true;
}

PYLNEvent* PYLNVirtualUserHost::TakeLatestState(PYLNConnection& connection, uint8_t channelId)
{
    if (channelId >= connection.GetConfig().m_ChannelCount)
        return nullptr;
    PYLNEvent* event = connection.GetReceiver(channelId).TakeLatestState();
    if (event)
        event->m_DataPosition = uint16_t(event->m_DataPosition + connection.GetHeaderSize());
    return event;
}

void PYLNVirtualUserHost::ReplaceWithNewerState()
{
    // A state kept for a buffer too small is stale once a newer one arrived.
    PYLNConnection& connection = *m_Connections[m_Current->m_ConnectionId];
    const uint8_t channelId = m_Current->m_ChannelId;
    if (channelId >= connection.GetConfig().m_ChannelCount || !(GetQosTypeInfo(connection.GetConfig().m_ChannelQos[channelId]).flags & kQosStateUpdate))
        return;
    if (PYLNEvent* newer = TakeLatestState(connection, channelId))
    {
        ReleaseEvent(m_Current);
        m_Current = newer;
        m_CurrentPosition = 0;
    }
}

NetworkEventType PYLNVirtualUserHost::Receive(uint16_t* connectionId, uint8_t* channelId, void* buffer, uint32_t bufferSize,
                                              uint32_t* receivedSize, NetworkError* error)
{
    if (error && *error != NetworkError::Ok)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Before call Receive function, error should be set to OK");
        *error = NetworkError::Ok;
    }
    *receivedSize = 0;
    if (!m_Connections)
        return NetworkEventType::NoEvent;
    const uint8_t generation = m_Host->GetGeneration();
    NetworkEventType result = NetworkEventType::NoEvent;
    if (m_Current && m_Current->m_ConnectionId == 0)
    {
        // A discovery packet stays current for one call only.
        ReleaseEvent(m_Current);
        m_Current = nullptr;
    }
    if (m_Current)
    {
        if (m_Current->m_HostGeneration != generation ||
            m_Current->m_SessionId != m_Connections[m_Current->m_ConnectionId]->m_SessionId.load(std::memory_order_acquire))
        {
            ReleaseEvent(m_Current);
            m_Current = nullptr;
            m_CurrentPosition = 0;
        }
        else
        {
            ReplaceWithNewerState();
            if (HandOut(connectionId, channelId, buffer, bufferSize, receivedSize, error, &result))
                return result;
        }
    }
    PYLNEvent* event = nullptr;
    while (m_Received.Pop(&event))
    {
        if (event->m_HostGeneration != generation || event->m_ConnectionId >= m_ConnectionCount)
        {
            ReleaseEvent(event);
            continue;
        }
        if (event->m_ConnectionId == 0)
        {
            m_Current = event;
            return NetworkEventType::BroadcastEvent;
        }
        PYLNConnection& connection = *m_Connections[event->m_ConnectionId];
        if (event->m_SessionId != connection.m_SessionId.load(std::memory_order_acquire))
        {
            ConsolePrintf("Log: Dropping evnt belonging wrong session\n");
            ReleaseEvent(event);
            continue;
        }
        const uint32_t state = connection.m_State.load(std::memory_order_acquire);
        if (event->m_ChannelId == kPYLNStateNoticeChannel)
        {
            ReleaseEvent(event);
            if (state == kSlotDisconnecting)
            {
                connection.m_State.store(kSlotDisconnectSeen, std::memory_order_seq_cst);
                PostRequest(connection);
                continue;
            }
            if (state == kSlotDisconnected)
            {
                *connectionId = connection.GetId();
                *channelId = 0;
                SetError(error, NetworkError(connection.m_LastError.exchange(0, std::memory_order_relaxed)));
                connection.m_SessionId.store(PYLNMakeSessionId(m_Random), std::memory_order_relaxed);
                connection.m_State.store(kSlotFree, std::memory_order_seq_cst);
                return NetworkEventType::DisconnectEvent;
            }
            if (state == kSlotConnected)
            {
                *connectionId = connection.GetId();
                connection.m_State.store(kSlotConnectedReported, std::memory_order_seq_cst);
                return NetworkEventType::ConnectEvent;
            }
            continue;
        }
        if (!PYLNSlotIn(state, kSlotReceivesUserPackets))
        {
            ReleaseEvent(event);
            continue;
        }
        if (!event->m_Buffer)
        {
            // A state notice: the newest state waits in the channel's slot.
            const uint8_t channel = event->m_ChannelId;
            ReleaseEvent(event);
            event = TakeLatestState(connection, channel);
            if (!event)
                continue;
        }
        m_Current = event;
        m_CurrentPosition = 0;
        if (HandOut(connectionId, channelId, buffer, bufferSize, receivedSize, error, &result))
            return result;
    }
    return NetworkEventType::NoEvent;
}

void PYLNVirtualUserHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion)
{
    if (m_Host)
        m_Host->SetBroadcastCredentials(key, version, subversion);
}

PYLNEvent* PYLNVirtualUserHost::CurrentBroadcast(NetworkError* error)
{
    if (m_Current && m_Current->m_ConnectionId == 0 && m_Current->m_Buffer)
        return m_Current;
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "No diecovery message received");
    SetError(error, NetworkError::WrongOperation);
    return nullptr;
}

bool PYLNVirtualUserHost::GetBroadcastSender(char* host, uint32_t hostSize, int32_t* port, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    const PYLNEvent* event = CurrentBroadcast(error);
    if (!event)
        return false;
    const PYLNPacket& packet = *event->m_Buffer;
    AddressToHostAndPort(reinterpret_cast<const sockaddr*>(packet.m_Address), packet.m_AddressLength, host, hostSize, port);
    return true;
}

bool PYLNVirtualUserHost::GetBroadcastMessage(void* buffer, uint32_t bufferSize, uint32_t* receivedSize, NetworkError* error)
{
    SetError(error, NetworkError::Ok);
    const PYLNEvent* event = CurrentBroadcast(error);
    if (!event)
        return false;
    *receivedSize = event->m_DataLength;
    if (bufferSize < event->m_DataLength)
    {
        SetError(error, NetworkError::MessageTooLong);
        return false;
    }
    memcpy(buffer, event->m_Buffer->Data() + event->m_DataPosition, event->m_DataLength);
    return true;
}
