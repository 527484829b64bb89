#pragma once
// The replication server: one lazily made instance behind static
// operations. It listens through its own host, dispatches the connections'
// messages to handlers, keeps the table of spawned objects and pushes their
// state, hosts the in-process client of a host, adopts connections made
// elsewhere, and takes a client over as the new host after a host change.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/ListeningHost.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;
struct MessageHandlerTable;
struct MessageHandler;
struct InProcessClient;
struct NetworkClientCore;
struct ObjectRegistry;
struct ShortValueBody;
struct MatchConnectionInfo;
struct HostTopology;
struct ConnectionConfig;
struct PeerRecordBody;
using PeerRecords = KavexArrayOf<PeerRecordBody*>;

struct ReplicationServer;
struct ReceivedMessage;
struct NetworkIdentity;

// The server's host: its transport events go to the server.
struct ReplicationServerHost : ListeningHost
{
    ReplicationServer* m_Server;

    static ReplicationServerHost* New(ReplicationServer* server);
    void OnConnectFailed(int32_t connectionId, uint8_t error);
    void OnDataFailed(PeerConnection* connection, uint8_t error);
    void OnDisconnectFailed(PeerConnection* connection, uint8_t error);
    void OnConnected(PeerConnection* connection);
    void OnDisconnected(PeerConnection* connection);
    void OnDataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId);
};

struct ReplicationServer : KavexObject
{
    bool m_LocalClientActive;
    // At most one: the connection to the host's own in-process client.
    System::Collections::Generic::List<PeerConnection*>* m_LocalConnections;
    PeerConnection* m_LocalConnection;
    // The server's spawned objects.
    ObjectRegistry* m_Objects;
    // Ids of connections adopted from outside, as a set.
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_ExternalConnections;
    ReplicationServerHost* m_Host;
    // The host's handler table.
    MessageHandlerTable* m_Handlers;
    float m_MaxDelay;
    int32_t m_UpdateCount;

    static bool s_Active;
    static bool s_NoListen;
    static uint16_t s_MaxPacketSize;
    static ReplicationServer* s_Instance;
    // Refilled by every remove-player message.
    static ShortValueBody* s_RemovePlayerBody;

    static constexpr int16_t kConnectType = 32;
    static constexpr int16_t kDisconnectType = 33;
    static constexpr int16_t kErrorType = 34;
    static constexpr int16_t kScriptCrcType = 14;
    // Every 100th update drops dead entries from the object table.
    static constexpr int32_t kPurgeInterval = 100;

    static bool get_Active() { return s_Active; }
    static bool get_NoListen() { return s_NoListen; }
    static void set_NoListen(bool value) { s_NoListen = value; }
    static bool get_LocalClientActive() { return s_Instance && s_Instance->m_LocalClientActive; }
    static System::Collections::Generic::List<PeerConnection*>* get_LocalConnections() { return Instance()->m_LocalConnections; }
    static System::Collections::Generic::List<PeerConnection*>* get_Connections() { return Instance()->m_Host->m_Connections; }
    // The connections of the server that exists, null when none does: what
    // reaches every client makes no server of its own.
    static System::Collections::Generic::List<PeerConnection*>* ExistingConnections()
    {
        return s_Instance ? s_Instance->m_Host->m_Connections : nullptr;
    }
    static MessageHandlerTable* get_HandlerDictionary() { return Instance()->m_Handlers; }
    static int32_t get_ListenPort() { return Instance()->m_Host->m_ListenPort; }
    static int32_t get_HostId() { return Instance()->m_Host->m_ServerHostId; }
    static HostTopology* get_Topology() { return Instance()->m_Host->m_HostTopology; }
    static bool get_UseWebSockets() { return Instance()->m_Host->m_UseWebSockets; }
    static void set_UseWebSockets(bool value) { Instance()->m_Host->m_UseWebSockets = value; }
    static int32_t get_ChannelCount();
    static float get_MaxDelay() { return Instance()->m_MaxDelay; }
    static void set_MaxDelay(float seconds);
    static KavexClass* get_ConnectionClass() { return Instance()->m_Host->m_ConnectionClass; }

    static ReplicationServer* Instance();
    // Drops the instance without touching the transport; no server is active
    // after, and the links to the server core are the defaults again.
    static void Reset();
    static void InitStatics();

