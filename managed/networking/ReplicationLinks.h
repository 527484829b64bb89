#pragma once
// What networked objects ask of the server core and of the client side. The
// server core and the client's object scene fill these when they start; until
// then there is no active server and no ready client, and the operations that
// would reach them do nothing.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;
struct NetworkIdentity;
using ConnectionList = System::Collections::Generic::List<PeerConnection*>;

struct ServerCoreLink
{
    bool (*active)();
    // An in-process client is attached.
    bool (*localClientActive)();
    int32_t (*channelCount)();
    // The packet size of the server's default connection configuration.
    int32_t (*maxPacketSize)();
    // The connections by id (entries may be null) and the in-process ones;
    // null when there are none.
    ConnectionList* (*connections)();
    ConnectionList* (*localConnections)();
    // The game object of a spawned object, or null.
    KavexObject* (*findObjectById)(uint32_t objectId);
    void (*registerObject)(uint32_t objectId, KavexObject* gameObject);
    // Destroys the object on the network (server and clients).
    void (*destroyObject)(KavexObject* gameObject);
    void (*showForConnection)(NetworkIdentity* identity, PeerConnection* connection);
    void (*hideForConnection)(NetworkIdentity* identity, PeerConnection* connection);
    // The writer's bytes to every ready observer of the object on the channel.
    void (*sendWriterToReadyPeers)(KavexObject* gameObject, MessageWriter* writer, int32_t channelId);
    // The server's per-frame work.
    void (*update)();
};

struct ClientSideLink
{
    // The connection of the client that is ready, or null.
    PeerConnection* (*readyConnection)();
    void (*registerObject)(uint32_t objectId, KavexObject* gameObject);
};

// The links in use; the defaults answer "no server" and "no client".
ServerCoreLink& ServerCore();
ClientSideLink& ClientSide();
// Puts back the defaults.
void ResetReplicationLinks();
} // namespace QuarnEngine::Networking
