#pragma once
// The transport's core object: the validated copy of the global
// configuration, the message buses and allocators, the worker set, the host
// table, the network thread and the device's broadcast addresses. One
// instance lives while the transport is started.
#include <atomic>
#include <cstdint>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNNetworkError.h"
#include "Runtime/Network/Sockets.h"

class IPYLNHost;
class PYLNHostTable;
class PYLNMessageBus;
class PYLNNetworkThread;
class PYLNWorkerSet;
class PYLNVirtualUserHost;
class ThreadsafeLinearAllocator;
struct PYLNBroadcastState;

// The socket readers' counts of received packets and of packets dropped for
// lack of buffers, with their values at the last measurement, from which the
// overflow drop rate (per cent) is measured once a second.
struct PYLNReceiveStatistics
{
    std::atomic<uint32_t> m_Received{0};
    std::atomic<uint32_t> m_Dropped{0};
    std::atomic<uint32_t> m_ReceivedAtMeasurement{0};
    std::atomic<uint32_t> m_DroppedAtMeasurement{0};
    std::atomic<uint8_t> m_OverflowDropRate{0};
    std::atomic<uint32_t> m_MeasurementTime{0};

    // The measurement starts again now.
    void Reset(uint32_t now);
};

// What was sent, counted on the transport, on each host and on each
// connection (read from any thread).
struct PYLNSendCounters
{
    std::atomic<uint32_t> m_PacketsSent{0};
    std::atomic<uint32_t> m_BytesSent{0};
    std::atomic<uint32_t> m_BytesSentWithOverhead{0};
    std::atomic<uint32_t> m_MessagesSent{0};
    std::atomic<uint32_t> m_MessageBytesSent{0};

    // overhead: the IP and UDP headers of the packet.
    void CountPacket(uint32_t length, uint32_t overhead)
    {
        m_PacketsSent.fetch_add(1, std::memory_order_relaxed);
        m_BytesSent.fetch_add(length, std::memory_order_relaxed);
        m_BytesSentWithOverhead.fetch_add(length + overhead, std::memory_order_relaxed);
    }
    // A fragmented message counts once, with its last fragment.
    void CountPlaced(bool whole, uint32_t bytes)
    {
        m_MessagesSent.fetch_add(whole ? 1 : 0, std::memory_order_relaxed);
        m_MessageBytesSent.fetch_add(bytes, std::memory_order_relaxed);
    }
};

class PYLNNetLibraryManager
{
public:
    // The id no host of this platform can have: the web-socket host's.
    static constexpr int32_t kWebSocketHostId = 0xFFFE;
    static constexpr int32_t kMaxMessageSize = 65527;
    // A discovery packet's header before the user's data.
    static constexpr int32_t kBroadcastOverhead = 49;

    // A null configuration means the defaults.
    explicit PYLNNetLibraryManager(const GlobalConfig* config);
    ~PYLNNetLibraryManager();
    PYLNNetLibraryManager(const PYLNNetLibraryManager&) = delete;
    PYLNNetLibraryManager& operator=(const PYLNNetLibraryManager&) = delete;

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    const GlobalConfig& GetConfig() const { return m_Config; }
    uint16_t GetMaxPacketSize() const { return m_Config.m_MaxPacketSize; }

    PYLNMessageBus& GetReceivedMessagesBus() { return *m_ReceivedMessagesBus; }
    PYLNMessageBus& GetSentMessagesBus() { return *m_SentMessagesBus; }
    PYLNMessageBus& GetSentPacketBus() { return *m_SentPacketBus; }
    ThreadsafeLinearAllocator& GetFragmentAllocator() { return *m_FragmentAllocator; }
    ThreadsafeLinearAllocator& GetWorkerEventsAllocator() { return *m_WorkerEventsAllocator; }
    PYLNWorkerSet& GetWorkerSet() { return *m_WorkerSet; }
    PYLNHostTable& GetHostTable() { return *m_HostTable; }
    const PYLNHostTable& GetHostTable() const { return *m_HostTable; }
    // Null with reactor model 2.
    PYLNNetworkThread* GetNetworkThread() { return m_ReactorModel == 2 ? nullptr : m_NetworkThread; }
    PYLNReceiveStatistics& GetReceiveStatistics() { return m_ReceiveStatistics; }
    PYLNSendCounters& GetSendCounters() { return m_SendCounters; }
    const uint32_t* GetBroadcastAddresses() const { return m_BroadcastAddresses; }
    // The count listed at start (-1 when the interface list could not be read).
    int32_t GetBroadcastAddressCount() const { return m_BroadcastAddressCount; }

    // Whether any host lives.
    bool HasWork() const;

