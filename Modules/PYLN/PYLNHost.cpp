// The transport host: its bound socket and the drain that reads it, the
// intake that checks each datagram and routes it to the worker that owns its
// connection (a connect request takes a free slot), the packets, requests
// and timers a worker hands to their connections, and broadcast discovery.
#include "Modules/PYLN/PYLNHost.h"
#include <cstring>
#include <netinet/in.h>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNIntake.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace PYLNPacketFormat;

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNHost";
} // namespace

// ---- PYLNHost

PYLNHost::PYLNHost(PYLNVirtualUserHost& owner, PYLNNetLibraryManager& manager, const RuntimeHostTopology& topology, const char* address,
                   uint16_t port)
    : m_Owner(owner), m_Manager(manager), m_Topology(topology), m_Socket(CreateBoundUdpSocket(address, port, &m_Family))
{
    // A constructor has no result to return, so a failed open is only logged. GetPort and SendTo
    // test HasSocket() before they use the socket.
    if (m_Socket.GetHandle() < 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__,
                "Cannot open socket on ip {%s} and port {%d}; check please your network, most probably port has been already occupied",
                address && *address ? address : "*", port);
        return;
    }
    m_Socket.SetFamily(m_Family);
    // A size of 0 leaves the socket's buffer as it is. A failed resize is logged, and the host
    // goes on with the buffer it has.
    const uint32_t receiveBuffer = topology.GetDefaultConfig().m_ProtocolOptional.m_UdpSocketReceiveBufferMaxSize;
    if (receiveBuffer && !m_Socket.SetReceiveBufferSize(int32_t(receiveBuffer)))
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Cannot increase udp recv buffer");
}

PYLNHost::~PYLNHost() = default;

uint16_t PYLNHost::GetPort() const
{
    return HasSocket() ? GetSocketPort(m_Socket.GetHandle()) : 0;
}

// Looked up in the host table on each call. Intake stamps it on packets and PostToUser on events,
// beside the host id.
uint8_t PYLNHost::GetGeneration() const
{
    return m_Manager.GetHostTable().GetGeneration(GetHostId());
}

// Each draw changes the generator's state, so the lock keeps two threads from working on the same
// state at once.
uint32_t PYLNHost::NextRandom()
{
    Mutex::AutoLock lock(m_RandomMutex);
    return m_Random.Next();
}

// The event is stamped before it is queued, since the user's side may take it at once. The
// callback comes last, so that the event is already posted when the user hears of it. It needs no
// null test, because ValidateGlobalConfig replaces null callbacks with do-nothing ones.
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
    // Only a datagram that went out whole counts as sent.
    return m_Socket.SendTo(data, length, reinterpret_cast<const sockaddr*>(&peer), peerLength) == int64_t(length);
}

