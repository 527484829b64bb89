/*
 * Connects script calls to the native transport: scripts create configuration records, fill them
 * through setters and pass them to the calls that start the transport or add hosts. A transport
 * call turns its script arguments into native ones with small stack helpers, hands them to the
 * library manager and lets the error helper write the script's error byte as it goes out of scope.
 * Texts are copied for the length of the call, while byte arrays are used in place, so received
 * data lands directly in the script's buffer. Script sizes are checked against the array's real
 * length here.
 */
#include "Modules/PYLN/ScriptBindings/PYLNBindings.h"
#include <cstring>
#include <netinet/in.h>
#include <new>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNLog.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/ScriptBindings/PYLNBindings";
// The address texts the transport hands back: up to 255 characters.
constexpr uint32_t kAddressTextCapacity = 256;

template <class T, class... Args>
T* NewRecord(Args&&... arguments)
{
    // The cast to Args&& forwards each argument as it came, so a temporary is moved and an lvalue
    // such as *config is passed by reference to T's constructor.
    return new (AllocateMemory(sizeof(T), alignof(T), kMemNetwork, 0, kSourceFile, __LINE__)) T(static_cast<Args&&>(arguments)...);
}

// The record arrives as an untyped pointer, so T must be the type NewRecord made it with;
// otherwise the wrong destructor runs.
template <class T>
void DeleteRecord(void* record)
{
    // Destroying a null record does nothing, so a script object that never got its record can
    // still be disposed of.
    if (!record)
        return;
    // NewRecord constructs in memory from AllocateMemory, so the destructor is called by hand and
    // the block goes back under the same label.
    static_cast<T*>(record)->~T();
    FreeMemory(record, kMemNetwork);
}

ConnectionConfig& Config(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<ConnectionConfig>(self);
}

HostTopology& Topology(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<HostTopology>(self);
}

GlobalConfig& Global(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<GlobalConfig>(self);
}

// A script's string as UTF-8 text for the call; null stays null.
class TextArgument
{
public:
    // Null is remembered apart from the text, because an empty core string alone could not tell a
    // null argument from an empty one.
    explicit TextArgument(ScriptingStringPtr text) : m_Null(text == nullptr)
    {
        if (text)
            m_Text.assign(Scripting::ScriptingStringToCoreString(text).c_str());
    }
    // The pointer belongs to this object. In calls written as TextArgument(x).Get() the temporary
    // lives until the full expression ends, long enough for the callee but no longer, so the
    // pointer must not be kept.
    const char* Get() const { return m_Null ? nullptr : m_Text.c_str(); }

private:
    core::string m_Text{kMemString};
    bool m_Null;
};

// The bytes of a script's byte array and how many may be used: the size the
// script gave, never more than the array holds. Null for a null array.
struct ByteArgument
{
    // Points into the script's own array, not at a copy: what the library writes here is what the
    // script sees. Null for an empty array too.
    uint8_t* data = nullptr;
    uint32_t length = 0;
};

ByteArgument Bytes(ScriptingArrayPtr array)
{
    ByteArgument bytes;
    if (!array)
        return bytes;
    // One element must be one byte, or the element count below would not be a byte count. An int
    // array, with 4 bytes per element, raises the exception.
    if (Scripting::GetManagedArrayElementSize(array) != 1)
        Scripting::RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    bytes.length = Scripting::GetScriptingArrayLength(array);
    // An empty array has no first element to point at, so its start is not asked for.
    bytes.data = bytes.length ? Scripting::GetScriptingArrayStart<uint8_t>(array) : nullptr;
    return bytes;
}

// The size the script gave for its buffer, never more than the array holds.
int32_t Capacity(const ByteArgument& bytes, int32_t bufferSize)
{
    // The negative test has to come first: cast to unsigned, -1 would be 4294967295 and give the
    // whole array. For an array of 1024 bytes, 2000 gives 1024, 500 gives 500 and -1 gives 0.
    return bufferSize < 0 ? 0 : (uint32_t(bufferSize) > bytes.length ? int32_t(bytes.length) : bufferSize);
}

