// The transport's configuration records as scripts build them, their checks,
// and the owners that turn them into native records: each owner creates its
// record through its internal calls and frees it once, on release or in its
// finalizer.
#include <string>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNArguments.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
// The platform on which platform-specific protocols may be switched on.
constexpr int32_t kPlatformWithSpecificProtocols = 25;
// Serves twice in Validate: as the lower bound of the packet size and as the room that must remain
// in a packet beside a fragment.
constexpr uint16_t kMinPacketSize = 128;
// A value of 0 or more replaces the player's platform in PYLNModulePlatform. Any negative value,
// not just -1, means that nothing is replaced.
int32_t gPlatformForTests = -1;

// Allocates a managed object without running any constructor. The New functions call the matching
// ctor themselves; forgetting that leaves a record without its defaults and with no lists.
template <class T>
T* NewObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Stores an object reference in a field of a managed object through the collector's write barrier.
// A plain assignment could leave the collector unaware of the new reference. Fields that hold
// numbers are assigned directly.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// A fixed sentence followed by a number.
std::string WithNumber(const char* sentence, int64_t number)
{
    // WithNumber("PacketSize should be > ", 128) gives "PacketSize should be > 128".
    return std::string(sentence) + std::to_string(number);
}

// Calls an internal call whose result is not needed. The static call site is built once per place
// of use, and inside a template once per instantiation. For an instance call, the owner is the
// first argument and part of the signature, but it is not included in count. The do/while makes
// the macro a single statement.
#define QUARN_PYLN_CALL(Owner, name, count, Signature, ...)                                                    \
    do                                                                                                         \
    {                                                                                                          \
        static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<Owner>, name, count);              \
        site(__VA_ARGS__);                                                                                     \
    } while (0)
// The same for a call with a result: a lambda lets the static site and the return value stand
// inside an expression.
#define QUARN_PYLN_RESULT(Owner, name, count, Signature, ...)                                                  \
    [&] {                                                                                                      \
        static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<Owner>, name, count);              \
        return site(__VA_ARGS__);                                                                              \
    }()

// ---- ChannelEntry

struct ChannelEntryMembers : ChannelEntry
{
    // The three constructors set up an entry whose memory has just been allocated. This one and
    // ctorQos leave m_InSharedOrderGroup as the allocation gave it.
    void ctor() { m_Qos = QosType(0); }
    void ctorQos(QosType qos) { m_Qos = qos; }
    void ctorCopy(ChannelEntry* source)
    {
        // The parameter name reported is that of the script's constructor, "channel".
        // ConnectionConfigMembers::ctorCopy also ends up here when the source list holds a null
        // entry.
        if (!source)
            PYLNRaiseArgumentNull("channel");
        m_Qos = source->m_Qos;
        m_InSharedOrderGroup = source->m_InSharedOrderGroup;
    }
    QosType get_Qos() { return m_Qos; }
};

// ---- ConnectionConfig

struct ConnectionConfigMembers : ConnectionConfig
{
    // The defaults a script starts from. They satisfy Validate: 1440 - 128 = 1312, which is
    // greater than the fragment size of 500, and the channel list is empty.
    void ctor()
    {
        m_PacketSize = 1440;
        m_FragmentSize = 500;
        m_ResendTimeout = 1200;
        m_DisconnectTimeout = 2000;
        m_ConnectTimeout = 2000;
        m_MinUpdateTimeout = 10;
        m_PingTimeout = 500;
        m_ReducedPingTimeout = 100;
        m_AllCostTimeout = 20;
        m_NetworkDropThreshold = 5;
        m_OverflowDropThreshold = 5;
        m_MaxConnectionAttempt = 10;
        m_AckDelay = 33;
        m_SendDelay = 10;
        m_MaxCombinedReliableMessageSize = 100;
        m_MaxCombinedReliableMessageCount = 10;
        m_MaxSentMessageQueueSize = 512;
        m_AcksType = ConnectionAcksType(1);
        m_UsePlatformSpecificProtocols = false;
        // Zero stands for "not chosen": ctorCopy replaces it with a value worked out from the
        // packet size and the minimal update timeout. A configuration that was not copied still
        // shows 0.
        m_InitialBandwidth = 0;
        m_BandwidthPeakFactor = 2.0f;
        m_WebSocketReceiveBufferMaxSize = 0;
        m_UdpSocketReceiveBufferMaxSize = 0;
        // The lists are managed objects too, so they go through Store. Both must exist before the
        // getters, AddChannel or Validate are used, since those read the lists without a null
        // check.
        Store(&m_Channels, NewObject<List<ChannelEntry*>>());
        Store(&m_SharedOrderChannels, NewObject<List<ByteList*>>());
    }
    // Copies the settings so that later changes to the source's numbers or channel entries do not
    // reach the copy. Paths and shared order groups are taken over by reference.
    // HostTopologyMembers::ctor uses this to keep its own default configuration. A field added to
    // ConnectionConfig must be added here too, or copies will lose it.
    void ctorCopy(ConnectionConfig* source)
    {
        Store(&m_Channels, NewObject<List<ChannelEntry*>>());
        Store(&m_SharedOrderChannels, NewObject<List<ByteList*>>());
        // Must come before the first read from source. The object allocated by New is simply left
        // to the collector when this raises.
        if (!source)
            PYLNRaiseArgumentNull("config");
        m_PacketSize = source->m_PacketSize;
        m_FragmentSize = source->m_FragmentSize;
        m_ResendTimeout = source->m_ResendTimeout;
        m_DisconnectTimeout = source->m_DisconnectTimeout;
        m_ConnectTimeout = source->m_ConnectTimeout;
        m_MinUpdateTimeout = source->m_MinUpdateTimeout;
        m_PingTimeout = source->m_PingTimeout;
        m_ReducedPingTimeout = source->m_ReducedPingTimeout;
        m_AllCostTimeout = source->m_AllCostTimeout;
        m_NetworkDropThreshold = source->m_NetworkDropThreshold;
        m_OverflowDropThreshold = source->m_OverflowDropThreshold;
        m_MaxConnectionAttempt = source->m_MaxConnectionAttempt;
        m_AckDelay = source->m_AckDelay;
        m_SendDelay = source->m_SendDelay;
        m_MaxCombinedReliableMessageSize = source->m_MaxCombinedReliableMessageSize;
        m_MaxCombinedReliableMessageCount = source->m_MaxCombinedReliableMessageCount;
        m_MaxSentMessageQueueSize = source->m_MaxSentMessageQueueSize;
        m_AcksType = source->m_AcksType;
        m_UsePlatformSpecificProtocols = source->m_UsePlatformSpecificProtocols;
        m_InitialBandwidth = source->m_InitialBandwidth;
        // Derives the bandwidth when the source left it at 0: one full packet per minimal update
        // interval, scaled from milliseconds to a second. With the defaults this is 1440 * 1000 /
        // 10 = 144000. The largest product, 65535 * 1000, still fits into 32 bits. A timeout of 0
        // gives 0 instead of a division by zero. This has to follow the copying of m_PacketSize
        // and m_MinUpdateTimeout.
        if (m_InitialBandwidth == 0)
            m_InitialBandwidth = m_MinUpdateTimeout == 0 ? 0 : uint32_t(m_PacketSize) * 1000u / m_MinUpdateTimeout;
        m_BandwidthPeakFactor = source->m_BandwidthPeakFactor;
        m_WebSocketReceiveBufferMaxSize = source->m_WebSocketReceiveBufferMaxSize;
        m_UdpSocketReceiveBufferMaxSize = source->m_UdpSocketReceiveBufferMaxSize;
        // The string objects are shared with the source. Managed strings do not change after
        // creation, so sharing the reference is as good as a copy.
        Store(&m_SSLCertFilePath, source->m_SSLCertFilePath);
        Store(&m_SSLPrivateKeyFilePath, source->m_SSLPrivateKeyFilePath);
        Store(&m_SSLCAFilePath, source->m_SSLCAFilePath);
        // Each entry gets a new object, so a later change to an entry of the source leaves the
        // copy alone. The order is kept because a channel's position is its number.
        for (int32_t i = 0; i < source->m_Channels->get_Count(); ++i)
        {
            ChannelEntry* channel = NewObject<ChannelEntry>();
            static_cast<ChannelEntryMembers*>(channel)->ctorCopy(source->m_Channels->get_Item(i));
            m_Channels->Add(channel);
        }
        // The new list holds the same group objects as the source; just the outer list is
        // separate.
        for (int32_t i = 0; i < source->m_SharedOrderChannels->get_Count(); ++i)
            m_SharedOrderChannels->Add(source->m_SharedOrderChannels->get_Item(i));
    }

