#pragma once
// The transport's configuration records: a kind of connection with its
// channels (ConnectionConfig), a host's connections (HostTopology), the
// process-wide settings read once at start (GlobalConfig) and the refused
// simulator's settings; the QoS table of channel kinds; and the working
// copies a host makes (RuntimeConnectionConfig, RuntimeHostTopology) with the
// checksum that peers compare.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

enum class QosType : uint8_t
{
    Unreliable = 0,
    UnreliableFragmented = 1,
    UnreliableSequenced = 2,
    Reliable = 3,
    ReliableFragmented = 4,
    ReliableSequenced = 5,
    StateUpdate = 6,
    ReliableStateUpdate = 7,
    ReliableAllCost = 8,
    UnreliableFragmentedSequenced = 9,
    ReliableFragmentedSequenced = 10,
};
constexpr uint32_t kQosTypeCount = 11;

enum QosFlags : uint8_t
{
    kQosReliable = 0x01, // acknowledged and resent
    kQosFragmented = 0x02, // a message may span several fragments
    kQosStateUpdate = 0x04, // only the newest message counts
    kQosSequenced = 0x08, // delivered in order, older ones dropped
    kQosAllCost = 0x10, // resent after AllCostTimeout
};

struct QosTypeInfo
{
    uint8_t flags;
    // The header the type adds to each message inside a packet.
    uint8_t headerSize;
};

// The row of a type; a type above 10 logs an error and gives the row of Unreliable.
const QosTypeInfo& GetQosTypeInfo(uint8_t qos);

constexpr uint16_t kMinPacketSize = 38;
constexpr uint32_t kMaxChannelCount = 254; // 0xFE and 0xFF mark message forms on the wire
constexpr uint32_t kSSLPathCapacity = 1024;
constexpr uint32_t kMaxSpecialConnectionConfigs = 65535;

struct ChannelEntry
{
    uint8_t qos; // as added, even when out of range
    uint8_t inSharedOrderGroup;
};

// The settings two peers must agree on.
struct ConnectionProtocolRequired
{
    uint16_t m_PacketSize = 1500;
    uint16_t m_FragmentSize = 500;
    uint32_t m_ResendTimeout = 1200;
    uint32_t m_DisconnectTimeout = 2000;
    uint32_t m_ConnectTimeout = 2000;
    uint32_t m_PingTimeout = 500;
    uint32_t m_ReducedPingTimeout = 100;
    uint32_t m_RelayConnectInterval = 5000;
    uint32_t m_RelayPingInterval = 5000;
    uint32_t m_AllCostTimeout = 20;
    uint8_t m_AcksType = 0; // 0 none; 1 to 4: a window of 32 x AcksType packets
    uint8_t m_HasReliableChannels = 0;
    uint8_t m_UsePlatformSpecificProtocols = 0;
};

// Settings each end chooses for itself.
struct ConnectionProtocolOptional
{
    uint8_t m_NetworkDropThreshold = 5;
    uint8_t m_OverflowDropThreshold = 5;
    uint8_t m_MaxConnectionAttempt = 10;
    uint32_t m_AckDelay = 33;
    uint32_t m_SendDelay = 10;
    uint32_t m_MinUpdateTimeout = 10;
    uint16_t m_MaxCombinedReliableMessageSize = 100;
    uint16_t m_MaxCombinedReliableMessageAmount = 10;
    uint16_t m_MaxSentMessageQueueSize = 1024;
    uint32_t m_InitialBandwidth = 150000; // bytes per second; 0 derives it from the packet size
    float m_BandwidthPeakFactor = 2.0f;
    uint16_t m_WebSocketReceiveBufferMaxSize = 0;
    uint32_t m_UdpSocketReceiveBufferMaxSize = 0;
};

// Groups of channels that share one delivery order, as channel ids.
struct SharedOrderGroups
{
    dynamic_array<uint8_t> channelIds{kMemNetwork}; // every group's ids, group after group
    dynamic_array<uint32_t> groupSizes{kMemNetwork};

