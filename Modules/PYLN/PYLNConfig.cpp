#include "Modules/PYLN/PYLNConfig.h"
#include <cstring>
#include <initializer_list>
#include <new>
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNConfig";

constexpr QosTypeInfo kQosTable[kQosTypeCount] = {
    {0x00, 3}, // Unreliable
    {0x02, 6}, // UnreliableFragmented
    {0x08, 4}, // UnreliableSequenced
    {0x01, 5}, // Reliable
    {0x03, 8}, // ReliableFragmented
    {0x09, 6}, // ReliableSequenced
    {0x04, 4}, // StateUpdate
    {0x05, 6}, // ReliableStateUpdate
    {0x11, 5}, // ReliableAllCost
    {0x0A, 6}, // UnreliableFragmentedSequenced
    {0x0B, 8}, // ReliableFragmentedSequenced
};

void IgnoreNetworkEvent(int32_t) {}
void IgnoreReadyForSend(int32_t, int32_t) {}

template <class T, class... Args>
T* NewConfigRecord(Args&&... arguments)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}

template <class T>
void DeleteConfigRecord(T* record)
{
    if (!record)
        return;
    record->~T();
    FreeMemory(record, kMemNetwork);
}

bool ChannelsHaveReliable(const uint8_t* qos, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (GetQosTypeInfo(qos[i]).flags & kQosReliable)
            return true;
    return false;
}

uint8_t* PutU16BE(uint8_t* out, uint16_t value)
{
    PYLNPacketFormat::WriteU16BE(out, value);
    return out + 2;
}

uint8_t* PutU32BE(uint8_t* out, uint32_t value)
{
    PYLNPacketFormat::WriteU32BE(out, value);
    return out + 4;
}

uint32_t MaxOf(std::initializer_list<uint32_t> values)
{
    uint32_t largest = 0;
    for (uint32_t value : values)
        largest = value > largest ? value : largest;
    return largest;
}
} // namespace

const QosTypeInfo& GetQosTypeInfo(uint8_t qos)
{
    if (qos < kQosTypeCount)
        return kQosTable[qos];
    PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Error: wrong qos type: {%d} Unreliable will use instead", int32_t(qos));
    return kQosTable[0];
}

const uint8_t* SharedOrderGroups::GetGroup(uint32_t index, uint32_t* count) const
{
    size_t start = 0;
    for (uint32_t i = 0; i < index; ++i)
        start += groupSizes[i];
    *count = groupSizes[index];
    return channelIds.data() + start;
}

bool ConnectionConfig::SetPacketSize(uint16_t size)
{
    if (size < kMinPacketSize)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Packet size {%d} is too small, min MTU {%d}", int32_t(size), int32_t(kMinPacketSize));
        return false;
    }
    m_ProtocolRequired.m_PacketSize = size;
    return true;
}

uint8_t ConnectionConfig::AddChannel(uint8_t qos)
{
    if (m_Channels.size() >= kMaxChannelCount)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "exceeded channel limit, maximum allowed channels is 255");
        return 0;
    }
    m_Channels.push_back(ChannelEntry{qos, 0});
    if ((GetQosTypeInfo(qos).flags & kQosReliable) && m_ProtocolRequired.m_AcksType == 0)
        m_ProtocolRequired.m_AcksType = 1;
    return uint8_t(m_Channels.size() - 1);
}

bool ConnectionConfig::MakeChannelsSharedOrder(const uint8_t* channelIds, uint32_t count)
{
    if (count == 0)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Empty channels list for order sharing channel");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t id = channelIds[i];
        if (id >= m_Channels.size())
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Channel num out of range max channel {%d} requested channel {%d}",
                    int32_t(m_Channels.size()) - 1, int32_t(id));
            return false;
        }
        const uint8_t flags = GetQosTypeInfo(m_Channels[id].qos).flags;
        if (flags != 0 && flags != kQosReliable)
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__,
                    "Only reliable and unreliable channels are allowed to share order; but for channel {%d} qos is {%d}", int32_t(id),
                    int32_t(m_Channels[id].qos));
            return false;
        }
        if (m_Channels[id].inSharedOrderGroup)
        {
            PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Channel {%d} has been already added", int32_t(id));
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        m_Channels[channelIds[i]].inSharedOrderGroup = 1;
        m_SharedOrderChannels.channelIds.push_back(channelIds[i]);
    }
    m_SharedOrderChannels.groupSizes.push_back(count);
    return true;
}

bool ConnectionConfig::HasReliableChannels() const
{
    for (const ChannelEntry& channel : m_Channels)
        if (GetQosTypeInfo(channel.qos).flags & kQosReliable)
            return true;
    return false;
}