// The error byte as the script passed it, written back when the call ends.
class ErrorArgument
{
public:
    // Starts from the script's own value, so a call that never writes an error leaves the byte as
    // the script set it.
    explicit ErrorArgument(uint8_t& script) : m_Script(script), m_Value(static_cast<NetworkError>(script)) {}
    // Runs after the return value has been worked out and on each return path, so early returns
    // need no write of their own. The holder must be declared before the library call that gets
    // its pointer.
    ~ErrorArgument() { m_Script = static_cast<uint8_t>(m_Value); }
    NetworkError* Get() { return &m_Value; }

private:
    uint8_t& m_Script;
    NetworkError m_Value;
};

// The bindings fetch the library before they look at their other arguments, so whatever Get does
// when there is no manager comes ahead of any argument error.
PYLNNetLibraryManager& Library()
{
    return PYLNManager::Get().GetLibraryManager();
}

ScriptingStringPtr AddressText(const char* text)
{
    return Scripting::NewString(text);
}

// A socket address as scripts serialize it: {length 16, family 2, port,
// IPv4 address, 8 zero bytes}. The system's own record starts with a 16-bit
// family instead; anything else goes to the host as it is.
uint32_t ToSystemSocketAddress(const uint8_t* bytes, uint32_t length, sockaddr_storage& out)
{
    // The length is compared first, so the two bytes are read only from a full 16-byte record. A
    // system record on a little-endian machine begins with 2, 0 and fails the second comparison,
    // which sends it down the plain copy.
    if (length == sizeof(sockaddr_in) && bytes[0] == sizeof(sockaddr_in) && bytes[1] == AF_INET)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // Copied as bytes because the source may be unaligned and the port is already in network
        // order: bytes 31, 144 stay as they are and mean 31 * 256 + 144 = 8080.
        memcpy(&address.sin_port, bytes + 2, sizeof(address.sin_port));
        memcpy(&address.sin_addr, bytes + 4, sizeof(address.sin_addr));
        memcpy(&out, &address, sizeof(address));
        return sizeof(address);
    }
    const uint32_t copied = length < sizeof(out) ? length : uint32_t(sizeof(out));
    memcpy(&out, bytes, copied);
    return length;
}
} // namespace

// ---- ConnectionConfigInternal

void* ConnectionConfigInternalBindings::InternalCreate()
{
    // The script object holds the raw pointer and owns the record until InternalDestroy gets it
    // back.
    return NewRecord<ConnectionConfig>();
}

void ConnectionConfigInternalBindings::InternalDestroy(void* config)
{
    DeleteRecord<ConnectionConfig>(config);
}

uint8_t ConnectionConfigInternalBindings::AddChannel(ScriptingObjectPtr self, int32_t qos)
{
    return Config(self).AddChannel(uint8_t(qos));
}

bool ConnectionConfigInternalBindings::SetPacketSize(ScriptingObjectPtr self, uint16_t size)
{
    // Goes through the record's own method, which can refuse a size, unlike the generated setters
    // that write their field directly.
    return Config(self).SetPacketSize(size);
}

// Record is the accessor that turns self into a native record, and Field is pasted in as text, so
// it may be a nested path. The value is stored with no range check, so a limit has to be enforced
// by the code that reads the field. Undefined again after its last use.
#define QUARN_PYLN_SETTER(Namespace, Record, Name, Type, Field)     \
    void Namespace::Name(ScriptingObjectPtr self, Type value) \
    {                                                         \
        Record(self).Field = value;                           \
    }

