// A connection record of the transport host: its set-up from the
// connection's configuration and its reset, the send link the send pass
// draws on (packets and the user header with the acknowledgements, the
// counters, the timers) and the channel sink that hands the received
// messages and reassembled fragments to the user side; and the release of
// a buffer, a pooled packet or a reassembled message.
#include "Modules/PYLN/PYLNHost.h"
#include <cstring>
#include <new>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostInternal.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

using namespace PYLNPacketFormat;
using namespace PYLNHostInternal;

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNHostConnection";
// What every packet sent costs the bucket beyond its bytes.
constexpr uint32_t kPacketBucketCost = 48;

// Memory comes from the kMemNetwork label and the object is built in place, so it must go back
// through DeleteHostObject, not through a plain delete.
template <class T, class... Args>
T* NewHostObject(Args&&... arguments)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}
// Accepts null. The destructor is called by hand because FreeMemory gives back only the raw
// memory.
template <class T>
void DeleteHostObject(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemNetwork);
}
} // namespace

// ---- Buffers: pooled packets, or a reassembled message of the fragment allocator.
void PYLNReleaseBuffer(PYLNNetLibraryManager& manager, PYLNPacket* buffer)
{
    // m_Bus tells the two kinds of buffer apart: a pooled packet names the bus it returns to,
    // while DeliverFragments leaves it null on a reassembled message.
    if (buffer->m_Bus)
    {
        PYLNMessageBus::Release(buffer);
        return;
    }
    // fetch_sub returns the count before the drop, so 1 means this was the last reference. The
    // acquire-release order makes the other holders' accesses finish before the buffer is
    // destroyed.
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
    // Each timer entry points back to its connection, so whoever is handed only an expired entry
    // can still find the record.
    m_SendTimer.connection = m_PingTimer.connection = m_AckTimer.connection = this;
    const uint8_t acks = AcksTypeOf(config);
    m_HeaderSize = UserHeaderSize(acks);
    const uint32_t channelCount = config.m_ChannelCount;
    const uint32_t window = PYLNChannelWindowSize(acks);
    // Group membership is kept in two forms: a flag per channel for the send pass, and in
    // m_GroupOf the group's index, with -1 for a channel outside the groups.
    uint8_t inGroup[255] = {};
    int16_t* groupOf = m_GroupOf;
    for (int16_t& g : m_GroupOf)
        g = -1;
    const SharedOrderGroups& groups = config.m_SharedOrderChannels;
    for (uint32_t g = 0; g < groups.GetGroupCount(); ++g)
    {
        // The three arrays grow together, so one group index addresses the shared receive order
        // and both send counters.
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
    // Receivers are added in channel order because GetReceiver indexes by channel id. The groups
    // must exist by now: members of one group get a pointer to the same object.
    for (uint32_t channel = 0; channel < channelCount; ++channel)
        m_Receivers.push_back(NewHostObject<PYLNChannelReceiver>(uint8_t(channel), GetQosTypeInfo(config.m_ChannelQos[channel]).flags, window,
                                                                 groupOf[channel] >= 0 ? m_Groups[groupOf[channel]] : nullptr));
    // The window is built with size 1 even without acknowledgements, which lets ResetRecord reset
    // it without a null check.
    m_Received = NewHostObject<PYLNReceivedReliableWindow>(acks ? acks : 1);
    // Raw memory for one atomic slot per channel, at least one even with no channels. The loop
    // below must construct each slot before it is used.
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

// Timers leave the worker's lists first, so no list keeps a node inside the freed record.
// Receivers and groups are reset with this connection as their sink, which needs the host and its
// manager still alive. Receivers hold pointers into the groups and therefore go before them.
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

// Clears what belonged to the slot's previous use but keeps the objects built from the
// configuration. The state word, the session id and the bucket are not touched here; the bucket
// has its own set-up in SetUpBucket.
void PYLNConnection::ResetRecord(uint32_t now)
{
    m_AttemptsLeft = m_Config.m_ProtocolOptional.m_MaxConnectionAttempt;
    m_Rtt.store(0, std::memory_order_relaxed);
    m_ReadyForSendThreshold.store(0, std::memory_order_relaxed);
    m_MinRtt = 0xFFFFFFFFu;
    m_PeerClock = m_PeerClockArrival = 0;
    m_ClockOffset = 0;
    m_PeerOverflowDropRate = m_PeerLossRate = 0;
    // The last receive starts 1500 ms in the past. Unsigned wrap is harmless: with now = 1000 the
    // stored value is 4294966796, and now minus that value is still 1500.
    m_LastReceive = now - 1500;
    m_RemoteId = m_RemoteSession = 0;
    memset(&m_Peer, 0, sizeof(m_Peer));
    m_PeerLength = 0;
    m_PacketWindow.Clear();
    // Packet ids start at a random 16-bit value. SendPacket increments before use, so a start of
    // 65535 makes the first id 0.
    m_PacketIdCounter = uint16_t(m_Host.NextRandom());
    m_Received->Reset();
    m_Revision = kRevisionNone;
    // 255 stands for no worker yet; GetWorker turns an index at or beyond the worker count into
    // null.
    m_WorkerIndex.store(255, std::memory_order_relaxed);
    m_RelayPath.Reset(m_Config.m_ProtocolOptional.m_MaxConnectionAttempt, kRelayPathDirect);
    // The prefix offset and the header size given to the send pass must agree, because SendPacket
    // writes the headers into the space the send pass left in front of the messages.
    m_HeaderOffset = 0;
    m_Send->SetHeaderSize(m_HeaderSize);
    for (uint8_t& sequence : m_GroupSequence)
        sequence = 0;
    for (uint16_t& sequence : m_GroupSubSequence)
        sequence = 0;
}

// A reliable message advances the group's sequence and restarts the subsequence; an unreliable one
// repeats the sequence and advances the subsequence. From a reset, unreliable, reliable,
// unreliable, unreliable give (0, 1), (1), (1, 1), (1, 2). The caller must provide room for 3
// bytes, and the counters wrap at 8 and 16 bits.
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
    // The state is stored last: a thread that reads it as waiting through GetRelayPathState then
    // also sees the ids written above.
    m_RelayPath.state.store(kRelayPathWaiting, std::memory_order_seq_cst);
}

void PYLNConnection::SetPeer(const void* address, uint32_t length)
{
    m_PeerLength = length < sizeof(m_Peer) ? length : uint32_t(sizeof(m_Peer));
    memcpy(&m_Peer, address, m_PeerLength);
    // Goes by the socket address family, so an IPv4-mapped peer on an IPv6 socket counts with 48.
    // CountPacket passes this value on with each packet's length.
    m_Overhead = m_Peer.ss_family == AF_INET ? 28 : 48;
}

void PYLNConnection::SetUpBucket(uint32_t now)
{
    m_Bucket.SetUpFromConfig(m_Config.m_ProtocolOptional.m_InitialBandwidth, m_Config.m_ProtocolOptional.m_BandwidthPeakFactor, now);
}

// Null while no worker is assigned; the timer functions then arm nothing.
PYLNWorker* PYLNConnection::GetWorker() const
{
    PYLNWorkerSet& workers = m_Host.GetManager().GetWorkerSet();
    const uint32_t index = m_WorkerIndex.load(std::memory_order_relaxed);
    return index < workers.GetWorkerCount() ? &workers.GetWorker(index) : nullptr;
}

uint32_t PYLNConnection::Now() const
{
    // This is the time stored in the record, not a fresh clock reading, so m_Now must be current
    // before a timer is armed.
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
    // The exchange takes the state and empties the slot in one step, so a message is handed out
    // once and a newer one queued meanwhile is not lost.
    return channelId < m_Config.m_ChannelCount ? m_LatestSent[channelId].exchange(nullptr, std::memory_order_acq_rel) : nullptr;
}

void PYLNConnection::ReleaseMessage(PYLNEvent* message)
{
    m_Host.GetOwner().ReleaseEvent(message);
}

// Completes the headers of a packet whose messages are already placed, sends it and gives up the
// caller's reference whether or not it was sent.
void PYLNConnection::SendPacket(PYLNPacket* packet)
{
    UserPacketHeader header;
    header.receiverConnectionId = m_RemoteId;
    // The id is used up even when the packet does not go out below.
    header.packetId = ++m_PacketIdCounter;
    header.senderSessionId = m_SessionId.load(std::memory_order_relaxed);
    uint8_t field[kPYLNMaxAckBytes];
    const uint8_t acks = AcksTypeOf(m_Config);
    if (acks)
    {
        // The header only points at this local array, so the array must stay in scope until
        // WriteUserHeader has run.
        m_Received->WriteField(field);
        header.ackBase = m_Received->GetBase();
        header.ackBits = field;
    }
    // A relayed packet carries the prefix first and the user header right behind it; with offset 0
    // the user header starts at byte 0.
    if (m_HeaderOffset)
        WriteRelayPrefix(packet->Data(), m_HeaderOffset, m_RelayPath.firstRelayId, m_RelayPath.secondRelayId);
    WriteUserHeader(packet->Data() + m_HeaderOffset, m_HeaderSize, header, acks);
    m_Bucket.Charge(kPacketBucketCost);
    // The comparison uses the fixed kUserHeaderSize, not m_HeaderSize, so acknowledgement bytes
    // count as content. Only a packet that SendTo accepted is counted.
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
    // The first test keeps the subtraction positive before the unsigned cast. With a capacity of
    // 128 and a threshold of 10, 118 queued leaves 10 places and does nothing, while 117 leaves 11
    // and raises the callback.
    if (queued >= capacity || uint32_t(capacity - queued) <= threshold)
        return;
    // The user side may arm it again meanwhile: only the side that clears it calls.
    if (m_ReadyForSendThreshold.compare_exchange_strong(threshold, 0, std::memory_order_acq_rel))
        m_Host.GetManager().GetConfig().m_ConnectionReadyForSendCallback(m_Host.GetHostId(), int32_t(m_Id));
}

uint32_t PYLNConnection::GetSendTimerDueIn() const
{
    // The signed difference survives the clock's wrap: due 5 with a time of 0xFFFFFFFB gives 10.
    // An overdue timer yields 0.
    const int32_t left = int32_t(m_SendTimer.due - Now());
    return left > 0 ? uint32_t(left) : 0;
}

void PYLNConnection::ArmTimer(PYLNConnectionTimer& timer, uint32_t list, uint32_t delay)
{
    PYLNWorker* worker = GetWorker();
    // A timer already in a list keeps its due time; arming it again does not postpone it.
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
    // Unlike ArmTimer, this moves a message that is already waiting, so the newest delay counts.
    // The host and connection ids are stamped on it because the entry has no pointer to the
    // connection.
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
    // Joins the fragments, in the order given, into one buffer carried by the first fragment's
    // event; for example 1000, 1000 and 200 bytes become one message of 2200.
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += fragments[i]->m_DataLength;
    void* memory = m_Host.GetManager().GetFragmentAllocator().Allocate(total + kPYLNPacketHeaderSize, 16);
    if (!memory)
    {
        // Without memory the whole message is lost: every fragment is released and the user sees
        // nothing of it.
        for (uint32_t i = 0; i < count; ++i)
            Drop(fragments[i]);
        return;
    }
    PYLNPacket* whole = new (memory) PYLNPacket();
    whole->m_RefCount.store(1, std::memory_order_relaxed);
    // The null bus makes PYLNReleaseBuffer return this memory to the fragment allocator; the
    // single reference set above belongs to the first event.
    whole->m_Bus = nullptr;
    whole->m_Capacity = total;
    whole->m_Length = uint16_t(total);
    whole->m_AddressLength = 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        PYLNEvent* fragment = fragments[i];
        // A fragment's position still counts from behind the user header, hence the added header
        // size. Deliver makes the same shift in the event itself.
        memcpy(whole->Data() + at, fragment->m_Buffer->Data() + m_HeaderSize + fragment->m_DataPosition, fragment->m_DataLength);
        at += fragment->m_DataLength;
        // The first event is kept to carry the result; the others can go as soon as their bytes
        // are copied.
        if (i > 0)
            Drop(fragment);
    }
    PYLNEvent* first = fragments[0];
    // The first fragment's own packet is released only after its bytes are copied, and before the
    // pointer to it is overwritten, or its reference would be lost.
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
    // A displaced message's event is reused for the notice, so no new event is needed; only its
    // packet is released. Without one, an event is requested, and if there is none the notice is
    // skipped.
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
    // m_NoticeChannel must already name the channel concerned, since the call itself does not pass
    // it.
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
    // The reserved channel id marks this as a connection notice. The code here sets no up-or-down
    // flag, only which connection and session it concerns.
    notice->m_ChannelId = kPYLNStateNoticeChannel;
    notice->m_ConnectionId = m_Id;
    notice->m_SessionId = m_SessionId.load(std::memory_order_relaxed);
    m_Host.PostToUser(notice);
}