    uint16_t get_PacketSize() { return m_PacketSize; }
    uint16_t get_FragmentSize() { return m_FragmentSize; }
    uint32_t get_ResendTimeout() { return m_ResendTimeout; }
    uint32_t get_DisconnectTimeout() { return m_DisconnectTimeout; }
    uint32_t get_ConnectTimeout() { return m_ConnectTimeout; }
    uint32_t get_MinUpdateTimeout() { return m_MinUpdateTimeout; }
    uint32_t get_PingTimeout() { return m_PingTimeout; }
    uint32_t get_ReducedPingTimeout() { return m_ReducedPingTimeout; }
    uint32_t get_AllCostTimeout() { return m_AllCostTimeout; }
    uint8_t get_NetworkDropThreshold() { return m_NetworkDropThreshold; }
    uint8_t get_OverflowDropThreshold() { return m_OverflowDropThreshold; }
    uint8_t get_MaxConnectionAttempt() { return m_MaxConnectionAttempt; }
    uint32_t get_AckDelay() { return m_AckDelay; }
    uint32_t get_SendDelay() { return m_SendDelay; }
    uint16_t get_MaxCombinedReliableMessageSize() { return m_MaxCombinedReliableMessageSize; }
    uint16_t get_MaxCombinedReliableMessageCount() { return m_MaxCombinedReliableMessageCount; }
    uint16_t get_MaxSentMessageQueueSize() { return m_MaxSentMessageQueueSize; }
    ConnectionAcksType get_AcksType() { return m_AcksType; }
    bool get_UsePlatformSpecificProtocols() { return m_UsePlatformSpecificProtocols; }
    uint32_t get_InitialBandwidth() { return m_InitialBandwidth; }
    float get_BandwidthPeakFactor() { return m_BandwidthPeakFactor; }
    uint16_t get_WebSocketReceiveBufferMaxSize() { return m_WebSocketReceiveBufferMaxSize; }
    uint32_t get_UdpSocketReceiveBufferMaxSize() { return m_UdpSocketReceiveBufferMaxSize; }
    KavexString* get_SSLCertFilePath() { return m_SSLCertFilePath; }
    KavexString* get_SSLPrivateKeyFilePath() { return m_SSLPrivateKeyFilePath; }
    KavexString* get_SSLCAFilePath() { return m_SSLCAFilePath; }
    // Counts the entries actually in the list. AddChannel hands out the numbers 0 to this count
    // minus 1.
    int32_t get_ChannelCount() { return m_Channels->get_Count(); }
    int32_t get_SharedOrderChannelCount() { return m_SharedOrderChannels->get_Count(); }
    // Returns the live list, not a copy. A script that adds to it directly bypasses the limit in
    // AddChannel, which is one reason why Validate counts the channels again.
    List<ChannelEntry*>* get_Channels() { return m_Channels; }
    // The group itself: scripts have no operation that changes it.
    ByteList* GetSharedOrderChannels(uint8_t index)
    {
        // The index is an unsigned byte, so the upper bound is the only one to test. With two
        // groups, 0 and 1 are valid and 2 raises.
        if (index >= m_SharedOrderChannels->get_Count())
            PYLNRaiseOutOfRange("requested index greater than maximum shared order channels count");
        return m_SharedOrderChannels->get_Item(index);
    }
};

// ---- HostTopology

struct HostTopologyMembers : HostTopology
{
    // The parameterless constructor, also the first step of the full one. It sets the pool sizes
    // and creates the list of special connections but no default configuration. A topology left in
    // that state is refused when HostTopologyInternal builds its record from it.
    void ctorEmpty()
    {
        m_ReceivedMessagePoolSize = 1024;
        m_SentMessagePoolSize = 1024;
        m_MessagePoolSizeGrowthFactor = 0.75f;
        Store(&m_SpecialConnections, NewObject<List<ConnectionConfig*>>());
    }
    // Accepts 1 to 65534 default connections. The checks run in a fixed order, null configuration,
    // connection count, then the configuration's own rules, so a script with several mistakes
    // hears of the first one.
    void ctor(ConnectionConfig* defaultConfig, int32_t maxDefaultConnections)
    {
        // Runs first so that the list and pool sizes are in place before any check can raise.
        ctorEmpty();
        if (!defaultConfig)
            PYLNRaiseArgumentNull("defaultConfig");
        if (maxDefaultConnections <= 0)
            PYLNRaiseOutOfRange("maxDefaultConnections", "Number of connections should be > 0");
        if (maxDefaultConnections >= 65535)
            PYLNRaiseOutOfRange("maxDefaultConnections", "Number of connections should be < 65535");
        // Validated before the copy is made, so the stored default configuration has met the
        // packet, fragment and channel rules.
        ConnectionConfig::Validate(defaultConfig);
        // Keeps a copy: what the script later changes on its own configuration does not alter this
        // topology. The copy is also where a bandwidth of 0 is replaced by the derived value.
        Store(&m_DefConfig, ConnectionConfig::New(defaultConfig));
        m_MaxDefConnections = maxDefaultConnections;
    }
    ConnectionConfig* get_DefaultConfig() { return m_DefConfig; }
    int32_t get_MaxDefaultConnections() { return m_MaxDefConnections; }
    // The live list. Its positions count from 0, unlike the index GetSpecialConnectionConfig
    // takes.
    List<ConnectionConfig*>* get_SpecialConnectionConfigs() { return m_SpecialConnections; }
    int32_t get_SpecialConnectionConfigsCount() { return m_SpecialConnections->get_Count(); }
    uint16_t get_ReceivedMessagePoolSize() { return m_ReceivedMessagePoolSize; }
    uint16_t get_SentMessagePoolSize() { return m_SentMessagePoolSize; }
    float get_MessagePoolSizeGrowthFactor() { return m_MessagePoolSizeGrowthFactor; }
};

// ---- GlobalConfig

struct GlobalConfigMembers : GlobalConfig
{
    // The defaults of the transport-wide settings. The single worker thread passes the pool check
    // in GlobalConfigInternalMembers::ctor without a warning. The callbacks are not touched, so
    // NetworkTransport.Init sets one only if a script assigned it.
    void ctor()
    {
        m_ThreadAwakeTimeout = 1;
        m_ReactorModel = ReactorModel(0);
        m_ReactorMaximumReceivedMessages = 1024;
        m_ReactorMaximumSentMessages = 1024;
        m_MaxPacketSize = 2000;
        m_MaxHosts = 16;
        m_ThreadPoolSize = 1;
        m_MinTimerTimeout = 1;
        m_MaxTimerTimeout = 12000;
        m_MinNetSimulatorTimeout = 1;
        m_MaxNetSimulatorTimeout = 12000;
    }
    uint32_t get_ThreadAwakeTimeout() { return m_ThreadAwakeTimeout; }
    ReactorModel get_ReactorModel() { return m_ReactorModel; }
    uint16_t get_ReactorMaximumReceivedMessages() { return m_ReactorMaximumReceivedMessages; }
    uint16_t get_ReactorMaximumSentMessages() { return m_ReactorMaximumSentMessages; }
    uint16_t get_MaxPacketSize() { return m_MaxPacketSize; }
    uint16_t get_MaxHosts() { return m_MaxHosts; }
    uint8_t get_ThreadPoolSize() { return m_ThreadPoolSize; }
    uint32_t get_MinTimerTimeout() { return m_MinTimerTimeout; }
    uint32_t get_MaxTimerTimeout() { return m_MaxTimerTimeout; }
    uint32_t get_MinNetSimulatorTimeout() { return m_MinNetSimulatorTimeout; }
    uint32_t get_MaxNetSimulatorTimeout() { return m_MaxNetSimulatorTimeout; }
    System::ActionInt32Int32* get_ConnectionReadyForSend() { return m_ConnectionReadyForSend; }
    // A delegate is a managed object, so the reference needs the write barrier. Nothing is sent to
    // the transport here: the callback is handed over when this configuration is passed to Init.
    void set_ConnectionReadyForSend(System::ActionInt32Int32* callback) { Store(&m_ConnectionReadyForSend, callback); }
    System::ActionInt32* get_NetworkEventAvailable() { return m_NetworkEventAvailable; }
    void set_NetworkEventAvailable(System::ActionInt32* callback) { Store(&m_NetworkEventAvailable, callback); }
};

