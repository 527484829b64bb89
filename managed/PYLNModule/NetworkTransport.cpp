// QuarnEngine.Networking.NetworkTransport: the scripts' front of the
// transport. Most operations are its internal calls; the managed ones check
// their arguments first, turn the configuration records into their native
// owners, probe an occupied web-socket port and classify end points.
#include <cstring>
#include <string>
#include "managed/PYLNModule/PYLNArguments.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
// The host the occupied-port probe asks when the script names none.
const char kDefaultProbeHost[] = "localhost";
// Passed to WaitForConnect as the time limit of the probe. A connect still pending after 500 ms
// makes IsPortOccupied answer false, so a smaller value can miss a slow listener, and a larger one
// holds AddWsHost up longer when nothing answers.
constexpr int32_t kPortProbeMilliseconds = 500;
// The end points ConnectEndPoint takes: an extended IPv6 kind, a platform
// kind of the short form and the plain IP end point.
const char kExtendedEndPointType[] = "QuarnEngine.Networking.ExtendedIPv6EndPoint";
// Compared as a whole with the result of TypeNameOf, so the match is on the exact runtime type: a
// class derived from one of these kinds has another full name and is refused by ConnectEndPoint.
const char kPlatformEndPointType[] = "QuarnEngine.Networking.PlatformIPEndPoint";
const char kIPEndPointType[] = "System.Net.IPEndPoint";
// The tag at bytes 2 to 5 of an extended end point's serialized form.
const uint8_t kExtendedEndPointTag[4] = {'Q', 'X', 'V', '6'};
// Used three times in ConnectEndPoint: as the required length of the serialized form, as the value
// its first byte must hold, and as the length of the array handed to the transport.
constexpr uint8_t kShortFormSize = 16;
// Two zero bytes, the four bytes of the tag and eight more bytes: 2 + 4 + 8 = 14.
constexpr uint8_t kExtendedFormSize = 14;

using Error = uint8_t&;

// Calls an internal call of NetworkTransport by name and parameter count. Every expansion is a
// lambda of its own, so it has its own static call site, built the first time that place runs and
// used again afterwards. The name, count and signature must agree with the StaticInternalCall
// entries at the end of the file. decltype(auto) hands back exactly what the site returns, void
// included.
#define QUARN_PYLN_TRANSPORT(name, count, Signature, ...)                                                     \
    [&]() -> decltype(auto) {                                                                                 \
        static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<NetworkTransport>, name, count); \
        return site(__VA_ARGS__);                                                                             \
    }()

int32_t GetMaxPacketSize()
{
    // The limit is asked of the transport on each call and not cached here, so a check made after
    // a new initialisation works with the value then in force.
    return QUARN_PYLN_TRANSPORT("GetMaxPacketSize", 0, int32_t());
}

// Runs before a native topology record is created, so a refused topology leaves nothing to
// release. The caller must have ruled out a null topology, as both AddSimulatedHostWithAddress and
// AddWsHost do. A packet size equal to the maximum passes.
void ValidateTopologyPacketSizes(HostTopology* topology)
{
    const int32_t maximum = GetMaxPacketSize();
    // The default configuration may be null when the script used the empty constructor. It is
    // passed over here, and HostTopologyInternal::New then raises the null argument exception for
    // it.
    if (topology->m_DefConfig && topology->m_DefConfig->m_PacketSize > maximum)
        PYLNRaiseOutOfRange("Default config: packet size should be less than packet size defined in global config: " + std::to_string(maximum));
    // The number in the message counts from 0, while GetSpecialConnectionConfig counts from 1:
    // "Special config 0" is the entry that GetSpecialConnectionConfig(1) returns.
    for (int32_t i = 0; i < topology->m_SpecialConnections->get_Count(); ++i)
    {
        if (topology->m_SpecialConnections->get_Item(i)->m_PacketSize > maximum)
            PYLNRaiseOutOfRange("Special config " + std::to_string(i) +
                                ": packet size should be less than packet size defined in global config: " + std::to_string(maximum));
    }
}