void ConnectionConfig::CopyFrom(const ConnectionConfig& other)
{
    m_ProtocolRequired = other.m_ProtocolRequired;
    m_ProtocolOptional = other.m_ProtocolOptional;
    memcpy(m_SSLCertFilePath, other.m_SSLCertFilePath, kSSLPathCapacity);
    memcpy(m_SSLPrivateKeyFilePath, other.m_SSLPrivateKeyFilePath, kSSLPathCapacity);
    memcpy(m_SSLCAFilePath, other.m_SSLCAFilePath, kSSLPathCapacity);
    m_Channels = other.m_Channels;
    m_SharedOrderChannels.channelIds = other.m_SharedOrderChannels.channelIds;
    m_SharedOrderChannels.groupSizes = other.m_SharedOrderChannels.groupSizes;
    m_ProtocolRequired.m_HasReliableChannels = HasReliableChannels() ? 1 : 0;
    if (m_ProtocolRequired.m_HasReliableChannels && m_ProtocolRequired.m_AcksType == 0)
        m_ProtocolRequired.m_AcksType = 1;
}

int32_t ConnectionConfig::StorePath(char (&field)[kSSLPathCapacity], const char* path)
{
    if (!path || path[0] == '\0')
        return 0;
    const size_t length = strlen(path);
    if (length + 1 > kSSLPathCapacity)
        return int32_t(kSSLPathCapacity);
    memcpy(field, path, length + 1);
    return 0;
}

HostTopology::HostTopology(const ConnectionConfig& defaultConfig, int32_t maxDefaultConnections)
    : m_MaxDefaultConnections(int16_t(maxDefaultConnections))
{
    m_DefaultConfig.CopyFrom(defaultConfig);
}

HostTopology::~HostTopology()
{
    for (ConnectionConfig* config : m_SpecialConnectionConfigs)
        DeleteConfigRecord(config);
}

uint16_t HostTopology::AddSpecialConnectionConfig(const ConnectionConfig& config)
{
    if (m_SpecialConnectionConfigs.size() >= kMaxSpecialConnectionConfigs)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "exceeded special config limit, maximum allowed channels is 65535");
        return 0;
    }
    ConnectionConfig* copy = NewConfigRecord<ConnectionConfig>();
    copy->CopyFrom(config);
    m_SpecialConnectionConfigs.push_back(copy);
    return uint16_t(m_SpecialConnectionConfigs.size());
}

GlobalConfig::GlobalConfig() : m_NetworkEventAvailableCallback(&IgnoreNetworkEvent), m_ConnectionReadyForSendCallback(&IgnoreReadyForSend) {}

GlobalConfig ValidateGlobalConfig(const GlobalConfig* config)
{
    GlobalConfig copy = config ? *config : GlobalConfig();
    if (!copy.m_NetworkEventAvailableCallback)
        copy.m_NetworkEventAvailableCallback = &IgnoreNetworkEvent;
    if (!copy.m_ConnectionReadyForSendCallback)
        copy.m_ConnectionReadyForSendCallback = &IgnoreReadyForSend;
    if (copy.m_ThreadPoolSize > 1)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Worker thread pool size can be > 1 only for server platforms: Win, OSX or Linux");
        copy.m_ThreadPoolSize = 1;
    }
    // Every connection belongs to a worker: there is always one.
    if (copy.m_ThreadPoolSize == 0)
        copy.m_ThreadPoolSize = 1;
    if (copy.m_MaxHosts > kMaxHosts)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "maximum hosts should be <= %d", int32_t(kMaxHosts));
        copy.m_MaxHosts = kMaxHosts;
    }
    return copy;
}

RuntimeConnectionConfig::RuntimeConnectionConfig(const ConnectionConfig& config)
    : m_ProtocolRequired(config.m_ProtocolRequired), m_ProtocolOptional(config.m_ProtocolOptional)
{
    memcpy(m_SSLCertFilePath, config.m_SSLCertFilePath, kSSLPathCapacity);
    memcpy(m_SSLPrivateKeyFilePath, config.m_SSLPrivateKeyFilePath, kSSLPathCapacity);
    memcpy(m_SSLCAFilePath, config.m_SSLCAFilePath, kSSLPathCapacity);
    if (m_ProtocolOptional.m_InitialBandwidth == 0)
    {
        const uint32_t minUpdate = m_ProtocolOptional.m_MinUpdateTimeout;
        m_ProtocolOptional.m_InitialBandwidth = minUpdate ? uint32_t(m_ProtocolRequired.m_PacketSize) * 1000u / minUpdate : 0;
    }
    memset(m_ChannelQos, 0, sizeof(m_ChannelQos));
    m_ChannelCount = uint8_t(config.m_Channels.size());
    for (uint32_t i = 0; i < m_ChannelCount; ++i)
        m_ChannelQos[i] = config.m_Channels[i].qos;
    m_SharedOrderChannels.channelIds = config.m_SharedOrderChannels.channelIds;
    m_SharedOrderChannels.groupSizes = config.m_SharedOrderChannels.groupSizes;
    m_ProtocolRequired.m_HasReliableChannels = ChannelsHaveReliable(m_ChannelQos, m_ChannelCount) ? 1 : 0;

    uint8_t bytes[sizeof(m_ChannelQos) + 64];
    const size_t length = WriteConfigCrcBytes(*this, bytes, sizeof(bytes));
    uint32_t crc = Crc32Init();
    Crc32Update(crc, bytes, bytes + length);
    crc = Crc32Finish(crc);
    uint8_t stored[4];
    PutU32BE(stored, crc);
    memcpy(&m_ConfigCrc, stored, sizeof(stored));
    if (!m_ProtocolRequired.m_HasReliableChannels)
        m_ProtocolRequired.m_AcksType = 0;

    const ConnectionProtocolRequired& required = m_ProtocolRequired;
    m_MaxTimeout = MaxOf({required.m_ResendTimeout, required.m_DisconnectTimeout, required.m_ConnectTimeout, required.m_PingTimeout,
                          required.m_ReducedPingTimeout, required.m_RelayConnectInterval, required.m_RelayPingInterval,
                          required.m_AllCostTimeout}) +
                   m_ProtocolOptional.m_MinUpdateTimeout;
}