// Plain values with no range check on this side; ConnectionSimulatorConfigInternal passes them to
// the native record in one call.
struct ConnectionSimulatorConfigMembers : ConnectionSimulatorConfig
{
    void ctor(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay, float packetLoss)
    {
        m_OutMinDelay = outMinDelay;
        m_OutAvgDelay = outAvgDelay;
        m_InMinDelay = inMinDelay;
        m_InAvgDelay = inAvgDelay;
        m_PacketLossPercentage = packetLoss;
    }
    // Owns nothing native.
    void Dispose() {}
};

// ---- The owners

struct ConnectionConfigInternalMembers : ConnectionConfigInternal
{
    void SetPath(const char* name, KavexString* path, const char* sentence)
    {
        // A path that the script left null is not sent, so the native record keeps whatever it was
        // created with.
        if (!path)
            return;
        const int32_t result = QUARN_PYLN_RESULT(ConnectionConfigInternal, name, 1, int32_t(ConnectionConfigInternal*, KavexString*), this, path);
        if (result != 0)
            PYLNRaiseOutOfRange(WithNumber(sentence, result));
    }
    // Builds the native record in stages: create it, set the packet size, send the plain settings
    // and paths, add the channels, then group them. After the record exists, a raise on the way
    // does not lose it, because m_Ptr is already stored and the finalizer will release it.
    void ctor(ConnectionConfig* config)
    {
        // Also the place where a topology without a default configuration is caught, with "config"
        // as the parameter name.
        if (!config)
            PYLNRaiseArgumentNull("config");
        // Must come before every instance call below: they are given this object, and its first
        // field is the handle of the record to change.
        m_Ptr = QUARN_PYLN_RESULT(ConnectionConfigInternal, "InternalCreate", 0, void*());
        // The one plain number whose native setter can refuse: false means that the transport did
        // not take the packet size. The exception ends the construction before any other setting
        // is sent.
        if (!QUARN_PYLN_RESULT(ConnectionConfigInternal, "SetPacketSize", 1, bool(ConnectionConfigInternal*, uint16_t), this, config->m_PacketSize))
            PYLNRaiseOutOfRange("PacketSize is too small");
        using Self = ConnectionConfigInternal;
        // The native setters take the same widths as the managed fields, so values pass unchanged.
        // A setting added to ConnectionConfig needs a line here and an InternalCall entry in the
        // registration, otherwise the transport will not learn of it.
        QUARN_PYLN_CALL(Self, "set_FragmentSize", 1, void(Self*, uint16_t), this, config->m_FragmentSize);
        QUARN_PYLN_CALL(Self, "set_ResendTimeout", 1, void(Self*, uint32_t), this, config->m_ResendTimeout);
        QUARN_PYLN_CALL(Self, "set_DisconnectTimeout", 1, void(Self*, uint32_t), this, config->m_DisconnectTimeout);
        QUARN_PYLN_CALL(Self, "set_ConnectTimeout", 1, void(Self*, uint32_t), this, config->m_ConnectTimeout);
        QUARN_PYLN_CALL(Self, "set_MinUpdateTimeout", 1, void(Self*, uint32_t), this, config->m_MinUpdateTimeout);
        QUARN_PYLN_CALL(Self, "set_PingTimeout", 1, void(Self*, uint32_t), this, config->m_PingTimeout);
        QUARN_PYLN_CALL(Self, "set_ReducedPingTimeout", 1, void(Self*, uint32_t), this, config->m_ReducedPingTimeout);
        QUARN_PYLN_CALL(Self, "set_AllCostTimeout", 1, void(Self*, uint32_t), this, config->m_AllCostTimeout);
        QUARN_PYLN_CALL(Self, "set_NetworkDropThreshold", 1, void(Self*, uint8_t), this, config->m_NetworkDropThreshold);
        QUARN_PYLN_CALL(Self, "set_OverflowDropThreshold", 1, void(Self*, uint8_t), this, config->m_OverflowDropThreshold);
        QUARN_PYLN_CALL(Self, "set_MaxConnectionAttempt", 1, void(Self*, uint8_t), this, config->m_MaxConnectionAttempt);
        QUARN_PYLN_CALL(Self, "set_AckDelay", 1, void(Self*, uint32_t), this, config->m_AckDelay);
        QUARN_PYLN_CALL(Self, "set_SendDelay", 1, void(Self*, uint32_t), this, config->m_SendDelay);
        QUARN_PYLN_CALL(Self, "set_MaxCombinedReliableMessageSize", 1, void(Self*, uint16_t), this, config->m_MaxCombinedReliableMessageSize);
        QUARN_PYLN_CALL(Self, "set_MaxCombinedReliableMessageCount", 1, void(Self*, uint16_t), this, config->m_MaxCombinedReliableMessageCount);
        QUARN_PYLN_CALL(Self, "set_MaxSentMessageQueueSize", 1, void(Self*, uint16_t), this, config->m_MaxSentMessageQueueSize);
        // The enumeration has 32 bits in the managed record, while the internal call is declared
        // with a byte; the explicit cast narrows it.
        QUARN_PYLN_CALL(Self, "set_AcksType", 1, void(Self*, uint8_t), this, uint8_t(config->m_AcksType));
        QUARN_PYLN_CALL(Self, "set_UsePlatformSpecificProtocols", 1, void(Self*, bool), this, config->m_UsePlatformSpecificProtocols);
        // Carries the derived value when the configuration went through the copy constructor, as a
        // topology's default configuration has.
        QUARN_PYLN_CALL(Self, "set_InitialBandwidth", 1, void(Self*, uint32_t), this, config->m_InitialBandwidth);
        QUARN_PYLN_CALL(Self, "set_BandwidthPeakFactor", 1, void(Self*, float), this, config->m_BandwidthPeakFactor);
        QUARN_PYLN_CALL(Self, "set_WebSocketReceiveBufferMaxSize", 1, void(Self*, uint16_t), this, config->m_WebSocketReceiveBufferMaxSize);
        QUARN_PYLN_CALL(Self, "set_UdpSocketReceiveBufferMaxSize", 1, void(Self*, uint32_t), this, config->m_UdpSocketReceiveBufferMaxSize);
        SetPath("SetSSLCertFilePath", config->m_SSLCertFilePath, "SSLCertFilePath cannot be longer than ");
        SetPath("SetSSLPrivateKeyFilePath", config->m_SSLPrivateKeyFilePath, "SSLPrivateKeyFilePath cannot be longer than ");
        SetPath("SetSSLCAFilePath", config->m_SSLCAFilePath, "SSLCAFilePath cannot be longer than ");
        // Channels are added in list order, so that the transport meets them in the same order in
        // which AddChannel numbered them for the script.
        for (int32_t i = 0; i < config->m_Channels->get_Count(); ++i)
            QUARN_PYLN_RESULT(Self, "AddChannel", 1, uint8_t(Self*, int32_t), this, int32_t(config->m_Channels->get_Item(i)->m_Qos));
        // Groups come after the loop above because they refer to channels by number, and those
        // channels have to be in the record first.
        for (int32_t i = 0; i < config->m_SharedOrderChannels->get_Count(); ++i)
        {
            ByteList* group = config->m_SharedOrderChannels->get_Item(i);
            // A null group is treated like an empty one: an array of length 0 is sent for it.
            const int32_t count = group ? group->get_Count() : 0;
            // The internal call takes a byte array, not a list, so every group is copied into an
            // array of exactly its own length. A group holding 0 and 2 becomes an array of two
            // bytes.
            auto* ids = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(count)));
            for (int32_t j = 0; j < count; ++j)
                (*ids)[j] = group->get_Item(j);
            QUARN_PYLN_RESULT(Self, "MakeChannelsSharedOrder", 1, bool(Self*, ByteArray*), this, ids);
        }
    }
    // The collector's way to the same release as an explicit Dispose. Whichever comes second finds
    // m_Ptr empty and does nothing.
    void Finalize() { Dispose(); }
};

