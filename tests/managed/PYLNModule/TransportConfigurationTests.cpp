// The managed transport configuration: defaults and validation, channels and
// their one limit shared with the native side, copies, topologies, the
// global settings' checks, and the owners' native records.
#include <string>
#include "Modules/PYLN/PYLNConfig.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/PYLNModule/PYLNModuleTestSupport.h"

namespace PYLNModuleTests
{
namespace
{
using Managed::ConnectionConfig;

// Goes through the managed constructor, so the tests see the defaults a script would get.
ConnectionConfig* NewConfig()
{
    return Construct<ConnectionConfig>();
}

// Validate is static, so the configuration is an argument and the target is null. The text is
// empty on success and otherwise reads "Exception: message", which lets callers check its start
// for the kind and its end for the limit.
std::string Validate(ConnectionConfig* config)
{
    const ManagedCallResult result = Call<ConnectionConfig>("Validate", nullptr, {config});
    return result.exception.empty() ? "" : result.exception + ": " + result.message;
}

// Takes the kind as a plain integer so that undefined values such as 11 and -1 can be passed. The
// caller gets the whole result, either a boxed channel id or an exception.
ManagedCallResult AddChannel(ConnectionConfig* config, int32_t qos)
{
    return Call<ConnectionConfig>("AddChannel", config, {&qos});
}
} // namespace

// One configuration is changed step by step, so each refused value must be replaced by a valid one
// before the next check means anything.
TEST_F(PYLNModuleTest, ValidateChecksPacketAndFragmentSizesAndTheChannelCount)
{
    ConnectionConfig* config = NewConfig();
    EXPECT_EQ(config->m_PacketSize, 1440);
    EXPECT_EQ(config->m_MaxSentMessageQueueSize, 512);
    EXPECT_EQ(Validate(config), "");
    // One below the smallest packet size, and the message ends with that limit of 128.
    config->m_PacketSize = 127;
    EXPECT_TRUE(EndsWith(Validate(config), "128")) << Validate(config);
    // 628 is well above the minimum of 128, so it is the fragment check that refuses it. One more
    // byte, 629, is enough to pass.
    config->m_PacketSize = 628;
    const std::string fragment = Validate(config);
    EXPECT_NE(fragment.find("FragmentSize"), std::string::npos) << fragment;
    config->m_PacketSize = 629;
    EXPECT_EQ(Validate(config), "");

    // The transport keeps at most 254 channels: both sides refuse the 255th.
    for (int32_t i = 0; i < 254; ++i)
        ASSERT_EQ(Unboxed<uint8_t>(AddChannel(config, 0)), uint8_t(i));
    EXPECT_EQ(Validate(config), "");
    EXPECT_EQ(AddChannel(config, 0).exception, "ArgumentOutOfRangeException");
    // The refused call must leave the list as it was, with ids 0 to 253 in use.
    EXPECT_EQ(config->m_Channels->get_Count(), 254);
    // Adding straight to the list goes around the check in AddChannel and makes 255 entries, so
    // Validate has to catch the excess itself.
    config->m_Channels->Add(config->m_Channels->get_Item(0));
    EXPECT_EQ(Validate(config).rfind("ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(PYLNModuleTest, AddChannelTakesTheDefinedKindsOnly)
{
    ConnectionConfig* config = NewConfig();
    // Ids are handed out in order from 0, whatever the kind: kind 3 becomes channel 0 and kind 10
    // becomes channel 1.
    EXPECT_EQ(Unboxed<uint8_t>(AddChannel(config, 3)), 0);
    EXPECT_EQ(Unboxed<uint8_t>(AddChannel(config, 10)), 1);
    const ManagedCallResult eleven = AddChannel(config, 11);
    EXPECT_EQ(eleven.exception, "ArgumentOutOfRangeException");
    EXPECT_TRUE(EndsWith(eleven.message, "11")) << eleven.message;
    EXPECT_EQ(AddChannel(config, -1).exception, "ArgumentOutOfRangeException");
    uint8_t id = 1;
    EXPECT_EQ(Unboxed<int32_t>(Call<ConnectionConfig>("GetChannel", config, {&id})), 10);
    // One past the last channel, because the two refused kinds added nothing.
    id = 2;
    EXPECT_EQ(Call<ConnectionConfig>("GetChannel", config, {&id}).exception, "ArgumentOutOfRangeException");
}

TEST_F(PYLNModuleTest, ACopyDerivesAMissingBandwidthAndCopiesTheChannels)
{
    ConnectionConfig* config = NewConfig();
    AddChannel(config, 4);
    ConnectionConfig* copy = Construct<ConnectionConfig>({config});
    // The source never had a bandwidth set. The result equals 1440 * 1000 / 10, from the default
    // packet size and the default minimum update timeout.
    EXPECT_EQ(copy->m_InitialBandwidth, 144000u);
    ASSERT_EQ(copy->m_Channels->get_Count(), 1);
    // The channel is a new object of the same kind, so changing one configuration's channel leaves
    // the other alone.
    EXPECT_NE(copy->m_Channels->get_Item(0), config->m_Channels->get_Item(0));
    EXPECT_EQ(copy->m_Channels->get_Item(0)->m_Qos, 4);
    // A bandwidth that was set is carried over instead of being derived.
    config->m_InitialBandwidth = 5000;
    EXPECT_EQ(Construct<ConnectionConfig>({config})->m_InitialBandwidth, 5000u);
    std::string exception;
    // Given a string to fill, Construct reports the exception there instead of failing the test.
    Construct<ConnectionConfig>({nullptr}, 0, &exception);
    EXPECT_EQ(exception.rfind("ArgumentNullException", 0), 0u) << exception;
}

TEST_F(PYLNModuleTest, SettersRefuseZeroTimeoutsAndPlatformProtocolsElsewhere)
{
    ConnectionConfig* config = NewConfig();
    uint32_t zero = 0;
    EXPECT_EQ(Call<ConnectionConfig>("set_MinUpdateTimeout", config, {&zero}).exception, "ArgumentOutOfRangeException");
    // A refused setter leaves the default in place.
    EXPECT_EQ(config->m_MinUpdateTimeout, 10u);
    Managed::GlobalConfig* global = Construct<Managed::GlobalConfig>();
    EXPECT_EQ(Call<Managed::GlobalConfig>("set_ThreadAwakeTimeout", global, {&zero}).exception, "ArgumentOutOfRangeException");
    EXPECT_EQ(global->m_ThreadAwakeTimeout, 1u);

    bool on = true;
    bool off = false;
    // The override is global state, and the fixture's TearDown undoes it with -1. On this platform
    // only switching the protocols on is refused, while switching them off is accepted.
    Managed::PYLNModuleSetPlatformForTests(8);
    EXPECT_EQ(Call<ConnectionConfig>("set_UsePlatformSpecificProtocols", config, {&on}).exception, "ArgumentOutOfRangeException");
    EXPECT_FALSE(config->m_UsePlatformSpecificProtocols);
    EXPECT_EQ(Call<ConnectionConfig>("set_UsePlatformSpecificProtocols", config, {&off}).exception, "");
    Managed::PYLNModuleSetPlatformForTests(25);
    EXPECT_EQ(Call<ConnectionConfig>("set_UsePlatformSpecificProtocols", config, {&on}).exception, "");
    EXPECT_TRUE(config->m_UsePlatformSpecificProtocols);
}

TEST_F(PYLNModuleTest, TopologiesTakeOneTo65534ConnectionsAndCountSpecialsFromOne)
{
    ConnectionConfig* config = NewConfig();
    // The values next to the allowed range on both sides, and a negative one. The loop after this
    // covers the two ends that are accepted.
    for (int32_t count : {0, 65535, -1})
    {
        std::string exception;
        Construct<Managed::HostTopology>({config, &count}, 0, &exception);
        EXPECT_EQ(exception.rfind("ArgumentOutOfRangeException", 0), 0u) << count << " " << exception;
    }
    for (int32_t count : {1, 65534})
        EXPECT_EQ(Construct<Managed::HostTopology>({config, &count})->m_MaxDefConnections, count);

    int32_t four = 4;
    Managed::HostTopology* topology = Construct<Managed::HostTopology>({config, &four});
    EXPECT_NE(topology->m_DefConfig, config) << "the topology keeps a copy";
    ConnectionConfig* special = NewConfig();
    // Unlike the default configuration, a special one is not copied: the lookup below returns this
    // same object, so later changes to it show through the topology.
    topology->AddSpecialConnectionConfig(special);
    // Index 0 is refused, so the first special configuration is found at 1.
    int32_t index = 0;
    EXPECT_EQ(Call<Managed::HostTopology>("GetSpecialConnectionConfig", topology, {&index}).exception, "ArgumentException");
    index = 1;
    EXPECT_EQ(Call<Managed::HostTopology>("GetSpecialConnectionConfig", topology, {&index}).value, special);
}

TEST_F(PYLNModuleTest, OwnersBuildTheNativeRecordsAndFreeThemOnce)
{
    ConnectionConfig* config = NewConfig();
    AddChannel(config, 3);
    AddChannel(config, 0);
    KavexGCWriteBarrier(&config->m_SSLCAFilePath, KavexStringNew("/etc/ca.pem"));
    Managed::ConnectionConfigInternal* owner = Construct<Managed::ConnectionConfigInternal>({config});
    // The leading colons pick the native record over the managed class of the same name. The
    // reference points into memory that the owner holds, so every check on it has to come before
    // Dispose.
    const ::ConnectionConfig& record = *static_cast<const ::ConnectionConfig*>(owner->m_Ptr);
    EXPECT_EQ(record.m_ProtocolRequired.m_PacketSize, 1440);
    EXPECT_EQ(record.GetChannelCount(), 2u);
    EXPECT_STREQ(record.m_SSLCAFilePath, "/etc/ca.pem");
    EXPECT_EQ(record.m_ProtocolOptional.m_MaxSentMessageQueueSize, 512);
    EXPECT_EQ(Call<Managed::ConnectionConfigInternal>("Dispose", owner).exception, "");
    EXPECT_EQ(owner->m_Ptr, nullptr);
    // The first Dispose cleared m_Ptr, and a second one has to be harmless.
    EXPECT_EQ(Call<Managed::ConnectionConfigInternal>("Dispose", owner).exception, "");

    // A path too long for the native field: the code it gave ends the text.
    KavexGCWriteBarrier(&config->m_SSLCertFilePath, CorlibStringFromUTF8(std::string(1025, 'a')));
    std::string exception;
    // The object comes back even though its constructor threw, so the test can still dispose of
    // it. The path has 1025 characters, and the message must end with 1024.
    Managed::ConnectionConfigInternal* refused = Construct<Managed::ConnectionConfigInternal>({config}, 0, &exception);
    EXPECT_EQ(exception.rfind("ArgumentOutOfRangeException", 0), 0u) << exception;
    EXPECT_TRUE(EndsWith(exception, "1024")) << exception;
    Call<Managed::ConnectionConfigInternal>("Dispose", refused);

    int32_t two = 2;
    // The overlong path has to go first, or the topology's copy would carry it along and building
    // the native records would be refused again.
    KavexGCWriteBarrier(&config->m_SSLCertFilePath, static_cast<KavexString*>(nullptr));
    Managed::HostTopology* topology = Construct<Managed::HostTopology>({config, &two});
    topology->AddSpecialConnectionConfig(NewConfig());
    Managed::HostTopologyInternal* topologyOwner = Construct<Managed::HostTopologyInternal>({topology});
    const ::HostTopology& native = *static_cast<const ::HostTopology*>(topologyOwner->m_Ptr);
    EXPECT_EQ(native.m_MaxDefaultConnections, 2);
    EXPECT_EQ(native.GetSpecialConnectionConfigCount(), 1u);
    // The configuration itself has no bandwidth set. The value was derived when the topology made
    // its copy, and it reaches the native record from there.
    EXPECT_EQ(native.m_DefaultConfig.m_ProtocolOptional.m_InitialBandwidth, 144000u);
    Call<Managed::HostTopologyInternal>("Dispose", topologyOwner);
}

TEST_F(PYLNModuleTest, AGlobalConfigKeepsOneWorkerAndRefusesNone)
{
    Managed::GlobalConfig* config = Construct<Managed::GlobalConfig>();
    config->m_ThreadPoolSize = 4;
    config->m_MaxHosts = 3;
    // Must be in place before the owner is built, since the constructor writes the message about
    // the pool size.
    ScopedLogCapture capture;
    Managed::GlobalConfigInternal* owner = Construct<Managed::GlobalConfigInternal>({config});
    EXPECT_EQ(capture.CountContaining("Worker pool size"), 1u);
    const ::GlobalConfig& record = *static_cast<const ::GlobalConfig*>(owner->m_Ptr);
    // The request for 4 workers is lowered to 1 with a single log line and no exception, while the
    // host limit of 3 passes through unchanged.
    EXPECT_EQ(record.m_ThreadPoolSize, 1);
    EXPECT_EQ(record.m_MaxHosts, 3);
    EXPECT_EQ(record.m_ThreadAwakeTimeout, 1u);
    Call<Managed::GlobalConfigInternal>("Dispose", owner);
    // These two sizes are refused outright instead of being lowered as 4 was. Each failed owner is
    // still disposed of.
    for (uint8_t size : {uint8_t(0), uint8_t(255)})
    {
        config->m_ThreadPoolSize = size;
        std::string exception;
        Managed::GlobalConfigInternal* refused = Construct<Managed::GlobalConfigInternal>({config}, 0, &exception);
        EXPECT_EQ(exception.rfind("ArgumentOutOfRangeException", 0), 0u) << int(size);
        Call<Managed::GlobalConfigInternal>("Dispose", refused);
    }
}
} // namespace PYLNModuleTests
