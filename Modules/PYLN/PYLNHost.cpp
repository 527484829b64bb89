#include "Modules/PYLN/PYLNHost.h"
#include <cstring>
#include <netinet/in.h>
#include <new>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNIntake.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace PYLNPacketFormat;

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNHost";
// What every packet sent costs the bucket beyond its bytes.
constexpr uint32_t kPacketBucketCost = 48;

template <class T, class... Args>
T* NewHostObject(Args&&... arguments)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}
template <class T>
void DeleteHostObject(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemNetwork);
}

uint8_t AcksTypeOf(const RuntimeConnectionConfig& config)
{
    const uint8_t acks = config.m_ProtocolRequired.m_AcksType;
    return acks <= 4 ? acks : 0;
}

core::string PeerText(const sockaddr_storage& peer, uint32_t length)
{
    return AddressToText(reinterpret_cast<const sockaddr*>(&peer), length);
}
} // namespace

// ---- Buffers: pooled packets, or a reassembled message of the fragment allocator.
void PYLNReleaseBuffer(PYLNNetLibraryManager& manager, PYLNPacket* buffer)
{
    if (buffer->m_Bus)
    {
        PYLNMessageBus::Release(buffer);
        return;
    }
    if (buffer->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        buffer->~PYLNPacket();
        manager.GetFragmentAllocator().Deallocate(buffer);
    }
}

// ---- PYLNConnection