    // ---- The operations scripts call; every one reports through its
    // result and the error byte, and checks the host id first.
    // A new host on the address (null: any) and port; its id or -1. The two
    // simulator timeouts are not used.
    int32_t AddHost(const HostTopology& topology, const char* address, int32_t port, int32_t minTimeout, int32_t maxTimeout);
    // Refused on this platform: -1.
    int32_t AddWsHost(const HostTopology& topology, const char* address, int32_t port);
    bool RemoveHost(int32_t hostId);
    int32_t Connect(int32_t hostId, const char* address, int32_t port, int32_t specialConnectionId, NetworkError* error);
    // Refused on this platform: 0, the error untouched.
    int32_t ConnectWithSimulator(int32_t hostId, const char* address, int32_t port, int32_t specialConnectionId, NetworkError* error,
                                 const ConnectionSimulatorConfig* simulator);
    int32_t ConnectSockAddr(int32_t hostId, const void* address, int32_t length, int32_t specialConnectionId, NetworkError* error);
    bool Disconnect(int32_t hostId, int32_t connectionId, NetworkError* error);
    // Queues the message and sends what the connection has queued at once.
    bool Send(int32_t hostId, int32_t connectionId, int32_t channelId, const void* data, int32_t size, NetworkError* error);
    // The next event of any host, the hosts taking turns; the outputs are
    // written only when there is one.
    NetworkEventType PopData(int32_t* hostId, int32_t* connectionId, int32_t* channelId, void* buffer, int32_t bufferSize,
                             int32_t* receivedSize, NetworkError* error);
    NetworkEventType PopDataFromHost(int32_t hostId, int32_t* connectionId, int32_t* channelId, void* buffer, int32_t bufferSize,
                                     int32_t* receivedSize, NetworkError* error);
    int32_t GetCurrentRTT(int32_t hostId, int32_t connectionId, NetworkError* error);
    // host receives the peer's address text (hostSize bytes with its zero).
    void GetConnectionInfo(int32_t hostId, int32_t connectionId, char* host, uint32_t hostSize, int32_t* port, uint64_t* networkId,
                           uint16_t* nodeId, NetworkError* error);
    // Sends a discovery packet from the host's port to every broadcast
    // address each interval ms; data may be null (size 0).
    bool StartBroadcastDiscovery(int32_t hostId, int32_t port, int32_t key, int32_t version, int32_t subversion, const void* data, int32_t size,
                                 int32_t interval, NetworkError* error);
    void StopBroadcastDiscovery();
    void SetBroadcastCredentials(int32_t hostId, int32_t key, int32_t version, int32_t subversion, NetworkError* error);
    void GetBroadcastConnectionInfo(int32_t hostId, char* host, uint32_t hostSize, int32_t* port, NetworkError* error);
    void GetBroadcastConnectionMessage(int32_t hostId, void* buffer, int32_t bufferSize, int32_t* receivedSize, NetworkError* error);
    void ConnectAsNetworkHost(int32_t hostId, const char* address, int32_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                              NetworkError* error);
    NetworkEventType PopRelayHostData(int32_t hostId, NetworkError* error);
    int32_t ConnectToNetworkPeer(int32_t hostId, const char* address, int32_t port, int32_t specialConnectionId, int32_t relaySlotId,
                                 uint64_t networkId, uint64_t sourceId, uint16_t nodeId, int32_t bytesPerSecond, float bucketFactor,
                                 NetworkError* error);
    // The broadcast state once discovery first started (null before).
    const PYLNBroadcastState* GetBroadcastState() const { return m_Broadcast; }

    // The table's part of adding a host: the host takes a slot and the
    // network thread wakes. The host id, or -1 when every slot is taken (the
    // host then stays the caller's).
    int32_t InsertHost(IPYLNHost* host);
    // The table's part of removing a host: it starts going and every worker
    // hears of it. False when the id names no active or failed host.
    bool BeginHostRemoval(int32_t hostId);
    // A host's socket failed (socket readers).
    void MarkHostFailed(int32_t hostId);
    // The network thread's and a worker's holds on a host being removed; the
    // last one destroys it, and the thread goes idle when no host is left.
    void ReleaseThreadHold(int32_t hostId);
    void ReleaseWorkerHold(int32_t hostId, uint32_t worker);

private:
    void AfterRelease(bool released);
    // The active host of the id, null after logging why not (a failed host
    // is removed on the way).
    PYLNVirtualUserHost* CheckHost(int32_t hostId);
    // The same, the error WrongHost on failure; and with the connection id
    // in the hosts' range (else WrongConnection).
    PYLNVirtualUserHost* CheckHost(int32_t hostId, NetworkError* error);
    PYLNVirtualUserHost* CheckConnection(int32_t hostId, int32_t connectionId, NetworkError* error);
    // Whether every configuration's PacketSize fits the global maximum.
    bool PacketSizesFit(const HostTopology& topology) const;

    std::atomic<bool> m_Initialized{false};
    GlobalConfig m_Config;
    uint32_t m_ReactorModel;
    PYLNMessageBus* m_ReceivedMessagesBus = nullptr;
    PYLNMessageBus* m_SentMessagesBus = nullptr;
    PYLNMessageBus* m_SentPacketBus = nullptr;
    ThreadsafeLinearAllocator* m_FragmentAllocator = nullptr;
    ThreadsafeLinearAllocator* m_WorkerEventsAllocator = nullptr;
    PYLNWorkerSet* m_WorkerSet = nullptr;
    PYLNHostTable* m_HostTable = nullptr;
    PYLNReceiveStatistics m_ReceiveStatistics;
    PYLNSendCounters m_SendCounters;
    PYLNNetworkThread* m_NetworkThread = nullptr;
    uint32_t m_BroadcastAddresses[kMaxBroadcastAddresses] = {};
    int32_t m_BroadcastAddressCount = kMaxBroadcastAddresses;
    uint32_t m_ReceiveRotation = 0;
    PYLNBroadcastState* m_Broadcast = nullptr;
};
