#pragma once
// The managed transport module ("QuarnEngine.PYLNModule.dll"): plain
// configuration records that scripts fill, the owners that turn them into
// the transport's native records (each starts with the native handle, zero
// for none), and the static NetworkTransport API.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexObject.h"

inline constexpr const char kPYLNModuleImage[] = "QuarnEngine.PYLNModule.dll";

namespace QuarnEngine::Networking
{
using ByteArray = KavexArrayOf<uint8_t>;
using ByteList = System::Collections::Generic::List<uint8_t>;

// The kinds of channel, 0 to 10 (QosType), of acknowledgement window and of
// reactor; 32-bit enumerations.
enum QosType : int32_t
{
    kQosTypeCount = 11,
};
enum ConnectionAcksType : int32_t
{
};
enum ReactorModel : int32_t
{
};
enum NetworkEventType : int32_t
{
};
enum NetworkError : int32_t
{
};

struct ChannelEntry : KavexObject
{
    QosType m_Qos;
    bool m_InSharedOrderGroup;
};

struct ConnectionConfig : KavexObject
{
    uint16_t m_PacketSize;
    uint16_t m_FragmentSize;
    uint32_t m_ResendTimeout;
    uint32_t m_DisconnectTimeout;
    uint32_t m_ConnectTimeout;
    uint32_t m_MinUpdateTimeout;
    uint32_t m_PingTimeout;
    uint32_t m_ReducedPingTimeout;
    uint32_t m_AllCostTimeout;
    uint8_t m_NetworkDropThreshold;
    uint8_t m_OverflowDropThreshold;
    uint8_t m_MaxConnectionAttempt;
    uint32_t m_AckDelay;
    uint32_t m_SendDelay;
    uint16_t m_MaxCombinedReliableMessageSize;
    uint16_t m_MaxCombinedReliableMessageCount;
    uint16_t m_MaxSentMessageQueueSize;
    ConnectionAcksType m_AcksType;
    bool m_UsePlatformSpecificProtocols;
    uint32_t m_InitialBandwidth;
    float m_BandwidthPeakFactor;
    uint16_t m_WebSocketReceiveBufferMaxSize;
    uint32_t m_UdpSocketReceiveBufferMaxSize;
    KavexString* m_SSLCertFilePath;
    KavexString* m_SSLPrivateKeyFilePath;
    KavexString* m_SSLCAFilePath;
    System::Collections::Generic::List<ChannelEntry*>* m_Channels;
    System::Collections::Generic::List<ByteList*>* m_SharedOrderChannels;

    // The most channels a configuration may have: the transport numbers
    // channels in one byte and keeps 255 out of use.
    static constexpr int32_t kMaxChannels = 254;

    static ConnectionConfig* New();
    // The copy constructor.
    static ConnectionConfig* New(ConnectionConfig* source);
    uint8_t AddChannel(QosType qos);
    QosType GetChannel(uint8_t id);
    void set_MinUpdateTimeout(uint32_t value);
    void set_UsePlatformSpecificProtocols(bool value);
    static void Validate(ConnectionConfig* config);
};

struct HostTopology : KavexObject
{
    ConnectionConfig* m_DefConfig;
    int32_t m_MaxDefConnections;
    System::Collections::Generic::List<ConnectionConfig*>* m_SpecialConnections;
    uint16_t m_ReceivedMessagePoolSize;
    uint16_t m_SentMessagePoolSize;
    float m_MessagePoolSizeGrowthFactor;

    static HostTopology* New(ConnectionConfig* defaultConfig, int32_t maxDefaultConnections);
    int32_t AddSpecialConnectionConfig(ConnectionConfig* config);
    ConnectionConfig* GetSpecialConnectionConfig(int32_t index);
};

struct GlobalConfig : KavexObject
{
    uint32_t m_ThreadAwakeTimeout;
    ReactorModel m_ReactorModel;
    uint16_t m_ReactorMaximumReceivedMessages;
    uint16_t m_ReactorMaximumSentMessages;
    uint16_t m_MaxPacketSize;
    uint16_t m_MaxHosts;
    uint8_t m_ThreadPoolSize;
    uint32_t m_MinTimerTimeout;
    uint32_t m_MaxTimerTimeout;
    uint32_t m_MinNetSimulatorTimeout;
    uint32_t m_MaxNetSimulatorTimeout;
    System::ActionInt32Int32* m_ConnectionReadyForSend;
    System::ActionInt32* m_NetworkEventAvailable;

    static GlobalConfig* New();
    void set_ThreadAwakeTimeout(uint32_t value);
};

struct ConnectionSimulatorConfig : KavexObject
{
    int32_t m_OutMinDelay;
    int32_t m_OutAvgDelay;
    int32_t m_InMinDelay;
    int32_t m_InAvgDelay;
    float m_PacketLossPercentage;

    static ConnectionSimulatorConfig* New(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay, float packetLoss);
};

// The owners of the native records.
struct ConnectionConfigInternal : KavexObject
{
    void* m_Ptr;
    static ConnectionConfigInternal* New(ConnectionConfig* config);
    void Dispose();
};
struct HostTopologyInternal : KavexObject
{
    void* m_Ptr;
    static HostTopologyInternal* New(HostTopology* topology);
    void Dispose();
};
struct GlobalConfigInternal : KavexObject
{
    void* m_Ptr;
    static GlobalConfigInternal* New(GlobalConfig* config);
    void Dispose();
};
struct ConnectionSimulatorConfigInternal : KavexObject
{
    void* m_Ptr;
    static ConnectionSimulatorConfigInternal* New(ConnectionSimulatorConfig* config);
    void Dispose();
};

// What script code calls of NetworkTransport from C++ (errors and outputs
// as the transport writes them).
struct NetworkTransport : KavexObject
{
    static void Init();
    static void Shutdown();
    static int32_t AddHost(HostTopology* topology, int32_t port, KavexString* ip);
    static int32_t Connect(int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, uint8_t& error);
    static bool Disconnect(int32_t hostId, int32_t connectionId, uint8_t& error);
    static bool Send(int32_t hostId, int32_t connectionId, int32_t channelId, ByteArray* buffer, int32_t size, uint8_t& error);
    static int32_t Receive(int32_t& hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                           int32_t& receivedSize, uint8_t& error);
};

// The application platform the module's checks read; tests set their own
// (-1 restores the player's).
void PYLNModuleSetPlatformForTests(int32_t platform);
int32_t PYLNModulePlatform();
} // namespace QuarnEngine::Networking
