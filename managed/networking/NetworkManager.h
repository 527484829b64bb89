#pragma once
// The network manager: the script component through which a game runs a
// networked game. It holds the network settings, is the one manager
// instance, launches and stops the server, the client or both, follows
// scene changes on both sides, spawns players at the start points and
// drives the match-making service. Its hooks are overridable by a managed
// subclass; a plain manager runs their defaults.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace System::Net
{
struct EndPoint;
}

namespace QuarnEngine::Networking
{
struct TransportLayer;
struct NetworkClientCore;
struct NetworkMigrationManager;
struct PeerConnection;
struct PlayerSlot;
struct ReceivedMessage;
struct MessageReader;
struct MatchConnectionInfo;
struct MatchSummary;
struct MatchmakerClient;
struct CountAndBytesBody;
struct ShortValueBody;
struct ErrorCodeBody;

using PrefabList = System::Collections::Generic::List<KavexObject*>;
using QosTypeList = System::Collections::Generic::List<QosType>;
using MatchSummaryList = System::Collections::Generic::List<MatchSummary*>;

struct NetworkManager : QuarnEngine::KavexBehaviour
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
    GameObject* m_PlayerObjectPrefab;
    bool m_AddPlayerOnConnect;
    int32_t m_StartPointMode;
    KavexString* m_OfflineSceneName;
    KavexString* m_OnlineSceneName;
    // Templates the client registers for spawning.
    PrefabList* m_SpawnablePrefabs;
    bool m_UseCustomConfig;
    int32_t m_ConnectionLimit;
    // Made on first read of the property.
    ConnectionConfig* m_ConnectionSettings;
    GlobalConfig* m_TransportSettings;
    // The channels m_ConnectionSettings gets when m_UseCustomConfig is set.
    QosTypeList* m_ChannelTypes;
    bool m_ServeWebSockets;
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
    NetworkMigrationManager* m_HostMigration;
    // When set, the client connects to this end point instead of an address.
    System::Net::EndPoint* m_TunnelEndPoint;
    // The connect came after the online scene loaded: ready and add-player
    // are left to the scene-loaded hook.
    bool m_ClientSceneReady;
    bool isRunning;
    // The client this manager launched; null until then.
    NetworkClientCore* client;
    MatchConnectionInfo* currentMatch;
    MatchmakerClient* matchService;
    MatchSummaryList* matchList;

    static constexpr int32_t kDefaultPort = 7777;
    static constexpr const char* kDefaultHostAddress = "localhost";
    static constexpr const char* kLoopbackAddress = "127.0.0.1";
    // The default service host is on a reserved domain, so nothing outside
    // is contacted until a game sets its own.
    static constexpr const char* kDefaultMatchServiceHost = "match.quarn.invalid";
    static constexpr int32_t kDefaultMatchServicePort = 443;
    static constexpr const char* kDefaultRoomName = "default";
    static constexpr int32_t kPendingPacketsTransportDefault = 512;
    static constexpr uint64_t kInvalidNetworkId = ~uint64_t(0);
    // The only platform on which a configuration may ask for the platform's
    // own protocols.
    static constexpr int32_t kPlatformProtocolsPlatform = 25;

    enum StartPointMode : int32_t { kStartPointRandom = 0, kStartPointRoundRobin = 1 };

    static NetworkManager* s_Instance;

    // A manager with its defaults, on no game object.
    static NetworkManager* New();
    // The constructor's work, for subclasses made with their own class.
    static void Construct(NetworkManager* manager);
    static NetworkManager* get_singleton() { return s_Instance; }
    // Makes this the singleton when there is none; answers whether it is.
    bool InitializeSingleton();
    // Applies the log level, takes the singleton unless another manager that
    // keeps across scenes holds it (this one's game object is destroyed
    // then), and remembers or restores the address.
    void EnsureSingleton();
    void Awake() { EnsureSingleton(); }
    // Brings the settings into their ranges, with an error for each repair
    // that needs one.
    void OnValidate();

    // Properties with more than a plain field behind them.
    void set_logLevel(int32_t level);
    ConnectionConfig* get_connectionConfig();
    GlobalConfig* get_globalConfig();
    PrefabList* get_spawnPrefabs() { return m_SpawnablePrefabs; }
    QosTypeList* get_channels() { return m_ChannelTypes; }
    NetworkMigrationManager* get_migrationManager() { return m_HostMigration; }
    void SetHostMigration(NetworkMigrationManager* manager);
    bool get_isNetworkActive() { return isRunning; }

