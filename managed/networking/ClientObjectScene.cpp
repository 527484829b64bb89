// QuarnEngine.Networking.ClientObjectScene: players, readiness and the
// registration of the client's objects.
#include "managed/networking/DictionaryDescription.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationLinks.h"
#include "managed/networking/SpawnCallbacks.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

LocalPlayerList* ClientObjectScene::s_LocalPlayers;
PeerConnection* ClientObjectScene::s_ReadyConnection;
SceneObjectTable* ClientObjectScene::s_SceneObjects;
bool ClientObjectScene::s_IsReady;
bool ClientObjectScene::s_IsSpawnFinished;
ObjectRegistry* ClientObjectScene::s_Objects;
int32_t ClientObjectScene::s_ReconnectId = -1;
PeerRecords* ClientObjectScene::s_Peers;

namespace
{
template <class T>
T* NewOf()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

std::string ConnectionText(PeerConnection* connection)
{
    return connection ? connection->Describe() : "null";
}

// The extra message's bytes, in the block a request carries.
void WriteExtra(NetworkMessageBase* extra, ByteArray*& data, int32_t& size)
{
    MessageWriter* writer = MessageWriter::New();
    extra->WriteTo(writer);
    data = writer->get_BackingArray();
    size = int32_t(writer->get_Position());
}
} // namespace

LocalPlayerList* ClientObjectScene::localPlayers()
{
    if (!s_LocalPlayers)
        KavexGCWriteBarrier(&s_LocalPlayers, NewOf<LocalPlayerList>());
    return s_LocalPlayers;
}

ObjectRegistry* ClientObjectScene::Objects()
{
    if (!s_Objects)
        KavexGCWriteBarrier(&s_Objects, ObjectRegistry::New());
    // What networked objects ask of the client side, answered here (again
    // after the links were put back to their defaults).
    ClientSideLink& link = ClientSide();
    link.readyConnection = [] { return ClientObjectScene::s_ReadyConnection; };
    link.registerObject = [](uint32_t id, KavexObject* gameObject) {
        ClientObjectScene::RegisterLocalObject(NetworkObjectId{id}, static_cast<QuarnEngine::GameObject*>(gameObject));
    };
    return s_Objects;
}

void ClientObjectScene::SetReadyConnection(PeerConnection* connection)
{
    Objects();
    KavexGCWriteBarrier(&s_ReadyConnection, connection);
}

void ClientObjectScene::SetReconnectId(int32_t id, PeerRecords* peers)
{
    s_ReconnectId = id;
    KavexGCWriteBarrier(&s_Peers, peers);
    NetworkLogDebug("ClientObjectScene::SetReconnectId: " + std::to_string(id));
}

bool ClientObjectScene::GetLocalPlayer(int16_t playerId, PlayerSlot*& handle)
{
    handle = nullptr;
    LocalPlayerList* players = localPlayers();
    if (playerId < 0 || playerId >= players->get_Count() || !players->get_Item(playerId))
    {
        NetworkLogWarning("ClientObjectScene::GetLocalPlayer: no player " + std::to_string(playerId));
        return false;
    }
    handle = players->get_Item(playerId);
    return NetworkObjectAlive(handle->m_GameObject);
}

void ClientObjectScene::RegisterLocalPlayer(NetworkIdentity* identity, int16_t playerId)
{
    NetworkLogDebug("ClientObjectScene::RegisterLocalPlayer: player " + std::to_string(playerId));
    if (playerId < 0)
    {
        NetworkLogError("ClientObjectScene::RegisterLocalPlayer: player id " + std::to_string(playerId) + " is negative");
        return;
    }
    LocalPlayerList* players = localPlayers();
    if (playerId >= players->get_Count())
        NetworkLogWarning("ClientObjectScene::RegisterLocalPlayer: player " + std::to_string(playerId) + " is beyond the local players");
    while (players->get_Count() <= playerId)
        players->Add(PlayerSlot::New());
    PlayerSlot* handle = PlayerSlot::New(static_cast<GameObject*>(identity->gameObject()), playerId);
    players->set_Item(playerId, handle);
    if (s_ReadyConnection)
        s_ReadyConnection->SetPlayerHandle(handle);
    else
        NetworkLogWarning("ClientObjectScene::RegisterLocalPlayer: no ready connection to add the player to");
}