// A managed method of the class by name and parameter count.
KavexMethod* FindMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    // The iterator must start as null. The runtime keeps its position in it between the calls of
    // the loop.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        // Parameter types are not compared: of two overloads with the same name and count, the one
        // listed first is returned.
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
            return method;
    }
    return nullptr;
}

bool IsSocketException(KavexObject* exception)
{
    // Tells an ordinary network failure, which the probe reads as an answer, from an exception
    // that must reach the script.
    return KavexClassIsSubclassOf(KavexObjectGetClass(exception), gKavexClassSlot<System::Net::Sockets::SocketException>, false);
}

// Runs a method of the TCP client: false when it raised a socket error;
// any other exception goes on to the caller.
bool RunProbeStep(System::Net::Sockets::TcpClient* client, const char* name, int32_t count, void** arguments, KavexObject** result)
{
    // The invoked method's exception is delivered through this variable instead of unwinding
    // through the native code, which gives the probe the chance to close the client first.
    KavexObject* exception = nullptr;
    KavexObject* value = KavexRuntimeInvoke(FindMethod(gKavexClassSlot<System::Net::Sockets::TcpClient>, name, count), client, arguments, &exception);
    if (exception)
    {
        // Closing comes before the exception is sorted, so the socket is released on both ways
        // out. A caller that gets false therefore has no need to close the client before it
        // returns.
        client->Close();
        if (IsSocketException(exception))
            return false;
        KavexRaiseException(exception);
    }
    // The out value is written on success alone; callers that don't need the method's result pass
    // null.
    if (result)
        *result = value;
    return true;
}

// Tries to connect to the port as a client: a connection that completes in time proves that
// something listens there. Refusal, another socket error or a timeout all give false. The steps
// must run in the order BeginConnect, WaitForConnect, EndConnect, since the later ones work on the
// attempt that the first one started.
bool IsPortOccupied(KavexString* ip, int32_t port)
{
    System::Net::Sockets::TcpClient* client = System::Net::Sockets::TcpClient::New();
    KavexString* host = ip ? ip : KavexStringNew(kDefaultProbeHost);
    // Arguments for KavexRuntimeInvoke: an object is passed as its own pointer, a value type as
    // the address of its value. That is why host stands bare and port has an address sign.
    void* connect[] = {host, &port};
    if (!RunProbeStep(client, "BeginConnect", 2, connect, nullptr))
        return false;
    int32_t wait = kPortProbeMilliseconds;
    void* waitArguments[] = {&wait};
    KavexObject* finished = nullptr;
    if (!RunProbeStep(client, "WaitForConnect", 1, waitArguments, &finished))
        return false;
    // WaitForConnect returns a boxed bool, which has to be unboxed before it is read. A missing
    // result counts as not finished in time.
    const bool inTime = finished && *static_cast<const bool*>(KavexObjectUnbox(finished));
    // A finished wait is not yet a successful connect: EndConnect raises the socket error of a
    // refused attempt, which RunProbeStep turns into false. After a timeout the && leaves
    // EndConnect out.
    const bool occupied = inTime && RunProbeStep(client, "EndConnect", 0, nullptr, nullptr);
    client->Close();
    return occupied;
}

// Gives the full name used for the end point comparisons: namespace "System.Net" and class
// "IPEndPoint" become "System.Net.IPEndPoint". A class without a namespace gives its bare name,
// with no leading dot.
std::string TypeNameOf(KavexObject* object)
{
    KavexClass* klass = KavexObjectGetClass(object);
    const char* nameSpace = KavexClassGetNamespace(klass);
    return (nameSpace && *nameSpace ? std::string(nameSpace) + "." : std::string()) + KavexClassGetName(klass);
}

// The serialized form of the end point as bytes.
std::string SerializedBytes(System::Net::EndPoint* endPoint)
{
    // The end point may be a script's own class, so neither the returned object nor its buffer is
    // taken for granted. Missing data gives an empty string, which then fails the length checks of
    // the callers.
    System::Net::SocketAddress* address = endPoint->Serialize();
    if (!address || !address->m_Buffer)
        return {};
    // Takes the smaller of the declared size and the real length of the buffer, so the copy stays
    // inside the array. With a declared size of 28 and a buffer of 16 bytes, 16 are copied. A
    // negative size becomes a huge value through size_t, and the buffer's length is used.
    const size_t size = size_t(address->m_Size) < address->m_Buffer->Length() ? size_t(address->m_Size) : address->m_Buffer->Length();
    return std::string(reinterpret_cast<const char*>(address->m_Buffer->Data()), size);
}