// Each setting lands in either the required or the optional half of the protocol settings. Names
// match the script's except MaxCombinedReliableMessageCount, which is stored in
// m_MaxCombinedReliableMessageAmount.
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_FragmentSize, uint16_t, m_ProtocolRequired.m_FragmentSize)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_ResendTimeout, uint32_t, m_ProtocolRequired.m_ResendTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_DisconnectTimeout, uint32_t, m_ProtocolRequired.m_DisconnectTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_ConnectTimeout, uint32_t, m_ProtocolRequired.m_ConnectTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_MinUpdateTimeout, uint32_t, m_ProtocolOptional.m_MinUpdateTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_PingTimeout, uint32_t, m_ProtocolRequired.m_PingTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_ReducedPingTimeout, uint32_t, m_ProtocolRequired.m_ReducedPingTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_AllCostTimeout, uint32_t, m_ProtocolRequired.m_AllCostTimeout)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_AckDelay, uint32_t, m_ProtocolOptional.m_AckDelay)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_SendDelay, uint32_t, m_ProtocolOptional.m_SendDelay)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_InitialBandwidth, uint32_t, m_ProtocolOptional.m_InitialBandwidth)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_UdpSocketReceiveBufferMaxSize, uint32_t,
                  m_ProtocolOptional.m_UdpSocketReceiveBufferMaxSize)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_NetworkDropThreshold, uint8_t, m_ProtocolOptional.m_NetworkDropThreshold)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_OverflowDropThreshold, uint8_t, m_ProtocolOptional.m_OverflowDropThreshold)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_MaxConnectionAttempt, uint8_t, m_ProtocolOptional.m_MaxConnectionAttempt)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_AcksType, uint8_t, m_ProtocolRequired.m_AcksType)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_MaxCombinedReliableMessageSize, uint16_t,
                  m_ProtocolOptional.m_MaxCombinedReliableMessageSize)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_MaxCombinedReliableMessageCount, uint16_t,
                  m_ProtocolOptional.m_MaxCombinedReliableMessageAmount)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_MaxSentMessageQueueSize, uint16_t, m_ProtocolOptional.m_MaxSentMessageQueueSize)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_WebSocketReceiveBufferMaxSize, uint16_t,
                  m_ProtocolOptional.m_WebSocketReceiveBufferMaxSize)
QUARN_PYLN_SETTER(ConnectionConfigInternalBindings, Config, set_BandwidthPeakFactor, float, m_ProtocolOptional.m_BandwidthPeakFactor)

void ConnectionConfigInternalBindings::set_UsePlatformSpecificProtocols(ScriptingObjectPtr self, bool value)
{
    // Written out instead of generated, because the flag is stored as 1 or 0.
    Config(self).m_ProtocolRequired.m_UsePlatformSpecificProtocols = value ? 1 : 0;
}

int32_t ConnectionConfigInternalBindings::SetSSLCertFilePath(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    ConnectionConfig& config = Config(self);
    // A null path reaches the record as null, not as an empty text. The UTF-8 copy is gone when
    // the call returns.
    return config.SetSSLCertFilePath(TextArgument(path).Get());
}

int32_t ConnectionConfigInternalBindings::SetSSLPrivateKeyFilePath(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    ConnectionConfig& config = Config(self);
    return config.SetSSLPrivateKeyFilePath(TextArgument(path).Get());
}

int32_t ConnectionConfigInternalBindings::SetSSLCAFilePath(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    ConnectionConfig& config = Config(self);
    return config.SetSSLCAFilePath(TextArgument(path).Get());
}

bool ConnectionConfigInternalBindings::MakeChannelsSharedOrder(ScriptingObjectPtr self, ScriptingArrayPtr channelIds)
{
    ConnectionConfig& config = Config(self);
    // One byte per channel id. A null or empty array arrives as a null pointer with length 0.
    const ByteArgument ids = Bytes(channelIds);
    return config.MakeChannelsSharedOrder(ids.data, ids.length);
}

// ---- HostTopologyInternal