PYLNConnection::PYLNConnection(PYLNHost& host, uint16_t id, const RuntimeConnectionConfig& config)
    : m_Host(host), m_Id(id), m_Config(config)
{
    m_SendTimer.connection = m_PingTimer.connection = m_AckTimer.connection = this;
    const uint8_t acks = AcksTypeOf(config);
    m_HeaderSize = UserHeaderSize(acks);
    const uint32_t channelCount = config.m_ChannelCount;
    const uint32_t window = PYLNChannelWindowSize(acks);
    uint8_t inGroup[255] = {};
    int16_t* groupOf = m_GroupOf;
    for (int16_t& g : m_GroupOf)
        g = -1;
    const SharedOrderGroups& groups = config.m_SharedOrderChannels;
    for (uint32_t g = 0; g < groups.GetGroupCount(); ++g)
    {
        m_Groups.push_back(NewHostObject<PYLNSharedOrderGroup>());
        m_GroupSequence.push_back(0);
        m_GroupSubSequence.push_back(0);
        uint32_t count = 0;
        const uint8_t* members = groups.GetGroup(g, &count);
        for (uint32_t i = 0; i < count; ++i)
        {
            inGroup[members[i]] = 1;
            groupOf[members[i]] = int16_t(g);
        }
    }
    for (uint32_t channel = 0; channel < channelCount; ++channel)
        m_Receivers.push_back(NewHostObject<PYLNChannelReceiver>(uint8_t(channel), GetQosTypeInfo(config.m_ChannelQos[channel]).flags, window,
                                                                 groupOf[channel] >= 0 ? m_Groups[groupOf[channel]] : nullptr));
    m_Received = NewHostObject<PYLNReceivedReliableWindow>(acks ? acks : 1);
    m_LatestSent = static_cast<std::atomic<PYLNEvent*>*>(
        AllocateMemory(sizeof(std::atomic<PYLNEvent*>) * (channelCount ? channelCount : 1), alignof(std::atomic<PYLNEvent*>), kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t channel = 0; channel < (channelCount ? channelCount : 1); ++channel)
        new (&m_LatestSent[channel]) std::atomic<PYLNEvent*>(nullptr);

    PYLNSendSettings settings;
    settings.packetSize = config.m_ProtocolRequired.m_PacketSize;
    settings.headerSize = m_HeaderSize;
    settings.acksType = acks;
    settings.ackDelay = config.m_ProtocolOptional.m_AckDelay;
    settings.resendTimeout = config.m_ProtocolRequired.m_ResendTimeout;
    settings.allCostTimeout = config.m_ProtocolRequired.m_AllCostTimeout;
    settings.disconnectTimeout = config.m_ProtocolRequired.m_DisconnectTimeout;
    settings.minTimerTimeout = host.GetManager().GetConfig().m_MinTimerTimeout;
    settings.minUpdateTimeout = config.m_ProtocolOptional.m_MinUpdateTimeout;
    m_Send = NewHostObject<PYLNSendPass>(settings, config.m_ChannelQos, inGroup, channelCount, m_Bucket, *this);
}

PYLNConnection::~PYLNConnection()
{
    Detach();
    Flush();
    for (PYLNChannelReceiver* receiver : m_Receivers)
    {
        receiver->Reset(*this);
        DeleteHostObject(receiver);
    }
    for (PYLNSharedOrderGroup* group : m_Groups)
    {
        group->Reset(*this);
        DeleteHostObject(group);
    }
    DeleteHostObject(m_Send);
    DeleteHostObject(m_Received);
    FreeMemory(m_LatestSent, kMemNetwork);
}

void PYLNConnection::ResetRecord(uint32_t now)
{
    m_AttemptsLeft = m_Config.m_ProtocolOptional.m_MaxConnectionAttempt;
    m_Rtt.store(0, std::memory_order_relaxed);
    m_ReadyForSendThreshold.store(0, std::memory_order_relaxed);
    m_MinRtt = 0xFFFFFFFFu;
    m_PeerClock = m_PeerClockArrival = 0;
    m_ClockOffset = 0;
    m_PeerOverflowDropRate = m_PeerLossRate = 0;
    m_LastReceive = now - 1500;
    m_RemoteId = m_RemoteSession = 0;
    memset(&m_Peer, 0, sizeof(m_Peer));
    m_PeerLength = 0;
    m_PacketWindow.Clear();
    m_PacketIdCounter = uint16_t(m_Host.NextRandom());
    m_Received->Reset();
    m_Revision = kRevisionNone;
    m_WorkerIndex.store(255, std::memory_order_relaxed);
    m_RelayPath.Reset(m_Config.m_ProtocolOptional.m_MaxConnectionAttempt, kRelayPathDirect);
    m_HeaderOffset = 0;
    m_Send->SetHeaderSize(m_HeaderSize);
    for (uint8_t& sequence : m_GroupSequence)
        sequence = 0;
    for (uint16_t& sequence : m_GroupSubSequence)
        sequence = 0;
}

uint32_t PYLNConnection::WriteOrderHeader(uint8_t channelId, uint8_t* out)
{
    const int16_t group = m_GroupOf[channelId];
    if (group < 0)
        return 0;
    if (GetQosTypeInfo(m_Config.m_ChannelQos[channelId]).flags & kQosReliable)
    {
        out[0] = ++m_GroupSequence[group];
        m_GroupSubSequence[group] = 0;
        return 1;
    }
    out[0] = m_GroupSequence[group];
    WriteU16BE(out + 1, ++m_GroupSubSequence[group]);
    return 3;
}

void PYLNConnection::SetRelayPath(uint64_t networkId, uint64_t sourceId, uint16_t nodeId, uint16_t relaySlotId, const char* relayAddress,
                                  uint16_t port)
{
    m_RelayPath.alternateLength = m_Host.GetFamily() == AF_INET6 ? Ipv4TextToIpv6Address(relayAddress, port, &m_RelayPath.alternate,
                                                                                         sizeof(m_RelayPath.alternate))
                                                                 : -1;
    m_RelayPath.networkId = networkId;
    m_RelayPath.sourceId = sourceId;
    m_RelayPath.nodeId = nodeId;
    m_RelayPath.secondRelayId = relaySlotId;
    m_RelayPath.state.store(kRelayPathWaiting, std::memory_order_seq_cst);
}

void PYLNConnection::SetPeer(const void* address, uint32_t length)
{
    m_PeerLength = length < sizeof(m_Peer) ? length : uint32_t(sizeof(m_Peer));
    memcpy(&m_Peer, address, m_PeerLength);
    m_Overhead = m_Peer.ss_family == AF_INET ? 28 : 48;
}

void PYLNConnection::SetUpBucket(uint32_t now)
{
    m_Bucket.SetUpFromConfig(m_Config.m_ProtocolOptional.m_InitialBandwidth, m_Config.m_ProtocolOptional.m_BandwidthPeakFactor, now);
}

PYLNWorker* PYLNConnection::GetWorker() const
{
    PYLNWorkerSet& workers = m_Host.GetManager().GetWorkerSet();
    const uint32_t index = m_WorkerIndex.load(std::memory_order_relaxed);
    return index < workers.GetWorkerCount() ? &workers.GetWorker(index) : nullptr;
}

uint32_t PYLNConnection::Now() const
{
    return m_Now;
}

// ---- Send link

PYLNPacket* PYLNConnection::TakePacket()
{
    return m_Host.GetManager().GetSentPacketBus().Take();
}

PYLNPacket* PYLNConnection::TakeResendBuffer()
{
    return m_Host.GetManager().GetSentPacketBus().Take();
}

PYLNEvent* PYLNConnection::PopOutgoing()
{
    PYLNEvent* event = nullptr;
    return m_Outgoing.Pop(&event) ? event : nullptr;
}

PYLNEvent* PYLNConnection::TakeLatestState(uint8_t channelId)
{
    return channelId < m_Config.m_ChannelCount ? m_LatestSent[channelId].exchange(nullptr, std::memory_order_acq_rel) : nullptr;
}

void PYLNConnection::ReleaseMessage(PYLNEvent* message)
{
    m_Host.GetOwner().ReleaseEvent(message);
}

void PYLNConnection::SendPacket(PYLNPacket* packet)
{
    UserPacketHeader header;
    header.receiverConnectionId = m_RemoteId;
    header.packetId = ++m_PacketIdCounter;
    header.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    uint8_t field[kPYLNMaxAckBytes];
    const uint8_t acks = AcksTypeOf(m_Config);
    if (acks)
    {
        m_Received->WriteField(field);
        header.ackBase = m_Received->GetBase();
        header.ackBits = field;
    }
    if (m_HeaderOffset)
        WriteRelayPrefix(packet->Data(), m_HeaderOffset, m_RelayPath.firstRelayId, m_RelayPath.secondRelayId);
    WriteUserHeader(packet->Data() + m_HeaderOffset, m_HeaderSize, header, acks);
    m_Bucket.Charge(kPacketBucketCost);
    if (packet->m_Length > kUserHeaderSize + m_HeaderOffset && m_Host.SendTo(packet->Data(), packet->m_Length, m_Peer, m_PeerLength))
        CountPacket(packet->m_Length);
    PYLNMessageBus::Release(packet);
    ReadyForSendCheck();
}

void PYLNConnection::CountPacket(uint32_t length)
{
    m_Counters.CountPacket(length, m_Overhead);
    m_Host.m_Counters.CountPacket(length, m_Overhead);
    m_Host.GetManager().GetSendCounters().CountPacket(length, m_Overhead);
}

void PYLNConnection::CountPlaced(bool whole, uint32_t bytes)
{
    m_Counters.CountPlaced(whole, bytes);
    m_Host.m_Counters.CountPlaced(whole, bytes);
    m_Host.GetManager().GetSendCounters().CountPlaced(whole, bytes);
}

void PYLNConnection::ReadyForSendCheck()
{
    uint32_t threshold = m_ReadyForSendThreshold.load(std::memory_order_acquire);
    if (!threshold)
        return;
    const int32_t queued = m_Outgoing.GetCount();
    const int32_t capacity = int32_t(m_Config.m_ProtocolOptional.m_MaxSentMessageQueueSize);
    if (queued >= capacity || uint32_t(capacity - queued) <= threshold)
        return;
    // The user side may arm it again meanwhile: only the side that clears it calls.
    if (m_ReadyForSendThreshold.compare_exchange_strong(threshold, 0, std::memory_order_acq_rel))
        m_Host.GetManager().GetConfig().m_ConnectionReadyForSendCallback(m_Host.GetHostId(), int32_t(m_Id));
}

uint32_t PYLNConnection::GetSendTimerDueIn() const
{
    const int32_t left = int32_t(m_SendTimer.due - Now());
    return left > 0 ? uint32_t(left) : 0;
}

void PYLNConnection::ArmTimer(PYLNConnectionTimer& timer, uint32_t list, uint32_t delay)
{
    PYLNWorker* worker = GetWorker();
    if (!worker || timer.IsInList())
        return;
    timer.m_HostId = uint32_t(m_Host.GetHostId());
    timer.due = Now() + delay;
    worker->GetTimer().Insert(list, &timer, delay, Now());
}

void PYLNConnection::ArmSendTimer(uint32_t delay)
{
    ArmTimer(m_SendTimer, kPYLNTimerSendUnmarked, delay);
}

void PYLNConnection::ArmAckTimer(uint32_t delay)
{
    ArmTimer(m_AckTimer, kPYLNTimerSendMarked, delay);
}

void PYLNConnection::ArmResendTimer(PYLNEvent* message, uint32_t delay)
{
    PYLNWorker* worker = GetWorker();
    if (!worker)
        return;
    message->m_Links.RemoveFromList();
    message->m_Links.m_HostId = uint32_t(m_Host.GetHostId());
    message->m_ConnectionId = m_Id;
    worker->GetTimer().InsertEvent(kPYLNTimerDelayedMessages, &message->m_Links, delay, Now());
}

// ---- Channel sink

void PYLNConnection::Deliver(PYLNEvent* message)
{
    // Positions so far count from the messages; the user reads from the packet.
    message->m_DataPosition = uint16_t(message->m_DataPosition + m_HeaderSize);
    m_Host.PostToUser(message);
}

void PYLNConnection::DeliverFragments(PYLNEvent* const* fragments, uint32_t count)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += fragments[i]->m_DataLength;
    void* memory = m_Host.GetManager().GetFragmentAllocator().Allocate(total + kPYLNPacketHeaderSize, 16);
    if (!memory)
    {
        for (uint32_t i = 0; i < count; ++i)
            Drop(fragments[i]);
        return;
    }
    PYLNPacket* whole = new (memory) PYLNPacket();
    whole->m_RefCount.store(1, std::memory_order_relaxed);
    whole->m_Bus = nullptr;
    whole->m_Capacity = total;
    whole->m_Length = uint16_t(total);
    whole->m_AddressLength = 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        PYLNEvent* fragment = fragments[i];
        memcpy(whole->Data() + at, fragment->m_Buffer->Data() + m_HeaderSize + fragment->m_DataPosition, fragment->m_DataLength);
        at += fragment->m_DataLength;
        if (i > 0)
            Drop(fragment);
    }
    PYLNEvent* first = fragments[0];
    PYLNReleaseBuffer(m_Host.GetManager(), first->m_Buffer);
    first->m_Buffer = whole;
    first->m_DataPosition = 0;
    first->m_DataLength = uint16_t(total);
    first->m_Combined = 0;
    m_Host.PostToUser(first);
}