// The managed bodies behind the script methods registered below. It adds static functions and no
// fields. Overloads that share one script name have different names here, so that taking the
// address of each for the registration is unambiguous.
struct NetworkTransportMembers : NetworkTransport
{
    static void Init() { QUARN_PYLN_TRANSPORT("InitializeClass", 0, void()); }
    static void InitWithConfig(GlobalConfig* config)
    {
        // Both callbacks are handed over before the transport is initialised. A null config skips
        // them and is reported by GlobalConfigInternal::New, so in that case nothing has been set.
        if (config && config->m_NetworkEventAvailable)
            QUARN_PYLN_TRANSPORT("SetNetworkEventAvailableCallback", 1, void(System::ActionInt32*), config->m_NetworkEventAvailable);
        if (config && config->m_ConnectionReadyForSend)
            QUARN_PYLN_TRANSPORT("SetConnectionReadyForSendCallback", 1, void(System::ActionInt32Int32*), config->m_ConnectionReadyForSend);
        // Raises for a null config and for a worker pool size of 0 or 255. If a raise comes after
        // the native record was created, the owner's finalizer frees it.
        GlobalConfigInternal* owner = GlobalConfigInternal::New(config);
        QUARN_PYLN_TRANSPORT("InitializeClassWithConfig", 1, void(GlobalConfigInternal*), owner);
        // The transport copied the settings: the record goes at once.
        owner->Dispose();
    }
    static void Shutdown() { QUARN_PYLN_TRANSPORT("Cleanup", 0, void()); }
    static bool get_IsStarted() { return QUARN_PYLN_TRANSPORT("IsStartedInternal", 0, bool()); }

    static int32_t AddSimulatedHostWithAddress(HostTopology* topology, int32_t minTimeout, int32_t maxTimeout, int32_t port, KavexString* ip)
    {
        // Checked first because the packet size check below reads the topology's fields directly.
        if (!topology)
            PYLNRaiseArgumentNull("topology");
        ValidateTopologyPacketSizes(topology);
        // The constructor copies the settings into a native record that lives only for the length
        // of this call. An exception from the internal call skips Dispose, and the finalizer then
        // releases the record.
        HostTopologyInternal* owner = HostTopologyInternal::New(topology);
        // The order differs from this method's own parameters: the address and port come before
        // the two timeouts. All of the numbers are int32_t, so a mix-up would still compile.
        const int32_t hostId = QUARN_PYLN_TRANSPORT("AddHostInternal", 5, int32_t(HostTopologyInternal*, KavexString*, int32_t, int32_t, int32_t),
                                                    owner, ip, port, minTimeout, maxTimeout);
        // The host keeps its own working copy of the topology.
        owner->Dispose();
        return hostId;
    }
    static int32_t AddSimulatedHost(HostTopology* topology, int32_t minTimeout, int32_t maxTimeout, int32_t port)
    {
        // The null address is passed on to the transport as it is.
        return AddSimulatedHostWithAddress(topology, minTimeout, maxTimeout, port, nullptr);
    }
    static int32_t AddHost(HostTopology* topology, int32_t port, KavexString* ip)
    {
        // A plain host is a simulated one with both timeouts 0, so it shares the same checks and
        // the same internal call.
        return AddSimulatedHostWithAddress(topology, 0, 0, port, ip);
    }
    static int32_t AddWsHost(HostTopology* topology, int32_t port, KavexString* ip)
    {
        // The probe runs before the topology is looked at, so an occupied port is reported even
        // when the topology is null too. Port 0 skips the probe. The result describes the moment
        // of the probe; the transport still does the real binding below.
        if (port != 0 && IsPortOccupied(ip, port))
            PYLNRaiseInvalidOperation("Cannot open web socket on port " + std::to_string(port) + " It has been already occupied.");
        if (!topology)
            PYLNRaiseArgumentNull("topology");
        ValidateTopologyPacketSizes(topology);
        HostTopologyInternal* owner = HostTopologyInternal::New(topology);
        // Same pattern as AddSimulatedHostWithAddress, but the web socket call takes no simulator
        // timeouts.
        const int32_t hostId = QUARN_PYLN_TRANSPORT("AddWsHostInternal", 3, int32_t(HostTopologyInternal*, KavexString*, int32_t), owner, ip, port);
        owner->Dispose();
        return hostId;
    }