struct HostTopologyInternalMembers : HostTopologyInternal
{
    // Creates the native topology from the default configuration, then adds the special ones, then
    // sets the pool sizes. It relies on New, copying and Validate having been done on the managed
    // side where they apply; the default configuration may still be null here and raises in the
    // next step.
    void ctor(HostTopology* topology)
    {
        if (!topology)
            PYLNRaiseArgumentNull("topology");
        using Self = HostTopologyInternal;
        // A temporary owner: it turns the default configuration into a native record that the
        // creating call can read.
        ConnectionConfigInternal* defaults = ConnectionConfigInternal::New(topology->m_DefConfig);
        // The handle is stored at once, so an exception while a special configuration is converted
        // leaves a topology record that the finalizer can still free.
        m_Ptr = QUARN_PYLN_RESULT(Self, "InternalCreate", 2, void*(ConnectionConfigInternal*, int32_t), defaults, topology->m_MaxDefConnections);
        // The topology keeps copies: the configurations' records go at once
        // rather than waiting for the collector.
        defaults->Dispose();
        const int32_t specials = topology->m_SpecialConnections->get_Count();
        // Runs from 1 to the count inclusive because GetSpecialConnectionConfig counts from 1.
        // With two entries, i is 1 and 2, reading list positions 0 and 1. The order of adding
        // follows the list.
        for (int32_t i = 1; i <= specials; ++i)
        {
            ConnectionConfigInternal* special = ConnectionConfigInternal::New(topology->GetSpecialConnectionConfig(i));
            QUARN_PYLN_RESULT(Self, "AddSpecialConnectionConfig", 1, uint16_t(Self*, ConnectionConfigInternal*), this, special);
            // Released inside the loop, so no more than one temporary configuration record of this
            // loop is alive at a time.
            special->Dispose();
        }
        // Sent after creation because InternalCreate takes just the default configuration and its
        // connection count.
        QUARN_PYLN_CALL(Self, "set_ReceivedMessagePoolSize", 1, void(Self*, uint16_t), this, topology->m_ReceivedMessagePoolSize);
        QUARN_PYLN_CALL(Self, "set_SentMessagePoolSize", 1, void(Self*, uint16_t), this, topology->m_SentMessagePoolSize);
        QUARN_PYLN_CALL(Self, "set_MessagePoolSizeGrowthFactor", 1, void(Self*, float), this, topology->m_MessagePoolSizeGrowthFactor);
    }
    void Finalize() { Dispose(); }
};

struct GlobalConfigInternalMembers : GlobalConfigInternal
{
    // Sends the global settings to a new native record, one setter each. The null check stands
    // before InternalCreate, so a missing configuration creates nothing. The pool size is checked
    // later, with the record already made; if it raises, the finalizer does the release.
    void ctor(GlobalConfig* config)
    {
        if (!config)
            PYLNRaiseArgumentNull("config");
        using Self = GlobalConfigInternal;
        m_Ptr = QUARN_PYLN_RESULT(Self, "InternalCreate", 0, void*());
        QUARN_PYLN_CALL(Self, "set_ThreadAwakeTimeout", 1, void(Self*, uint32_t), this, config->m_ThreadAwakeTimeout);
        // Narrowed to the byte that the internal call is declared with; the managed enumeration
        // has 32 bits.
        QUARN_PYLN_CALL(Self, "set_ReactorModel", 1, void(Self*, uint8_t), this, uint8_t(config->m_ReactorModel));
        QUARN_PYLN_CALL(Self, "set_ReactorMaximumReceivedMessages", 1, void(Self*, uint16_t), this, config->m_ReactorMaximumReceivedMessages);
        QUARN_PYLN_CALL(Self, "set_ReactorMaximumSentMessages", 1, void(Self*, uint16_t), this, config->m_ReactorMaximumSentMessages);
        QUARN_PYLN_CALL(Self, "set_MaxPacketSize", 1, void(Self*, uint16_t), this, config->m_MaxPacketSize);
        QUARN_PYLN_CALL(Self, "set_MaxHosts", 1, void(Self*, uint16_t), this, config->m_MaxHosts);
        // Accepts 1 to 254. This is the first place where the value is tested.
        if (config->m_ThreadPoolSize == 0 || config->m_ThreadPoolSize == 255)
            PYLNRaiseOutOfRange("Worker pool size should be >= 1 && < 255");
        // A request for 2 to 254 workers is not an error. A size of 4, for example, logs this
        // warning and initialisation carries on with one worker; the script's own record still
        // says 4.
        if (config->m_ThreadPoolSize > 1)
            QuarnEngine::DebugLogWarning(KavexStringNew("Worker pool size can be > 1 only on platforms with several network workers; "
                                                        "a pool of one worker is used"),
                                         nullptr);
        // The native worker pool always has one thread.
        QUARN_PYLN_CALL(Self, "set_ThreadPoolSize", 1, void(Self*, uint8_t), this, uint8_t(1));
        // The timer limits are sent as they are; whether the minimum lies below the maximum is not
        // tested here.
        QUARN_PYLN_CALL(Self, "set_MinTimerTimeout", 1, void(Self*, uint32_t), this, config->m_MinTimerTimeout);
        QUARN_PYLN_CALL(Self, "set_MaxTimerTimeout", 1, void(Self*, uint32_t), this, config->m_MaxTimerTimeout);
        QUARN_PYLN_CALL(Self, "set_MinNetSimulatorTimeout", 1, void(Self*, uint32_t), this, config->m_MinNetSimulatorTimeout);
        QUARN_PYLN_CALL(Self, "set_MaxNetSimulatorTimeout", 1, void(Self*, uint32_t), this, config->m_MaxNetSimulatorTimeout);
    }
    void Finalize() { Dispose(); }
};

struct ConnectionSimulatorConfigInternalMembers : ConnectionSimulatorConfigInternal
{
    // Unlike the other owners, the record gets its five values at creation and there are no
    // setters. The values must follow the order of the registered signature: outgoing minimum and
    // average, incoming minimum and average, then packet loss.
    void ctor(ConnectionSimulatorConfig* config)
    {
        if (!config)
            PYLNRaiseArgumentNull("config");
        m_Ptr = QUARN_PYLN_RESULT(ConnectionSimulatorConfigInternal, "InternalCreate", 5, void*(int32_t, int32_t, int32_t, int32_t, float),
                                  config->m_OutMinDelay, config->m_OutAvgDelay, config->m_InMinDelay, config->m_InAvgDelay,
                                  config->m_PacketLossPercentage);
    }
    void Finalize() { Dispose(); }
};

// Frees the owner's record once.
template <class Owner>
void ReleaseOwner(Owner* owner)
{
    // Nothing to do when the record was released before, or when the constructor raised before it
    // stored a handle. This is what allows Dispose and the finalizer both to run on one owner.
    if (!owner->m_Ptr)
        return;
    void* record = owner->m_Ptr;
    // Cleared before the record is destroyed, so the owner does not hold a handle to freed memory,
    // and a further Dispose stops at the test above.
    owner->m_Ptr = nullptr;
    // A static internal call that takes the bare handle and not the owner, whose own field is
    // already null at this point. Every owner class registers its own InternalDestroy under this
    // name.
    QUARN_PYLN_CALL(Owner, "InternalDestroy", 1, void(void*), record);
}
} // namespace

// ---- Exceptions