void PYLNConnection::Drop(PYLNEvent* message)
{
    m_Host.GetOwner().ReleaseEvent(message);
}

void PYLNConnection::PostStateNotice(PYLNEvent* displaced)
{
    PYLNEvent* notice = displaced;
    if (notice)
    {
        if (notice->m_Buffer)
            PYLNReleaseBuffer(m_Host.GetManager(), notice->m_Buffer);
        notice->m_Buffer = nullptr;
    }
    else if (!(notice = m_Host.GetOwner().NewReceivedEvent()))
        return;
    notice->m_DataLength = 0;
    notice->m_DataPosition = 0;
    notice->m_ChannelId = m_NoticeChannel;
    notice->m_ConnectionId = m_Id;
    notice->m_SessionId = m_SessionId.load(std::memory_order_relaxed);
    m_Host.PostToUser(notice);
}

void PYLNConnection::PostNotice()
{
    // A full pool must not hide a connection coming up or going down.
    PYLNEvent* notice = m_Host.GetOwner().NewReceivedEvent(true);
    if (!notice)
        return;
    notice->m_ChannelId = kPYLNStateNoticeChannel;
    notice->m_ConnectionId = m_Id;
    notice->m_SessionId = m_SessionId.load(std::memory_order_relaxed);
    m_Host.PostToUser(notice);
}

// ---- State machine

namespace
{
// The parser's view of the connection's received window: every block id
// read makes the next packets carry the acknowledgement field.
class OwingWindow : public IPYLNReliableIdWindow
{
public:
    // Without acknowledgements (AcksType 0) nothing is ever owed: a reliable
    // block a peer sends anyway must not arm the acknowledgement timer.
    OwingWindow(PYLNReceivedReliableWindow& window, PYLNSendPass& send, bool acknowledges) : m_Window(window), m_Send(send), m_Acknowledges(acknowledges) {}
    bool ReceiveBlockId(uint16_t reliableId) override
    {
        if (m_Acknowledges)
            m_Send.NoteAcknowledgementOwed();
        return m_Window.ReceiveBlockId(reliableId);
    }

private:
    PYLNReceivedReliableWindow& m_Window;
    PYLNSendPass& m_Send;
    bool m_Acknowledges;
};
} // namespace

bool PYLNConnection::RecordPacketId(uint16_t packetId, const char* duplicateText, const char* lossText)
{
    switch (m_PacketWindow.Receive(packetId))
    {
        case PYLNReceivedPacketWindow::Result::kDuplicate:
            ConsolePrintf(duplicateText, m_Id);
            return false;
        case PYLNReceivedPacketWindow::Result::kEnormousLoss:
            ConsolePrintf(lossText, m_Id);
            Fail(NetworkError::BadMessage);
            CloseReported();
            return false;
        case PYLNReceivedPacketWindow::Result::kAccepted:
            break;
    }
    return true;
}

void PYLNConnection::HandleUserPacket(PYLNPacket* packet, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (!PYLNSlotIn(state, kSlotReceivesUserPackets))
        return;
    const uint8_t acks = AcksTypeOf(m_Config);
    UserPacketHeader header;
    if (!ReadUserHeader(packet->Data(), packet->m_Length, acks, header))
        return;
    if (header.senderSessionId != m_RemoteSession)
    {
        ConsolePrintf("Warning: received user packet belongs to wrong session\n");
        return;
    }
    if (state == kSlotAccepted)
    {
        EnterConnected(header.packetId);
    }
    if (!RecordPacketId(header.packetId, "Log: Packet has been already received, connection {%d}\n",
                        "Warning: lost enormous amount of packet, connection {%d} will be closed\n"))
        return;
    m_LastReceive = now;
    PYLNNetLibraryManager& manager = m_Host.GetManager();
    if (manager.GetReceivedMessagesBus().IsFull())
    {
        manager.GetReceiveStatistics().m_Dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (packet->m_Length - kUserHeaderSize > m_Host.GetTopology().m_MaxPacketSize)
    {
        ConsolePrintf("Warning: received not well-formed packet, connection {%d} will be closed\n", m_Id);
        Fail(NetworkError::BadMessage);
        CloseReported();
        return;
    }
    if (acks && !m_Send->ApplyAcknowledgements(header.ackBase, header.ackBits))
    {
        Fail(NetworkError::BadMessage);
        CloseReported();
        return;
    }
    if (m_Revision != kRevisionCurrent)
        return;
    const uint8_t* messages = packet->Data() + m_HeaderSize;
    OwingWindow window(*m_Received, *m_Send, acks != 0);
    PYLNMessageParser parser(messages, packet->m_Length - m_HeaderSize, m_Config.m_ChannelCount, &window);
    PYLNMessageItem item;
    while (parser.Next(item))
    {
        PYLNEvent* event = m_Host.GetOwner().NewReceivedEvent();
        if (!event)
            break;
        packet->m_Bus->AddReference(packet);
        event->m_Buffer = packet;
        event->m_DataPosition = uint16_t(item.position);
        event->m_DataLength = uint16_t(item.length);
        event->m_ConnectionId = m_Id;
        event->m_SessionId = m_SessionId.load(std::memory_order_relaxed);
        m_NoticeChannel = item.channelId;
        if (m_Receivers[item.channelId]->Receive(messages, item, event, *m_Received, *this, *this) == PYLNChannelReceiver::Result::kNewReliableId)
            m_Send->NoteAcknowledgementOwed();
    }
    if (parser.Failed())
    {
        Fail(NetworkError::BadMessage);
        Finish();
        return;
    }
    if (acks && m_Send->GetAcknowledgementCounter() > 0)
        ArmAckTimer(m_Config.m_ProtocolOptional.m_AckDelay / 2);
}

void PYLNConnection::HandleSystemPacket(PYLNPacket* packet, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (PYLNSlotIn(state, kSlotIgnoresSystemPackets))
        return;
    if (packet->m_Length > 2 && packet->Data()[2] == kRelayConnect)
    {
        if (state == kSlotConnecting)
            ReceiveRelayAnswer(packet, now);
        return;
    }
    PeerSystemHeader header;
    if (!ReadPeerSystemHeader(packet->Data(), packet->m_Length, header))
        return;
    // A reserved slot takes only the request the intake reserved it for; the
    // user side may be setting up a slot it reserved for a connect call.
    if (state == kSlotReserved && header.type != kConnectRequest && header.type != kRelayConnectRequest)
        return;
    if (m_RemoteSession != 0 && header.senderSessionId != m_RemoteSession)
    {
        ConsolePrintf("Warning: received system packet belongs to wrong session\n");
        return;
    }
    switch (header.type)
    {
        case kConnectRequest:
        case kRelayConnectRequest:
            Accept(packet, now);
            break;
        case kDisconnect:
            ReceiveDisconnect(packet);
            break;
        case kPing:
            ReceivePing(packet, now);
            ReadyForSendCheck();
            break;
        default:
            ConsolePrintf("Warning: received unknown type of system request\n");
            break;
    }
}

void PYLNConnection::Accept(PYLNPacket* packet, uint32_t now)
{
    m_Revision = kRevisionCurrent;
    ConnectRequestPacket request;
    uint8_t reason = 0;
    if (!ReadConnectRequest(packet->Data(), packet->m_Length, request))
        reason = kDisconnectVersionRefused;
    else if (!IsAcceptedProtocolVersion(request.protocolVersion))
        reason = kDisconnectVersionRefused;
    else if (!IsAcceptedConfigCrc(request.configCrc, m_Config.GetConfigCrc()))
        reason = kDisconnectCrcRefused;
    if (reason)
    {
        m_Revision = kRevisionNone;
        PYLNConnection::SendRefusal(m_Host, *packet, reason);
        m_Host.ReleaseWorker(*this);
        m_State.store(kSlotFree, std::memory_order_seq_cst);
        return;
    }
    Flush();
    m_LastReceive = now;
    SetPeer(packet->m_Address, packet->m_AddressLength);
    m_RemoteId = request.senderConnectionId;
    m_RemoteSession = request.senderSessionId;
    if (request.relayed)
    {
        // Everything goes back through the relay the request came from, with its ids swapped.
        m_RelayPath.firstRelayId = request.senderSecondRelayId;
        m_RelayPath.secondRelayId = request.senderFirstRelayId;
        m_RelayPath.networkId = request.relayNetworkId;
        m_RelayPath.state.store(kRelayPathRelayed, std::memory_order_relaxed);
    }
    SendPing(now);
    ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts, m_Config.m_ProtocolOptional.m_MinUpdateTimeout);
    m_State.store(kSlotAccepted, std::memory_order_seq_cst);
}

