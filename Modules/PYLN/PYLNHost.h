#pragma once
// A transport host on the network thread: one bound UDP socket and a fixed
// table of connection records. The host reads its socket, checks and routes
// each datagram to the worker that owns its connection, and runs each
// connection's state machine there: the connect handshake with its attempts,
// acceptance, pings with the round-trip time, timeouts, orderly and refused
// disconnects, and the user packets through the send pass and the channels.
// What the user side must see (a connection up or down, a message) goes
// into the host's received-event queue.
#include <atomic>
#include <cstdint>
#include <sys/socket.h>
#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConnectionParts.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNList.h"
#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNNetworkError.h"
#include "Modules/PYLN/PYLNReliability.h"
#include "Modules/PYLN/PYLNSendPass.h"
#include "Runtime/Network/Sockets.h"
#include "Runtime/Utilities/dynamic_array.h"

class PYLNHost;
class PYLNNetLibraryManager;
class RuntimeConnectionConfig;
class RuntimeHostTopology;

// A connection slot's state word, shared by the user side and the worker.
enum PYLNSlotState : uint32_t
{
    kSlotReserved = 0,
    kSlotFree = 1,
    kSlotDisconnectRequested = 2,
    kSlotDisconnected = 3,
    kSlotConnecting = 4,
    kSlotConnected = 8,
    kSlotConnectedReported = 12,
    kSlotAccepted = 20,
    kSlotDisconnecting = 32,
    kSlotDisconnectSeen = 64,
};
constexpr uint32_t kSlotReceivesUserPackets = 0x18; // 8, 12 and 20
constexpr uint32_t kSlotIgnoresSystemPackets = 0x63; // 1, 2, 3, 32 and 64
constexpr uint32_t kSlotChecksTimeouts = 0x1C; // 4, 8, 12 and 20
inline bool PYLNSlotIn(uint32_t state, uint32_t mask)
{
    return (state & mask) != 0;
}

enum PYLNRevision : uint32_t
{
    kRevisionCurrent = 2,
    kRevisionNone = 3,
};

// The states of a host's registration with a relay server.
enum PYLNRelayHostState : uint32_t
{
    kRelayHostNone = 1,
    kRelayHostLeaving = 2,
    kRelayHostEnded = 3, // failed or left: reported as a disconnect
    kRelayHostRegistering = 4,
    kRelayHostRegistered = 8,
    kRelayHostReported = 12,
};
// The states of a connection's path through a relay server.
enum PYLNRelayPathState : uint32_t
{
    kRelayPathDirect = 1,
    kRelayPathWaiting = 4,
    kRelayPathRelayed = 12,
};

// What a host or a connection knows of its relay server.
struct PYLNRelayEndpoint
{
    uint64_t networkId = ~0ull;
    uint64_t sourceId = ~0ull;
    uint16_t nodeId = 0;
    std::atomic<uint32_t> state{kRelayHostNone};
    uint32_t attemptsLeft = 0;
    uint16_t firstRelayId = 0; // the host's: the node id the relay assigned
    uint16_t secondRelayId = 0;
    bool alternateUsed = false;
    sockaddr_storage alternate = {}; // the relay's IPv4 address, IPv4-mapped
    int32_t alternateLength = -1;

    void Reset(uint32_t attempts, uint32_t state);
};

class PYLNConnection;

// Drops a reference to a pooled packet or a reassembled message.
void PYLNReleaseBuffer(PYLNNetLibraryManager& manager, PYLNPacket* buffer);

// A connection's own timer entries: send, connect-or-ping, acknowledgement.
struct PYLNConnectionTimer : PYLNListNode
{
    PYLNConnection* connection = nullptr;
    uint32_t due = 0; // ms
};

class PYLNConnection final : public IPYLNSendLink, public IPYLNChannelSink, public IPYLNStateNoticeSink
{
public:
    PYLNConnection(PYLNHost& host, uint16_t id, const RuntimeConnectionConfig& config);
    ~PYLNConnection();
    PYLNConnection(const PYLNConnection&) = delete;
    PYLNConnection& operator=(const PYLNConnection&) = delete;