    uint32_t GetGroupCount() const { return uint32_t(groupSizes.size()); }
    // The ids of group i and their number.
    const uint8_t* GetGroup(uint32_t index, uint32_t* count) const;
};

class ConnectionConfig
{
public:
    ConnectionProtocolRequired m_ProtocolRequired;
    ConnectionProtocolOptional m_ProtocolOptional;
    char m_SSLCertFilePath[kSSLPathCapacity] = {};
    char m_SSLPrivateKeyFilePath[kSSLPathCapacity] = {};
    char m_SSLCAFilePath[kSSLPathCapacity] = {};
    dynamic_array<ChannelEntry> m_Channels{kMemNetwork}; // channel id = index
    SharedOrderGroups m_SharedOrderChannels;

    // Stores sizes of at least 38; logs and keeps the old size otherwise.
    bool SetPacketSize(uint16_t size);
    // The new channel's id; 0 without adding once 254 channels exist.
    // A reliable channel raises AcksType 0 to 1.
    uint8_t AddChannel(uint8_t qos);
    // Appends a group of Unreliable or Reliable channels not yet grouped;
    // false (logged) at the first id that fails.
    bool MakeChannelsSharedOrder(const uint8_t* channelIds, uint32_t count);
    // 0 when stored; an empty text stores nothing and gives 0; a text that
    // does not fit with its terminating zero stores nothing and gives 1024.
    int32_t SetSSLCertFilePath(const char* path) { return StorePath(m_SSLCertFilePath, path); }
    int32_t SetSSLPrivateKeyFilePath(const char* path) { return StorePath(m_SSLPrivateKeyFilePath, path); }
    int32_t SetSSLCAFilePath(const char* path) { return StorePath(m_SSLCAFilePath, path); }

    uint32_t GetChannelCount() const { return uint32_t(m_Channels.size()); }
    // Whether any channel's QoS row is reliable.
    bool HasReliableChannels() const;
    // A copy whose reliable flag is derived, raising AcksType 0 to 1 when set
    // (the topology's copies).
    void CopyFrom(const ConnectionConfig& other);

private:
    static int32_t StorePath(char (&field)[kSSLPathCapacity], const char* path);
};

class HostTopology
{
public:
    // maxDefaultConnections is truncated to 16 bits.
    HostTopology(const ConnectionConfig& defaultConfig, int32_t maxDefaultConnections);
    ~HostTopology();
    HostTopology(const HostTopology&) = delete;
    HostTopology& operator=(const HostTopology&) = delete;

    // Appends a copy; the new count, which is its id (0 when the limit is
    // reached, after an error entry).
    uint16_t AddSpecialConnectionConfig(const ConnectionConfig& config);
    uint32_t GetSpecialConnectionConfigCount() const { return uint32_t(m_SpecialConnectionConfigs.size()); }
    // Special configuration ids count from 1.
    const ConnectionConfig& GetSpecialConnectionConfig(uint32_t index) const { return *m_SpecialConnectionConfigs[index]; }

    int16_t m_MaxDefaultConnections;
    uint16_t m_ReceivedMessagePoolSize = 1024;
    uint16_t m_SentMessagePoolSize = 1024;
    float m_MessagePoolSizeGrowthFactor = 0.75f;
    ConnectionConfig m_DefaultConfig;

private:
    dynamic_array<ConnectionConfig*> m_SpecialConnectionConfigs{kMemNetwork};
};

using NetworkEventAvailableCallback = void (*)(int32_t hostId);
using ConnectionReadyForSendCallback = void (*)(int32_t hostId, int32_t connectionId);