void PYLNConnection::RelayAttempt(uint32_t now)
{
    m_Now = now;
    m_PingTimer.RemoveFromList();
    const RuntimeConnectionConfig& defaults = m_Host.GetTopology().GetDefaultConfig();
    if (m_RelayPath.attemptsLeft == 0 && m_RelayPath.alternateLength > 0 && !m_RelayPath.alternateUsed)
    {
        m_RelayPath.attemptsLeft = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
        m_RelayPath.alternateUsed = true;
        SetPeer(&m_RelayPath.alternate, uint32_t(m_RelayPath.alternateLength));
    }
    if (m_RelayPath.attemptsLeft == 0)
    {
        ConsolePrintf("Log: cannot connect to relay server after %d attempt to address {%s}\n", m_Config.m_ProtocolOptional.m_MaxConnectionAttempt,
                      PeerText(m_Peer, m_PeerLength).c_str());
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    --m_RelayPath.attemptsLeft;
    RelayConnectPacket request;
    request.networkId = m_RelayPath.networkId;
    request.sourceId = m_RelayPath.sourceId;
    request.nodeId = m_RelayPath.nodeId;
    request.connectionId = m_Id;
    uint8_t bytes[kRelayConnectSize];
    SendSystemPacket(bytes, WriteRelayConnect(bytes, sizeof(bytes), request));
    ArmTimer(m_PingTimer, kPYLNTimerConnectAttempts, defaults.m_ProtocolRequired.m_RelayConnectInterval);
}

void PYLNConnection::ReceiveRelayAnswer(PYLNPacket* packet, uint32_t now)
{
    RelayConnectAnswerPacket answer;
    if (!ReadRelayConnectAnswer(packet->Data(), packet->m_Length, answer))
        return;
    if (answer.errorCode != 0)
    {
        ConsolePrintf("Error: relay connection request for connection {%d} failed with error code {%d}\n", m_Id, answer.errorCode);
        CloseReported();
        return;
    }
    const uint32_t state = m_RelayPath.state.load(std::memory_order_relaxed);
    if (state == kRelayPathRelayed)
        return;
    if (state != kRelayPathWaiting)
    {
        ConsolePrintf("Error: receive relay packet for connection {%d} which in the wrong state {%d}\n", m_Id, state);
        return;
    }
    m_RelayPath.firstRelayId = answer.valueAt8;
    if (m_RelayPath.secondRelayId == 0)
        m_RelayPath.secondRelayId = answer.valueAt6;
    m_RelayPath.state.store(kRelayPathRelayed, std::memory_order_relaxed);
    Attempt(now);
}

void PYLNConnection::Attempt(uint32_t now)
{
    m_Now = now;
    if (m_RelayPath.state.load(std::memory_order_relaxed) == kRelayPathWaiting)
    {
        RelayAttempt(now);
        return;
    }
    m_PingTimer.RemoveFromList();
    if (m_AttemptsLeft == 0)
    {
        ConsolePrintf("Log: cannot connect after {%d} attempt address {%s}\n", m_Config.m_ProtocolOptional.m_MaxConnectionAttempt,
                      PeerText(m_Peer, m_PeerLength).c_str());
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    --m_AttemptsLeft;
    SendConnectRequest();
    ArmTimer(m_PingTimer, kPYLNTimerConnectAttempts, m_Config.m_ProtocolRequired.m_ConnectTimeout);
}

void PYLNConnection::ReceivePing(PYLNPacket* packet, uint32_t now)
{
    PeerSystemHeader header;
    ReadPeerSystemHeader(packet->Data(), packet->m_Length, header);
    if (!RecordPacketId(header.packetId, "Warning: Packet has been already received, connection {%d}\n",
                        "Warning: From ping lost enormous amount of packet, connection {%d} will be closed\n"))
        return;
    m_LastReceive = now;
    PingPacket ping;
    if (!ReadPing(packet->Data(), packet->m_Length, ping))
    {
        ConsolePrintf("Warning: malformed ping received\n");
        return;
    }
    if (ping.receiverSessionId != m_SessionId.load(std::memory_order_relaxed))
        return;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (state == kSlotConnecting || state == kSlotAccepted)
    {
        m_PingTimer.RemoveFromList();
        if (m_RemoteId == 0)
        {
            m_RemoteId = ping.senderConnectionId;
            m_RemoteSession = ping.senderSessionId;
        }
        SendPing(now);
        ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts, m_Config.m_ProtocolRequired.m_ReducedPingTimeout);
        EnterConnected(ping.packetId);
    }
    if (ping.packetId == m_PacketWindow.GetNewest())
    {
        m_PeerClock = ping.clock;
        m_PeerClockArrival = now;
        if (ping.echo != 0)
        {
            const int32_t rtt = int32_t(now - ping.echo - ping.holdTime);
            const uint32_t sample = rtt > 0 ? uint32_t(rtt) : 0;
            m_Rtt.store(sample, std::memory_order_relaxed);
            if (sample <= m_MinRtt)
            {
                m_ClockOffset = int32_t(now - ping.clock - sample / 2);
                m_MinRtt = sample;
            }
        }
    }
    m_PeerOverflowDropRate = ping.overflowDropRate;
    m_PeerLossRate = ping.lossRate;
    if (!m_Bucket.Adapt(m_PeerOverflowDropRate, m_Config.m_ProtocolOptional.m_OverflowDropThreshold))
    {
        ConsolePrintf("Warning: From ping, allowed bandwidth is zero; connection {%d} will be closed\n", m_Id);
        Fail(NetworkError::Timeout);
        CloseReported();
    }
}

void PYLNConnection::ReceiveDisconnect(PYLNPacket* packet)
{
    DisconnectPacket disconnect;
    if (!ReadDisconnect(packet->Data(), packet->m_Length, disconnect))
        return;
    switch (disconnect.reason)
    {
        case kDisconnectOrderly:
            break;
        case kDisconnectNoResources:
            Fail(NetworkError::NoResources);
            break;
        case kDisconnectVersionRefused:
            if (IsAcceptedProtocolVersion(disconnect.protocolVersion))
            {
                m_Revision = kRevisionCurrent;
                m_AttemptsLeft = m_Config.m_ProtocolOptional.m_MaxConnectionAttempt;
                return;
            }
            ConsolePrintf("Log: Library version mismatch\n");
            Fail(NetworkError::VersionMismatch);
            break;
        case kDisconnectCrcRefused:
            Fail(NetworkError::CrcMismatch);
            break;
        default:
            Fail(NetworkError::BadMessage);
            break;
    }
    if (m_State.load(std::memory_order_acquire) == kSlotConnectedReported)
        CloseReported();
    else
        Finish();
}

void PYLNConnection::EnterConnected(uint16_t packetId)
{
    if (IsRelayed())
    {
        m_HeaderOffset = kRelayPrefixSize;
        m_Send->SetHeaderSize(m_HeaderSize + kRelayPrefixSize);
    }
    m_PacketWindow.Start(packetId);
    m_State.store(kSlotConnected, std::memory_order_seq_cst);
    PostNotice();
}

void PYLNConnection::Fail(NetworkError error)
{
    m_LastError.store(uint8_t(error), std::memory_order_relaxed);
}

void PYLNConnection::CloseReported()
{
    for (uint32_t from : {uint32_t(kSlotConnectedReported), uint32_t(kSlotAccepted), uint32_t(kSlotConnecting)})
    {
        uint32_t expected = from;
        if (m_State.compare_exchange_strong(expected, kSlotDisconnecting, std::memory_order_seq_cst))
        {
            PostNotice();
            return;
        }
    }
}

void PYLNConnection::Flush()
{
    while (PYLNEvent* event = PopOutgoing())
        ReleaseMessage(event);
    const uint32_t channels = m_Config.m_ChannelCount;
    for (uint32_t channel = 0; channel < channels; ++channel)
        if (PYLNEvent* held = m_LatestSent[channel].exchange(nullptr, std::memory_order_acq_rel))
            ReleaseMessage(held);
}

void PYLNConnection::Detach()
{
    m_SendTimer.RemoveFromList();
    m_PingTimer.RemoveFromList();
    m_AckTimer.RemoveFromList();
    m_Send->Reset();
}

void PYLNConnection::Finish()
{
    Detach();
    Flush();
    for (PYLNChannelReceiver* receiver : m_Receivers)
        receiver->Reset(*this);
    for (PYLNSharedOrderGroup* group : m_Groups)
        group->Reset(*this);
    m_Received->Reset();
    m_PacketWindow.Clear();
    m_Revision = kRevisionNone;
    m_Host.ReleaseWorker(*this);
    m_State.store(kSlotDisconnected, std::memory_order_seq_cst);
    PostNotice();
}

void PYLNConnection::HandleRequest(uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    switch (state)
    {
        case kSlotDisconnectRequested:
            SendDisconnect(kDisconnectOrderly);
            Finish();
            break;
        case kSlotDisconnectSeen:
            Finish();
            break;
        case kSlotConnecting:
            if (!m_PingTimer.IsInList())
            {
                Flush();
                m_Revision = kRevisionCurrent;
                Attempt(now);
            }
            break;
        case kSlotConnectedReported:
            if (m_SendTimer.IsInList())
                break;
            if (m_Config.m_ProtocolOptional.m_SendDelay)
                ArmSendTimer(m_Config.m_ProtocolOptional.m_SendDelay);
            else if (m_Revision == kRevisionCurrent)
                m_Send->Run(PYLNSendPass::Trigger::kUserSend, now);
            break;
        default:
            ConsolePrintf("connection in user state {%d}\n", state);
            break;
    }
}

void PYLNConnection::HandleTimer(PYLNConnectionTimer* timer, uint32_t now)
{
    m_Now = now;
    const uint32_t state = m_State.load(std::memory_order_acquire);
    if (timer == &m_SendTimer || timer == &m_AckTimer)
    {
        if (PYLNSlotIn(state, kSlotReceivesUserPackets) && m_Revision == kRevisionCurrent)
            m_Send->Run(timer == &m_AckTimer ? PYLNSendPass::Trigger::kAckTimer : PYLNSendPass::Trigger::kSendTimer, now);
        return;
    }
    if (state == kSlotConnecting)
    {
        Attempt(now);
        return;
    }
    if (!PYLNSlotIn(state, kSlotChecksTimeouts))
        return;
    const uint32_t timeout = m_Config.m_ProtocolRequired.m_DisconnectTimeout;
    const uint32_t rtt = GetRtt();
    if (PYLNTimeIsLater(now, m_LastReceive + timeout) || rtt > timeout)
    {
        ConsolePrintf("Log: connection {%d} has been disconnected by timeout; address {%s} time {%d}, last rec time {%d} rtt {%d} timeout {%d}\n",
                      m_Id, PeerText(m_Peer, m_PeerLength).c_str(), now, m_LastReceive, rtt, timeout);
        Fail(NetworkError::Timeout);
        CloseReported();
        return;
    }
    SendPing(now);
    ArmTimer(m_PingTimer, kPYLNTimerPingsAndTimeouts,
             state == kSlotAccepted ? m_Config.m_ProtocolRequired.m_ReducedPingTimeout : m_Config.m_ProtocolRequired.m_PingTimeout);
    ReadyForSendCheck();
}

void PYLNConnection::HandleResendTimer(PYLNEvent* message, uint32_t now)
{
    m_Now = now;
    if (PYLNSlotIn(m_State.load(std::memory_order_acquire), kSlotIgnoresSystemPackets))
        return;
    m_Send->Resend(message, now);
}

void PYLNConnection::SendPing(uint32_t now)
{
    PingPacket ping;
    ping.packetId = ++m_PacketIdCounter;
    ping.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    ping.senderConnectionId = m_Id;
    ping.receiverConnectionId = m_RemoteId;
    ping.clock = now;
    ping.echo = m_PeerClock;
    ping.holdTime = m_PeerClock ? now - m_PeerClockArrival : 0;
    ping.overflowDropRate = m_Host.GetManager().GetReceiveStatistics().m_OverflowDropRate.load(std::memory_order_relaxed);
    ping.lossRate = m_PacketWindow.TakeLossRate();
    ping.receiverSessionId = m_RemoteSession;
    uint8_t bytes[kPingSize];
    SendSystemPacket(bytes, WritePing(bytes, sizeof(bytes), ping));
}

void PYLNConnection::SendConnectRequest()
{
    ConnectRequestPacket request;
    request.packetId = ++m_PacketIdCounter;
    request.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    request.senderConnectionId = m_Id;
    request.receiverConnectionId = m_RemoteId;
    request.configCrc = m_Config.GetConfigCrc();
    if (IsRelayed())
    {
        request.relayed = true;
        request.senderFirstRelayId = m_RelayPath.firstRelayId;
        request.senderSecondRelayId = m_RelayPath.secondRelayId;
        request.relayNetworkId = m_RelayPath.networkId;
    }
    uint8_t bytes[kRelayConnectRequestSize];
    SendSystemPacket(bytes, WriteConnectRequest(bytes, sizeof(bytes), request));
}

void PYLNConnection::SendDisconnect(uint8_t reason)
{
    DisconnectPacket disconnect;
    disconnect.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    disconnect.senderConnectionId = m_Id;
    disconnect.receiverConnectionId = m_RemoteId;
    disconnect.reason = reason;
    uint8_t bytes[kDisconnectSize];
    SendSystemPacket(bytes, WriteDisconnect(bytes, sizeof(bytes), disconnect));
}

void PYLNConnection::SendSystemPacket(const uint8_t* bytes, uint32_t length)
{
    uint8_t prefixed[kRelayPrefixSize + kRelayConnectRequestSize];
    if (length && IsRelayed() && length <= kRelayConnectRequestSize)
    {
        WriteRelayPrefix(prefixed, kRelayPrefixSize, m_RelayPath.firstRelayId, m_RelayPath.secondRelayId);
        memcpy(prefixed + kRelayPrefixSize, bytes, length);
        bytes = prefixed;
        length += kRelayPrefixSize;
    }
    if (length && m_Host.SendTo(bytes, length, m_Peer, m_PeerLength))
        CountPacket(length);
}

void PYLNConnection::SendRefusal(PYLNHost& host, const PYLNPacket& request, uint8_t reason)
{
    PeerSystemHeader header;
    if (!ReadPeerSystemHeader(request.Data(), request.m_Length, header))
        return;
    DisconnectPacket refusal;
    refusal.receiverConnectionId = header.senderConnectionId;
    refusal.reason = reason;
    uint8_t bytes[kRelayPrefixSize + kDisconnectSize];
    uint32_t prefix = 0;
    if (header.type == kRelayConnectRequest && request.m_Length >= kRelayConnectRequestSize)
        prefix = WriteRelayPrefix(bytes, sizeof(bytes), ReadU16BE(request.Data() + 21), ReadU16BE(request.Data() + 19));
    sockaddr_storage peer = {};
    const uint32_t length = request.m_AddressLength < sizeof(peer) ? request.m_AddressLength : uint32_t(sizeof(peer));
    memcpy(&peer, request.m_Address, length);
    host.SendTo(bytes, prefix + WriteDisconnect(bytes + prefix, sizeof(bytes) - prefix, refusal), peer, length);
}

// ---- PYLNHost

PYLNHost::PYLNHost(PYLNVirtualUserHost& owner, PYLNNetLibraryManager& manager, const RuntimeHostTopology& topology, const char* address,
                   uint16_t port)
    : m_Owner(owner), m_Manager(manager), m_Topology(topology), m_Socket(CreateBoundUdpSocket(address, port, &m_Family))
{
    if (m_Socket.GetHandle() < 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__,
                "Cannot open socket on ip {%s} and port {%d}; check please your network, most probably port has been already occupied",
                address && *address ? address : "*", port);
        return;
    }
    m_Socket.SetFamily(m_Family);
    const uint32_t receiveBuffer = topology.GetDefaultConfig().m_ProtocolOptional.m_UdpSocketReceiveBufferMaxSize;
    if (receiveBuffer && !m_Socket.SetReceiveBufferSize(int32_t(receiveBuffer)))
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Cannot increase udp recv buffer");
}