namespace QuarnEngine::Networking
{
// The one-argument form follows the managed constructor, whose single string is a parameter name.
// The whole sentence therefore appears behind "Parameter name: " in the message and is also what a
// script reads from the exception's ParamName.
void PYLNRaiseOutOfRange(const std::string& text)
{
    const std::string message = "Specified argument was out of the range of valid values.\nParameter name: " + text;
    KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentOutOfRangeException", message.c_str());
    // The helper that creates the exception takes a message alone, so the parameter name is stored
    // in its field afterwards, with the write barrier because both are managed objects.
    KavexGCWriteBarrier(&static_cast<System::ArgumentException*>(exception)->m_ParamName, KavexStringNew(text.c_str()));
    KavexRaiseException(exception);
}

void PYLNRaiseOutOfRange(const char* parameter, const char* message)
{
    // Message first, parameter name on a second line: "Number of connections should be > 0", then
    // "Parameter name: maxDefaultConnections".
    const std::string text = std::string(message) + "\nParameter name: " + parameter;
    KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentOutOfRangeException", text.c_str());
    KavexGCWriteBarrier(&static_cast<System::ArgumentException*>(exception)->m_ParamName, KavexStringNew(parameter));
    // Does not return, as the declaration promises. Callers rely on that and go on after a failed
    // check without a return or an else.
    KavexRaiseException(exception);
}

void PYLNRaiseArgumentNull(const char* parameter)
{
    KavexRaiseException(KavexGetArgumentNullException(parameter));
}

void PYLNRaiseArgument(const std::string& message)
{
    CorlibRaise("ArgumentException", message.c_str());
}

void PYLNRaiseInvalidOperation(const std::string& message)
{
    CorlibRaise("InvalidOperationException", message.c_str());
}

void PYLNModuleSetPlatformForTests(int32_t platform)
{
    // Stays in force for the whole process until it is set again, so a test has to restore the
    // negative value itself.
    gPlatformForTests = platform;
}

int32_t PYLNModulePlatform()
{
    // The override wins over the player's platform, and with it the internal call is not made at
    // all.
    if (gPlatformForTests >= 0)
        return gPlatformForTests;
    // The call site is built once, but the platform itself is asked for on every call.
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<QuarnEngine::Application>, "get_platform", 0);
    return site();
}

// ---- ConnectionConfig

ConnectionConfig* ConnectionConfig::New()
{
    // Allocation and construction are separate steps. The cast to the Members type is there to
    // reach the constructor body; that type adds functions and no fields, so the object's layout
    // is the same.
    ConnectionConfig* config = NewObject<ConnectionConfig>();
    static_cast<ConnectionConfigMembers*>(config)->ctor();
    return config;
}

ConnectionConfig* ConnectionConfig::New(ConnectionConfig* source)
{
    // The object is allocated before ctorCopy tests the source, so a null source raises from
    // inside the constructor.
    ConnectionConfig* config = NewObject<ConnectionConfig>();
    static_cast<ConnectionConfigMembers*>(config)->ctorCopy(source);
    return config;
}

// Appends a channel and returns its number, which is its position in the list. Both checks come
// before anything is allocated or added, so a refused call leaves the configuration as it was.
uint8_t ConnectionConfig::AddChannel(QosType qos)
{
    // Refuses the call when 254 channels are present. The highest number handed out is therefore
    // 253, which fits the byte that is returned.
    if (m_Channels->get_Count() >= kMaxChannels)
        PYLNRaiseOutOfRange("Channels number should be less than 255");
    // A script can cast any integer to the enumeration, so both ends are tested: 0 to 10 pass, -1
    // and 11 raise with the number in the message.
    if (int32_t(qos) < 0 || int32_t(qos) >= kQosTypeCount)
        PYLNRaiseOutOfRange(WithNumber("requested qos type doesn't exist: ", int32_t(qos)));
    ChannelEntry* channel = NewObject<ChannelEntry>();
    static_cast<ChannelEntryMembers*>(channel)->ctorQos(qos);
    m_Channels->Add(channel);
    // Computed after the entry was added: the first channel gives 1 - 1 = 0, the 254th gives 253.
    return uint8_t(m_Channels->get_Count() - 1);
}

QosType ConnectionConfig::GetChannel(uint8_t id)
{
    // With three channels, 0 to 2 are valid and 3 raises. The byte type rules out negative
    // numbers.
    if (id >= m_Channels->get_Count())
        PYLNRaiseOutOfRange("requested index greater than maximum channels count");
    return m_Channels->get_Item(id)->m_Qos;
}

void ConnectionConfig::set_MinUpdateTimeout(uint32_t value)
{
    // Besides being a time interval, the value is the divisor when ctorCopy derives the initial
    // bandwidth, so 0 would leave that bandwidth at 0.
    if (value == 0)
        PYLNRaiseOutOfRange("Minimal update timeout should be > 0");
    m_MinUpdateTimeout = value;
}

void ConnectionConfig::set_UsePlatformSpecificProtocols(bool value)
{
    // The platform is asked for only when the option is being switched on; switching it off is
    // accepted everywhere. Where the platform does not match, the old value stays, because the
    // exception comes before the assignment.
    if (value && PYLNModulePlatform() != kPlatformWithSpecificProtocols)
        PYLNRaiseOutOfRange("Platform specific protocols are not supported on this platform");
    m_UsePlatformSpecificProtocols = value;
}

// Checks the rules that hold between settings and therefore can't be tested by one setter.
// HostTopologyMembers::ctor calls it before copying its default configuration, and scripts can
// call it as a static method. It changes nothing.
void ConnectionConfig::Validate(ConnectionConfig* config)
{
    if (!config)
        PYLNRaiseArgumentNull("config");
    // A size of 127 raises here, and 128 gets past. It then fails the fragment rule below, where
    // 128 - 128 = 0 is not greater than any fragment size, so the smallest packet size that passes
    // both is 129, with a fragment size of 0.
    if (config->m_PacketSize < kMinPacketSize)
        PYLNRaiseOutOfRange(WithNumber("PacketSize should be > ", kMinPacketSize));
    // A fragment has to leave at least 129 bytes of the packet to other content. For a packet of
    // 1440 the difference is 1312: a fragment of 1311 passes, 1312 raises. The subtraction is done
    // on signed 32-bit values, and the check above keeps it from going below 0.
    if (int32_t(config->m_PacketSize) - kMinPacketSize <= int32_t(config->m_FragmentSize))
        PYLNRaiseOutOfRange(WithNumber("FragmentSize should be < PacketSize - ", kMinPacketSize));
    // Repeats the limit of AddChannel, since entries can also enter the list through get_Channels.
    // Exactly 254 channels are allowed.
    if (config->m_Channels->get_Count() > kMaxChannels)
        PYLNRaiseOutOfRange("Channels number should be less than 255");
}

// ---- HostTopology

HostTopology* HostTopology::New(ConnectionConfig* defaultConfig, int32_t maxDefaultConnections)
{
    // An exception from the constructor leaves this function without a result; the half-built
    // topology is not handed out and goes to the collector.
    HostTopology* topology = NewObject<HostTopology>();
    static_cast<HostTopologyMembers*>(topology)->ctor(defaultConfig, maxDefaultConnections);
    return topology;
}

int32_t HostTopology::AddSpecialConnectionConfig(ConnectionConfig* config)
{
    m_SpecialConnections->Add(config);
    // The new count is the index for GetSpecialConnectionConfig: the first configuration added
    // gets 1, the second 2. Index 0 is thus left free and is refused there.
    return m_SpecialConnections->get_Count();
}

ConnectionConfig* HostTopology::GetSpecialConnectionConfig(int32_t index)
{
    // Indices start at 1, so 0 is refused, and the count itself is the last valid index. With two
    // entries, 2 is valid and 3 raises.
    if (index == 0 || index > m_SpecialConnections->get_Count())
        PYLNRaiseArgument("special configuration index is out of valid range");
    // Turns the one-based index into a list position: index 1 reads position 0.
    return m_SpecialConnections->get_Item(index - 1);
}

GlobalConfig* GlobalConfig::New()
{
    GlobalConfig* config = NewObject<GlobalConfig>();
    static_cast<GlobalConfigMembers*>(config)->ctor();
    return config;
}

void GlobalConfig::set_ThreadAwakeTimeout(uint32_t value)
{
    // Refused before the field changes, so the previous timeout stays in force after the
    // exception.
    if (value == 0)
        PYLNRaiseOutOfRange("Minimal thread awake timeout should be > 0");
    m_ThreadAwakeTimeout = value;
}

ConnectionSimulatorConfig* ConnectionSimulatorConfig::New(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay,
                                                          float packetLoss)
{
    ConnectionSimulatorConfig* config = NewObject<ConnectionSimulatorConfig>();
    // Five arguments, the first four of one type: the order outgoing minimum, outgoing average,
    // incoming minimum, incoming average has to be kept by hand.
    static_cast<ConnectionSimulatorConfigMembers*>(config)->ctor(outMinDelay, outAvgDelay, inMinDelay, inAvgDelay, packetLoss);
    return config;
}

