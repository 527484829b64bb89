#pragma once
// The network manager: the active transport of the whole layer, and the one
// manager instance with the address and port its client connects to.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct TransportLayer;
struct NetworkClientCore;
struct NetworkMigrationManager;
struct PeerConnection;
struct PlayerSlot;
struct ReceivedMessage;
struct MessageReader;

struct NetworkManager : KavexObject
{
    int32_t m_Port;
    bool m_BindToAddress;
    KavexString* m_BindAddress;
    KavexString* m_HostAddress;
    bool m_KeepAcrossScenes;
    bool m_KeepRunningInBackground;
    bool m_CheckScriptCrc;
    float m_MaxSendDelay;
    // -1 leaves the log filter's level alone.
    int32_t m_LogLevel;
    // Must carry a NetworkIdentity; validation clears it otherwise.
    KavexObject* m_PlayerObjectPrefab;
    bool m_AddPlayerOnConnect;
    int32_t m_StartPointMode;
    KavexString* m_OfflineSceneName;
    KavexString* m_OnlineSceneName;
    int32_t m_ConnectionLimit;
    bool m_SimulateNetwork;
    int32_t m_SimulatedLatencyMs;
    float m_SimulatedLossPercent;
    // 512 leaves the transport's per-channel limit alone.
    int32_t m_MaxPendingPackets;
    bool m_FragmentLargeMessages;
    KavexString* m_MatchServiceHost;
    int32_t m_MatchServicePort;
    KavexString* roomName;
    uint32_t roomSize;
    // The client this manager launched; null until then.
    NetworkClientCore* client;
    NetworkMigrationManager* m_MigrationManager;

    static constexpr int32_t kDefaultPort = 7777;
    static constexpr const char* kDefaultHostAddress = "localhost";
    // The default service host is on a reserved domain, so nothing outside
    // is contacted until a game sets its own.
    static constexpr const char* kDefaultMatchServiceHost = "match.quarn.invalid";
    static constexpr int32_t kDefaultMatchServicePort = 443;
    static constexpr const char* kDefaultRoomName = "default";
    static constexpr int32_t kPendingPacketsTransportDefault = 512;

    enum StartPointMode : int32_t { kStartPointRandom = 0, kStartPointRoundRobin = 1 };

    static NetworkManager* s_Instance;

    // A manager with its defaults.
    static NetworkManager* New();
    static NetworkManager* get_singleton() { return s_Instance; }
    // Makes this the singleton when there is none; answers whether it is.
    bool InitializeSingleton();
    // Applies the log level, takes the singleton unless another manager that
    // keeps across scenes holds it, and remembers or restores the address.
    void EnsureSingleton();
    // Brings the settings into their ranges, with an error for each repair
    // that needs one.
    void OnValidate();

    void SetHostMigration(NetworkMigrationManager* manager);
    // Sets the manager's server handlers of connect, disconnect, ready, add
    // and remove player, and error (32, 33, 35, 37, 38, 34).
    void RegisterServerHandlers();
    void HandleServerConnect(ReceivedMessage* message);
    void HandleServerDisconnect(ReceivedMessage* message);
    void HandleServerReady(ReceivedMessage* message);
    void HandleServerAddPlayer(ReceivedMessage* message);
    void HandleServerRemovePlayer(ReceivedMessage* message);
    void HandleServerError(ReceivedMessage* message);

    // The server hooks with their default bodies.
    void OnServerPeerConnected(PeerConnection*) {}
    // Destroys the connection's players; logs a transport error it ended with.
    void OnServerPeerDisconnected(PeerConnection* connection);
    void OnServerPeerReady(PeerConnection* connection);
    // The extra payload is the game's; the default ignores it.
    void OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId, MessageReader*)
    {
        AddPlayerObject(connection, playerSlotId);
    }
    void OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId) { AddPlayerObject(connection, playerSlotId); }
    void OnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* slot);
    void OnServerPeerError(PeerConnection*, int32_t) {}
    // Adopts a client made elsewhere (a new host's own client) as `client`.
    void AttachClient(NetworkClientCore* adopted);
    // Stops this manager's host.
    void ShutdownHost();

    // The player object of the connection for the controller id, made from
    // m_PlayerObjectPrefab at the next start point (the origin when none);
    // nothing with an error when the prefab, its identity or the id is
    // unusable or the id is taken.
    void AddPlayerObject(PeerConnection* connection, int16_t id);
    // Lets the host-migration manager, when set, send its peer list.
    void SendMigrationPeers();
    // The valid player handles over every connection of the server.
    static int32_t get_playerCount();

    // A new client connecting to m_HostAddress and m_Port, kept as `client`.
    NetworkClientCore* LaunchClient();

    // Holds the active transport; the default layer is made on first use.
    static TransportLayer* transport();
    // The engine's own install, unchecked; null goes back to the default
    // layer on next use.
    static void set_transport(TransportLayer* layer);
    // The scripts' setter: refuses a null layer, and any change while the
    // current one is started.
    static void SetTransportChecked(TransportLayer* layer);
    static TransportLayer* CreateDefaultTransport();
    // The places players may be spawned at, in the order they were added;
    // made on first use.
    static System::Collections::Generic::List<KavexObject*>* s_StartPositions;
    static System::Collections::Generic::List<KavexObject*>* startPositions();
    static void AddStartPoint(Transform* start);
    static void RemoveStartPoint(Transform* start);
    static int32_t s_NextStartPoint;
    // Drops destroyed entries, then a random or the next round-robin entry;
    // null when none is left or the mode is unknown.
    Transform* PickStartPoint();
    // Forgets every start point and restarts the round robin.
    static void ClearStartPoints();
    // The address the last manager used; survives the manager.
    static KavexString* s_LastAddress;

    // The scene the networked game is in, and its load while one runs.
    static KavexString* s_CurrentSceneName;
    static KavexObject* s_SceneLoad;
    static constexpr int16_t kSceneChangeType = 39;
    // Loads the scene on the server, tells every client to follow (39) with
    // all of them not ready, and forgets the old scene's start points.
    void ChangeServerScene(KavexString* sceneName);
    // Scene loads are polled here once that part of the manager exists.
    static void PollSceneLoad() {}
};
} // namespace QuarnEngine::Networking