    // ---- The slot, shared with the user side.
    std::atomic<uint32_t> m_State{kSlotFree};
    std::atomic<uint16_t> m_SessionId{0};
    std::atomic<uint8_t> m_WorkerIndex{255};
    std::atomic<uint8_t> m_LastError{0};
    std::atomic<uint32_t> m_Rtt{0};
    // Nonzero: once the outgoing queue has more free places than this, it is
    // cleared and the ready-for-send callback is raised (the user side arms it).
    std::atomic<uint32_t> m_ReadyForSendThreshold{0};
    PYLNMessageQueue m_Outgoing{255};
    // The newest state the user queued, per channel (state-update channels).
    std::atomic<PYLNEvent*>* m_LatestSent = nullptr;

    uint16_t GetId() const { return m_Id; }
    const RuntimeConnectionConfig& GetConfig() const { return m_Config; }
    PYLNChannelReceiver& GetReceiver(uint8_t channelId) { return *m_Receivers[channelId]; }
    PYLNListNode& GetMembership() { return m_Membership; }
    int32_t GetQueuedCount() const { return m_Outgoing.GetCount(); }
    uint32_t GetHeaderSize() const { return m_HeaderSize; }
    uint32_t GetPacketsSent() const { return m_Counters.m_PacketsSent.load(std::memory_order_relaxed); }
    const PYLNSendCounters& GetSendCounters() const { return m_Counters; }
    // The user side's request for a ready-for-send callback once the outgoing
    // queue has more free places than the threshold (0: none).
    void ArmReadyForSend(uint32_t threshold) { m_ReadyForSendThreshold.store(threshold, std::memory_order_release); }
    // The peer's session id as learnt at connect (worker side; for tests and fuzzing).
    uint16_t GetRemoteSessionForTest() const { return m_RemoteSession; }
    uint16_t GetNewestPacketIdForTest() const { return m_PacketWindow.GetNewest(); }
    PYLNSendRateBucket& GetBucketForTest() { return m_Bucket; }
    bool IsAckTimerArmedForTest() const { return m_AckTimer.IsInList(); }

    // ---- The user side's send counters of shared-order groups.
    bool IsInSharedOrderGroup(uint8_t channelId) const { return m_GroupOf[channelId] >= 0; }
    // Writes the order header a message of the channel leads with (1 byte
    // on a reliable, 3 on an unreliable member); its size, 0 outside groups.
    uint32_t WriteOrderHeader(uint8_t channelId, uint8_t* out);

    // ---- Set up by the user side before the connection goes to its worker.
    // The record as a slot is reused: counters, windows, timers cleared.
    void ResetRecord(uint32_t now);
    void SetPeer(const void* address, uint32_t length);
    void SetUpBucket(uint32_t now);
    // A connect call's own rate (bytes per second) and peak factor.
    void SetBucketRate(uint32_t bytesPerSecond, float factor, uint32_t now) { m_Bucket.SetRate(bytesPerSecond, factor, now); }
    // Before a connect to a network peer: the path is asked of the relay at
    // the peer address first.
    void SetRelayPath(uint64_t networkId, uint64_t sourceId, uint16_t nodeId, uint16_t relaySlotId, const char* relayAddress, uint16_t port);
    const sockaddr_storage& GetPeer() const { return m_Peer; }
    uint32_t GetPeerLength() const { return m_PeerLength; }
    uint64_t GetRelayNetworkId() const { return m_RelayPath.networkId; }
    uint16_t GetRelaySlot() const { return m_RelayPath.secondRelayId; }
    uint32_t GetRelayPathState() const { return m_RelayPath.state.load(std::memory_order_acquire); }

    // ---- The worker.
    void HandleUserPacket(PYLNPacket* packet, uint32_t now);
    void HandleSystemPacket(PYLNPacket* packet, uint32_t now);
    void HandleRequest(uint32_t now);
    void HandleTimer(PYLNConnectionTimer* timer, uint32_t now);
    void HandleResendTimer(PYLNEvent* message, uint32_t now);
    // The worker goes with its host: the connection leaves every timer list.
    void Detach();
    // Refusal of a connect request that found no slot (or failed its checks).
    static void SendRefusal(PYLNHost& host, const PYLNPacket& request, uint8_t reason);

private:
    // IPYLNSendLink.
    PYLNPacket* TakePacket() override;
    PYLNPacket* TakeResendBuffer() override;
    PYLNEvent* PopOutgoing() override;
    PYLNEvent* TakeLatestState(uint8_t channelId) override;
    void ReleaseMessage(PYLNEvent* message) override;
    void SendPacket(PYLNPacket* packet) override;
    void Close() override { CloseReported(); }
    bool IsSendTimerArmed() const override { return m_SendTimer.IsInList(); }
    uint32_t GetSendTimerDueIn() const override;
    void ArmSendTimer(uint32_t delay) override;
    void ArmAckTimer(uint32_t delay) override;
    void ArmResendTimer(PYLNEvent* message, uint32_t delay) override;
    void CancelResendTimer(PYLNEvent* message) override { message->m_Links.RemoveFromList(); }
    uint32_t GetRtt() const override { return m_Rtt.load(std::memory_order_relaxed); }
    void CountPlaced(bool whole, uint32_t bytes) override;
    // IPYLNChannelSink and IPYLNStateNoticeSink.
    void Deliver(PYLNEvent* message) override;
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override;
    void Drop(PYLNEvent* message) override;
    void PostStateNotice(PYLNEvent* displaced) override;