    static bool Configure(ConnectionConfig* config, int32_t maxConnections);
    static bool Configure(HostTopology* topology);
    static bool Listen(int32_t port) { return Listen(nullptr, port); }
    static bool Listen(KavexString* address, int32_t port);
    static bool ListenForMatch(MatchConnectionInfo* match, int32_t port);
    static void ListenViaRelay(KavexString* relayAddress, int32_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    static void ResetTransport();
    static void Shutdown();
    static void DisconnectAll();
    static void Update();
    static void SetHandler(int16_t type, MessageHandler* handler);
    static void RemoveHandler(int16_t type);
    static void ClearHandlers();
    static void ClearSpawnTables();
    // A spawned object of the server, or null (also when there is no server).
    static GameObject* FindObject(NetworkObjectId id);
    static void ClearObjects();
    static bool AdoptExternalConnection(PeerConnection* connection);
    static bool ReleaseExternalConnection(int32_t connectionId);
    // The client becomes the new host's own client on this server: null when
    // this server runs already, no client runs or listening fails.
    static NetworkClientCore* TakeOverAsHost(NetworkClientCore* oldClient, int32_t port, MatchConnectionInfo* match, int32_t oldConnectionId,
                                             PeerRecords* peers);

    // ---- sending: null connection entries are skipped; the AND forms answer
    // true for no recipient.
    static bool BroadcastAll(int16_t type, NetworkMessageBase* body);
    static bool BroadcastAllUnreliable(int16_t type, NetworkMessageBase* body);
    static bool BroadcastAllOnChannel(int16_t type, NetworkMessageBase* body, int32_t channelId);
    static bool BroadcastObservers(GameObject* gameObject, int16_t type, NetworkMessageBase* body);
    // A null object: every ready connection, and always true.
    static bool BroadcastReady(GameObject* gameObject, int16_t type, NetworkMessageBase* body);
    static bool BroadcastReadyUnreliable(GameObject* gameObject, int16_t type, NetworkMessageBase* body);
    static bool BroadcastReadyOnChannel(GameObject* gameObject, int16_t type, NetworkMessageBase* body, int32_t channelId);
    // Raises when the writer holds more than 32767 bytes.
    static void BroadcastWriterToReady(GameObject* gameObject, MessageWriter* writer, int32_t channelId);
    static void BroadcastBytesToReady(GameObject* gameObject, ByteArray* bytes, int32_t count, int32_t channelId);
    // One copy to every connection holding the player object.
    static void SendBytesToPlayerObject(GameObject* player, ByteArray* bytes, int32_t count, int32_t channelId);
    static bool SendToPlayerObject(GameObject* player, int16_t type, NetworkMessageBase* body);
    static bool SendToConnectionId(int32_t connectionId, int16_t type, NetworkMessageBase* body);
    static void SumOutgoingStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond);
    static void SumIncomingStats(int32_t& messages, int32_t& bytes);
    static MessageTypeStatsMap* CollectPacketStats();
    static void ResetPacketStats();

    static constexpr int32_t kMaxWriterBytes = 32767;

    // ---- players, readiness and objects
    static constexpr int16_t kMaxPlayerId = 32;
    static constexpr int16_t kManyPlayersId = 16;

    static bool CheckPlayerSlotId(int16_t id);
    static bool TryGetIdentity(GameObject* gameObject, NetworkIdentity*& identity);
    static bool AttachPlayer(PeerConnection* connection, GameObject* player, int16_t id);
    static bool AttachPlayer(PeerConnection* connection, GameObject* player, int16_t id, const AssetHash& hash);
    static bool SwapPlayer(PeerConnection* connection, GameObject* player, int16_t id);
    static bool SwapPlayer(PeerConnection* connection, GameObject* player, int16_t id, const AssetHash& hash);
    static void DestroyConnectionPlayers(PeerConnection* connection);
    static void MarkReady(PeerConnection* connection);
    static void MarkNotReady(PeerConnection* connection);
    static void MarkAllNotReady();
    static void ShowTo(NetworkIdentity* identity, PeerConnection* connection);
    static void HideFrom(NetworkIdentity* identity, PeerConnection* connection);
    static void HandleReady(ReceivedMessage* message);
    static void HandleRemovePlayer(ReceivedMessage* message);
    static void HandleCommand(ReceivedMessage* message);
    static void SpawnObject(GameObject* gameObject);
    static void SpawnObject(GameObject* gameObject, const AssetHash& hash);
    static bool SpawnOwned(GameObject* gameObject, GameObject* player);
    static bool SpawnOwned(GameObject* gameObject, PeerConnection* connection);
    static bool SpawnOwned(GameObject* gameObject, const AssetHash& hash, PeerConnection* connection);
    static bool SpawnSceneObjects();
    static bool IsSpawnableSceneObject(NetworkIdentity* identity);
    static void SendSpawn(NetworkIdentity* identity, PeerConnection* connection);
    static void DestroyObject(GameObject* gameObject);
    static void DestroyIdentity(NetworkIdentity* identity, bool destroyGameObject);
    static void Unspawn(GameObject* gameObject);
    static bool IsPrefab(GameObject*) { return false; }
    static bool CanSpawn(GameObject*) { return true; }

    // The connection of the in-process client at id 0; -1 (and an error that
    // is always logged) when one exists already.
    int32_t AttachLocalClient(InProcessClient* client);
    PeerConnection* LocalConnection() const { return m_LocalConnection; }
    // The in-process client's connection leaves; the next one may attach.
    void DetachLocalClient(PeerConnection* connection);
    // The spawned objects start on the host's own client, once.
    void StartLocalClientObjects();
    void SetObjectOnServer(NetworkObjectId id, GameObject* gameObject);

    // Raw message bytes of the in-process client to the handler of their
    // type; false, silently, when there is none or no local connection.
    bool DeliverLocalBytes(PeerConnection* from, ByteArray* bytes, int32_t count, int32_t channelId);
    // A body of the in-process client to the handler of its type; false
    // after an error naming the sender and the type when it cannot go.
    bool DeliverLocalMessage(PeerConnection* from, int16_t type, NetworkMessageBase* body, int32_t channelId);

    // The handlers of the package's own messages; handlers set earlier for
    // the same types stay.
    void RegisterSystemHandlers();

    // The host's events.
    void ConnectFailed(uint8_t error);
    void DataFailed(PeerConnection* connection, uint8_t error);
    void DisconnectFailed(PeerConnection* connection, uint8_t error);
    void Connected(PeerConnection* connection);
    void Disconnected(PeerConnection* connection);
    void DataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId);
    void SendScriptChecksums(PeerConnection* connection);
    // The error to the application's type-34 handler; a connect error has no
    // connection, and its message carries none.
    void RaiseError(PeerConnection* connection, uint8_t error);

private:
    void DisconnectAllInternal();
    void TickObjects();
    void PurgeDeadObjects();
};
} // namespace QuarnEngine::Networking