PYLNHost::~PYLNHost() = default;

uint16_t PYLNHost::GetPort() const
{
    return HasSocket() ? GetSocketPort(m_Socket.GetHandle()) : 0;
}

uint8_t PYLNHost::GetGeneration() const
{
    return m_Manager.GetHostTable().GetGeneration(GetHostId());
}

uint32_t PYLNHost::NextRandom()
{
    Mutex::AutoLock lock(m_RandomMutex);
    return m_Random.Next();
}

void PYLNHost::PostToUser(PYLNEvent* event)
{
    event->m_Links.m_HostId = uint32_t(GetHostId());
    event->m_HostGeneration = GetGeneration();
    m_Owner.PostReceived(event);
    m_Manager.GetConfig().m_NetworkEventAvailableCallback(GetHostId());
}

bool PYLNHost::SendTo(const uint8_t* data, uint32_t length, const sockaddr_storage& peer, uint32_t peerLength)
{
    if (!HasSocket() || !m_Manager.GetHostTable().GetActiveHost(GetHostId()))
        return false;
    return m_Socket.SendTo(data, length, reinterpret_cast<const sockaddr*>(&peer), peerLength) == int64_t(length);
}

void PYLNHost::ReleaseWorker(PYLNConnection& connection)
{
    const uint32_t worker = connection.m_WorkerIndex.load(std::memory_order_relaxed);
    if (worker == kPYLNNoWorker)
        return;
    m_Manager.GetWorkerSet().ReleaseConnection(worker, &connection.m_Membership);
    connection.m_WorkerIndex.store(kPYLNNoWorker, std::memory_order_relaxed);
}