void* HostTopologyInternalBindings::InternalCreate(ScriptingObjectPtr defaultConfig, int32_t maxDefaultConnections)
{
    ConnectionConfig* config = Scripting::GetNativePtr<ConnectionConfig>(defaultConfig);
    // Must come before the record is dereferenced for the constructor; the text is the parameter
    // name reported to the script.
    Scripting::CheckArgumentNotNull(config, "defaultConfig");
    return NewRecord<HostTopology>(*config, maxDefaultConnections);
}

void HostTopologyInternalBindings::InternalDestroy(void* topology)
{
    DeleteRecord<HostTopology>(topology);
}

uint16_t HostTopologyInternalBindings::AddSpecialConnectionConfig(ScriptingObjectPtr self, ScriptingObjectPtr config)
{
    HostTopology& topology = Topology(self);
    ConnectionConfig* special = Scripting::GetNativePtr<ConnectionConfig>(config);
    // The topology is left untouched when the config is null, since the check stands before the
    // call that adds it.
    Scripting::CheckArgumentNotNull(special, "config");
    return topology.AddSpecialConnectionConfig(*special);
}

QUARN_PYLN_SETTER(HostTopologyInternalBindings, Topology, set_ReceivedMessagePoolSize, uint16_t, m_ReceivedMessagePoolSize)
QUARN_PYLN_SETTER(HostTopologyInternalBindings, Topology, set_SentMessagePoolSize, uint16_t, m_SentMessagePoolSize)
QUARN_PYLN_SETTER(HostTopologyInternalBindings, Topology, set_MessagePoolSizeGrowthFactor, float, m_MessagePoolSizeGrowthFactor)

// ---- GlobalConfigInternal

void* GlobalConfigInternalBindings::InternalCreate()
{
    return NewRecord<GlobalConfig>();
}

void GlobalConfigInternalBindings::InternalDestroy(void* config)
{
    DeleteRecord<GlobalConfig>(config);
}

// PYLNWorkerSet shows what some of these do: a ThreadPoolSize of 0 counts as 1 worker, the two
// ReactorMaximum values size each worker's event and packet queues, and MinTimerTimeout and
// MaxTimerTimeout become the resolution and span of its timer.
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_ThreadAwakeTimeout, uint32_t, m_ThreadAwakeTimeout)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MinTimerTimeout, uint32_t, m_MinTimerTimeout)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MaxTimerTimeout, uint32_t, m_MaxTimerTimeout)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MinNetSimulatorTimeout, uint32_t, m_MinNetSimulatorTimeout)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MaxNetSimulatorTimeout, uint32_t, m_MaxNetSimulatorTimeout)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_ReactorModel, uint8_t, m_ReactorModel)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_ThreadPoolSize, uint8_t, m_ThreadPoolSize)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_ReactorMaximumReceivedMessages, uint16_t, m_ReactorMaximumReceivedMessages)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_ReactorMaximumSentMessages, uint16_t, m_ReactorMaximumSentMessages)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MaxPacketSize, uint16_t, m_MaxPacketSize)
QUARN_PYLN_SETTER(GlobalConfigInternalBindings, Global, set_MaxHosts, uint16_t, m_MaxHosts)

#undef QUARN_PYLN_SETTER

// ---- ConnectionSimulatorConfigInternal

void* ConnectionSimulatorConfigInternalBindings::InternalCreate(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay,
                                                                float packetLossPercentage)
{
    // The values go in by position, so their order must follow the record's: outgoing delays,
    // incoming delays, then loss. Braces also refuse narrowing, so a field too small for its
    // argument would not compile.
    return NewRecord<ConnectionSimulatorConfig>(ConnectionSimulatorConfig{outMinDelay, outAvgDelay, inMinDelay, inAvgDelay, packetLossPercentage});
}

void ConnectionSimulatorConfigInternalBindings::InternalDestroy(void* config)
{
    DeleteRecord<ConnectionSimulatorConfig>(config);
}

// ---- NetworkTransport

void NetworkTransportBindings::InitializeClass()
{
    PYLNManager::InitializeClass();
}