    // ---- The overridable operations, in slot order. Each runs a managed
    // subclass's override, else the default (Own...) below.
    NetworkClientCore* LaunchHost(ConnectionConfig* config, int32_t maxConnections);
    NetworkClientCore* LaunchHost(MatchConnectionInfo* match);
    NetworkClientCore* LaunchHost();
    // Loads the scene on the server, tells every client to follow (39) with
    // all of them not ready, and forgets the old scene's start points.
    void ChangeServerScene(KavexString* sceneName);
    void OnServerPeerConnected(PeerConnection* connection);
    void OnServerPeerDisconnected(PeerConnection* connection);
    void OnServerPeerReady(PeerConnection* connection);
    void OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId, MessageReader* extra);
    void OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId);
    void OnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* slot);
    void OnServerPeerError(PeerConnection* connection, int32_t errorCode);
    void OnServerSceneLoaded(KavexString* sceneName);
    void OnClientConnected(PeerConnection* connection);
    void OnClientDisconnected(PeerConnection* connection);
    void OnClientErrorReceived(PeerConnection* connection, int32_t errorCode);
    void OnClientMadeNotReady(PeerConnection* connection);
    void OnClientSceneLoaded(PeerConnection* connection);
    void OnHostStarting();
    void OnServerStarting();
    void OnClientStarted(NetworkClientCore* started);
    void OnServerStopping();
    void OnClientStopping();
    void OnHostStopping();
    void OnMatchCreated(bool success, KavexString* extendedInfo, MatchConnectionInfo* match);
    void OnMatchListReceived(bool success, KavexString* extendedInfo, MatchSummaryList* matches);
    void OnJoinedMatch(bool success, KavexString* extendedInfo, MatchConnectionInfo* match);
    void OnMatchDestroyed(bool success, KavexString* extendedInfo);
    void OnMatchConnectionDropped(bool success, KavexString* extendedInfo);
    void OnMatchAttributesSet(bool success, KavexString* extendedInfo);

    // ---- The defaults.
    // The server with the configuration and limit, its in-process client,
    // and the connect hook for that client's connection.
    NetworkClientCore* OwnLaunchHostWithConfig(ConnectionConfig* config, int32_t maxConnections);
    NetworkClientCore* OwnLaunchHostForMatch(MatchConnectionInfo* match);
    NetworkClientCore* OwnLaunchHost();
    void OwnChangeServerScene(KavexString* sceneName);
    void OwnOnServerPeerConnected(PeerConnection*) {}
    // Destroys the connection's players; logs a transport error it ended with.
    void OwnOnServerPeerDisconnected(PeerConnection* connection);
    void OwnOnServerPeerReady(PeerConnection* connection);
    // The extra payload is the game's; the default ignores it.
    void OwnOnServerAddPlayerRequestWithExtra(PeerConnection* connection, int16_t playerSlotId, MessageReader*)
    {
        AddPlayerObject(connection, playerSlotId);
    }
    void OwnOnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId) { AddPlayerObject(connection, playerSlotId); }
    void OwnOnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* slot);
    void OwnOnServerPeerError(PeerConnection*, int32_t) {}
    void OwnOnServerSceneLoaded(KavexString*) {}
    // Ready and the first player, unless the online scene's load does that.
    void OwnOnClientConnected(PeerConnection* connection);
    // Stops the client; logs a transport error it ended with.
    void OwnOnClientDisconnected(PeerConnection* connection);
    void OwnOnClientErrorReceived(PeerConnection*, int32_t) {}
    void OwnOnClientMadeNotReady(PeerConnection*) {}
    // Ready, and the first player unless a local player lives already.
    void OwnOnClientSceneLoaded(PeerConnection* connection);
    void OwnOnHostStarting() {}
    void OwnOnServerStarting() {}
    void OwnOnClientStarted(NetworkClientCore*) {}
    void OwnOnServerStopping() {}
    void OwnOnClientStopping() {}
    void OwnOnHostStopping() {}
    // A created match is hosted.
    void OwnOnMatchCreated(bool success, KavexString* extendedInfo, MatchConnectionInfo* match);
    // The list is kept whether or not the request succeeded.
    void OwnOnMatchListReceived(bool success, KavexString* extendedInfo, MatchSummaryList* matches);
    // A joined match is connected to.
    void OwnOnJoinedMatch(bool success, KavexString* extendedInfo, MatchConnectionInfo* match);
    void OwnOnMatchDestroyed(bool success, KavexString* extendedInfo);
    void OwnOnMatchConnectionDropped(bool success, KavexString* extendedInfo);
    void OwnOnMatchAttributesSet(bool success, KavexString* extendedInfo);

    // ---- Launching and stopping.
    // True when the server listens; a failed listen leaves isRunning as it was.
    bool LaunchServer();
    bool LaunchServer(MatchConnectionInfo* match);
    bool LaunchServer(ConnectionConfig* config, int32_t maxConnections);
    // A new client, kept as `client` (null when it has nowhere to connect).
    NetworkClientCore* LaunchClient();
    NetworkClientCore* LaunchClient(MatchConnectionInfo* match);
    NetworkClientCore* LaunchClient(MatchConnectionInfo* match, ConnectionConfig* config);
    // The host's in-process client, kept as `client`.
    NetworkClientCore* ConnectHostClient();
    // Nothing at all when the server is not active.
    void ShutdownServer();
    void ShutdownClient();
    void ShutdownHost();
    // Adopts a client made elsewhere (a new host's own client) as `client`;
    // null detaches the current one.
    void AttachClient(NetworkClientCore* adopted);
    bool HasConnectedClient();
    // Ends everything and drops the instance.
    static void ShutdownAll();

    // ---- Message handling.
    // Sets the manager's server handlers of connect, disconnect, ready, add
    // and remove player, and error (32, 33, 35, 37, 38, 34).
    void RegisterServerHandlers();
    // Sets the client handlers of connect, disconnect, not ready, error and
    // scene change (32, 33, 36, 34, 39), and registers the templates.
    void RegisterClientHandlers(NetworkClientCore* target);
    void HandleServerConnect(ReceivedMessage* message);
    void HandleServerDisconnect(ReceivedMessage* message);
    void HandleServerReady(ReceivedMessage* message);
    void HandleServerAddPlayer(ReceivedMessage* message);
    void HandleServerRemovePlayer(ReceivedMessage* message);
    void HandleServerError(ReceivedMessage* message);
    void HandleClientConnect(ReceivedMessage* message);
    void HandleClientDisconnect(ReceivedMessage* message);
    void HandleClientNotReady(ReceivedMessage* message);
    void HandleClientError(ReceivedMessage* message);
    // A host's own client ignores it; a remote one reloads the scene named.
    void HandleClientSceneChange(ReceivedMessage* message);

    // The player object of the connection for the controller id, made from
    // m_PlayerObjectPrefab at the next start point (the origin when none);
    // nothing with an error when the prefab, its identity or the id is
    // unusable or the id is taken.
    void AddPlayerObject(PeerConnection* connection, int16_t id);
    // Lets the host-migration manager, when set, send its peer list.
    void SendMigrationPeers();
    // The valid player handles over every connection of the server.
    static int32_t get_playerCount();

    // ---- The match-making service.
    // The service at m_MatchServiceHost and m_MatchServicePort, secure on 443.
    void StartMatchService();
    // Adds the service component when there is none, stores the host without
    // its scheme and points the service at it.
    void SetMatchServiceHost(KavexString* host, int32_t port, bool secure);
    // Drops the match connection when the match is valid, removes the
    // service component and forgets the match and the list.
    void StopMatchService();
    // Asks the service to drop this node's connection when the match names one.
    void DropMatchConnection();
    // A delegate of the class bound to this manager's hook of that name and
    // parameter count (a subclass's override when it has one): the callback
    // to hand the service with a request.
    System::Delegate* HookCallback(KavexClass* delegateClass, const char* hookName, int32_t parameterCount);

    // ---- The transport.
    // Holds the active transport; the default layer is made on first use.
    static TransportLayer* transport();
    // The engine's own install, unchecked; null goes back to the default
    // layer on next use.
    static void set_transport(TransportLayer* layer);
    // The scripts' setter: refuses a null layer, and any change while the
    // current one is started.
    static void SetTransportChecked(TransportLayer* layer);
    static TransportLayer* CreateDefaultTransport();

    // ---- Start points.
    // The places players may be spawned at, in the order they were added;
    // made on first use.
    static PrefabList* s_StartPoints;
    static PrefabList* startPositions();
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

    // ---- Scenes.
    // The scene the networked game is in, and its load while one runs.
    static KavexString* s_CurrentSceneName;
    static KavexObject* s_SceneLoad;
    // The client connection whose connect hook waits for the online scene.
    static PeerConnection* s_PendingReadyConnection;
    static constexpr int16_t kSceneChangeType = 39;
    // The reused records of the add-player, remove-player and error messages.
    static CountAndBytesBody* s_AddPlayerMsg;
    static ShortValueBody* s_RemovePlayerMsg;
    static ErrorCodeBody* s_ErrorMsg;
    // The client follows to the scene; the current one completes at once
    // unless a reload is forced (and no host migration is set).
    void ChangeClientScene(KavexString* sceneName, bool forceReload);
    // Once a frame: completes a finished scene load.
    static void PollSceneLoad();
    // The pending connect, the server's scene objects and the client's
    // scene-loaded hook.
    void CompleteSceneChange();
    // Every network identity of the loaded scenes starts afresh on the next launch.
    static void ResetSceneIdentities();
    // The hidden component that pumps the server, the clients and the scene
    // loads once a frame; made by the first launch of a playing application
    // that finds none.
    static KavexObject* s_FrameUpdater;
    static void EnsureFrameUpdater();

private:
    bool LaunchServerInternal(MatchConnectionInfo* match, ConnectionConfig* config, int32_t maxConnections);
    NetworkClientCore* LaunchClientInternal(MatchConnectionInfo* match, ConnectionConfig* config, int32_t hostPort);
    void ApplyRunInBackground();
    void InitTransportSettings();
    // m_ConnectionSettings with m_ChannelTypes as its channels.
    void RebuildCustomChannels();
    void InitHostMigration();
    void ChangeToOfflineScene();
};
} // namespace QuarnEngine::Networking