bool ClientObjectScene::RequestAddPlayer(PeerConnection* connection, int16_t playerId, NetworkMessageBase* extra)
{
    if (playerId < 0)
    {
        NetworkLogError("ClientObjectScene::RequestAddPlayer: player id " + std::to_string(playerId) + " is negative");
        return false;
    }
    if (playerId > kMaxPlayerId)
    {
        NetworkLogError("ClientObjectScene::RequestAddPlayer: player id " + std::to_string(playerId) + " is above the limit of " +
                        std::to_string(kMaxPlayerId));
        return false;
    }
    if (playerId > kManyPlayersId)
        NetworkLogWarning("ClientObjectScene::RequestAddPlayer: player id " + std::to_string(playerId) + " is high");
    LocalPlayerList* players = localPlayers();
    while (players->get_Count() <= playerId)
        players->Add(PlayerSlot::New());
    if (connection)
    {
        s_IsReady = true;
        SetReadyConnection(connection);
    }
    else if (!s_IsReady)
    {
        NetworkLogError("ClientObjectScene::RequestAddPlayer: the client is not ready and no connection was given");
        return false;
    }
    PlayerSlot* existing = nullptr;
    if (s_ReadyConnection->GetPlayerHandle(playerId, existing) && existing->IsValid() && NetworkObjectAlive(existing->m_GameObject))
    {
        NetworkLogError("ClientObjectScene::RequestAddPlayer: player " + std::to_string(playerId) + " already exists");
        return false;
    }
    NetworkLogDebug("ClientObjectScene::RequestAddPlayer: player " + std::to_string(playerId) + " on " + ConnectionText(s_ReadyConnection));
    if (get_reconnecting())
        return SendReconnectRequest(extra);
    auto* request = NewBody<CountAndBytesBody>();
    request->value = playerId;
    if (extra)
    {
        ByteArray* data = nullptr;
        WriteExtra(extra, data, request->dataSize);
        KavexGCWriteBarrier(&request->data, data);
    }
    s_ReadyConnection->Send(kAddPlayerType, request);
    return true;
}

bool ClientObjectScene::SendReconnectRequest(NetworkMessageBase* extra)
{
    if (!get_reconnecting())
        return false;
    NetworkLogDebug("ClientObjectScene::SendReconnectRequest: as connection " + std::to_string(s_ReconnectId));
    if (!s_Peers)
    {
        SetReconnectId(-1, nullptr);
        NetworkLogError("ClientObjectScene::SendReconnectRequest: no peers are known");
        return false;
    }
    for (uintptr_t i = 0; i < s_Peers->Length(); ++i)
    {
        PeerRecordBody* peer = (*s_Peers)[i];
        if (!peer || !peer->playerIds || peer->connectionId != s_ReconnectId)
            continue;
        for (uintptr_t p = 0; p < peer->playerIds->Length(); ++p)
        {
            const PeerPlayerEntry& entry = (*peer->playerIds)[p];
            auto* message = NewBody<PlayerReattachBody>();
            message->oldConnectionId = s_ReconnectId;
            message->objectId = entry.objectId;
            message->playerControllerId = entry.playerControllerId;
            if (extra)
            {
                ByteArray* data = nullptr;
                WriteExtra(extra, data, message->payloadSize);
                KavexGCWriteBarrier(&message->payload, data);
            }
            if (s_ReadyConnection)
                s_ReadyConnection->Send(kReconnectPlayerType, message);
        }
    }
    SetReconnectId(-1, nullptr);
    return true;
}

bool ClientObjectScene::RequestRemovePlayer(int16_t playerId)
{
    NetworkLogDebug("ClientObjectScene::RequestRemovePlayer: player " + std::to_string(playerId) + " on " + ConnectionText(s_ReadyConnection));
    PlayerSlot* handle = nullptr;
    if (!s_ReadyConnection || !s_ReadyConnection->GetPlayerHandle(playerId, handle) || !handle->IsValid())
    {
        NetworkLogError("ClientObjectScene::RequestRemovePlayer: no player " + std::to_string(playerId));
        return false;
    }
    auto* request = NewBody<ShortValueBody>();
    request->value = playerId;
    s_ReadyConnection->Send(kRemovePlayerType, request);
    s_ReadyConnection->RemovePlayerHandle(playerId);
    LocalPlayerList* players = localPlayers();
    if (playerId < players->get_Count())
        players->set_Item(playerId, PlayerSlot::New());
    if (NetworkObjectAlive(handle->m_GameObject))
        ObjectRegistryEngineCalls().destroy(static_cast<GameObject*>(handle->m_GameObject));
    return true;
}