    void Accept(PYLNPacket* packet, uint32_t now);
    void Attempt(uint32_t now);
    void RelayAttempt(uint32_t now);
    void ReceiveRelayAnswer(PYLNPacket* packet, uint32_t now);
    bool IsRelayed() const { return m_RelayPath.state.load(std::memory_order_relaxed) == kRelayPathRelayed; }
    void ReceivePing(PYLNPacket* packet, uint32_t now);
    // Records a packet id in the received-packet window; false (with the
    // text, and closing on an enormous loss) when the packet goes no further.
    bool RecordPacketId(uint16_t packetId, const char* duplicateText, const char* lossText);
    void ReceiveDisconnect(PYLNPacket* packet);
    void SendPing(uint32_t now);
    void SendConnectRequest();
    void SendDisconnect(uint8_t reason);
    void SendSystemPacket(const uint8_t* bytes, uint32_t length);
    void EnterConnected(uint16_t packetId);
    void Fail(NetworkError error);
    void CloseReported();
    void Finish();
    void Flush();
    void ArmTimer(PYLNConnectionTimer& timer, uint32_t list, uint32_t delay);
    void PostNotice();
    void ReadyForSendCheck();
    PYLNWorker* GetWorker() const;
    uint32_t Now() const;

    friend class PYLNHost;
    PYLNHost& m_Host;
    uint16_t m_Id;
    const RuntimeConnectionConfig& m_Config;
    PYLNListNode m_Membership;
    PYLNConnectionTimer m_SendTimer;
    PYLNConnectionTimer m_PingTimer; // connect attempts and pings
    PYLNConnectionTimer m_AckTimer;

    sockaddr_storage m_Peer = {};
    uint32_t m_PeerLength = 0;
    uint16_t m_RemoteId = 0;
    uint16_t m_RemoteSession = 0;
    uint32_t m_LastReceive = 0;
    uint32_t m_MinRtt = 0xFFFFFFFFu;
    uint32_t m_PeerClock = 0;
    uint32_t m_PeerClockArrival = 0;
    int32_t m_ClockOffset = 0;
    uint8_t m_PeerOverflowDropRate = 0;
    uint8_t m_PeerLossRate = 0;
    uint16_t m_PacketIdCounter = 0;
    PYLNReceivedPacketWindow m_PacketWindow;
    uint32_t m_AttemptsLeft = 0;
    uint32_t m_Revision = kRevisionNone;
    uint32_t m_HeaderSize; // as received: a received packet never carries the relay prefix
    uint32_t m_HeaderOffset = 0; // 4 when sent with the relay prefix
    PYLNRelayEndpoint m_RelayPath;
    uint32_t m_Overhead = 28;
    uint32_t m_Now = 0;
    uint8_t m_NoticeChannel = 0;

    PYLNSendRateBucket m_Bucket;
    PYLNReceivedReliableWindow* m_Received = nullptr; // with acknowledgements only
    PYLNSendPass* m_Send = nullptr;
    dynamic_array<PYLNChannelReceiver*> m_Receivers{kMemNetwork};
    dynamic_array<PYLNSharedOrderGroup*> m_Groups{kMemNetwork};
    int16_t m_GroupOf[255];
    dynamic_array<uint8_t> m_GroupSequence{kMemNetwork}; // user side
    dynamic_array<uint16_t> m_GroupSubSequence{kMemNetwork};

    PYLNSendCounters m_Counters;
    // A sent packet counts here, on the host and on the transport.
    void CountPacket(uint32_t length);
};

class PYLNVirtualUserHost;

