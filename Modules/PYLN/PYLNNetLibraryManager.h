#pragma once
// The transport's core object: the validated copy of the global
// configuration, the message buses and allocators, the worker set, the host
// table, the network thread and the device's broadcast addresses. One
// instance lives while the transport is started.
#include <atomic>
#include <cstdint>
#include "Modules/PYLN/PYLNConfig.h"
#include "Runtime/Network/Sockets.h"

class IPYLNHost;
class PYLNHostTable;
class PYLNMessageBus;
class PYLNNetworkThread;
class PYLNWorkerSet;
class ThreadsafeLinearAllocator;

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
};