void PYLNHost::DrainSocket(uint32_t now)
{
    // Several datagrams per system call: a call that fills fewer buffers than
    // it was given found the socket empty, so the drain ends without the
    // extra call that would only report so. The datagrams go to the intake
    // one by one in the order they arrived, as single reads would give them.
    constexpr uint32_t kBatch = 8;
    static_assert(kBatch <= PYLNMessageBus::kMaxUnfilled, "the bus keeps every unfilled buffer of a call");
    PYLNMessageBus& bus = m_Manager.GetReceivedMessagesBus();
    const uint32_t limit = m_Manager.GetMaxPacketSize();
    for (bool first = true;; first = false)
    {
        PYLNPacket* packets[kBatch];
        const uint32_t taken = bus.TakeForReceive(packets, kBatch);
        uint8_t scratch[2048];
        mmsghdr messages[kBatch];
        iovec vectors[kBatch];
        sockaddr_storage from[kBatch];
        const uint32_t slots = taken ? taken : 1;
        for (uint32_t k = 0; k < slots; ++k)
        {
            PYLNPacket* packet = taken ? packets[k] : nullptr;
            vectors[k].iov_base = packet ? packet->Data() : scratch;
            vectors[k].iov_len = packet ? (packet->m_Capacity < limit ? packet->m_Capacity : limit) : sizeof(scratch);
            messages[k] = {};
            messages[k].msg_hdr.msg_name = &from[k];
            messages[k].msg_hdr.msg_namelen = sizeof(from[k]);
            messages[k].msg_hdr.msg_iov = &vectors[k];
            messages[k].msg_hdr.msg_iovlen = 1;
        }
        const int received = recvmmsg(m_Socket.GetHandle(), messages, slots, MSG_DONTWAIT, nullptr);
        if (received < 0)
        {
            bus.ReturnUnfilled(packets, taken);
            if (!SocketWouldBlock() && !SocketErrorIsTransient())
            {
                if (first)
                    ConsolePrintf("io: socket error {%d}, host {%d} will be closed\n", LastSocketError(), GetHostId());
                else
                    ConsolePrintf("io: socket error while bucket reading {%d}, host {%d} will be closed\n", LastSocketError(), GetHostId());
                m_Manager.MarkHostFailed(GetHostId());
            }
            return;
        }
        if (!taken)
        {
            // No buffer to keep it in: counted as dropped for overflow.
            m_Manager.GetReceiveStatistics().m_Dropped.fetch_add(uint32_t(received), std::memory_order_relaxed);
            m_Manager.GetReceiveStatistics().m_Received.fetch_add(uint32_t(received), std::memory_order_relaxed);
            if (received == 0)
                return;
            continue;
        }
        const uint32_t filled = uint32_t(received) < taken ? uint32_t(received) : taken;
        bus.ReturnUnfilled(packets + filled, taken - filled);
        for (uint32_t k = 0; k < filled; ++k)
        {
            PYLNPacket* packet = packets[k];
            bus.Keep(packet);
            const uint32_t fromLength = messages[k].msg_hdr.msg_namelen;
            packet->m_Length = uint16_t(messages[k].msg_len);
            memcpy(packet->m_Address, &from[k], fromLength < sizeof(packet->m_Address) ? fromLength : sizeof(packet->m_Address));
            packet->m_AddressLength = fromLength;
            if (!Intake(packet, now))
                PYLNMessageBus::Release(packet);
        }
        if (uint32_t(received) < taken)
            return;
    }
}

