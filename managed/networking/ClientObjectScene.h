#pragma once
// The client side's static view of the networked world: this client's
// local players, the connection it declared itself ready on, its networked
// objects, the scene objects still waiting for the server's spawn, and the
// reconnection after a host change. It sends the client's player requests
// and forwards template and spawn-callback registration to the registry.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct PeerConnection;
struct ObjectRegistry;
struct PlayerSlot;
struct NetworkIdentity;
struct SpawnHandler;
struct UnspawnHandler;
struct ReceivedMessage;
struct NetworkClientCore;

// An ownership notice for an object that has not arrived yet.
struct PendingOwner
{
    NetworkObjectId objectId;
    int16_t playerId;
};
using PendingOwnerList = System::Collections::Generic::List<PendingOwner>;

using LocalPlayerList = System::Collections::Generic::List<PlayerSlot*>;
using SceneObjectTable = System::Collections::Generic::Dictionary<uint32_t, NetworkIdentity*>;

struct ClientObjectScene : KavexObject
{
    static constexpr int16_t kReadyType = 35;
    static constexpr int16_t kAddPlayerType = 37;
    static constexpr int16_t kRemovePlayerType = 38;
    static constexpr int16_t kReconnectPlayerType = 47;
    static constexpr int16_t kMaxPlayerId = 32;
    static constexpr int16_t kManyPlayersId = 16;
    static constexpr int32_t kTemplateHideFlags = 8;
    static constexpr int32_t kHiddenHideFlags = 61;

    static LocalPlayerList* s_LocalPlayers;
    static PeerConnection* s_ReadyConnection;
    static SceneObjectTable* s_SceneObjects;
    static bool s_IsReady;
    static bool s_IsSpawnFinished;
    // The client's spawned objects, made on first use.
    static ObjectRegistry* s_Objects;
    static int32_t s_ReconnectId;
    static PeerRecords* s_Peers;
    static PendingOwnerList* s_PendingOwners;
    // The records the handlers read into, one per purpose and reused.
    static SpawnAssetBody* s_SpawnMessage;
    static SpawnSceneObjectBody* s_SpawnSceneMessage;
    static SpawnFinishedBody* s_SpawnPhaseMessage;
    static InstanceIdBody* s_ObjectIdMessage;
    static OwnerBody* s_OwnerMessage;
    static AuthorityBody* s_AuthorityMessage;

    static LocalPlayerList* localPlayers();
    static bool get_ready() { return s_IsReady; }
    static PeerConnection* ReadyConnection() { return s_ReadyConnection; }
    static int32_t get_reconnectId() { return s_ReconnectId; }
    static bool get_reconnecting() { return s_ReconnectId != -1; }
    static SceneObjectTable* get_sceneObjects() { return s_SceneObjects; }

    static void SetReadyConnection(PeerConnection* connection);
    static void SetReconnectId(int32_t id, PeerRecords* peers);
    static void MarkNotReady() { s_IsReady = false; }
    static bool GetLocalPlayer(int16_t playerId, PlayerSlot*& handle);
    static void RegisterLocalPlayer(NetworkIdentity* identity, int16_t playerId);
    static bool RequestAddPlayer(int16_t playerId) { return RequestAddPlayer(nullptr, playerId, nullptr); }
    static bool RequestAddPlayer(PeerConnection* connection, int16_t playerId) { return RequestAddPlayer(connection, playerId, nullptr); }
    static bool RequestAddPlayer(PeerConnection* connection, int16_t playerId, NetworkMessageBase* extra);
    static bool SendReconnectRequest(NetworkMessageBase* extra);
    static bool RequestRemovePlayer(int16_t playerId);
    static bool MarkReady(PeerConnection* connection);
    static void ForgetLocalPlayers();
    // The ready connection, when it closes, is forgotten with the readiness.
    static void ForgetReadyConnection(PeerConnection* connection);

    static ObjectRegistry* Objects();
    static void CollectSceneObjects();
    static NetworkIdentity* TakeSceneObject(uint32_t sceneObjectId);
    static void RegisterLocalObject(NetworkObjectId id, GameObject* gameObject);
    static GameObject* FindLocalObject(NetworkObjectId id);
    static void DestroyClientObjects();
    static std::string DescribeAssetHash(const AssetHash& hash);

    static void RegisterTemplate(GameObject* prefab, const AssetHash& hash);
    static void RegisterTemplate(GameObject* prefab);
    static void RegisterTemplate(GameObject* prefab, SpawnHandler* spawn, UnspawnHandler* unspawn);
    static void UnregisterTemplate(GameObject* prefab);
    static void RegisterSpawnCallbacks(const AssetHash& hash, SpawnHandler* spawn, UnspawnHandler* unspawn);
    static void UnregisterSpawnCallbacks(const AssetHash& hash);
    static void ClearSpawnCallbacks();

    // The client's system handlers, each registered only where the type has
    // none yet.
    static void InstallClientHandlers(NetworkClientCore* client, bool isLocalClient);
    static PendingOwnerList* pendingOwners();

    // The handlers of the server's object messages.
    static void OnSpawnObject(ReceivedMessage* message);
    static void OnSpawnSceneObject(ReceivedMessage* message);
    static void OnSpawnPhase(ReceivedMessage* message);
    static void OnDestroyObject(ReceivedMessage* message);
    static void OnLocalDestroyObject(ReceivedMessage* message);
    static void OnLocalHideObject(ReceivedMessage* message);
    static void OnLocalSpawnObject(ReceivedMessage* message);
    static void OnLocalSpawnSceneObject(ReceivedMessage* message);
    static void OnStateUpdate(ReceivedMessage* message);
    static void OnPlayerOwner(ReceivedMessage* message);
    static void OnListUpdate(ReceivedMessage* message);
    static void OnAuthorityChange(ReceivedMessage* message);
    static void OnClientCall(ReceivedMessage* message);
    static void OnEventCall(ReceivedMessage* message);

    // Forgets everything above, then shuts the active transport down and
    // initialises it again.
    static void Shutdown();
};
} // namespace QuarnEngine::Networking
