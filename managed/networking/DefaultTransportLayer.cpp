// QuarnEngine.Networking.DefaultTransportLayer: each operation calls the
// NetworkTransport operation of the same name with the same arguments and
// returns its result; what that raises goes on to the caller.
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include "managed/corlib/CorlibNet.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
// The overload of that parameter count; a script-facing method is taken
// before an internal call of the same name and count.
KavexMethod* FindTransportMethod(const char* name, int32_t parameterCount)
{
    KavexMethod* found = nullptr;
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<NetworkTransport>, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) != 0 || KavexMethodGetParamCount(method) != parameterCount)
            continue;
        if (!(KavexMethodGetFlags(method) & kKavexMethodInternalCall))
            return method;
        found = method;
    }
    return found;
}

template <class R>
R Forward(KavexMethod* method, std::initializer_list<void*> arguments)
{
    void* values[10] = {};
    size_t count = 0;
    for (void* argument : arguments)
        values[count++] = argument;
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(method, nullptr, values, &exception);
    if (exception)
        KavexRaiseException(exception);
    if constexpr (std::is_void_v<R>)
        return;
    else
        return result ? *static_cast<const R*>(KavexObjectUnbox(result)) : R{};
}

// The NetworkTransport operation, looked up once per call site.
#define QUARN_TRANSPORT_FORWARD(R, name, count, ...)                                  \
    [&]() -> R {                                                                      \
        static KavexMethod* const method = FindTransportMethod(name, count);          \
        return Forward<R>(method, {__VA_ARGS__});                                      \
    }()

using Self = TransportLayer;
using Endpoint = System::Net::EndPoint;
using Error = uint8_t&;