PYLNConnection* PYLNHost::TakeFreeSlot(uint32_t now)
{
    PYLNVirtualUserHost& owner = m_Owner;
    for (uint32_t id = uint32_t(m_Topology.GetSpecialConfigCount()) + 1; id < owner.GetConnectionCount(); ++id)
    {
        PYLNConnection& connection = owner.GetConnection(uint16_t(id));
        uint32_t expected = kSlotFree;
        if (connection.m_State.compare_exchange_strong(expected, kSlotReserved, std::memory_order_seq_cst))
        {
            connection.ResetRecord(now);
            connection.SetUpBucket(now);
            return &connection;
        }
    }
    return nullptr;
}

bool PYLNHost::Intake(PYLNPacket* packet, uint32_t now)
{
    packet->m_ReceiveTime = now;
    packet->m_HostId = GetHostId();
    packet->m_HostGeneration = GetGeneration();
    const PYLNIntakeDecision decision = PYLNClassifyIntake(packet->Data(), packet->m_Length, uint16_t(m_Owner.GetConnectionCount() - 1));
    if (decision.route == PYLNIntakeRoute::kDropped)
        return false;
    PYLNReceiveStatistics& statistics = m_Manager.GetReceiveStatistics();
    statistics.m_Received.fetch_add(1, std::memory_order_relaxed);
    if (now - statistics.m_MeasurementTime.load(std::memory_order_relaxed) > 1000)
    {
        const uint32_t received = statistics.m_Received.load(std::memory_order_relaxed);
        const uint32_t dropped = statistics.m_Dropped.load(std::memory_order_relaxed);
        const uint32_t receivedSince = received - statistics.m_ReceivedAtMeasurement.load(std::memory_order_relaxed);
        const uint32_t droppedSince = dropped - statistics.m_DroppedAtMeasurement.load(std::memory_order_relaxed);
        statistics.m_OverflowDropRate.store(uint8_t(receivedSince ? 100u * droppedSince / receivedSince : 0), std::memory_order_relaxed);
        statistics.m_ReceivedAtMeasurement.store(received, std::memory_order_relaxed);
        statistics.m_DroppedAtMeasurement.store(dropped, std::memory_order_relaxed);
        statistics.m_MeasurementTime.store(now, std::memory_order_relaxed);
    }
    PYLNWorkerSet& workers = m_Manager.GetWorkerSet();
    switch (decision.route)
    {
        case PYLNIntakeRoute::kUserPacket:
        case PYLNIntakeRoute::kConnectionSystemPacket:
            workers.HandReceivedPacket(m_Owner.GetConnection(decision.connectionId).m_WorkerIndex.load(std::memory_order_acquire), packet);
            return true;
        case PYLNIntakeRoute::kConnectRequest:
        {
            PYLNConnection* connection = TakeFreeSlot(now);
            if (!connection)
            {
                ConsolePrintf("Warning: no free slot for incoming connection\n");
                PYLNConnection::SendRefusal(*this, *packet, kDisconnectNoResources);
                return false;
            }
            WriteU16BE(packet->Data() + 9, connection->GetId());
            connection->m_WorkerIndex.store(uint8_t(workers.AssignConnection(GetHostId(), &connection->m_Membership)), std::memory_order_release);
            workers.HandReceivedPacket(connection->m_WorkerIndex.load(std::memory_order_relaxed), packet);
            return true;
        }
        case PYLNIntakeRoute::kRelayHostAnswer:
            HandleRelayAnswer(*packet);
            return false;
        case PYLNIntakeRoute::kRelayDisconnect:
            HandleRelayDisconnect(*packet);
            return false;
        case PYLNIntakeRoute::kRelayConnectionAnswer:
            workers.HandReceivedPacket(m_Owner.GetConnection(decision.connectionId).m_WorkerIndex.load(std::memory_order_acquire), packet);
            return true;
        case PYLNIntakeRoute::kBroadcast:
            return HandleBroadcast(packet);
        default:
            return false;
    }
}

void PYLNHost::HandlePacket(PYLNWorker& worker, PYLNPacket* packet)
{
    (void)worker;
    const uint32_t now = packet->m_ReceiveTime;
    const bool system = IsSystemPacket(packet->Data());
    const bool relayAnswer = system && packet->m_Length == kRelayConnectAnswerSize && packet->Data()[2] == kRelayConnect;
    if (system && !relayAnswer && packet->m_Length < kPeerSystemHeaderSize)
        return;
    const uint16_t id = relayAnswer ? ReadU16BE(packet->Data() + 4) : system ? ReadU16BE(packet->Data() + 9) : ReadU16BE(packet->Data());
    if (id == 0 || id >= m_Owner.GetConnectionCount())
        return;
    PYLNConnection& connection = m_Owner.GetConnection(id);
    if (IsSystemPacket(packet->Data()))
        connection.HandleSystemPacket(packet, now);
    else
        connection.HandleUserPacket(packet, now);
}

void PYLNHost::HandleWorkerEvent(PYLNWorker& worker, PYLNEvent* event)
{
    if (event->m_ConnectionId == 0 || event->m_ConnectionId >= m_Owner.GetConnectionCount())
        return;
    PYLNConnection& connection = m_Owner.GetConnection(event->m_ConnectionId);
    if (event->m_SessionId != connection.m_SessionId.load(std::memory_order_acquire))
        return;
    connection.HandleRequest(worker.GetNow());
}

void PYLNHost::HandleTimerEntry(PYLNWorker& worker, uint32_t list, PYLNListNode* entry, uint32_t now)
{
    (void)worker;
    if (list == kPYLNTimerDelayedMessages)
    {
        // A resend timer: the entry is the outstanding message's links.
        PYLNEvent* message = reinterpret_cast<PYLNEvent*>(entry);
        if (message->m_ConnectionId != 0 && message->m_ConnectionId < m_Owner.GetConnectionCount())
            m_Owner.GetConnection(message->m_ConnectionId).HandleResendTimer(message, now);
        return;
    }
    PYLNConnectionTimer* timer = static_cast<PYLNConnectionTimer*>(entry);
    timer->connection->HandleTimer(timer, now);
}

void PYLNHost::DetachConnections(PYLNWorker& worker)
{
    for (uint32_t id = 1; id < m_Owner.GetConnectionCount(); ++id)
    {
        PYLNConnection& connection = m_Owner.GetConnection(uint16_t(id));
        if (connection.m_WorkerIndex.load(std::memory_order_acquire) == worker.GetIndex())
            connection.Detach();
    }
}

void PYLNHost::Destroy()
{
    PYLNVirtualUserHost::Delete(&m_Owner);
}

// ---- Broadcast discovery

void PYLNHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion)
{
    m_BroadcastKey.store(key, std::memory_order_relaxed);
    m_BroadcastVersion.store(version, std::memory_order_relaxed);
    m_BroadcastSubversion.store(subversion, std::memory_order_relaxed);
}