bool ClientObjectScene::MarkReady(PeerConnection* connection)
{
    if (s_IsReady)
    {
        NetworkLogError("ClientObjectScene::MarkReady: the client is ready already");
        return false;
    }
    NetworkLogDebug("ClientObjectScene::MarkReady: " + ConnectionText(connection));
    if (!connection)
    {
        NetworkLogError("ClientObjectScene::MarkReady: no connection");
        return false;
    }
    connection->Send(kReadyType, NewBody<ReadyBody>());
    s_IsReady = true;
    SetReadyConnection(connection);
    connection->m_IsReady = true;
    return true;
}

void ClientObjectScene::ForgetLocalPlayers()
{
    localPlayers()->Clear();
}

void ClientObjectScene::ForgetReadyConnection(PeerConnection* connection)
{
    if (connection && s_ReadyConnection == connection && s_IsReady)
    {
        s_IsReady = false;
        SetReadyConnection(nullptr);
    }
}

void ClientObjectScene::CollectSceneObjects()
{
    static const KavexInternalCallSite<KavexArrayOf<Object*>*(KavexTypeObject*)> findAll(&gKavexClassSlot<Resources>, "FindObjectsOfTypeAll", 1);
    static const KavexInternalCallSite<bool(GameObject*)> activeSelf(&gKavexClassSlot<GameObject>, "get_activeSelf", 0);
    static const KavexInternalCallSite<int32_t(Object*)> hideFlags(&gKavexClassSlot<Object>, "get_hideFlags", 0);
    KavexGCWriteBarrier(&s_SceneObjects, NewOf<SceneObjectTable>());
    KavexArrayOf<Object*>* found = findAll(reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkIdentity>)));
    for (uintptr_t i = 0; found && i < found->Length(); ++i)
    {
        auto* identity = static_cast<NetworkIdentity*>(static_cast<KavexObject*>((*found)[i]));
        if (!NetworkObjectAlive(identity))
            continue;
        auto* gameObject = static_cast<GameObject*>(identity->gameObject());
        if (!NetworkObjectAlive(gameObject) || activeSelf(gameObject))
            continue;
        const int32_t flags = hideFlags(gameObject);
        if (flags == kTemplateHideFlags || flags == kHiddenHideFlags || identity->m_SceneObjectId == 0)
            continue;
        s_SceneObjects->set_Item(identity->m_SceneObjectId, identity);
        NetworkLogDebug("ClientObjectScene::CollectSceneObjects: scene object " + std::to_string(identity->m_SceneObjectId));
    }
}

NetworkIdentity* ClientObjectScene::TakeSceneObject(uint32_t sceneObjectId)
{
    NetworkIdentity* identity = nullptr;
    if (!s_SceneObjects || !s_SceneObjects->TryGetValue(sceneObjectId, KavexOut<NetworkIdentity*>{&identity}))
        return nullptr;
    s_SceneObjects->Remove(sceneObjectId);
    return identity;
}

void ClientObjectScene::RegisterLocalObject(NetworkObjectId id, GameObject* gameObject)
{
    Objects()->SetObject(id, gameObject, s_IsSpawnFinished, false);
}

QuarnEngine::GameObject* ClientObjectScene::FindLocalObject(NetworkObjectId id)
{
    return Objects()->FindObject(id);
}

void ClientObjectScene::DestroyClientObjects()
{
    Objects()->DestroyAll();
}

std::string ClientObjectScene::DescribeAssetHash(const AssetHash& hash)
{
    GameObject* prefab = nullptr;
    if (ObjectRegistry::TryGetPrefab(hash, prefab))
        return NetworkObjectName(prefab);
    SpawnHandler* spawn = nullptr;
    if (ObjectRegistry::TryGetSpawnHandler(hash, spawn))
        return CorlibStringToUTF8(NetworkCompat::GetMethodName(spawn));
    return "unknown asset hash";
}

void ClientObjectScene::RegisterTemplate(GameObject* prefab, const AssetHash& hash)
{
    ObjectRegistry::AddPrefabWithHash(prefab, hash);
}

void ClientObjectScene::RegisterTemplate(GameObject* prefab)
{
    ObjectRegistry::AddPrefab(prefab);
}

void ClientObjectScene::RegisterTemplate(GameObject* prefab, SpawnHandler* spawn, UnspawnHandler* unspawn)
{
    ObjectRegistry::AddPrefabWithHandlers(prefab, spawn, unspawn);
}

void ClientObjectScene::UnregisterTemplate(GameObject* prefab)
{
    ObjectRegistry::RemovePrefabHandlers(prefab);
}

void ClientObjectScene::RegisterSpawnCallbacks(const AssetHash& hash, SpawnHandler* spawn, UnspawnHandler* unspawn)
{
    ObjectRegistry::SetSpawnHandlers(hash, spawn, unspawn);
}