void NetworkTransportBindings::InitializeClassWithConfig(ScriptingObjectPtr config)
{
    // No null check here: a config object without a native record is handed on as null, and the
    // manager has to deal with it.
    PYLNManager::InitializeClassWithConfig(Scripting::GetNativePtr<GlobalConfig>(config));
}

void NetworkTransportBindings::Cleanup()
{
    PYLNManager::Cleanup();
}

bool NetworkTransportBindings::IsStartedInternal()
{
    // Asks the manager's static function instead of going through Get, so the question itself
    // needs no instance.
    return PYLNManager::IsStarted();
}

int32_t NetworkTransportBindings::AddHostInternal(ScriptingObjectPtr topology, ScriptingStringPtr ip, int32_t port, int32_t minTimeout,
                                                  int32_t maxTimeout)
{
    PYLNNetLibraryManager& library = Library();
    HostTopology* record = Scripting::GetNativePtr<HostTopology>(topology);
    // Without a topology there is nothing to build connections from, so the script gets an
    // exception and not a failed host id.
    Scripting::CheckArgumentNotNull(record, "topology");
    // A null ip stays null on its way to the library; PYLNVirtualUserHost::Initialise reads a null
    // address as any address.
    return library.AddHost(*record, TextArgument(ip).Get(), port, minTimeout, maxTimeout);
}

int32_t NetworkTransportBindings::AddWsHostInternal(ScriptingObjectPtr topology, ScriptingStringPtr ip, int32_t port)
{
    PYLNNetLibraryManager& library = Library();
    HostTopology* record = Scripting::GetNativePtr<HostTopology>(topology);
    // Raises a null reference exception where AddHostInternal raises an argument one, so scripts
    // that catch by type see a difference between the two calls.
    if (!record)
        Scripting::RaiseNullReferenceExceptionFormatted("topology is not defined");
    return library.AddWsHost(*record, TextArgument(ip).Get(), port);
}

bool NetworkTransportBindings::RemoveHost(int32_t hostId)
{
    return Library().RemoveHost(hostId);
}

int32_t NetworkTransportBindings::Connect(int32_t hostId, ScriptingStringPtr address, int32_t port, int32_t exceptionConnectionId, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    return library.Connect(hostId, TextArgument(address).Get(), port, exceptionConnectionId, result.Get());
}

int32_t NetworkTransportBindings::ConnectWithSimulatorInternal(int32_t hostId, ScriptingStringPtr address, int32_t port,
                                                               int32_t exceptionConnectionId, uint8_t& error, ScriptingObjectPtr simulator)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // A null simulator config is passed on as null, not refused. The order of the last two
    // arguments differs from the script's signature, where the error comes before the simulator.
    return library.ConnectWithSimulator(hostId, TextArgument(address).Get(), port, exceptionConnectionId, result.Get(),
                                        Scripting::GetNativePtr<ConnectionSimulatorConfig>(simulator));
}

int32_t NetworkTransportBindings::Internal_ConnectEndPoint(int32_t hostId, ScriptingArrayPtr address, int32_t length, int32_t exceptionConnectionId,
                                                           uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(address);
    // A length past the array's end names bytes the script does not own:
    // the host refuses the empty record instead.
    sockaddr_storage record = {};
    uint32_t recordLength = 0;
    // A null array has length 0, so no positive length passes and its null data is never read.
    // With a 16-byte array, length 16 is converted, while 28, 0 or -1 leave recordLength at 0.
    if (length > 0 && uint32_t(length) <= bytes.length)
        recordLength = ToSystemSocketAddress(bytes.data, uint32_t(length), record);
    return library.ConnectSockAddr(hostId, &record, int32_t(recordLength), exceptionConnectionId, result.Get());
}

bool NetworkTransportBindings::Disconnect(int32_t hostId, int32_t connectionId, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    return library.Disconnect(hostId, connectionId, result.Get());
}

