/*
 * Declares a replaceable set of transport operations as a table of plain function pointers,
 * carried by a managed object. A caller holding a TransportLayer picks an entry through
 * Operations() and passes the same layer back as the first argument. The entry answers through its
 * return value and through reference parameters, with the transport's error code in `error` where
 * the operation has one. Replacing the behaviour means supplying another complete table, not
 * overriding C++ virtual methods.
 */
#pragma once
// The one object through which the high-level layer reaches the transport.
// A layer is a managed object with a table of its operations, so a game can
// put its own table in place of the default one, which forwards every
// operation unchanged to NetworkTransport. `error` is the transport's
// one-byte NetworkError.
#include <cstdint>
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/NetworkingTypes.h"

namespace System::Net
{
// Used only through pointers here, so the forward declaration is enough.
struct EndPoint;
}

namespace QuarnEngine::Networking
{
struct TransportLayer;

// The entries have no implicit this, hence the explicit self. A table filled by position depends
// on the order here, so a new entry or a swap must be matched in each such table.
struct TransportLayerOperations
{
    bool (*IsStarted)(TransportLayer* self);
    int32_t (*AddHost)(TransportLayer* self, HostTopology* topology, int32_t port, KavexString* address);
    int32_t (*AddSimulatedHost)(TransportLayer* self, HostTopology* topology, int32_t minTimeout, int32_t maxTimeout, int32_t port);
    int32_t (*AddWsHost)(TransportLayer* self, HostTopology* topology, int32_t port, KavexString* address);
    int32_t (*Connect)(TransportLayer* self, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId, uint8_t& error);
    // Returns nothing, so `error` is the only sign of the outcome, unlike Connect, which also
    // returns an int32_t.
    void (*ConnectAsNetworkHost)(TransportLayer* self, int32_t hostId, KavexString* address, int32_t port, uint64_t network, uint64_t source,
                                 uint16_t node, uint8_t& error);
    int32_t (*ConnectEndPoint)(TransportLayer* self, int32_t hostId, System::Net::EndPoint* endPoint, int32_t exceptionConnectionId, uint8_t& error);
    int32_t (*ConnectToNetworkPeer)(TransportLayer* self, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId,
                                    int32_t relaySlot, uint64_t network, uint64_t source, uint16_t node, uint8_t& error);
    // Here `error` is not the last parameter: the simulator settings follow it.
    int32_t (*ConnectWithSimulator)(TransportLayer* self, int32_t hostId, KavexString* address, int32_t port, int32_t exceptionConnectionId,
                                    uint8_t& error, ConnectionSimulatorConfig* simulator);
    bool (*Disconnect)(TransportLayer* self, int32_t hostId, int32_t connectionId, uint8_t& error);
    bool (*EndPointUsesPlatformProtocols)(TransportLayer* self, System::Net::EndPoint* endPoint);
    // The address is a reference to a pointer, so the operation replaces the caller's string
    // pointer instead of writing into a string.
    void (*GetBroadcastConnectionInfo)(TransportLayer* self, int32_t hostId, KavexString*& address, int32_t& port, uint8_t& error);
    void (*GetBroadcastConnectionMessage)(TransportLayer* self, int32_t hostId, ByteArray* buffer, int32_t bufferSize, int32_t& receivedSize,
                                          uint8_t& error);
    void (*GetConnectionInfo)(TransportLayer* self, int32_t hostId, int32_t connectionId, KavexString*& address, int32_t& port, uint64_t& network,
                              uint16_t& node, uint8_t& error);
    int32_t (*GetCurrentRTT)(TransportLayer* self, int32_t hostId, int32_t connectionId, uint8_t& error);
    void (*Init)(TransportLayer* self);
    // Named apart from Init because function pointer members cannot be overloaded as methods can.
    void (*InitWithConfig)(TransportLayer* self, GlobalConfig* config);
    // hostId is a reference here, so the operation can report which host the event belongs to.
    // ReceiveFromHost takes it by value, as the host to ask.
    int32_t (*Receive)(TransportLayer* self, int32_t& hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                       int32_t& receivedSize, uint8_t& error);
    int32_t (*ReceiveFromHost)(TransportLayer* self, int32_t hostId, int32_t& connectionId, int32_t& channelId, ByteArray* buffer, int32_t bufferSize,
                               int32_t& receivedSize, uint8_t& error);
    int32_t (*ReceiveRelayEventFromHost)(TransportLayer* self, int32_t hostId, uint8_t& error);
    // Reports only by its bool; there is no `error` to read.
    bool (*RemoveHost)(TransportLayer* self, int32_t hostId);
    bool (*Send)(TransportLayer* self, int32_t hostId, int32_t connectionId, int32_t channelId, ByteArray* buffer, int32_t size, uint8_t& error);
    void (*SetBroadcastCredentials)(TransportLayer* self, int32_t hostId, int32_t key, int32_t version, int32_t subversion, uint8_t& error);
    void (*SetPacketStat)(TransportLayer* self, int32_t direction, int32_t statisticId, int32_t messageCount, int32_t byteCount);
    void (*Shutdown)(TransportLayer* self);
    bool (*StartBroadcastDiscovery)(TransportLayer* self, int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version, int32_t subversion,
                                    ByteArray* buffer, int32_t size, int32_t timeout, uint8_t& error);
    void (*StopBroadcastDiscovery)(TransportLayer* self);
};

// The count of operations every layer provides.
inline constexpr int32_t kTransportLayerOperationCount = 27;
// Fails the build when an entry is added or removed without changing the count: with 8-byte
// pointers the table is 27 * 8 = 216 bytes. It does not notice two entries swapped or a changed
// signature.
static_assert(sizeof(TransportLayerOperations) == kTransportLayerOperationCount * sizeof(void*));

struct TransportLayer : KavexObject
{
    // A plain C++ pointer to a constant table. The layer does not free it, so the table must
    // outlive every layer that points to it.
    const TransportLayerOperations* m_Operations;

    // Dereferences without a null test, so the table must be set before the first operation is
    // called.
    const TransportLayerOperations& Operations() const { return *m_Operations; }
};

// The package's own layer: no fields beyond the table, created with a
// parameterless constructor.
struct DefaultTransportLayer : TransportLayer
{
    static DefaultTransportLayer* New();
};
} // namespace QuarnEngine::Networking