void ClientObjectScene::UnregisterSpawnCallbacks(const AssetHash& hash)
{
    ObjectRegistry::RemoveSpawnHandlers(hash);
}

void ClientObjectScene::ClearSpawnCallbacks()
{
    ObjectRegistry::ClearSpawnTables();
}

void ClientObjectScene::Shutdown()
{
    Objects()->ClearAll();
    KavexGCWriteBarrier(&s_LocalPlayers, NewOf<LocalPlayerList>());
    KavexGCWriteBarrier(&s_PendingOwners, NewOf<PendingOwnerList>());
    SetReadyConnection(nullptr);
    KavexGCWriteBarrier(&s_SceneObjects, static_cast<SceneObjectTable*>(nullptr));
    s_IsReady = false;
    s_IsSpawnFinished = false;
    s_ReconnectId = -1;
    TransportLayer* layer = NetworkManager::transport();
    layer->Operations().Shutdown(layer);
    layer->Operations().Init(layer);
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", SceneObjectTable, KavexObject)
    DescribeDictionary(kx);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ClientObjectScene", ClientObjectScene, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_LocalPlayers", &ClientObjectScene::s_LocalPlayers, kKavexFieldPrivate);
    kx.StaticField("s_ReadyConnection", &ClientObjectScene::s_ReadyConnection, kKavexFieldPrivate);
    kx.StaticField("s_SceneObjects", &ClientObjectScene::s_SceneObjects, kKavexFieldPrivate);
    kx.StaticField("s_IsReady", &ClientObjectScene::s_IsReady, kKavexFieldPrivate);
    kx.StaticField("s_IsSpawnFinished", &ClientObjectScene::s_IsSpawnFinished, kKavexFieldPrivate);
    kx.StaticField("s_Objects", &ClientObjectScene::s_Objects, kKavexFieldPrivate);
    kx.StaticField("s_ReconnectId", &ClientObjectScene::s_ReconnectId, kKavexFieldPrivate);
    kx.StaticField("s_Peers", &ClientObjectScene::s_Peers, kKavexFieldPrivate);
    kx.StaticField("s_PendingOwners", &ClientObjectScene::s_PendingOwners, kKavexFieldPrivate);
    kx.StaticField("s_SpawnSceneMessage", &ClientObjectScene::s_SpawnSceneMessage, kKavexFieldPrivate);
    kx.StaticField("s_SpawnPhaseMessage", &ClientObjectScene::s_SpawnPhaseMessage, kKavexFieldPrivate);
    kx.StaticField("s_ObjectIdMessage", &ClientObjectScene::s_ObjectIdMessage, kKavexFieldPrivate);
    kx.StaticField("s_SpawnMessage", &ClientObjectScene::s_SpawnMessage, kKavexFieldPrivate);
    kx.StaticField("s_OwnerMessage", &ClientObjectScene::s_OwnerMessage, kKavexFieldPrivate);
    kx.StaticField("s_AuthorityMessage", &ClientObjectScene::s_AuthorityMessage, kKavexFieldPrivate);
    KX_STATIC(ReadyConnection)
    KX_STATIC(ForgetReadyConnection)
    KX_STATIC(Shutdown)
    KX_STATIC(localPlayers)
    KX_STATIC(get_ready)
    KX_STATIC(get_reconnectId)
    KX_STATIC(get_reconnecting)
    KX_STATIC(MarkNotReady)
    KX_STATIC(MarkReady)
    KX_STATIC(RequestRemovePlayer)
    KX_STATIC(SendReconnectRequest)
    KX_STATIC(ForgetLocalPlayers)
    KX_STATIC(CollectSceneObjects)
    KX_STATIC(TakeSceneObject)
    KX_STATIC(DestroyClientObjects)
    KX_STATIC(ClearSpawnCallbacks)
    KX_STATIC(OnSpawnObject)
    KX_STATIC(OnSpawnSceneObject)
    KX_STATIC(OnSpawnPhase)
    KX_STATIC(OnDestroyObject)
    KX_STATIC(OnLocalDestroyObject)
    KX_STATIC(OnLocalHideObject)
    KX_STATIC(OnLocalSpawnObject)
    KX_STATIC(OnLocalSpawnSceneObject)
    KX_STATIC(OnStateUpdate)
    KX_STATIC(OnPlayerOwner)
    KX_STATIC(OnListUpdate)
    KX_STATIC(OnAuthorityChange)
    KX_STATIC(OnClientCall)
    KX_STATIC(OnEventCall)
KX_END()