bool PYLNHost::HandleBroadcast(PYLNPacket* packet)
{
    BroadcastCredentials credentials;
    credentials.key = m_BroadcastKey.load(std::memory_order_relaxed);
    credentials.version = m_BroadcastVersion.load(std::memory_order_relaxed);
    credentials.subversion = m_BroadcastSubversion.load(std::memory_order_relaxed);
    if (CheckBroadcastCredentials(packet->Data(), packet->m_Length, credentials) != BroadcastCheck::kAccepted)
        return false;
    // The sender's address names its own host socket: the port it advertised.
    sockaddr_storage& from = *reinterpret_cast<sockaddr_storage*>(packet->m_Address);
    const uint16_t port = htons(ReadBroadcastPort(packet->Data()));
    if (from.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(from).sin_port = port;
    else if (from.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(from).sin6_port = port;
    PYLNEvent* event = m_Owner.NewReceivedEvent();
    if (!event)
        return false;
    event->m_ConnectionId = 0;
    event->m_ChannelId = kPYLNStateNoticeChannel;
    event->m_SessionId = 0;
    event->m_Buffer = packet;
    event->m_DataPosition = uint16_t(kBroadcastHeaderSize);
    event->m_DataLength = uint16_t(packet->m_Length - kBroadcastHeaderSize);
    PostToUser(event);
    return true;
}

// ---- Relay server: the host's registration

void PYLNRelayEndpoint::Reset(uint32_t attempts, uint32_t newState)
{
    networkId = sourceId = ~0ull;
    nodeId = 0;
    attemptsLeft = attempts;
    firstRelayId = secondRelayId = 0;
    alternateUsed = false;
    alternateLength = -1;
    state.store(newState, std::memory_order_seq_cst);
}

bool PYLNHost::ResolveRelay(const char* address, uint16_t port, sockaddr_storage& out, uint32_t& length, PYLNRelayEndpoint& endpoint) const
{
    const int32_t resolved = address && *address ? ResolveNumericAddress(address, port, &out, sizeof(out), m_Family) : -1;
    if (resolved <= 0)
    {
        length = 0;
        return false;
    }
    length = uint32_t(resolved);
    // An IPv4 socket cannot send to the mapped form; only an IPv6 one has an alternate.
    endpoint.alternateLength = m_Family == AF_INET6 && out.ss_family == AF_INET6
                                   ? Ipv4TextToIpv6Address(address, port, &endpoint.alternate, sizeof(endpoint.alternate))
                                   : -1;
    return true;
}

NetworkError PYLNHost::ConnectAsNetworkHost(const char* address, uint16_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state != kRelayHostNone)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Network host has been already existed state={%d}", state);
        return NetworkError::NoResources;
    }
    const RuntimeConnectionConfig& defaults = m_Topology.GetDefaultConfig();
    const uint32_t attempts = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
    m_Relay.Reset(attempts, kRelayHostNone);
    if (!ResolveRelay(address, port, m_RelayAddress, m_RelayAddressLength, m_Relay))
        return NetworkError::WrongOperation;
    m_Relay.networkId = networkId;
    m_Relay.sourceId = sourceId;
    m_Relay.nodeId = nodeId;
    m_RelayLastSend = PYLNGetTime() - defaults.m_ProtocolRequired.m_RelayConnectInterval - 1;
    m_Relay.attemptsLeft = attempts;
    m_RelayFirstPending = true; // the first request goes out on the next pass
    m_Relay.state.store(kRelayHostRegistering, std::memory_order_seq_cst);
    return NetworkError::Ok;
}

NetworkEventType PYLNHost::TakeRelayEvent()
{
    uint32_t expected = kRelayHostRegistered;
    if (m_Relay.state.compare_exchange_strong(expected, kRelayHostReported, std::memory_order_seq_cst))
        return NetworkEventType::ConnectEvent;
    if (expected == kRelayHostEnded)
    {
        m_Relay.Reset(m_Topology.GetDefaultConfig().m_ProtocolOptional.m_MaxConnectionAttempt, kRelayHostNone);
        return NetworkEventType::DisconnectEvent;
    }
    return NetworkEventType::NoEvent;
}

void PYLNHost::RelayStep(uint32_t now)
{
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state == kRelayHostNone || state == kRelayHostEnded || m_Manager.GetSentPacketBus().IsFull())
        return;
    const RuntimeConnectionConfig& defaults = m_Topology.GetDefaultConfig();
    uint8_t bytes[kRelayConnectSize];
    if (state == kRelayHostRegistering)
    {
        if (!m_RelayFirstPending && int32_t(now - m_RelayLastSend) <= int32_t(defaults.m_ProtocolRequired.m_RelayConnectInterval))
            return;
        m_RelayFirstPending = false;
        if (m_Relay.attemptsLeft == 0 && m_Relay.alternateLength > 0 && !m_Relay.alternateUsed)
        {
            m_Relay.attemptsLeft = defaults.m_ProtocolOptional.m_MaxConnectionAttempt;
            m_Relay.alternateUsed = true;
            memcpy(&m_RelayAddress, &m_Relay.alternate, sizeof(m_RelayAddress));
            m_RelayAddressLength = uint32_t(m_Relay.alternateLength);
        }
        if (m_Relay.attemptsLeft == 0)
        {
            m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
            ConsolePrintf("Warning: Cannot connect to relay server after {%d} attempt\n", defaults.m_ProtocolOptional.m_MaxConnectionAttempt);
            return;
        }
        --m_Relay.attemptsLeft;
        m_RelayLastSend = now;
        RelayConnectPacket request;
        request.networkId = m_Relay.networkId;
        request.sourceId = m_Relay.sourceId;
        request.nodeId = m_Relay.nodeId;
        SendTo(bytes, WriteRelayConnect(bytes, sizeof(bytes), request), m_RelayAddress, m_RelayAddressLength);
        return;
    }
    if (state == kRelayHostRegistered || state == kRelayHostReported)
    {
        if (int32_t(now - m_RelayLastSend) <= int32_t(defaults.m_ProtocolRequired.m_RelayPingInterval))
            return;
        m_RelayLastSend = now;
        SendTo(bytes, WriteRelayNodePacket(bytes, sizeof(bytes), kRelayPing, m_Relay.firstRelayId), m_RelayAddress, m_RelayAddressLength);
        return;
    }
    if (state == kRelayHostLeaving)
    {
        if (m_Relay.firstRelayId)
            SendTo(bytes, WriteRelayNodePacket(bytes, sizeof(bytes), kRelayDisconnect, m_Relay.firstRelayId), m_RelayAddress, m_RelayAddressLength);
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
    }
}

void PYLNHost::HandleRelayAnswer(const PYLNPacket& packet)
{
    RelayConnectAnswerPacket answer;
    if (m_Relay.state.load(std::memory_order_acquire) != kRelayHostRegistering || !ReadRelayConnectAnswer(packet.Data(), packet.m_Length, answer))
        return;
    if (answer.errorCode != 0)
    {
        ConsolePrintf("Error: host connection request failed with error code {%d}\n", answer.errorCode);
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
        return;
    }
    if (answer.valueAt6 != answer.valueAt8)
    {
        ConsolePrintf("Error: host connection request failed host nodeid assignment\n");
        m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
        return;
    }
    m_Relay.firstRelayId = answer.valueAt6;
    m_Relay.state.store(kRelayHostRegistered, std::memory_order_seq_cst);
}

void PYLNHost::HandleRelayDisconnect(const PYLNPacket& packet)
{
    uint64_t networkId = 0;
    if (!ReadRelayDisconnect(packet.Data(), packet.m_Length, &networkId))
    {
        ConsolePrintf("Log: malformed disconnection packet from relay come in\n");
        return;
    }
    const uint32_t state = m_Relay.state.load(std::memory_order_acquire);
    if (state != kRelayHostRegistered && state != kRelayHostReported)
    {
        ConsolePrintf("Log: host has been already disconnected\n");
        return;
    }
    if (networkId != m_Relay.networkId)
    {
        ConsolePrintf("Log: disconnection packet for network {%llX} doesn't match host network {%llX}\n", (unsigned long long)networkId,
                      (unsigned long long)m_Relay.networkId);
        return;
    }
    m_Relay.state.store(kRelayHostEnded, std::memory_order_seq_cst);
}
