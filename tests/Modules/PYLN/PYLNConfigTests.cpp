// The transport's configuration records: defaults, every limit with its text,
// the QoS table's fallback, shared-order groups, and the working copies with
// their derived values and the checksum peers compare.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "Modules/PYLN/PYLNConfig.h"
#include "tests/Support/LogCapture.h"

namespace
{
std::string OnlyMessage(const ScopedLogCapture& log)
{
    EXPECT_EQ(log.Count(), 1u);
    return log.Count() ? log.Entry(0).message : std::string();
}

uint8_t Qos(QosType type)
{
    return uint8_t(type);
}

void AppendU16BE(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void AppendU32BE(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}
} // namespace

TEST(PYLNConfig, FreshConnectionConfigHasTheDefaults)
{
    ConnectionConfig config;
    const ConnectionProtocolRequired& required = config.m_ProtocolRequired;
    const ConnectionProtocolOptional& optional = config.m_ProtocolOptional;
    EXPECT_EQ(required.m_PacketSize, 1500);
    EXPECT_EQ(required.m_FragmentSize, 500);
    EXPECT_EQ(required.m_ResendTimeout, 1200u);
    EXPECT_EQ(required.m_DisconnectTimeout, 2000u);
    EXPECT_EQ(required.m_ConnectTimeout, 2000u);
    EXPECT_EQ(required.m_PingTimeout, 500u);
    EXPECT_EQ(required.m_ReducedPingTimeout, 100u);
    EXPECT_EQ(required.m_RelayConnectInterval, 5000u);
    EXPECT_EQ(required.m_RelayPingInterval, 5000u);
    EXPECT_EQ(required.m_AllCostTimeout, 20u);
    EXPECT_EQ(required.m_AcksType, 0);
    EXPECT_EQ(required.m_HasReliableChannels, 0);
    EXPECT_EQ(optional.m_NetworkDropThreshold, 5);
    EXPECT_EQ(optional.m_OverflowDropThreshold, 5);
    EXPECT_EQ(optional.m_MaxConnectionAttempt, 10);
    EXPECT_EQ(optional.m_AckDelay, 33u);
    EXPECT_EQ(optional.m_SendDelay, 10u);
    EXPECT_EQ(optional.m_MinUpdateTimeout, 10u);
    EXPECT_EQ(optional.m_MaxCombinedReliableMessageSize, 100);
    EXPECT_EQ(optional.m_MaxCombinedReliableMessageAmount, 10);
    EXPECT_EQ(optional.m_MaxSentMessageQueueSize, 1024);
    EXPECT_EQ(optional.m_InitialBandwidth, 150000u);
    EXPECT_EQ(optional.m_BandwidthPeakFactor, 2.0f);
    EXPECT_EQ(optional.m_UdpSocketReceiveBufferMaxSize, 0u);
    EXPECT_EQ(config.GetChannelCount(), 0u);
    EXPECT_EQ(config.m_SSLCertFilePath[0], '\0');

    HostTopology topology(config, 4);
    EXPECT_EQ(topology.m_ReceivedMessagePoolSize, 1024);
    EXPECT_EQ(topology.m_SentMessagePoolSize, 1024);
    EXPECT_EQ(topology.m_MessagePoolSizeGrowthFactor, 0.75f);
    GlobalConfig global;
    EXPECT_EQ(global.m_ThreadAwakeTimeout, 10u);
    EXPECT_EQ(global.m_ReactorMaximumReceivedMessages, 1024);
    EXPECT_EQ(global.m_MaxPacketSize, 2000);
    EXPECT_EQ(global.m_MaxHosts, 16);
    EXPECT_EQ(global.m_MaxTimerTimeout, 12000u);
    ASSERT_NE(global.m_NetworkEventAvailableCallback, nullptr);
    global.m_NetworkEventAvailableCallback(0);
}

TEST(PYLNConfig, PacketSizeBelowTheMinimumIsRefused)
{
    ConnectionConfig config;
    {
        ScopedLogCapture log;
        EXPECT_FALSE(config.SetPacketSize(37));
        EXPECT_EQ(OnlyMessage(log), "Packet size {37} is too small, min MTU {38}");
        EXPECT_EQ(log.Entry(0).mode, 0x1);
        EXPECT_EQ(config.m_ProtocolRequired.m_PacketSize, 1500);
    }
    ScopedLogCapture log;
    EXPECT_TRUE(config.SetPacketSize(38));
    EXPECT_EQ(config.m_ProtocolRequired.m_PacketSize, 38);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(PYLNConfig, ChannelsRaiseTheAcknowledgementTypeAndStopAt254)
{
    ConnectionConfig config;
    EXPECT_EQ(config.AddChannel(Qos(QosType::Unreliable)), 0);
    EXPECT_EQ(config.m_ProtocolRequired.m_AcksType, 0) << "an unreliable channel needs no acknowledgements";
    EXPECT_EQ(config.AddChannel(Qos(QosType::Reliable)), 1);
    EXPECT_EQ(config.m_ProtocolRequired.m_AcksType, 1);
    config.m_ProtocolRequired.m_AcksType = 3;
    config.AddChannel(Qos(QosType::ReliableSequenced));
    EXPECT_EQ(config.m_ProtocolRequired.m_AcksType, 3) << "a chosen window stays";

    while (config.GetChannelCount() < 254)
        config.AddChannel(Qos(QosType::Unreliable));
    ScopedLogCapture log;
    EXPECT_EQ(config.AddChannel(Qos(QosType::Unreliable)), 0) << "the 255th channel";
    EXPECT_EQ(OnlyMessage(log), "exceeded channel limit, maximum allowed channels is 255");
    EXPECT_EQ(config.GetChannelCount(), 254u);
}

TEST(PYLNConfig, UnknownQosIsStoredAndActsAsUnreliable)
{
    ConnectionConfig config;
    ScopedLogCapture log;
    EXPECT_EQ(config.AddChannel(200), 0);
    EXPECT_EQ(OnlyMessage(log), "Error: wrong qos type: {200} Unreliable will use instead");
    EXPECT_EQ(config.m_Channels[0].qos, 200);
    EXPECT_EQ(config.m_ProtocolRequired.m_AcksType, 0);
    const QosTypeInfo& row = GetQosTypeInfo(200);
    EXPECT_EQ(&row, &GetQosTypeInfo(Qos(QosType::Unreliable)));
    EXPECT_EQ(row.headerSize, 3);
    EXPECT_EQ(GetQosTypeInfo(Qos(QosType::ReliableAllCost)).flags, kQosReliable | kQosAllCost);
    EXPECT_EQ(GetQosTypeInfo(Qos(QosType::ReliableFragmentedSequenced)).headerSize, 8);
}

TEST(PYLNConfig, SharedOrderTakesUngroupedReliableAndUnreliableChannelsOnly)
{
    ConnectionConfig config;
    config.AddChannel(Qos(QosType::Unreliable)); // 0
    config.AddChannel(Qos(QosType::Reliable)); // 1
    config.AddChannel(Qos(QosType::ReliableSequenced)); // 2
    config.AddChannel(Qos(QosType::Reliable)); // 3
    struct Row
    {
        std::vector<uint8_t> ids;
        const char* message;
    };
    const Row refused[] = {
        {{}, "Empty channels list for order sharing channel"},
        {{0, 9}, "Channel num out of range max channel {3} requested channel {9}"},
        {{0, 2}, "Only reliable and unreliable channels are allowed to share order; but for channel {2} qos is {5}"},
    };
    for (const Row& row : refused)
    {
        ScopedLogCapture log;
        EXPECT_FALSE(config.MakeChannelsSharedOrder(row.ids.data(), uint32_t(row.ids.size())));
        EXPECT_EQ(OnlyMessage(log), row.message);
    }
    EXPECT_EQ(config.m_SharedOrderChannels.GetGroupCount(), 0u);
    EXPECT_EQ(config.m_Channels[0].inSharedOrderGroup, 0) << "a refused list groups nothing";

    const uint8_t group[] = {0, 1, 1};
    EXPECT_TRUE(config.MakeChannelsSharedOrder(group, 3)) << "a channel listed twice in one call is accepted";
    ScopedLogCapture log;
    const uint8_t second[] = {3, 1};
    EXPECT_FALSE(config.MakeChannelsSharedOrder(second, 2));
    EXPECT_EQ(OnlyMessage(log), "Channel {1} has been already added");
    ASSERT_EQ(config.m_SharedOrderChannels.GetGroupCount(), 1u);
    uint32_t count = 0;
    const uint8_t* ids = config.m_SharedOrderChannels.GetGroup(0, &count);
    EXPECT_EQ(std::vector<uint8_t>(ids, ids + count), std::vector<uint8_t>({0, 1, 1}));
    EXPECT_EQ(config.m_Channels[3].inSharedOrderGroup, 0);
}

TEST(PYLNConfig, CertificatePathsFitWithTheirTerminator)
{
    ConnectionConfig config;
    EXPECT_EQ(config.SetSSLCertFilePath(""), 0);
    EXPECT_EQ(config.m_SSLCertFilePath[0], '\0');
    EXPECT_EQ(config.SetSSLCAFilePath(std::string(1024, 'a').c_str()), 1024);
    EXPECT_EQ(config.m_SSLCAFilePath[0], '\0') << "a path too long stores nothing";
    const std::string longest(1023, 'b');
    EXPECT_EQ(config.SetSSLPrivateKeyFilePath(longest.c_str()), 0);
    EXPECT_EQ(std::string(config.m_SSLPrivateKeyFilePath), longest);
}

TEST(PYLNConfig, WorkingCopyChecksumAndAcknowledgementType)
{
    ConnectionConfig config;
    config.AddChannel(Qos(QosType::Unreliable));
    config.AddChannel(Qos(QosType::StateUpdate));
    config.m_ProtocolRequired.m_AcksType = 2;
    config.m_ProtocolRequired.m_UsePlatformSpecificProtocols = 1;
    config.m_ProtocolRequired.m_PingTimeout = 0x01020304;
    const RuntimeConnectionConfig unreliable(config);
    EXPECT_EQ(unreliable.m_ProtocolRequired.m_AcksType, 0) << "no reliable channel, no acknowledgements";
    EXPECT_EQ(unreliable.m_ChannelCount, 2);

    std::vector<uint8_t> expected = {Qos(QosType::Unreliable), Qos(QosType::StateUpdate)};
    AppendU16BE(expected, 1500);
    AppendU16BE(expected, 500);
    for (uint32_t value : {1200u, 2000u, 2000u, 0x01020304u, 100u, 5000u, 5000u, 20u})
        AppendU32BE(expected, value);
    expected.insert(expected.end(), {0, 1, 1}); // no AcksType without reliable channels; AcksType was 2; platform protocols
    const uint32_t reference = uint32_t(crc32(0, expected.data(), uInt(expected.size())));
    EXPECT_EQ(unreliable.GetConfigCrc(), reference);
    const uint8_t* stored = reinterpret_cast<const uint8_t*>(&unreliable.m_ConfigCrc);
    EXPECT_EQ(stored[0], uint8_t(reference >> 24)) << "stored big-endian";
    EXPECT_EQ(stored[3], uint8_t(reference));
    EXPECT_EQ(unreliable.m_MaxTimeout, 0x01020304u + 10u);

    config.AddChannel(Qos(QosType::Reliable));
    const RuntimeConnectionConfig reliable(config);
    EXPECT_EQ(reliable.m_ProtocolRequired.m_AcksType, 2);
    EXPECT_NE(reliable.GetConfigCrc(), unreliable.GetConfigCrc());
}

TEST(PYLNConfig, WorkingCopyDerivesBandwidthAndTopologyTotals)
{
    ConnectionConfig config;
    config.m_ProtocolOptional.m_InitialBandwidth = 0;
    config.AddChannel(Qos(QosType::Unreliable));
    config.AddChannel(Qos(QosType::Reliable));
    config.AddChannel(Qos(QosType::StateUpdate));
    EXPECT_EQ(RuntimeConnectionConfig(config).m_ProtocolOptional.m_InitialBandwidth, 150000u);
    config.m_ProtocolOptional.m_MinUpdateTimeout = 0;
    EXPECT_EQ(RuntimeConnectionConfig(config).m_ProtocolOptional.m_InitialBandwidth, 0u);
    config.m_ProtocolOptional.m_MinUpdateTimeout = 10;

    ConnectionConfig special;
    special.AddChannel(Qos(QosType::Reliable));
    special.AddChannel(Qos(QosType::Unreliable));
    special.SetPacketSize(1800);
    special.m_ProtocolOptional.m_MinUpdateTimeout = 4;
    special.m_ProtocolRequired.m_DisconnectTimeout = 9000;
    HostTopology topology(config, 10);
    EXPECT_EQ(topology.AddSpecialConnectionConfig(special), 1);
    EXPECT_EQ(topology.AddSpecialConnectionConfig(special), 2);
    EXPECT_EQ(topology.m_DefaultConfig.m_ProtocolRequired.m_HasReliableChannels, 1);
    EXPECT_EQ(topology.GetSpecialConnectionConfig(0).m_ProtocolRequired.m_AcksType, 1) << "the copy raises AcksType";

    const RuntimeHostTopology runtime(topology);
    EXPECT_EQ(runtime.m_ConnectionSlotCount, 13);
    EXPECT_EQ(runtime.m_TotalChannelCount, 37u);
    EXPECT_EQ(runtime.m_MaxPacketSize, 1800);
    EXPECT_EQ(runtime.m_MinUpdateTimeout, 4);
    EXPECT_EQ(runtime.m_MaxTimeout, 9000u + 4u);
    EXPECT_EQ(runtime.GetSpecialConfigCount(), 2);
    EXPECT_EQ(runtime.GetSpecialConfig(1).m_ChannelCount, 2);
}

TEST(PYLNConfig, GlobalConfigLimitsApplyWhenTheTransportCopiesIt)
{
    GlobalConfig config;
    config.m_MaxHosts = 300;
    config.m_ThreadPoolSize = 4;
    config.m_NetworkEventAvailableCallback = nullptr;
    ScopedLogCapture log;
    const GlobalConfig used = ValidateGlobalConfig(&config);
    EXPECT_EQ(used.m_MaxHosts, 255);
    EXPECT_EQ(used.m_ThreadPoolSize, 1);
    ASSERT_NE(used.m_NetworkEventAvailableCallback, nullptr) << "a missing callback does nothing";
    used.m_NetworkEventAvailableCallback(1);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Worker thread pool size can be > 1 only for server platforms: Win, OSX or Linux");
    EXPECT_EQ(log.Entry(0).mode, 0x200) << "a warning";
    EXPECT_EQ(log.Entry(1).message, "maximum hosts should be <= 255");
    EXPECT_EQ(log.Entry(1).mode, 0x1);
    EXPECT_EQ(ValidateGlobalConfig(nullptr).m_MaxHosts, 16);

    config.m_ThreadPoolSize = 0;
    config.m_MaxHosts = 255;
    EXPECT_EQ(ValidateGlobalConfig(&config).m_ThreadPoolSize, 1) << "connections always have a worker";
    EXPECT_EQ(log.Count(), 2u) << "silently, and 255 hosts are allowed";
}