struct GlobalConfig
{
    uint32_t m_ThreadAwakeTimeout = 10; // ms: longest wait of the network thread per pass
    uint8_t m_ReactorModel = 0; // 0 wait on the sockets, 1 fixed rate, 2 no network thread
    uint16_t m_ReactorMaximumReceivedMessages = 1024;
    uint16_t m_ReactorMaximumSentMessages = 1024;
    uint16_t m_MaxPacketSize = 2000;
    uint16_t m_MaxHosts = 16;
    uint8_t m_ThreadPoolSize = 1;
    uint32_t m_MinTimerTimeout = 1;
    uint32_t m_MaxTimerTimeout = 12000;
    uint32_t m_MinNetSimulatorTimeout = 1;
    uint32_t m_MaxNetSimulatorTimeout = 12000;
    NetworkEventAvailableCallback m_NetworkEventAvailableCallback;
    ConnectionReadyForSendCallback m_ConnectionReadyForSendCallback;

    GlobalConfig();
};

constexpr uint16_t kMaxHosts = 255;
// The copy the transport runs on: null callbacks become do-nothing ones, a
// worker pool above 1 becomes 1 (warning) and more than 255 hosts 255 (error).
// A null configuration gives the defaults.
GlobalConfig ValidateGlobalConfig(const GlobalConfig* config);

struct ConnectionSimulatorConfig
{
    int32_t m_OutMinDelay;
    int32_t m_OutAvgDelay;
    int32_t m_InMinDelay;
    int32_t m_InAvgDelay;
    float m_PacketLossPercentage;
};

// A host's working copy of one connection configuration.
class RuntimeConnectionConfig
{
public:
    explicit RuntimeConnectionConfig(const ConnectionConfig& config);
    RuntimeConnectionConfig(const RuntimeConnectionConfig&) = delete;
    RuntimeConnectionConfig& operator=(const RuntimeConnectionConfig&) = delete;

    // The checksum as a number (the stored form is big-endian).
    uint32_t GetConfigCrc() const;
    uint8_t GetChannelQos(uint32_t channel) const { return m_ChannelQos[channel]; }

    ConnectionProtocolRequired m_ProtocolRequired;
    ConnectionProtocolOptional m_ProtocolOptional;
    char m_SSLCertFilePath[kSSLPathCapacity];
    char m_SSLPrivateKeyFilePath[kSSLPathCapacity];
    char m_SSLCAFilePath[kSSLPathCapacity];
    uint8_t m_ChannelQos[255];
    uint8_t m_ChannelCount;
    SharedOrderGroups m_SharedOrderChannels;
    uint32_t m_ConfigCrc; // big-endian in memory
    uint32_t m_MaxTimeout;
};

// The bytes the configuration checksum covers (also the tests' reference).
// Writes at most capacity bytes and gives how many the sequence has.
size_t WriteConfigCrcBytes(const RuntimeConnectionConfig& config, uint8_t* out, size_t capacity);

// A host's working copy of its topology.
class RuntimeHostTopology
{
public:
    explicit RuntimeHostTopology(const HostTopology& topology);
    ~RuntimeHostTopology();
    RuntimeHostTopology(const RuntimeHostTopology&) = delete;
    RuntimeHostTopology& operator=(const RuntimeHostTopology&) = delete;

    const RuntimeConnectionConfig& GetDefaultConfig() const { return *m_DefaultConfig; }
    uint16_t GetSpecialConfigCount() const { return m_SpecialConfigCount; }
    const RuntimeConnectionConfig& GetSpecialConfig(uint32_t index) const { return *m_SpecialConfigs[index]; }

    int16_t m_MaxDefaultConnections;
    uint16_t m_ReceivedMessagePoolSize;
    uint16_t m_SentMessagePoolSize;
    float m_MessagePoolSizeGrowthFactor;
    uint32_t m_MaxTimeout; // the largest of the configurations'
    uint16_t m_MaxPacketSize;
    uint16_t m_ConnectionSlotCount; // default connections + special ones + 1
    uint32_t m_TotalChannelCount;
    uint16_t m_MinUpdateTimeout;

private:
    RuntimeConnectionConfig* m_DefaultConfig;
    uint16_t m_SpecialConfigCount;
    RuntimeConnectionConfig** m_SpecialConfigs;
};