// ---- The owners

ConnectionConfigInternal* ConnectionConfigInternal::New(ConnectionConfig* config)
{
    // The owner must be released with Dispose once the transport has read the record. If that is
    // missed, the native memory stays until the collector runs the finalizer.
    ConnectionConfigInternal* owner = NewObject<ConnectionConfigInternal>();
    static_cast<ConnectionConfigInternalMembers*>(owner)->ctor(config);
    return owner;
}

void ConnectionConfigInternal::Dispose()
{
    // The four owners share one template; the type of this selects the class whose InternalDestroy
    // is called.
    ReleaseOwner(this);
}

HostTopologyInternal* HostTopologyInternal::New(HostTopology* topology)
{
    // While this constructor runs, it creates and releases the owners of its configurations
    // itself, so the caller has just the topology's owner to dispose of.
    HostTopologyInternal* owner = NewObject<HostTopologyInternal>();
    static_cast<HostTopologyInternalMembers*>(owner)->ctor(topology);
    return owner;
}

void HostTopologyInternal::Dispose()
{
    ReleaseOwner(this);
}

GlobalConfigInternal* GlobalConfigInternal::New(GlobalConfig* config)
{
    // The settings are read at this moment: changes a script makes to its GlobalConfig afterwards
    // do not reach the native record.
    GlobalConfigInternal* owner = NewObject<GlobalConfigInternal>();
    static_cast<GlobalConfigInternalMembers*>(owner)->ctor(config);
    return owner;
}

void GlobalConfigInternal::Dispose()
{
    ReleaseOwner(this);
}

ConnectionSimulatorConfigInternal* ConnectionSimulatorConfigInternal::New(ConnectionSimulatorConfig* config)
{
    ConnectionSimulatorConfigInternal* owner = NewObject<ConnectionSimulatorConfigInternal>();
    // The null check lies in the constructor, so callers such as ConnectWithSimulator can pass the
    // script's argument straight on.
    static_cast<ConnectionSimulatorConfigInternalMembers*>(owner)->ctor(config);
    return owner;
}

void ConnectionSimulatorConfigInternal::Dispose()
{
    ReleaseOwner(this);
}
} // namespace QuarnEngine::Networking

#undef QUARN_PYLN_CALL
#undef QUARN_PYLN_RESULT