    static int32_t ConnectWithSimulator(int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, Error error,
                                        ConnectionSimulatorConfig* conf)
    {
        // Raises for a null conf before any connection is attempted. The native record is needed
        // for the one call and is released right after it.
        ConnectionSimulatorConfigInternal* owner = ConnectionSimulatorConfigInternal::New(conf);
        const int32_t connectionId =
            QUARN_PYLN_TRANSPORT("ConnectWithSimulatorInternal", 6, int32_t(int32_t, KavexString*, int32_t, int32_t, uint8_t&, ConnectionSimulatorConfigInternal*),
                                 hostId, address, port, exceptionConnectionId, error, owner);
        owner->Dispose();
        return connectionId;
    }

    // Accepts a managed end point by its type name and serialized layout. The platform kind and
    // System.Net.IPEndPoint share the 16-byte form and are passed to the transport as bytes. The
    // extended kind goes through its own checks, each with its own message, and ends in an
    // exception as well. Apart from the short form's return, every path raises, so no return is
    // needed at the end.
    static int32_t ConnectEndPoint(int32_t hostId, System::Net::EndPoint* endPoint, int32_t exceptionConnectionId, Error error)
    {
        if (!endPoint)
            PYLNRaiseArgumentNull("endPoint");
        const std::string type = TypeNameOf(endPoint);
        if (type == kPlatformEndPointType || type == kIPEndPointType)
        {
            // Serialize is called once, and all checks as well as the copy work on this one
            // result. A second call could give other bytes than those that were checked.
            const std::string bytes = SerializedBytes(endPoint);
            // The length must be checked first, because the two checks that follow index the bytes
            // directly.
            if (bytes.size() != kShortFormSize)
                PYLNRaiseArgument("Serialized end point should be 16 bytes long");
            // The layout expected here has the length in byte 0 and the family in byte 1. The cast
            // to uint8_t keeps the comparison independent of whether char is signed.
            if (uint8_t(bytes[0]) != kShortFormSize)
                PYLNRaiseArgument("Serialized end point should start with its length 16");
            if (uint8_t(bytes[1]) != System::Net::kSerializedFamilyIPv4)
                PYLNRaiseArgument("Serialized end point should be of the IPv4 family");
            // The transport takes a managed byte array, so the checked bytes are copied into a
            // fresh one that the script holds no reference to.
            auto* copy = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kShortFormSize));
            memcpy(copy->Data(), bytes.data(), kShortFormSize);
            return QUARN_PYLN_TRANSPORT("Internal_ConnectEndPoint", 5, int32_t(int32_t, ByteArray*, int32_t, int32_t, uint8_t&), hostId, copy,
                                        int32_t(kShortFormSize), exceptionConnectionId, error);
        }
        // Reached by everything that is not of the short form; the actual type name goes into the
        // message.
        if (type != kExtendedEndPointType)
            PYLNRaiseArgument("End point type is not supported: " + type);
        // Asked of the end point object itself, before its serialized form is requested.
        if (endPoint->get_AddressFamily() != System::Net::kAddressFamilyInterNetworkV6)
            PYLNRaiseArgument("Extended end point should be of the IPv6 family");
        const std::string bytes = SerializedBytes(endPoint);
        // Guarantees that bytes 0 to 5, read by the next two checks, exist.
        if (bytes.size() != kExtendedFormSize)
            PYLNRaiseArgument("Serialized extended end point should be 14 bytes long");
        if (bytes[0] != 0 || bytes[1] != 0)
            PYLNRaiseArgument("Serialized extended end point should start with two zero bytes");
        // The tag starts after the two zero bytes, so bytes 2, 3, 4 and 5 are compared.
        if (memcmp(bytes.data() + 2, kExtendedEndPointTag, sizeof(kExtendedEndPointTag)) != 0)
            PYLNRaiseArgument("Serialized extended end point does not carry its tag");
        // Bytes 6 to 13 would be the address of a native socket address: a
        // script could point the transport at any memory, so none is read.
        PYLNRaiseArgument("Extended end points that carry a native address are not accepted");
    }

    static bool EndPointUsesPlatformProtocols(System::Net::EndPoint* endPoint)
    {
        if (!endPoint)
            PYLNRaiseArgumentNull("endPoint");
        // Other kinds answer false without being serialized.
        if (TypeNameOf(endPoint) != kPlatformEndPointType)
            return false;
        const std::string bytes = SerializedBytes(endPoint);
        // True when byte 8 or byte 9 of the serialized form is not zero. The size test makes a
        // form of 9 bytes or fewer answer false instead of being read past its end. With bytes 8
        // and 9 equal to 0 and 1 the result is true.
        return bytes.size() > 9 && (bytes[8] != 0 || bytes[9] != 0);
    }

    static bool Send(int32_t hostId, int32_t connectionId, int32_t channelId, ByteArray* buffer, int32_t size, Error error)
    {
        // Raised here, so the internal call does not see a null buffer.
        if (!buffer)
            PYLNRaiseArgumentNull("buffer");
        return QUARN_PYLN_TRANSPORT("SendWrapper", 6, bool(int32_t, int32_t, int32_t, ByteArray*, int32_t, uint8_t&), hostId, connectionId,
                                    channelId, buffer, size, error);
    }
    static int32_t Receive(int32_t& hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                           int32_t& receivedSize, Error error)
    {
        // The host, connection and channel are references that the transport fills: the caller
        // learns from them where the event came from.
        return QUARN_PYLN_TRANSPORT("PopData", 7, int32_t(int32_t&, int32_t&, int32_t&, ByteArray*, int32_t, int32_t&, uint8_t&), hostId,
                                    connectionId, channelId, buffer, bufferSize, receivedSize, error);
    }
    static int32_t ReceiveFromHost(int32_t hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                                   int32_t& receivedSize, Error error)
    {
        // Here the host is an input passed by value, so the transport is asked about that one
        // host; the connection and channel are still outputs.
        return QUARN_PYLN_TRANSPORT("PopDataFromHost", 7, int32_t(int32_t, int32_t&, int32_t&, ByteArray*, int32_t, int32_t&, uint8_t&), hostId,
                                    connectionId, channelId, buffer, bufferSize, receivedSize, error);
    }
    static void ConnectAsNetworkHost(int32_t hostId, KavexString* address, int32_t port, uint64_t network, uint64_t source, uint16_t node,
                                     Error error)
    {
        QUARN_PYLN_TRANSPORT("ConnectAsNetworkHostInternal", 7, void(int32_t, KavexString*, int32_t, uint64_t, uint64_t, uint16_t, uint8_t&),
                             hostId, address, port, network, source, node, error);
    }
    static int32_t ReceiveRelayEventFromHost(int32_t hostId, Error error)
    {
        return QUARN_PYLN_TRANSPORT("ReceiveRelayEventFromHostInternal", 2, int32_t(int32_t, uint8_t&), hostId, error);
    }
    static int32_t ConnectToNetworkPeerWithRate(int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, int32_t relaySlot,
                                                uint64_t network, uint64_t source, uint16_t node, int32_t bytesPerSec, float bucketSizeFactor,
                                                Error error)
    {
        // Eleven arguments in the order of the registered signature. Several neighbours share a
        // type, for example the two uint64_t values network and source, so the compiler would not
        // notice a swap.
        return QUARN_PYLN_TRANSPORT("ConnectToNetworkPeerInternal", 11,
                                    int32_t(int32_t, KavexString*, int32_t, int32_t, int32_t, uint64_t, uint64_t, uint16_t, int32_t, float, uint8_t&),
                                    hostId, address, port, exceptionConnectionId, relaySlot, network, source, node, bytesPerSec, bucketSizeFactor,
                                    error);
    }
    static int32_t ConnectToNetworkPeer(int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, int32_t relaySlot,
                                        uint64_t network, uint64_t source, uint16_t node, Error error)
    {
        // The overload without a rate sends 0 bytes per second and a bucket factor of 0 to the
        // same internal call.
        return ConnectToNetworkPeerWithRate(hostId, address, port, exceptionConnectionId, relaySlot, network, source, node, 0, 0.0f, error);
    }
    static void GetConnectionInfoOut(int32_t hostId, int32_t connectionId, KavexOut<KavexString*> address, int32_t& port, uint64_t& network,
                                     uint16_t& node, Error error)
    {
        // The internal call returns the address as its result and writes the rest by reference.
        // This form gives scripts the address as an out parameter, which makes seven parameters
        // against the internal call's six.
        address.Set(QUARN_PYLN_TRANSPORT("GetConnectionInfo", 6, KavexString*(int32_t, int32_t, int32_t&, uint64_t&, uint16_t&, uint8_t&), hostId,
                                         connectionId, port, network, node, error));
    }
    // A null buffer is a valid request to broadcast without data and uses a different internal
    // call; size is ignored then. With a buffer, size must lie between 1 and the buffer's length.
    static bool StartBroadcastDiscovery(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version, int32_t subversion, ByteArray* buffer,
                                        int32_t size, int32_t timeout, Error error)
    {
        if (!buffer)
            return QUARN_PYLN_TRANSPORT("StartBroadcastDiscoveryWithoutData", 7, bool(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t&),
                                        hostId, broadcastPort, key, version, subversion, timeout, error);
        // A negative size is compared as 0, since a direct conversion to an unsigned type would
        // make it look enormous. It passes this test and gets the more fitting message of the next
        // one. Size 10 with a buffer of 8 bytes raises here, size -1 below.
        if (uintptr_t(size < 0 ? 0 : size) > buffer->Length())
            PYLNRaiseOutOfRange("Size: " + std::to_string(size) + " > buffer.Length " + std::to_string(buffer->Length()));
        if (size <= 0)
            PYLNRaiseOutOfRange("Size should be > 0");
        return QUARN_PYLN_TRANSPORT("StartBroadcastDiscoveryWithData", 9,
                                    bool(int32_t, int32_t, int32_t, int32_t, int32_t, ByteArray*, int32_t, int32_t, uint8_t&), hostId, broadcastPort, key,
                                    version, subversion, buffer, size, timeout, error);
    }
    static void GetBroadcastConnectionInfoOut(int32_t hostId, KavexOut<KavexString*> address, int32_t& port, Error error)
    {
        // Same shape as GetConnectionInfoOut: the returned address becomes an out parameter,
        // giving four parameters instead of three.
        address.Set(QUARN_PYLN_TRANSPORT("GetBroadcastConnectionInfo", 3, KavexString*(int32_t, int32_t&, uint8_t&), hostId, port, error));
    }
    static void GetBroadcastConnectionMessage(int32_t hostId, ByteArray* buffer, int32_t bufferSize, int32_t& receivedSize, Error error)
    {
        QUARN_PYLN_TRANSPORT("GetBroadcastConnectionMessageInternal", 5, void(int32_t, ByteArray*, int32_t, int32_t&, uint8_t&), hostId, buffer,
                             bufferSize, receivedSize, error);
    }
};
} // namespace