// May be called again without effect: the first call stores kPYLNNoWorker, and later ones return
// at that test.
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
        // Even without a free buffer one datagram is read into scratch, so the socket keeps
        // draining and the drop is counted.
        const uint32_t slots = taken ? taken : 1;
        for (uint32_t k = 0; k < slots; ++k)
        {
            PYLNPacket* packet = taken ? packets[k] : nullptr;
            vectors[k].iov_base = packet ? packet->Data() : scratch;
            // The read is bounded by both the buffer and the configured packet size. A longer
            // datagram is cut to this length, and msg_len then gives the bytes stored.
            vectors[k].iov_len = packet ? (packet->m_Capacity < limit ? packet->m_Capacity : limit) : sizeof(scratch);
            messages[k] = {};
            messages[k].msg_hdr.msg_name = &from[k];
            // The system overwrites this with the length of the sender's address, so it has to be
            // set afresh for each call.
            messages[k].msg_hdr.msg_namelen = sizeof(from[k]);
            messages[k].msg_hdr.msg_iov = &vectors[k];
            messages[k].msg_hdr.msg_iovlen = 1;
        }
        const int received = recvmmsg(m_Socket.GetHandle(), messages, slots, MSG_DONTWAIT, nullptr);
        if (received < 0)
        {
            // An empty socket ends here too, since MSG_DONTWAIT reports it as an error. The
            // buffers taken for this call must go back on that ordinary path as well.
            bus.ReturnUnfilled(packets, taken);
            // An empty socket or a transient error only ends this drain; any other error marks the
            // host as failed.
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
            // Dropped datagrams never reach Intake, so they are added to the received count here.
            // The drop rate divides by that count: 90 counted by Intake and 10 dropped give 10 per
            // cent.
            m_Manager.GetReceiveStatistics().m_Received.fetch_add(uint32_t(received), std::memory_order_relaxed);
            if (received == 0)
                return;
            // The next pass asks the bus for buffers again and returns to normal reading if it
            // gets some.
            continue;
        }
        const uint32_t filled = uint32_t(received) < taken ? uint32_t(received) : taken;
        // With 3 of 8 buffers filled, the last 5 go back to the bus.
        bus.ReturnUnfilled(packets + filled, taken - filled);
        for (uint32_t k = 0; k < filled; ++k)
        {
            PYLNPacket* packet = packets[k];
            bus.Keep(packet);
            const uint32_t fromLength = messages[k].msg_hdr.msg_namelen;
            packet->m_Length = uint16_t(messages[k].msg_len);
            memcpy(packet->m_Address, &from[k], fromLength < sizeof(packet->m_Address) ? fromLength : sizeof(packet->m_Address));
            packet->m_AddressLength = fromLength;
            // True means the packet now belongs to a worker or an event and must not be touched
            // here; false leaves it to this loop to release.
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
    // Ids 1 up to the number of special configurations are kept for those, so with 2 of them the
    // search begins at id 3.
    for (uint32_t id = uint32_t(m_Topology.GetSpecialConfigCount()) + 1; id < owner.GetConnectionCount(); ++id)
    {
        PYLNConnection& connection = owner.GetConnection(uint16_t(id));
        uint32_t expected = kSlotFree;
        // The exchange lets one caller win a free slot. A failed one writes the state it found
        // into expected, which is why that variable is set anew for each slot.
        if (connection.m_State.compare_exchange_strong(expected, kSlotReserved, std::memory_order_seq_cst))
        {
            // The record is reset only after the slot is reserved, so no other caller of this
            // search can take it meanwhile.
            connection.ResetRecord(now);
            connection.SetUpBucket(now);
            return &connection;
        }
    }
    return nullptr;
}

// Stamps the datagram, counts it and passes it on by its route. The result is about ownership:
// true when a worker or an event has taken the packet, false when the caller still has to release
// it, even if it was handled here.
bool PYLNHost::Intake(PYLNPacket* packet, uint32_t now)
{
    packet->m_ReceiveTime = now;
    packet->m_HostId = GetHostId();
    packet->m_HostGeneration = GetGeneration();
    // Slot 0 is no connection, so the highest valid id is the count less one.
    const PYLNIntakeDecision decision = PYLNClassifyIntake(packet->Data(), packet->m_Length, uint16_t(m_Owner.GetConnectionCount() - 1));
    if (decision.route == PYLNIntakeRoute::kDropped)
        return false;
    PYLNReceiveStatistics& statistics = m_Manager.GetReceiveStatistics();
    statistics.m_Received.fetch_add(1, std::memory_order_relaxed);
    // The rate is renewed by the first counted datagram that arrives more than 1000 ms after the
    // last measurement; without traffic the old value stays. The unsigned difference also holds
    // when the clock wraps.
    if (now - statistics.m_MeasurementTime.load(std::memory_order_relaxed) > 1000)
    {
        const uint32_t received = statistics.m_Received.load(std::memory_order_relaxed);
        const uint32_t dropped = statistics.m_Dropped.load(std::memory_order_relaxed);
        // The counters run on without a reset, so a period is the difference from the values saved
        // last time. With 60 received and 3 dropped since then, the rate is 5.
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
            // This acquire load pairs with the release store made when a connect request is given
            // its worker.
            workers.HandReceivedPacket(m_Owner.GetConnection(decision.connectionId).m_WorkerIndex.load(std::memory_order_acquire), packet);
            return true;
        case PYLNIntakeRoute::kConnectRequest:
        {
            PYLNConnection* connection = TakeFreeSlot(now);
            if (!connection)
            {
                ConsolePrintf("Warning: no free slot for incoming connection\n");
                // The refusal is built from the request, so it goes out before false lets the
                // caller release the packet.
                PYLNConnection::SendRefusal(*this, *packet, kDisconnectNoResources);
                return false;
            }
            // HandlePacket reads a system packet's connection id from offset 9, so writing the
            // slot's id there leads the request to its new connection. It has to happen before the
            // hand-off, after which the packet is the worker's.
            WriteU16BE(packet->Data() + 9, connection->GetId());
            // The index is stored before the worker gets the packet, because later datagrams and
            // ReleaseWorker find the worker through it.
            connection->m_WorkerIndex.store(uint8_t(workers.AssignConnection(GetHostId(), &connection->m_Membership)), std::memory_order_release);
            workers.HandReceivedPacket(connection->m_WorkerIndex.load(std::memory_order_relaxed), packet);
            return true;
        }
        case PYLNIntakeRoute::kRelayHostAnswer:
            // Relay answers for the host itself are handled at once on this thread, so the packet
            // is still the caller's to release.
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
    // Time is taken from the arrival, so a wait in the worker's queue does not make the packet
    // look newer.
    const uint32_t now = packet->m_ReceiveTime;
    const bool system = IsSystemPacket(packet->Data());
    // This one system packet carries its connection id at offset 4, and is known by its exact size
    // together with its type byte. Other system packets have the id at offset 9, and user packets
    // at offset 0.
    const bool relayAnswer = system && packet->m_Length == kRelayConnectAnswerSize && packet->Data()[2] == kRelayConnect;
    // Shorter system packets are dropped before the id at offset 9 is read.
    if (system && !relayAnswer && packet->m_Length < kPeerSystemHeaderSize)
        return;
    const uint16_t id = relayAnswer ? ReadU16BE(packet->Data() + 4) : system ? ReadU16BE(packet->Data() + 9) : ReadU16BE(packet->Data());
    // The id came from the packet and is used as an index, so it must name an existing slot.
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
    // Slots are used again. A request queued for an earlier session of this slot no longer matches
    // and is ignored, so it cannot act on the newer connection.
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
        // The cast works because m_Links is the first member of PYLNEvent, so both share one
        // address. m_Links must stay first.
        if (message->m_ConnectionId != 0 && message->m_ConnectionId < m_Owner.GetConnectionCount())
            m_Owner.GetConnection(message->m_ConnectionId).HandleResendTimer(message, now);
        return;
    }
    // Entries of the other lists are timers that carry a pointer to their connection, so no id has
    // to be looked up.
    PYLNConnectionTimer* timer = static_cast<PYLNConnectionTimer*>(entry);
    timer->connection->HandleTimer(timer, now);
}