uint32_t RuntimeConnectionConfig::GetConfigCrc() const
{
    uint8_t stored[4];
    memcpy(stored, &m_ConfigCrc, sizeof(stored));
    return PYLNPacketFormat::ReadU32BE(stored);
}

size_t WriteConfigCrcBytes(const RuntimeConnectionConfig& config, uint8_t* out, size_t capacity)
{
    uint8_t bytes[sizeof(config.m_ChannelQos) + 64];
    const ConnectionProtocolRequired& required = config.m_ProtocolRequired;
    uint8_t* at = bytes;
    memcpy(at, config.m_ChannelQos, config.m_ChannelCount);
    at += config.m_ChannelCount;
    at = PutU16BE(at, required.m_PacketSize);
    at = PutU16BE(at, required.m_FragmentSize);
    for (uint32_t value : {required.m_ResendTimeout, required.m_DisconnectTimeout, required.m_ConnectTimeout, required.m_PingTimeout,
                           required.m_ReducedPingTimeout, required.m_RelayConnectInterval, required.m_RelayPingInterval,
                           required.m_AllCostTimeout})
        at = PutU32BE(at, value);
    *at++ = required.m_HasReliableChannels ? required.m_AcksType : 0;
    *at++ = required.m_AcksType == 2 ? 1 : 0;
    *at++ = required.m_UsePlatformSpecificProtocols;
    const size_t length = size_t(at - bytes);
    memcpy(out, bytes, length < capacity ? length : capacity);
    return length;
}

RuntimeHostTopology::RuntimeHostTopology(const HostTopology& topology)
    : m_MaxDefaultConnections(topology.m_MaxDefaultConnections), m_ReceivedMessagePoolSize(topology.m_ReceivedMessagePoolSize),
      m_SentMessagePoolSize(topology.m_SentMessagePoolSize), m_MessagePoolSizeGrowthFactor(topology.m_MessagePoolSizeGrowthFactor)
{
    m_DefaultConfig = NewConfigRecord<RuntimeConnectionConfig>(topology.m_DefaultConfig);
    m_SpecialConfigCount = uint16_t(topology.GetSpecialConnectionConfigCount());
    m_SpecialConfigs = static_cast<RuntimeConnectionConfig**>(AllocateMemory(
        sizeof(RuntimeConnectionConfig*) * (m_SpecialConfigCount ? m_SpecialConfigCount : 1), alignof(void*), kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t i = 0; i < m_SpecialConfigCount; ++i)
        m_SpecialConfigs[i] = NewConfigRecord<RuntimeConnectionConfig>(topology.GetSpecialConnectionConfig(i));

    m_MaxTimeout = m_DefaultConfig->m_MaxTimeout;
    m_MaxPacketSize = m_DefaultConfig->m_ProtocolRequired.m_PacketSize;
    uint32_t minUpdate = m_DefaultConfig->m_ProtocolOptional.m_MinUpdateTimeout;
    m_TotalChannelCount = (uint32_t(int32_t(m_MaxDefaultConnections) + 1)) * m_DefaultConfig->m_ChannelCount;
    for (uint32_t i = 0; i < m_SpecialConfigCount; ++i)
    {
        const RuntimeConnectionConfig& special = *m_SpecialConfigs[i];
        m_MaxTimeout = special.m_MaxTimeout > m_MaxTimeout ? special.m_MaxTimeout : m_MaxTimeout;
        m_MaxPacketSize = special.m_ProtocolRequired.m_PacketSize > m_MaxPacketSize ? special.m_ProtocolRequired.m_PacketSize : m_MaxPacketSize;
        minUpdate = special.m_ProtocolOptional.m_MinUpdateTimeout < minUpdate ? special.m_ProtocolOptional.m_MinUpdateTimeout : minUpdate;
        m_TotalChannelCount += special.m_ChannelCount;
    }
    m_ConnectionSlotCount = uint16_t(int32_t(m_MaxDefaultConnections) + m_SpecialConfigCount + 1);
    m_MinUpdateTimeout = uint16_t(minUpdate);
}

RuntimeHostTopology::~RuntimeHostTopology()
{
    for (uint32_t i = 0; i < m_SpecialConfigCount; ++i)
        DeleteConfigRecord(m_SpecialConfigs[i]);
    FreeMemory(m_SpecialConfigs, kMemNetwork);
    DeleteConfigRecord(m_DefaultConfig);
}