void NetworkTransport::Init()
{
    // The C++ entry points forward to the same bodies that scripts reach, so callers from either
    // side pass the same checks.
    NetworkTransportMembers::Init();
}

void NetworkTransport::Shutdown()
{
    NetworkTransportMembers::Shutdown();
}

int32_t NetworkTransport::AddHost(HostTopology* topology, int32_t port, KavexString* ip)
{
    return NetworkTransportMembers::AddHost(topology, port, ip);
}

int32_t NetworkTransport::Connect(int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, uint8_t& error)
{
    // There is nothing to check on the managed side, so this goes straight to the internal call,
    // which scripts also see as a public method.
    return QUARN_PYLN_TRANSPORT("Connect", 5, int32_t(int32_t, KavexString*, int32_t, int32_t, uint8_t&), hostId, address, port,
                                exceptionConnectionId, error);
}

bool NetworkTransport::Disconnect(int32_t hostId, int32_t connectionId, uint8_t& error)
{
    return QUARN_PYLN_TRANSPORT("Disconnect", 3, bool(int32_t, int32_t, uint8_t&), hostId, connectionId, error);
}

bool NetworkTransport::Send(int32_t hostId, int32_t connectionId, int32_t channelId, ByteArray* buffer, int32_t size, uint8_t& error)
{
    return NetworkTransportMembers::Send(hostId, connectionId, channelId, buffer, size, error);
}