// Each worker detaches just the connections whose index names it and leaves the others to their
// own workers. Slot 0 is skipped, as it holds no connection.
void PYLNHost::DetachConnections(PYLNWorker& worker)
{
    for (uint32_t id = 1; id < m_Owner.GetConnectionCount(); ++id)
    {
        PYLNConnection& connection = m_Owner.GetConnection(uint16_t(id));
        if (connection.m_WorkerIndex.load(std::memory_order_acquire) == worker.GetIndex())
            connection.Detach();
    }
}

// This deletes the owner that the host refers to, so it has to be the last call made on the host.
void PYLNHost::Destroy()
{
    PYLNVirtualUserHost::Delete(&m_Owner);
}

// ---- Broadcast discovery

void PYLNHost::SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion)
{
    // The values are atomic, so HandleBroadcast can read them without a lock while the user's side
    // sets them.
    m_BroadcastKey.store(key, std::memory_order_relaxed);
    m_BroadcastVersion.store(version, std::memory_order_relaxed);
    m_BroadcastSubversion.store(subversion, std::memory_order_relaxed);
}

// On true the packet belongs to the posted event; on false it stays with the caller. A broadcast
// is refused when its credentials do not match or when no event can be had.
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
    // Socket addresses hold the port in network byte order, hence htons. Only the port is
    // replaced; the IP address stays the one the datagram came from.
    const uint16_t port = htons(ReadBroadcastPort(packet->Data()));
    if (from.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(from).sin_port = port;
    else if (from.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(from).sin6_port = port;
    PYLNEvent* event = m_Owner.NewReceivedEvent();
    if (!event)
        return false;
    // Connection 0 together with the state notice channel marks the event as a broadcast, which
    // belongs to no connection or session.
    event->m_ConnectionId = 0;
    event->m_ChannelId = kPYLNStateNoticeChannel;
    event->m_SessionId = 0;
    event->m_Buffer = packet;
    event->m_DataPosition = uint16_t(kBroadcastHeaderSize);
    // The user's data begins after the header: a packet 20 bytes longer than the header gives a
    // length of 20. The subtraction needs a packet at least as long as the header.
    event->m_DataLength = uint16_t(packet->m_Length - kBroadcastHeaderSize);
    PostToUser(event);
    return true;
}
