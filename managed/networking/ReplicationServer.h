#pragma once
// The replication server as far as the connections and the reader reach it
// before the server core is built: whether a server runs, the lookup of its
// spawned objects, its handler table and in-process client connection, and
// the delivery of what the in-process client sends.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;
struct MessageHandlerTable;
struct InProcessClient;
struct LocalClientConnection;
struct ObjectRegistry;

struct ReplicationServer : KavexObject
{
    // The handlers of the server's listening host.
    MessageHandlerTable* m_Handlers;
    // At most one: the connection to the host's own in-process client.
    System::Collections::Generic::List<PeerConnection*>* m_LocalConnections;
    // The server's spawned objects.
    ObjectRegistry* m_Objects;

    static bool s_Active;
    static ReplicationServer* s_Instance;

    static bool get_Active() { return s_Active; }
    static ReplicationServer* Instance();
    // Drops the instance; no server is active after, and the links to the
    // server core are the defaults again.
    static void Reset();
    // A spawned object of the server, or null (also when there is no server).
    static GameObject* FindObject(NetworkObjectId id);

    // The connection of the in-process client at id 0; -1 (and an error that
    // is always logged) when one exists already.
    int32_t AttachLocalClient(InProcessClient* client);
    PeerConnection* LocalConnection() const;
    // The in-process client's connection leaves; the next one may attach.
    void DetachLocalClient(PeerConnection* connection);

    // Raw message bytes of the in-process client to the handler of their
    // type; false, silently, when there is none or no local connection.
    bool DeliverLocalBytes(PeerConnection* from, ByteArray* bytes, int32_t count, int32_t channelId);
    // A body of the in-process client to the handler of its type; false
    // after an error naming the sender and the type when it cannot go.
    bool DeliverLocalMessage(PeerConnection* from, int16_t type, NetworkMessageBase* body, int32_t channelId);
};
} // namespace QuarnEngine::Networking