int32_t NetworkTransport::Receive(int32_t& hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                                  int32_t& receivedSize, uint8_t& error)
{
    return NetworkTransportMembers::Receive(hostId, connectionId, channelId, buffer, bufferSize, receivedSize, error);
}

#undef QUARN_PYLN_TRANSPORT

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "NetworkEventType", NetworkEventType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "NetworkError", NetworkError, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "NetworkTransport", NetworkTransport, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    using M = NetworkTransportMembers;
    // The entries from here on declare the internal calls that the call sites above look up.
    // Changing a name, a parameter or a result means changing the call site as well. Those with
    // flags 0 sit behind a managed method; those marked public are called by scripts directly.
    kx.StaticInternalCall<void()>("InitializeClass", 0);
    kx.StaticInternalCall<void(GlobalConfigInternal*)>("InitializeClassWithConfig", 0);
    kx.StaticInternalCall<void()>("Cleanup", 0);
    kx.StaticInternalCall<bool()>("IsStartedInternal", 0);
    kx.StaticInternalCall<int32_t(HostTopologyInternal*, KavexString*, int32_t, int32_t, int32_t)>("AddHostInternal", 0);
    kx.StaticInternalCall<int32_t(HostTopologyInternal*, KavexString*, int32_t)>("AddWsHostInternal", 0);
    // Public without a managed method in front, so scripts reach the transport with no check on
    // this side.
    kx.StaticInternalCall<bool(int32_t)>("RemoveHost", kKavexMethodPublic);
    kx.StaticInternalCall<int32_t(int32_t, KavexString*, int32_t, int32_t, uint8_t&)>("Connect", kKavexMethodPublic);
    kx.StaticInternalCall<int32_t(int32_t, KavexString*, int32_t, int32_t, uint8_t&, ConnectionSimulatorConfigInternal*)>(
        "ConnectWithSimulatorInternal", 0);
    kx.StaticInternalCall<int32_t(int32_t, ByteArray*, int32_t, int32_t, uint8_t&)>("Internal_ConnectEndPoint", 0);
    kx.StaticInternalCall<bool(int32_t, int32_t, uint8_t&)>("Disconnect", kKavexMethodPublic);
    kx.StaticInternalCall<bool(int32_t, int32_t, int32_t, ByteArray*, int32_t, uint8_t&)>("SendWrapper", 0);
    kx.StaticInternalCall<int32_t(int32_t&, int32_t&, int32_t&, ByteArray*, int32_t, int32_t&, uint8_t&)>("PopData", 0);
    kx.StaticInternalCall<int32_t(int32_t, int32_t&, int32_t&, ByteArray*, int32_t, int32_t&, uint8_t&)>("PopDataFromHost", 0);
    kx.StaticInternalCall<int32_t(int32_t, int32_t, uint8_t&)>("GetCurrentRTT", kKavexMethodPublic);
    // Shares its script name with GetConnectionInfoOut below. The two are told apart by their
    // parameters: six with the address as the result, seven with it as an out parameter.
    kx.StaticInternalCall<KavexString*(int32_t, int32_t, int32_t&, uint64_t&, uint16_t&, uint8_t&)>("GetConnectionInfo", kKavexMethodPublic);
    kx.StaticInternalCall<int32_t()>("GetMaxPacketSize", kKavexMethodPublic);
    kx.StaticInternalCall<void(int32_t, int32_t, int32_t, int32_t)>("SetPacketStat", kKavexMethodPublic);
    kx.StaticInternalCall<void(System::ActionInt32*)>("SetNetworkEventAvailableCallback", 0);
    kx.StaticInternalCall<void(System::ActionInt32Int32*)>("SetConnectionReadyForSendCallback", 0);
    kx.StaticInternalCall<bool(int32_t, int32_t, int32_t, int32_t, int32_t, ByteArray*, int32_t, int32_t, uint8_t&)>(
        "StartBroadcastDiscoveryWithData", 0);
    kx.StaticInternalCall<bool(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t&)>("StartBroadcastDiscoveryWithoutData", 0);
    kx.StaticInternalCall<void()>("StopBroadcastDiscovery", kKavexMethodPublic);
    kx.StaticInternalCall<void(int32_t, int32_t, int32_t, int32_t, uint8_t&)>("SetBroadcastCredentials", kKavexMethodPublic);
    kx.StaticInternalCall<KavexString*(int32_t, int32_t&, uint8_t&)>("GetBroadcastConnectionInfo", kKavexMethodPublic);
    kx.StaticInternalCall<void(int32_t, ByteArray*, int32_t, int32_t&, uint8_t&)>("GetBroadcastConnectionMessageInternal", 0);
    kx.StaticInternalCall<void(bool)>("SetMulticastLock", kKavexMethodPublic);
    kx.StaticInternalCall<void(int32_t, KavexString*, int32_t, uint64_t, uint64_t, uint16_t, uint8_t&)>("ConnectAsNetworkHostInternal", 0);
    kx.StaticInternalCall<int32_t(int32_t, uint8_t&)>("ReceiveRelayEventFromHostInternal", 0);
    kx.StaticInternalCall<int32_t(int32_t, KavexString*, int32_t, int32_t, int32_t, uint64_t, uint64_t, uint16_t, int32_t, float, uint8_t&)>(
        "ConnectToNetworkPeerInternal", 0);
    // Both initialisers carry the script name "Init" and differ in their parameters: none, or the
    // global configuration.
    kx.StaticMethod<&M::Init>("Init");
    kx.StaticMethod<&M::InitWithConfig>("Init");
    kx.StaticMethod<&M::Shutdown>("Shutdown");
    kx.StaticMethod<&M::get_IsStarted>("get_IsStarted");
    kx.StaticMethod<&M::AddHost>("AddHost");
    // Two overloads of one script name, with four parameters and with five, the fifth being the
    // address.
    kx.StaticMethod<&M::AddSimulatedHost>("AddSimulatedHost");
    kx.StaticMethod<&M::AddSimulatedHostWithAddress>("AddSimulatedHost");
    kx.StaticMethod<&M::AddWsHost>("AddWsHost");
    kx.StaticMethod<&M::ConnectWithSimulator>("ConnectWithSimulator");
    kx.StaticMethod<&M::ConnectEndPoint>("ConnectEndPoint");
    kx.StaticMethod<&M::EndPointUsesPlatformProtocols>("EndPointUsesPlatformProtocols");
    kx.StaticMethod<&M::Send>("Send");
    kx.StaticMethod<&M::Receive>("Receive");
    kx.StaticMethod<&M::ReceiveFromHost>("ReceiveFromHost");
    kx.StaticMethod<&M::ConnectAsNetworkHost>("ConnectAsNetworkHost");
    kx.StaticMethod<&M::ReceiveRelayEventFromHost>("ReceiveRelayEventFromHost");
    // Nine parameters without a rate, eleven with one; both end in ConnectToNetworkPeerInternal.
    kx.StaticMethod<&M::ConnectToNetworkPeer>("ConnectToNetworkPeer");
    kx.StaticMethod<&M::ConnectToNetworkPeerWithRate>("ConnectToNetworkPeer");
    kx.StaticMethod<&M::GetConnectionInfoOut>("GetConnectionInfo");
    kx.StaticMethod<&M::StartBroadcastDiscovery>("StartBroadcastDiscovery");
    kx.StaticMethod<&M::GetBroadcastConnectionInfoOut>("GetBroadcastConnectionInfo");
    kx.StaticMethod<&M::GetBroadcastConnectionMessage>("GetBroadcastConnectionMessage");
KX_END()