class PYLNHost final : public IPYLNHost
{
public:
    // Opens and binds the socket; without one the host stays unusable
    // (HasSocket) and the failure is logged.
    PYLNHost(PYLNVirtualUserHost& owner, PYLNNetLibraryManager& manager, const RuntimeHostTopology& topology, const char* address, uint16_t port);
    ~PYLNHost();
    PYLNHost(const PYLNHost&) = delete;
    PYLNHost& operator=(const PYLNHost&) = delete;

    bool HasSocket() const { return m_Socket.GetHandle() >= 0; }
    uint16_t GetPort() const;
    int32_t GetFamily() const { return m_Family; }
    int32_t GetHostId() const { return m_HostId.load(std::memory_order_acquire); }
    void SetHostId(int32_t hostId) { m_HostId.store(hostId, std::memory_order_release); }
    uint8_t GetGeneration() const;
    PYLNNetLibraryManager& GetManager() { return m_Manager; }
    PYLNVirtualUserHost& GetOwner() { return m_Owner; }
    const PYLNSendCounters& GetSendCounters() const { return m_Counters; }
    const RuntimeHostTopology& GetTopology() const { return m_Topology; }

    // The host's random generator (packet-id starts), for either thread.
    uint32_t NextRandom();
    // The connection leaves its worker's count (finished or refused).
    void ReleaseWorker(PYLNConnection& connection);
    // Worker side: a received-event for the user, and the callback.
    void PostToUser(PYLNEvent* event);
    bool SendTo(const uint8_t* data, uint32_t length, const sockaddr_storage& peer, uint32_t peerLength);

    // ---- The host's own registration with a relay server (user thread).
    NetworkError ConnectAsNetworkHost(const char* address, uint16_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    // ConnectEvent once registered, DisconnectEvent once it failed or ended.
    NetworkEventType TakeRelayEvent();
    uint32_t GetRelayState() const { return m_Relay.state.load(std::memory_order_acquire); }
    uint16_t GetRelayNodeId() const { return m_Relay.firstRelayId; }

    // The credentials broadcast discovery packets must carry (user thread).
    void SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion);

    // Routes one received datagram (its bytes, length and sender set) as the
    // socket drain does; false when the buffer was not handed on.
    bool HandleDatagram(PYLNPacket* packet, uint32_t now) { return Intake(packet, now); }

    // IPYLNHost.
    int32_t GetSocketHandle() const override { return m_Socket.GetHandle(); }
    void RelayStep(uint32_t now) override;
    void DrainSocket(uint32_t now) override;
    void CloseSocket() override { m_Socket.Close(); }
    void HandleWorkerEvent(PYLNWorker& worker, PYLNEvent* event) override;
    void HandleTimerEntry(PYLNWorker& worker, uint32_t list, PYLNListNode* entry, uint32_t now) override;
    void HandlePacket(PYLNWorker& worker, PYLNPacket* packet) override;
    void DetachConnections(PYLNWorker& worker) override;
    void Destroy() override;

private:
    // Routes one datagram; false when the buffer was not handed on.
    bool Intake(PYLNPacket* packet, uint32_t now);
    PYLNConnection* TakeFreeSlot(uint32_t now);
    // A discovery packet: an event for the user that holds the packet.
    bool HandleBroadcast(PYLNPacket* packet);
    void HandleRelayAnswer(const PYLNPacket& packet);
    void HandleRelayDisconnect(const PYLNPacket& packet);
    // The relay's address, and its IPv4-mapped alternate on an IPv6 socket.
    bool ResolveRelay(const char* address, uint16_t port, sockaddr_storage& out, uint32_t& length, PYLNRelayEndpoint& endpoint) const;
    friend class PYLNConnection;

    PYLNVirtualUserHost& m_Owner;
    PYLNNetLibraryManager& m_Manager;
    const RuntimeHostTopology& m_Topology;
    std::atomic<int32_t> m_HostId{-1};
    int32_t m_Family = 0;
    Mutex m_RandomMutex;
    PYLNRandom m_Random;
    PYLNRelayEndpoint m_Relay;
    sockaddr_storage m_RelayAddress = {};
    uint32_t m_RelayAddressLength = 0;
    uint32_t m_RelayLastSend = 0;
    bool m_RelayFirstPending = false;
    std::atomic<uint32_t> m_BroadcastKey{0};
    std::atomic<uint32_t> m_BroadcastVersion{0};
    std::atomic<uint32_t> m_BroadcastSubversion{0};
    PYLNSendCounters m_Counters;
    UdpSocket m_Socket;
};