const TransportLayerOperations kDefault = {
    [](Self*) { return QUARN_TRANSPORT_FORWARD(bool, "get_IsStarted", 0); },
    [](Self*, HostTopology* topology, int32_t port, KavexString* address) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "AddHost", 3, topology, &port, address);
    },
    [](Self*, HostTopology* topology, int32_t minTimeout, int32_t maxTimeout, int32_t port) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "AddSimulatedHost", 4, topology, &minTimeout, &maxTimeout, &port);
    },
    [](Self*, HostTopology* topology, int32_t port, KavexString* address) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "AddWsHost", 3, topology, &port, address);
    },
    [](Self*, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "Connect", 5, &hostId, address, &port, &exceptionConnectionId, &error);
    },
    [](Self*, int32_t hostId, KavexString* address, int32_t port, uint64_t network, uint64_t source, uint16_t node, Error error) {
        QUARN_TRANSPORT_FORWARD(void, "ConnectAsNetworkHost", 7, &hostId, address, &port, &network, &source, &node, &error);
    },
    [](Self*, int32_t hostId, Endpoint* endPoint, int32_t exceptionConnectionId, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "ConnectEndPoint", 4, &hostId, endPoint, &exceptionConnectionId, &error);
    },
    [](Self*, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, int32_t relaySlot, uint64_t network,
       uint64_t source, uint16_t node, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "ConnectToNetworkPeer", 9, &hostId, address, &port, &exceptionConnectionId, &relaySlot, &network,
                                       &source, &node, &error);
    },
    [](Self*, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, Error error, ConnectionSimulatorConfig* simulator) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "ConnectWithSimulator", 6, &hostId, address, &port, &exceptionConnectionId, &error, simulator);
    },
    [](Self*, int32_t hostId, int32_t connectionId, Error error) {
        return QUARN_TRANSPORT_FORWARD(bool, "Disconnect", 3, &hostId, &connectionId, &error);
    },
    [](Self*, Endpoint* endPoint) { return QUARN_TRANSPORT_FORWARD(bool, "EndPointUsesPlatformProtocols", 1, endPoint); },
    [](Self*, int32_t hostId, KavexString*& address, int32_t& port, Error error) {
        QUARN_TRANSPORT_FORWARD(void, "GetBroadcastConnectionInfo", 4, &hostId, &address, &port, &error);
    },
    [](Self*, int32_t hostId, ByteArray* buffer, int32_t bufferSize, int32_t& receivedSize, Error error) {
        QUARN_TRANSPORT_FORWARD(void, "GetBroadcastConnectionMessage", 5, &hostId, buffer, &bufferSize, &receivedSize, &error);
    },
    [](Self*, int32_t hostId, int32_t connectionId, KavexString*& address, int32_t& port, uint64_t& network, uint16_t& node, Error error) {
        QUARN_TRANSPORT_FORWARD(void, "GetConnectionInfo", 7, &hostId, &connectionId, &address, &port, &network, &node, &error);
    },
    [](Self*, int32_t hostId, int32_t connectionId, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "GetCurrentRTT", 3, &hostId, &connectionId, &error);
    },
    [](Self*) { QUARN_TRANSPORT_FORWARD(void, "Init", 0); },
    [](Self*, GlobalConfig* config) { QUARN_TRANSPORT_FORWARD(void, "Init", 1, config); },
    [](Self*, int32_t& hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize, int32_t& receivedSize, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "Receive", 7, &hostId, &connectionId, &channelId, buffer, &bufferSize, &receivedSize, &error);
    },
    [](Self*, int32_t hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize, int32_t& receivedSize, Error error) {
        return QUARN_TRANSPORT_FORWARD(int32_t, "ReceiveFromHost", 7, &hostId, &connectionId, &channelId, buffer, &bufferSize, &receivedSize, &error);
    },
    [](Self*, int32_t hostId, Error error) { return QUARN_TRANSPORT_FORWARD(int32_t, "ReceiveRelayEventFromHost", 2, &hostId, &error); },
    [](Self*, int32_t hostId) { return QUARN_TRANSPORT_FORWARD(bool, "RemoveHost", 1, &hostId); },
    [](Self*, int32_t hostId, int32_t connectionId, int32_t channelId, ByteArray* buffer, int32_t size, Error error) {
        return QUARN_TRANSPORT_FORWARD(bool, "Send", 6, &hostId, &connectionId, &channelId, buffer, &size, &error);
    },
    [](Self*, int32_t hostId, int32_t key, int32_t version, int32_t subversion, Error error) {
        QUARN_TRANSPORT_FORWARD(void, "SetBroadcastCredentials", 5, &hostId, &key, &version, &subversion, &error);
    },
    [](Self*, int32_t direction, int32_t statisticId, int32_t messageCount, int32_t byteCount) {
        QUARN_TRANSPORT_FORWARD(void, "SetPacketStat", 4, &direction, &statisticId, &messageCount, &byteCount);
    },
    [](Self*) { QUARN_TRANSPORT_FORWARD(void, "Shutdown", 0); },
    [](Self*, int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version, int32_t subversion, ByteArray* buffer, int32_t size,
       int32_t timeout, Error error) {
        return QUARN_TRANSPORT_FORWARD(bool, "StartBroadcastDiscovery", 9, &hostId, &broadcastPort, &key, &version, &subversion, buffer, &size,
                                       &timeout, &error);
    },
    [](Self*) { QUARN_TRANSPORT_FORWARD(void, "StopBroadcastDiscovery", 0); },
};

struct DefaultTransportLayerMembers : DefaultTransportLayer
{
    void ctor() { m_Operations = &kDefault; }
};
} // namespace


DefaultTransportLayer* DefaultTransportLayer::New()
{
    auto* layer = static_cast<DefaultTransportLayer*>(KavexObjectNew(gKavexClassSlot<DefaultTransportLayer>));
    layer->m_Operations = &kDefault;
    return layer;
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "TransportLayer", TransportLayer, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "DefaultTransportLayer", DefaultTransportLayer, TransportLayer)
    kx.Flags(kKavexClassPublic);
    kx.Method<&DefaultTransportLayerMembers::ctor>(".ctor");
KX_END()