bool NetworkTransportBindings::SendWrapper(int32_t hostId, int32_t connectionId, int32_t channelId, ScriptingArrayPtr buffer, int32_t size,
                                           uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(buffer);
    // Catches a size the array cannot back: 120 for an array of 100 bytes ends here as BadMessage.
    // Sizes of 0 or less and those over kMaxMessageSize go on to the library, even if the array is
    // shorter, so Send has to judge the size before it reads the data.
    if (size > 0 && uint32_t(size) > bytes.length && size <= PYLNNetLibraryManager::kMaxMessageSize)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Message size {%d} is greater than its buffer of {%u} bytes", size, bytes.length);
        *result.Get() = NetworkError::BadMessage;
        return false;
    }
    return library.Send(hostId, connectionId, channelId, bytes.data, size, result.Get());
}

int32_t NetworkTransportBindings::PopData(int32_t& hostId, int32_t& connectionId, int32_t& channelId, ScriptingArrayPtr buffer, int32_t bufferSize,
                                          int32_t& receivedSize, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(buffer);
    // The ids and the received size are written straight into the script's variables; only the
    // error passes through its holder. Capacity keeps the library's writes inside the array, and a
    // null array becomes a null buffer with room for 0 bytes.
    return int32_t(library.PopData(&hostId, &connectionId, &channelId, bytes.data, Capacity(bytes, bufferSize), &receivedSize, result.Get()));
}

int32_t NetworkTransportBindings::PopDataFromHost(int32_t hostId, int32_t& connectionId, int32_t& channelId, ScriptingArrayPtr buffer,
                                                  int32_t bufferSize, int32_t& receivedSize, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(buffer);
    // Here the host id is an input, so only that host is asked, whereas PopData reports the host
    // its event came from.
    return int32_t(library.PopDataFromHost(hostId, &connectionId, &channelId, bytes.data, Capacity(bytes, bufferSize), &receivedSize, result.Get()));
}

int32_t NetworkTransportBindings::GetCurrentRTT(int32_t hostId, int32_t connectionId, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    return library.GetCurrentRTT(hostId, connectionId, result.Get());
}

ScriptingStringPtr NetworkTransportBindings::GetConnectionInfo(int32_t hostId, int32_t connectionId, int32_t& port, uint64_t& network,
                                                               uint16_t& dstNode, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // Zero-filled, so the text is terminated even if the call writes nothing.
    char address[kAddressTextCapacity] = {};
    // The call's own result is not used: the script always gets a string and has to read the error
    // byte to learn whether it means anything.
    library.GetConnectionInfo(hostId, connectionId, address, sizeof(address), &port, &network, &dstNode, result.Get());
    return AddressText(address);
}

int32_t NetworkTransportBindings::GetMaxPacketSize()
{
    return Library().GetMaxPacketSize();
}

void NetworkTransportBindings::SetPacketStat(int32_t direction, int32_t packetStatId, int32_t numMsgs, int32_t numBytes)
{
    // Goes to the manager itself, not to its library like the host calls around it.
    PYLNManager::Get().SetPacketStat(direction, packetStatId, numMsgs, numBytes);
}

void NetworkTransportBindings::SetNetworkEventAvailableCallback(ScriptingObjectPtr callback)
{
    // Static on the manager, as is the setter below, so neither passes through Get.
    PYLNManager::SetNetworkEventAvailableCallback(callback);
}

void NetworkTransportBindings::SetConnectionReadyForSendCallback(ScriptingObjectPtr callback)
{
    PYLNManager::SetConnectionReadyForSendCallback(callback);
}

bool NetworkTransportBindings::StartBroadcastDiscoveryWithData(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version,
                                                               int32_t subversion, ScriptingArrayPtr buffer, int32_t size, int32_t timeout,
                                                               uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(buffer);
    // Unlike SendWrapper there is no upper limit in this test: whatever size exceeds the array is
    // refused here, so the library never gets a size larger than the data behind it.
    if (size > 0 && uint32_t(size) > bytes.length)
    {
        PYLNLog(kPYLNLogError, kSourceFile, __LINE__, "Broadcast message size {%d} is greater than its buffer of {%u} bytes", size, bytes.length);
        *result.Get() = NetworkError::BadMessage;
        return false;
    }
    return library.StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion, bytes.data, size, timeout, result.Get());
}