// ---- Registration

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<ChannelEntry*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Marks this class as an instance of the generic list definition. The closed list types
    // registered here carry the same script name, "List`1", and differ in their C++ element type,
    // so every list type used by the records needs an entry of its own.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ByteList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<ByteList*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<ConnectionConfig*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "QosType", QosType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ConnectionAcksType", ConnectionAcksType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ReactorModel", ReactorModel, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ChannelEntry", ChannelEntry, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The quoted names are those the runtime knows the fields by, and they may differ from the C++
    // names, as here. Renaming a C++ member is harmless, while changing the string alters what
    // scripts and serialization see.
    kx.Field("Qos", &Self::m_Qos, kKavexFieldPublic);
    // The name form that the C# compiler gives to the hidden field of an automatic property.
    kx.Field("<InSharedOrderGroup>k__BackingField", &Self::m_InSharedOrderGroup, kKavexFieldPrivate);
    // The three constructors share the name ".ctor" and are told apart by their parameters: none,
    // a kind of channel, or another entry.
    kx.Method<&ChannelEntryMembers::ctor>(".ctor");
    kx.Method<&ChannelEntryMembers::ctorQos>(".ctor");
    kx.Method<&ChannelEntryMembers::ctorCopy>(".ctor");
    kx.Method<&ChannelEntryMembers::get_Qos>("get_Qos");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ConnectionConfig", ConnectionConfig, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Every field of the record is listed, private, because scripts go through the getters. A new
    // field has to be registered here as well as added to the struct, both constructors and
    // ConnectionConfigInternalMembers::ctor.
    kx.Field("m_PacketSize", &Self::m_PacketSize, kKavexFieldPrivate);
    kx.Field("m_FragmentSize", &Self::m_FragmentSize, kKavexFieldPrivate);
    kx.Field("m_ResendTimeout", &Self::m_ResendTimeout, kKavexFieldPrivate);
    kx.Field("m_DisconnectTimeout", &Self::m_DisconnectTimeout, kKavexFieldPrivate);
    kx.Field("m_ConnectTimeout", &Self::m_ConnectTimeout, kKavexFieldPrivate);
    kx.Field("m_MinUpdateTimeout", &Self::m_MinUpdateTimeout, kKavexFieldPrivate);
    kx.Field("m_PingTimeout", &Self::m_PingTimeout, kKavexFieldPrivate);
    kx.Field("m_ReducedPingTimeout", &Self::m_ReducedPingTimeout, kKavexFieldPrivate);
    kx.Field("m_AllCostTimeout", &Self::m_AllCostTimeout, kKavexFieldPrivate);
    kx.Field("m_NetworkDropThreshold", &Self::m_NetworkDropThreshold, kKavexFieldPrivate);
    kx.Field("m_OverflowDropThreshold", &Self::m_OverflowDropThreshold, kKavexFieldPrivate);
    kx.Field("m_MaxConnectionAttempt", &Self::m_MaxConnectionAttempt, kKavexFieldPrivate);
    kx.Field("m_AckDelay", &Self::m_AckDelay, kKavexFieldPrivate);
    kx.Field("m_SendDelay", &Self::m_SendDelay, kKavexFieldPrivate);
    kx.Field("m_MaxCombinedReliableMessageSize", &Self::m_MaxCombinedReliableMessageSize, kKavexFieldPrivate);
    kx.Field("m_MaxCombinedReliableMessageCount", &Self::m_MaxCombinedReliableMessageCount, kKavexFieldPrivate);
    kx.Field("m_MaxSentMessageQueueSize", &Self::m_MaxSentMessageQueueSize, kKavexFieldPrivate);
    kx.Field("m_AcksType", &Self::m_AcksType, kKavexFieldPrivate);
    kx.Field("m_UsePlatformSpecificProtocols", &Self::m_UsePlatformSpecificProtocols, kKavexFieldPrivate);
    kx.Field("m_InitialBandwidth", &Self::m_InitialBandwidth, kKavexFieldPrivate);
    kx.Field("m_BandwidthPeakFactor", &Self::m_BandwidthPeakFactor, kKavexFieldPrivate);
    kx.Field("m_WebSocketReceiveBufferMaxSize", &Self::m_WebSocketReceiveBufferMaxSize, kKavexFieldPrivate);
    kx.Field("m_UdpSocketReceiveBufferMaxSize", &Self::m_UdpSocketReceiveBufferMaxSize, kKavexFieldPrivate);
    kx.Field("m_SSLCertFilePath", &Self::m_SSLCertFilePath, kKavexFieldPrivate);
    kx.Field("m_SSLPrivateKeyFilePath", &Self::m_SSLPrivateKeyFilePath, kKavexFieldPrivate);
    kx.Field("m_SSLCAFilePath", &Self::m_SSLCAFilePath, kKavexFieldPrivate);
    kx.Field("m_Channels", &Self::m_Channels, kKavexFieldPrivate);
    kx.Field("m_SharedOrderChannels", &Self::m_SharedOrderChannels, kKavexFieldPrivate);
    // The default constructor and the copy constructor, the same two bodies that the C++ New
    // functions call.
    kx.Method<&ConnectionConfigMembers::ctor>(".ctor");
    kx.Method<&ConnectionConfigMembers::ctorCopy>(".ctor");
    kx.Method<&ConnectionConfigMembers::get_PacketSize>("get_PacketSize");
    kx.Method<&ConnectionConfigMembers::get_FragmentSize>("get_FragmentSize");
    kx.Method<&ConnectionConfigMembers::get_ResendTimeout>("get_ResendTimeout");
    kx.Method<&ConnectionConfigMembers::get_DisconnectTimeout>("get_DisconnectTimeout");
    kx.Method<&ConnectionConfigMembers::get_ConnectTimeout>("get_ConnectTimeout");
    kx.Method<&ConnectionConfigMembers::get_MinUpdateTimeout>("get_MinUpdateTimeout");
    // The checking setters belong to ConnectionConfig itself, not to the Members type, so C++
    // callers and scripts run the same test. Most settings are registered with a getter alone.
    kx.Method<&Self::set_MinUpdateTimeout>("set_MinUpdateTimeout");
    kx.Method<&ConnectionConfigMembers::get_PingTimeout>("get_PingTimeout");
    kx.Method<&ConnectionConfigMembers::get_ReducedPingTimeout>("get_ReducedPingTimeout");
    kx.Method<&ConnectionConfigMembers::get_AllCostTimeout>("get_AllCostTimeout");
    kx.Method<&ConnectionConfigMembers::get_NetworkDropThreshold>("get_NetworkDropThreshold");
    kx.Method<&ConnectionConfigMembers::get_OverflowDropThreshold>("get_OverflowDropThreshold");
    kx.Method<&ConnectionConfigMembers::get_MaxConnectionAttempt>("get_MaxConnectionAttempt");
    kx.Method<&ConnectionConfigMembers::get_AckDelay>("get_AckDelay");
    kx.Method<&ConnectionConfigMembers::get_SendDelay>("get_SendDelay");
    kx.Method<&ConnectionConfigMembers::get_MaxCombinedReliableMessageSize>("get_MaxCombinedReliableMessageSize");
    kx.Method<&ConnectionConfigMembers::get_MaxCombinedReliableMessageCount>("get_MaxCombinedReliableMessageCount");
    kx.Method<&ConnectionConfigMembers::get_MaxSentMessageQueueSize>("get_MaxSentMessageQueueSize");
    kx.Method<&ConnectionConfigMembers::get_AcksType>("get_AcksType");
    kx.Method<&ConnectionConfigMembers::get_UsePlatformSpecificProtocols>("get_UsePlatformSpecificProtocols");
    kx.Method<&Self::set_UsePlatformSpecificProtocols>("set_UsePlatformSpecificProtocols");
    kx.Method<&ConnectionConfigMembers::get_InitialBandwidth>("get_InitialBandwidth");
    kx.Method<&ConnectionConfigMembers::get_BandwidthPeakFactor>("get_BandwidthPeakFactor");
    kx.Method<&ConnectionConfigMembers::get_WebSocketReceiveBufferMaxSize>("get_WebSocketReceiveBufferMaxSize");
    kx.Method<&ConnectionConfigMembers::get_UdpSocketReceiveBufferMaxSize>("get_UdpSocketReceiveBufferMaxSize");
    kx.Method<&ConnectionConfigMembers::get_SSLCertFilePath>("get_SSLCertFilePath");
    kx.Method<&ConnectionConfigMembers::get_SSLPrivateKeyFilePath>("get_SSLPrivateKeyFilePath");
    kx.Method<&ConnectionConfigMembers::get_SSLCAFilePath>("get_SSLCAFilePath");
    kx.Method<&ConnectionConfigMembers::get_ChannelCount>("get_ChannelCount");
    kx.Method<&ConnectionConfigMembers::get_SharedOrderChannelCount>("get_SharedOrderChannelCount");
    kx.Method<&ConnectionConfigMembers::get_Channels>("get_Channels");
    kx.Method<&Self::AddChannel>("AddChannel");
    kx.Method<&Self::GetChannel>("GetChannel");
    kx.Method<&ConnectionConfigMembers::GetSharedOrderChannels>("GetSharedOrderChannels");
    // Static: the configuration is an argument, which is why Validate tests it for null itself.
    kx.StaticMethod<&Self::Validate>("Validate");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "HostTopology", HostTopology, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_DefConfig", &Self::m_DefConfig, kKavexFieldPrivate);
    kx.Field("m_MaxDefConnections", &Self::m_MaxDefConnections, kKavexFieldPrivate);
    kx.Field("m_SpecialConnections", &Self::m_SpecialConnections, kKavexFieldPrivate);
    kx.Field("m_ReceivedMessagePoolSize", &Self::m_ReceivedMessagePoolSize, kKavexFieldPrivate);
    kx.Field("m_SentMessagePoolSize", &Self::m_SentMessagePoolSize, kKavexFieldPrivate);
    kx.Field("m_MessagePoolSizeGrowthFactor", &Self::m_MessagePoolSizeGrowthFactor, kKavexFieldPrivate);
    // Two constructors: with a default configuration and connection count, and the empty one that
    // leaves the default configuration unset.
    kx.Method<&HostTopologyMembers::ctor>(".ctor");
    kx.Method<&HostTopologyMembers::ctorEmpty>(".ctor");
    kx.Method<&HostTopologyMembers::get_DefaultConfig>("get_DefaultConfig");
    kx.Method<&HostTopologyMembers::get_MaxDefaultConnections>("get_MaxDefaultConnections");
    kx.Method<&HostTopologyMembers::get_SpecialConnectionConfigs>("get_SpecialConnectionConfigs");
    kx.Method<&HostTopologyMembers::get_SpecialConnectionConfigsCount>("get_SpecialConnectionConfigsCount");
    // Takes an index from 1, unlike positions in the list that get_SpecialConnectionConfigs
    // returns.
    kx.Method<&Self::GetSpecialConnectionConfig>("GetSpecialConnectionConfig");
    kx.Method<&HostTopologyMembers::get_ReceivedMessagePoolSize>("get_ReceivedMessagePoolSize");
    kx.Method<&HostTopologyMembers::get_SentMessagePoolSize>("get_SentMessagePoolSize");
    kx.Method<&HostTopologyMembers::get_MessagePoolSizeGrowthFactor>("get_MessagePoolSizeGrowthFactor");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "GlobalConfig", GlobalConfig, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_ThreadAwakeTimeout", &Self::m_ThreadAwakeTimeout, kKavexFieldPrivate);
    kx.Field("m_ReactorModel", &Self::m_ReactorModel, kKavexFieldPrivate);
    kx.Field("m_ReactorMaximumReceivedMessages", &Self::m_ReactorMaximumReceivedMessages, kKavexFieldPrivate);
    kx.Field("m_ReactorMaximumSentMessages", &Self::m_ReactorMaximumSentMessages, kKavexFieldPrivate);
    kx.Field("m_MaxPacketSize", &Self::m_MaxPacketSize, kKavexFieldPrivate);
    kx.Field("m_MaxHosts", &Self::m_MaxHosts, kKavexFieldPrivate);
    kx.Field("m_ThreadPoolSize", &Self::m_ThreadPoolSize, kKavexFieldPrivate);
    kx.Field("m_MinTimerTimeout", &Self::m_MinTimerTimeout, kKavexFieldPrivate);
    kx.Field("m_MaxTimerTimeout", &Self::m_MaxTimerTimeout, kKavexFieldPrivate);
    kx.Field("m_MinNetSimulatorTimeout", &Self::m_MinNetSimulatorTimeout, kKavexFieldPrivate);
    kx.Field("m_MaxNetSimulatorTimeout", &Self::m_MaxNetSimulatorTimeout, kKavexFieldPrivate);
    kx.Field("m_ConnectionReadyForSend", &Self::m_ConnectionReadyForSend, kKavexFieldPrivate);
    kx.Field("m_NetworkEventAvailable", &Self::m_NetworkEventAvailable, kKavexFieldPrivate);
    kx.Method<&GlobalConfigMembers::ctor>(".ctor");
    kx.Method<&GlobalConfigMembers::get_ThreadAwakeTimeout>("get_ThreadAwakeTimeout");
    kx.Method<&Self::set_ThreadAwakeTimeout>("set_ThreadAwakeTimeout");
    kx.Method<&GlobalConfigMembers::get_ReactorModel>("get_ReactorModel");
    kx.Method<&GlobalConfigMembers::get_ReactorMaximumReceivedMessages>("get_ReactorMaximumReceivedMessages");
    kx.Method<&GlobalConfigMembers::get_ReactorMaximumSentMessages>("get_ReactorMaximumSentMessages");
    kx.Method<&GlobalConfigMembers::get_MaxPacketSize>("get_MaxPacketSize");
    kx.Method<&GlobalConfigMembers::get_MaxHosts>("get_MaxHosts");
    kx.Method<&GlobalConfigMembers::get_ThreadPoolSize>("get_ThreadPoolSize");
    kx.Method<&GlobalConfigMembers::get_MinTimerTimeout>("get_MinTimerTimeout");
    kx.Method<&GlobalConfigMembers::get_MaxTimerTimeout>("get_MaxTimerTimeout");
    kx.Method<&GlobalConfigMembers::get_MinNetSimulatorTimeout>("get_MinNetSimulatorTimeout");
    kx.Method<&GlobalConfigMembers::get_MaxNetSimulatorTimeout>("get_MaxNetSimulatorTimeout");
    kx.Method<&GlobalConfigMembers::get_ConnectionReadyForSend>("get_ConnectionReadyForSend");
    // The two callbacks can be replaced by scripts at any time before Init; InitWithConfig reads
    // them when it runs.
    kx.Method<&GlobalConfigMembers::set_ConnectionReadyForSend>("set_ConnectionReadyForSend");
    kx.Method<&GlobalConfigMembers::get_NetworkEventAvailable>("get_NetworkEventAvailable");
    kx.Method<&GlobalConfigMembers::set_NetworkEventAvailable>("set_NetworkEventAvailable");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ConnectionSimulatorConfig", ConnectionSimulatorConfig, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Lets scripts use the record in a using statement even though its Dispose has nothing to
    // free.
    kx.Implements<System::IDisposable>();
    kx.Field("m_OutMinDelay", &Self::m_OutMinDelay, kKavexFieldPrivate);
    kx.Field("m_OutAvgDelay", &Self::m_OutAvgDelay, kKavexFieldPrivate);
    kx.Field("m_InMinDelay", &Self::m_InMinDelay, kKavexFieldPrivate);
    kx.Field("m_InAvgDelay", &Self::m_InAvgDelay, kKavexFieldPrivate);
    kx.Field("m_PacketLossPercentage", &Self::m_PacketLossPercentage, kKavexFieldPrivate);
    kx.Method<&ConnectionSimulatorConfigMembers::ctor>(".ctor");
    // Virtual because it fills the slot of the IDisposable interface.
    kx.Method<&ConnectionSimulatorConfigMembers::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ConnectionConfigInternal", ConnectionConfigInternal, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Implements<System::IDisposable>();
    // The handle must remain the first field of the owner, since the transport's side finds the
    // record through it.
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // Static, because no record exists yet when it is called; the constructor stores the returned
    // handle in m_Ptr.
    kx.StaticInternalCall<void*()>("InternalCreate", 0);
    kx.StaticInternalCall<void(void*)>("InternalDestroy", 0);
    // Instance calls are declared here without the owner, while the call sites name it as the
    // first parameter: bool(uint16_t) here is bool(ConnectionConfigInternal*, uint16_t) there. The
    // count given at the call site is 1 in both views.
    kx.InternalCall<uint8_t(int32_t)>("AddChannel", 0);
    // Returns bool, unlike the set_ calls below it, because the transport can refuse the size and
    // the constructor has to know.
    kx.InternalCall<bool(uint16_t)>("SetPacketSize", 0);
    kx.InternalCall<void(uint16_t)>("set_FragmentSize", 0);
    kx.InternalCall<void(uint32_t)>("set_ResendTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_DisconnectTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_ConnectTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_MinUpdateTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_PingTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_ReducedPingTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_AllCostTimeout", 0);
    kx.InternalCall<void(uint8_t)>("set_NetworkDropThreshold", 0);
    kx.InternalCall<void(uint8_t)>("set_OverflowDropThreshold", 0);
    kx.InternalCall<void(uint8_t)>("set_MaxConnectionAttempt", 0);
    kx.InternalCall<void(uint32_t)>("set_AckDelay", 0);
    kx.InternalCall<void(uint32_t)>("set_SendDelay", 0);
    kx.InternalCall<void(uint16_t)>("set_MaxCombinedReliableMessageSize", 0);
    kx.InternalCall<void(uint16_t)>("set_MaxCombinedReliableMessageCount", 0);
    kx.InternalCall<void(uint16_t)>("set_MaxSentMessageQueueSize", 0);
    kx.InternalCall<void(uint8_t)>("set_AcksType", 0);
    kx.InternalCall<void(bool)>("set_UsePlatformSpecificProtocols", 0);
    kx.InternalCall<void(uint32_t)>("set_InitialBandwidth", 0);
    kx.InternalCall<void(float)>("set_BandwidthPeakFactor", 0);
    kx.InternalCall<void(uint16_t)>("set_WebSocketReceiveBufferMaxSize", 0);
    kx.InternalCall<void(uint32_t)>("set_UdpSocketReceiveBufferMaxSize", 0);
    // The path calls return a number: 0 for success, otherwise the value that the exception's
    // sentence ends with.
    kx.InternalCall<int32_t(KavexString*)>("SetSSLCertFilePath", 0);
    kx.InternalCall<int32_t(KavexString*)>("SetSSLPrivateKeyFilePath", 0);
    kx.InternalCall<int32_t(KavexString*)>("SetSSLCAFilePath", 0);
    kx.InternalCall<bool(ByteArray*)>("MakeChannelsSharedOrder", 0);
    kx.Method<&ConnectionConfigInternalMembers::ctor>(".ctor");
    // Registered as virtual for the interface, so both C++ callers and managed code reach the same
    // release.
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    // Virtual so that it takes the place of the base object's finalizer; without it, an owner
    // abandoned by an exception would keep its native record.
    kx.Method<&ConnectionConfigInternalMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "HostTopologyInternal", HostTopologyInternal, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // Takes the owner of the default configuration, not the managed configuration, so that owner
    // has to exist and hold its record during the call.
    kx.StaticInternalCall<void*(ConnectionConfigInternal*, int32_t)>("InternalCreate", 0);
    kx.StaticInternalCall<void(void*)>("InternalDestroy", 0);
    kx.InternalCall<uint16_t(ConnectionConfigInternal*)>("AddSpecialConnectionConfig", 0);
    kx.InternalCall<void(uint16_t)>("set_ReceivedMessagePoolSize", 0);
    kx.InternalCall<void(uint16_t)>("set_SentMessagePoolSize", 0);
    kx.InternalCall<void(float)>("set_MessagePoolSizeGrowthFactor", 0);
    kx.Method<&HostTopologyInternalMembers::ctor>(".ctor");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&HostTopologyInternalMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "GlobalConfigInternal", GlobalConfigInternal, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // Creates a record without arguments; the values follow through the setters below.
    kx.StaticInternalCall<void*()>("InternalCreate", 0);
    kx.StaticInternalCall<void(void*)>("InternalDestroy", 0);
    kx.InternalCall<void(uint32_t)>("set_ThreadAwakeTimeout", 0);
    kx.InternalCall<void(uint8_t)>("set_ReactorModel", 0);
    kx.InternalCall<void(uint16_t)>("set_ReactorMaximumReceivedMessages", 0);
    kx.InternalCall<void(uint16_t)>("set_ReactorMaximumSentMessages", 0);
    kx.InternalCall<void(uint16_t)>("set_MaxPacketSize", 0);
    kx.InternalCall<void(uint16_t)>("set_MaxHosts", 0);
    // Receives 1 whatever pool size the script chose, see GlobalConfigInternalMembers::ctor.
    kx.InternalCall<void(uint8_t)>("set_ThreadPoolSize", 0);
    kx.InternalCall<void(uint32_t)>("set_MinTimerTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_MaxTimerTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_MinNetSimulatorTimeout", 0);
    kx.InternalCall<void(uint32_t)>("set_MaxNetSimulatorTimeout", 0);
    kx.Method<&GlobalConfigInternalMembers::ctor>(".ctor");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&GlobalConfigInternalMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "ConnectionSimulatorConfigInternal", ConnectionSimulatorConfigInternal, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    // Four delays and the loss percentage in one call, which is why this class registers no
    // setters.
    kx.StaticInternalCall<void*(int32_t, int32_t, int32_t, int32_t, float)>("InternalCreate", 0);
    kx.StaticInternalCall<void(void*)>("InternalDestroy", 0);
    kx.Method<&ConnectionSimulatorConfigInternalMembers::ctor>(".ctor");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ConnectionSimulatorConfigInternalMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()