bool NetworkTransportBindings::StartBroadcastDiscoveryWithoutData(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version,
                                                                  int32_t subversion, int32_t timeout, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // The same library call as with data, given a null buffer and size 0, so both forms start
    // discovery in the same way.
    return library.StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion, nullptr, 0, timeout, result.Get());
}

void NetworkTransportBindings::StopBroadcastDiscovery()
{
    // Takes no host id and reports no error, although discovery is started on a particular host.
    Library().StopBroadcastDiscovery();
}

void NetworkTransportBindings::SetBroadcastCredentials(int32_t hostId, int32_t key, int32_t version, int32_t subversion, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // The error byte is the only answer the script gets. The credentials belong to the given host
    // and are what discovery packets must carry.
    library.SetBroadcastCredentials(hostId, key, version, subversion, result.Get());
}

ScriptingStringPtr NetworkTransportBindings::GetBroadcastConnectionInfo(int32_t hostId, int32_t& port, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // The sender can be had only while the host's current event is a discovery packet, so scripts
    // must ask for it before they pop the next event from that host.
    char address[kAddressTextCapacity] = {};
    library.GetBroadcastConnectionInfo(hostId, address, sizeof(address), &port, result.Get());
    return AddressText(address);
}

void NetworkTransportBindings::GetBroadcastConnectionMessageInternal(int32_t hostId, ScriptingArrayPtr buffer, int32_t bufferSize,
                                                                     int32_t& receivedSize, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    const ByteArgument bytes = Bytes(buffer);
    // Reads the same current discovery packet as GetBroadcastConnectionInfo, so the two may be
    // called one after the other for one event. The size is clamped as in PopData.
    library.GetBroadcastConnectionMessage(hostId, bytes.data, Capacity(bytes, bufferSize), &receivedSize, result.Get());
}

void NetworkTransportBindings::SetMulticastLock(bool enabled)
{
    PYLNManager::SetMulticastLock(enabled);
}

void NetworkTransportBindings::ConnectAsNetworkHostInternal(int32_t hostId, ScriptingStringPtr address, int32_t port, uint64_t network,
                                                            uint64_t source, uint16_t node, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // Returns nothing to the script, so a refused registration shows only in the error byte; later
    // relay events are fetched with ReceiveRelayEventFromHostInternal.
    library.ConnectAsNetworkHost(hostId, TextArgument(address).Get(), port, network, source, node, result.Get());
}

int32_t NetworkTransportBindings::ReceiveRelayEventFromHostInternal(int32_t hostId, uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // Relay events are kept apart from the host's ordinary messages: PYLNVirtualUserHost has a
    // separate call for them, which gives NoEvent when there is no underlying host.
    return int32_t(library.PopRelayHostData(hostId, result.Get()));
}

int32_t NetworkTransportBindings::ConnectToNetworkPeerInternal(int32_t hostId, ScriptingStringPtr address, int32_t port,
                                                               int32_t exceptionConnectionId, int32_t relaySlotId, uint64_t network,
                                                               uint64_t source, uint16_t node, int32_t bytesPerSec, float bucketSizeFactor,
                                                               uint8_t& error)
{
    PYLNNetLibraryManager& library = Library();
    ErrorArgument result(error);
    // A nonzero rate and bucket factor replace the configured ones for this connection, so passing
    // 0 for them keeps the configuration. The address is the relay server's; the peer is named by
    // its slot there.
    return library.ConnectToNetworkPeer(hostId, TextArgument(address).Get(), port, exceptionConnectionId, relaySlotId, network, source, node,
                                        bytesPerSec, bucketSizeFactor, result.Get());
}
