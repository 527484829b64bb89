// QuarnEngine.Networking.ClientObjectScene: the client's handlers of the
// server's spawn, destroy, state, call and ownership messages, and their
// installation on a client.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkAnimator.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/SpawnCallbacks.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// Turns the server's object messages into changes on the client's networked objects. A handler
// reads its message, looks the object up by id in the registry, and passes the work to the
// object's NetworkIdentity. Spawn handlers find or make the object first and finish in
// ApplySpawnState. Between a spawn phase message of state 0 and the next one of another state, new
// objects are registered but not started; OnSpawnPhase then starts them together. An ownership
// notice that arrives before its object waits in s_PendingOwners until AdoptPendingOwner finds it.
// InstallClientHandlers binds message types to these methods, with a different set for the
// in-process client.
PendingOwnerList* ClientObjectScene::s_PendingOwners;
SpawnAssetBody* ClientObjectScene::s_SpawnMessage;
SpawnSceneObjectBody* ClientObjectScene::s_SpawnSceneMessage;
SpawnFinishedBody* ClientObjectScene::s_SpawnPhaseMessage;
InstanceIdBody* ClientObjectScene::s_ObjectIdMessage;
OwnerBody* ClientObjectScene::s_OwnerMessage;
AuthorityBody* ClientObjectScene::s_AuthorityMessage;

namespace
{
std::string Id(NetworkObjectId id)
{
    return id.Text();
}

// Text for the logs; std::to_string gives six decimals, so (1, 2.5, 0) reads "(1.000000, 2.500000,
// 0.000000)".
std::string PositionText(const QuarnEngine::Vector3& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Returns null for an unknown id and also for an identity that is still registered but no longer
// alive. Callers therefore treat a dead object as absent, and a spawn message for its id makes or
// claims an object again.
NetworkIdentity* Found(NetworkObjectId id)
{
    KavexObject* identity = nullptr;
    if (!ClientObjectScene::Objects()->TryGetIdentity(id, identity) || !NetworkObjectAlive(identity))
        return nullptr;
    return static_cast<NetworkIdentity*>(identity);
}

QuarnEngine::GameObject* GameObjectOf(NetworkIdentity* identity)
{
    return static_cast<QuarnEngine::GameObject*>(identity->gameObject());
}

// Asks for the active flag first, so an object that is already active gets no SetActive call.
void Activate(QuarnEngine::GameObject* gameObject)
{
    // Function-local statics: the call sites are constructed on the first call and reused by later
    // ones.
    static const KavexInternalCallSite<bool(QuarnEngine::GameObject*)> activeSelf(&gKavexClassSlot<QuarnEngine::GameObject>, "get_activeSelf", 0);
    static const KavexInternalCallSite<void(QuarnEngine::GameObject*, bool)> setActive(&gKavexClassSlot<QuarnEngine::GameObject>, "SetActive", 1);
    if (!activeSelf(gameObject))
        setActive(gameObject, true);
}

// The position is taken by value because the injected setter wants a non-const reference; the
// caller's vector, often a field of a reused message record, stays out of its reach. An object
// without a transform is left where it is.
void SetPosition(QuarnEngine::GameObject* gameObject, QuarnEngine::Vector3 position)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> transformOf(
        &gKavexClassSlot<QuarnEngine::GameObject>, "get_transform", 0);
    static const KavexInternalCallSite<void(QuarnEngine::Transform*, QuarnEngine::Vector3&)> setPosition(
        &gKavexClassSlot<QuarnEngine::Transform>, "set_position_Injected", 1);
    if (QuarnEngine::Transform* transform = transformOf(gameObject))
        setPosition(transform, position);
}

// Gives a newly started object the player id from an ownership notice that came before it. Callers
// run it straight after StartOnClient. It acts on the first entry with the object's id and then
// returns, so removing that entry cannot upset the loop index. An object with no entry is left
// unchanged.
void AdoptPendingOwner(NetworkIdentity* identity)
{
    PendingOwnerList* pending = ClientObjectScene::pendingOwners();
    for (int32_t i = 0; i < pending->get_Count(); ++i)
    {
        const PendingOwner entry = pending->get_Item(i);
        if (entry.objectId.Value() != identity->m_ObjectId.Value())
            continue;
        // Done before the connection check, so the object becomes the local player object even
        // when the entry has to stay in the list.
        identity->MakeLocalPlayerObject(entry.playerId);
        NetworkLogDeveloper("ClientObjectScene::AdoptPendingOwner: " + NetworkObjectName(identity->gameObject()));
        // Without a ready connection (or on the in-process one) the owner
        // waits; the entry stays for a later spawn.
        PeerConnection* ready = ClientObjectScene::ReadyConnection();
        if (!ready || ready->m_ConnectionId < 0)
        {
            NetworkLogError("ClientObjectScene::AdoptPendingOwner: no remote ready connection to own the player on");
            return;
        }
        ClientObjectScene::RegisterLocalPlayer(identity, entry.playerId);
        pending->RemoveAt(i);
        return;
    }
}

// The common end of the spawn handlers. A null made means the object was known already: it is
// activated, moved and given the payload, nothing more. A non-null made is also given its id,
// registered and, outside a spawn phase, started. The payload is applied before StartOnClient, so
// the start code runs with the spawned state in place.
void ApplySpawnState(NetworkIdentity* identity, ByteArray* payload, NetworkObjectId id, QuarnEngine::GameObject* made, ReceivedMessage* message,
                     QuarnEngine::Vector3 position)
{
    QuarnEngine::GameObject* gameObject = GameObjectOf(identity);
    Activate(gameObject);
    SetPosition(gameObject, position);
    // A null or empty payload means there is no state to read. The true marks the initial state,
    // where OnStateUpdate passes false for later changes.
    if (payload && payload->Length() > 0)
        identity->ApplyStateUpdate(MessageReader::New(payload), true, message->channelId);
    if (!made)
        return;
    Activate(made);
    identity->AssignObjectId(id);
    ClientObjectScene::RegisterLocalObject(id, made);
    // During a spawn phase the start is left to OnSpawnPhase, which goes through the registered
    // identities once the phase ends. Starting here as well would run objects before the others of
    // the same phase have arrived.
    if (ClientObjectScene::s_IsSpawnFinished)
    {
        identity->StartOnClient();
        AdoptPendingOwner(identity);
    }
}

// Tests that the object is alive before asking for the component, so a null or destroyed object
// gives null.
NetworkIdentity* IdentityOn(QuarnEngine::GameObject* gameObject)
{
    return NetworkObjectAlive(gameObject) ? QuarnEngine::GetComponent<NetworkIdentity>(gameObject) : nullptr;
}

// Copies a template at the given place. The cast of the result is unchecked, so the argument has
// to be a game object.
QuarnEngine::GameObject* Instantiate(QuarnEngine::GameObject* prefab, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
{
    static const KavexInternalCallSite<QuarnEngine::Object*(QuarnEngine::Object*, QuarnEngine::Vector3&, QuarnEngine::Quaternion&)> site(
        &gKavexClassSlot<QuarnEngine::Object>, "Internal_InstantiateSingle_Injected", 3);
    return static_cast<QuarnEngine::GameObject*>(site(prefab, position, rotation));
}
} // namespace

// Makes the list on first use. The static slot is written through the barrier so that the garbage
// collector learns of the new reference.
PendingOwnerList* ClientObjectScene::pendingOwners()
{
    if (!s_PendingOwners)
        KavexGCWriteBarrier(&s_PendingOwners, static_cast<PendingOwnerList*>(KavexObjectNew(gKavexClassSlot<PendingOwnerList>)));
    return s_PendingOwners;
}

// Tries three sources in order: a live object already registered under the id, a template for the
// asset hash, then a spawn callback for it. A template therefore wins over a callback registered
// for the same hash. A message without a valid hash is dropped before any of these, even if the
// object exists.
void ClientObjectScene::OnSpawnObject(ReceivedMessage* message)
{
    SpawnAssetBody* spawn = ReadIntoReused(ClientObjectScene::s_SpawnMessage, message->reader);
    if (!spawn->assetId.IsValid())
    {
        NetworkLogError("OnSpawnObject: no asset hash for object " + Id(spawn->objectId));
        return;
    }
    NetworkLogDebug("OnSpawnObject: object " + Id(spawn->objectId) + " asset " + spawn->assetId.Text() + " at " + PositionText(spawn->position));
    // A repeated spawn for a known object refreshes it instead of making a second copy; the null
    // tells ApplySpawnState not to register or start it again.
    if (NetworkIdentity* found = Found(spawn->objectId))
    {
        ApplySpawnState(found, spawn->payload, spawn->objectId, nullptr, message, spawn->position);
        return;
    }
    GameObject* prefab = nullptr;
    SpawnHandler* callback = nullptr;
    if (ObjectRegistry::TryGetPrefab(spawn->assetId, prefab))
    {
        GameObject* made = Instantiate(prefab, spawn->position, spawn->rotation);
        NetworkLogDebug("OnSpawnObject: instanced object " + Id(spawn->objectId) + " of " + spawn->assetId.Text());
        NetworkIdentity* identity = IdentityOn(made);
        if (!identity)
        {
            NetworkLogError("OnSpawnObject: the template of " + spawn->assetId.Text() + " has no NetworkIdentity");
            return;
        }
        // The reset comes before the hash, state and id are assigned, so it cannot undo them.
        identity->ResetState();
        // A copy does not take the template's hash with it; a host that takes
        // the object over after a host change spawns it by this hash.
        identity->AssignAssetHash(spawn->assetId);
        ApplySpawnState(identity, spawn->payload, spawn->objectId, made, message, spawn->position);
    }
    else if (ObjectRegistry::TryGetSpawnHandler(spawn->assetId, callback))
    {
        // The callback receives the position and the hash; the message's rotation is used on the
        // template path alone.
        GameObject* made = callback->Invoke(spawn->position, spawn->assetId);
        if (!made)
        {
            NetworkLogWarning("OnSpawnObject: the spawn callback of " + spawn->assetId.Text() + " made no object");
            return;
        }
        NetworkIdentity* identity = IdentityOn(made);
        if (!identity)
        {
            NetworkLogError("OnSpawnObject: the object the spawn callback of " + spawn->assetId.Text() + " made has no NetworkIdentity");
            return;
        }
        identity->ResetState();
        // OnDestroyObject looks for an unspawn handler by the identity's hash, so an object made
        // by a callback needs the hash to find its counterpart.
        identity->AssignAssetHash(spawn->assetId);
        ApplySpawnState(identity, spawn->payload, spawn->objectId, made, message, spawn->position);
    }
    else
        NetworkLogError("OnSpawnObject: no template or spawn callback for asset " + spawn->assetId.Text() + " of object " + Id(spawn->objectId));
}

// Unlike OnSpawnObject this never makes an object. It claims one that is already in the loaded
// scene, matched by scene id, and gives it the server's object id.
void ClientObjectScene::OnSpawnSceneObject(ReceivedMessage* message)
{
    SpawnSceneObjectBody* spawn = ReadIntoReused(ClientObjectScene::s_SpawnSceneMessage, message->reader);
    const uint32_t sceneId = spawn->sceneId.m_Value;
    NetworkLogDebug("OnSpawnSceneObject: object " + Id(spawn->objectId) + " scene id " + std::to_string(sceneId) + " at " +
                    PositionText(spawn->position));
    // A known object is passed as its own made object, so it goes through the full path again: id,
    // registration and, outside a spawn phase, the start.
    if (NetworkIdentity* found = Found(spawn->objectId))
    {
        ApplySpawnState(found, spawn->payload, spawn->objectId, GameObjectOf(found), message, spawn->position);
        return;
    }
    // The candidates are the scene objects collected when the spawn phase began and those
    // OnDestroyObject put back, so a scene id outside that set ends in the error below.
    NetworkIdentity* identity = TakeSceneObject(sceneId);
    if (!identity)
    {
        NetworkLogError("OnSpawnSceneObject: no scene object with scene id " + std::to_string(sceneId));
        return;
    }
    NetworkLogDebug("OnSpawnSceneObject: object " + Id(spawn->objectId) + " scene id " + std::to_string(sceneId) + " is " +
                    NetworkObjectName(identity->gameObject()));
    ApplySpawnState(identity, spawn->payload, spawn->objectId, GameObjectOf(identity), message, spawn->position);
}

// State 0 opens the spawn phase and any other value closes it. Opening gathers the scene objects
// that the following messages will claim; closing starts what was registered in between.
void ClientObjectScene::OnSpawnPhase(ReceivedMessage* message)
{
    SpawnFinishedBody* phase = ReadIntoReused(ClientObjectScene::s_SpawnPhaseMessage, message->reader);
    NetworkLogDebug("OnSpawnPhase: state " + std::to_string(phase->state));
    if (phase->state == 0)
    {
        CollectSceneObjects();
        s_IsSpawnFinished = false;
        return;
    }
    System::Collections::Generic::List<KavexObject*>* identities = Objects()->m_Identities;
    // The count is read again on every pass, so identities that a start adds to the end of the
    // list are visited too.
    for (int32_t i = 0; i < identities->get_Count(); ++i)
    {
        KavexObject* entry = identities->get_Item(i);
        // The list holds plain objects, so dead entries and other classes must be skipped before
        // the static cast below.
        if (!NetworkObjectAlive(entry) || !KavexClassIsSubclassOf(KavexObjectGetClass(entry), gKavexClassSlot<NetworkIdentity>, false))
            continue;
        auto* identity = static_cast<NetworkIdentity*>(entry);
        // Identities already on the client are passed over, so they are not started a second time.
        if (identity->m_OnClient)
            continue;
        identity->StartOnClient();
        AdoptPendingOwner(identity);
    }
    // Set after the loop; from here on ApplySpawnState starts new objects itself.
    s_IsSpawnFinished = true;
}

// Serves both the destroy and the hide message on a remote client. The order matters: the identity
// is notified while still registered, the game object is then disposed of, and the registry entry
// and the identity's state go last.
void ClientObjectScene::OnDestroyObject(ReceivedMessage* message)
{
    // The id is copied out of the reused record, so it stays valid if code called below reads
    // another message into that record.
    const NetworkObjectId id = ReadIntoReused(ClientObjectScene::s_ObjectIdMessage, message->reader)->objectId;
    NetworkLogDebug("OnDestroyObject: object " + Id(id));
    NetworkIdentity* identity = Found(id);
    if (!identity)
    {
        if (LogFilter::get_IsDebugEnabled())
            NetworkLogWarning("OnDestroyObject: no object " + Id(id));
        return;
    }
    identity->NotifyNetworkDestroyed();
    GameObject* gameObject = GameObjectOf(identity);
    // When an unspawn handler takes the object, it is neither destroyed nor deactivated here, nor
    // put back among the scene objects.
    if (!ObjectRegistry::InvokeUnspawnHandler(identity->m_AssetHash, gameObject))
    {
        // Scene id 0 marks an object made at run time, which is destroyed. Any other id belongs to
        // the scene: the object is switched off and kept, so that a later OnSpawnSceneObject can
        // claim it again.
        if (identity->m_SceneObjectId == 0)
            ObjectRegistryEngineCalls().destroy(gameObject);
        else
        {
            ObjectRegistryEngineCalls().deactivate(gameObject);
            if (!s_SceneObjects)
                KavexGCWriteBarrier(&s_SceneObjects, static_cast<SceneObjectTable*>(KavexObjectNew(gKavexClassSlot<SceneObjectTable>)));
            // Setting by key replaces an entry with the same scene id, where Add would throw on
            // the duplicate.
            s_SceneObjects->set_Item(identity->m_SceneObjectId, identity);
        }
    }
    Objects()->RemoveObject(id);
    // The reset waits until the asset hash and scene id have been read from the identity above.
    identity->RequestReset();
}

// The in-process client's version: it drops the registry entry and leaves the game object itself
// alone.
void ClientObjectScene::OnLocalDestroyObject(ReceivedMessage* message)
{
    const NetworkObjectId id = ReadIntoReused(ClientObjectScene::s_ObjectIdMessage, message->reader)->objectId;
    NetworkLogDebug("OnLocalDestroyObject: object " + Id(id));
    Objects()->RemoveObject(id);
}

// Hiding changes visibility and nothing else. The object stays registered, which is how a later
// local spawn message finds it and shows it again.
void ClientObjectScene::OnLocalHideObject(ReceivedMessage* message)
{
    const NetworkObjectId id = ReadIntoReused(ClientObjectScene::s_ObjectIdMessage, message->reader)->objectId;
    NetworkLogDebug("OnLocalHideObject: object " + Id(id));
    if (NetworkIdentity* identity = Found(id))
        identity->ApplyLocalVisibility(false);
}

// On the in-process client a spawn message makes nothing. It shows an object that is already
// registered and ignores an unknown id; position and payload are not applied.
void ClientObjectScene::OnLocalSpawnObject(ReceivedMessage* message)
{
    if (NetworkIdentity* identity = Found(ReadIntoReused(ClientObjectScene::s_SpawnMessage, message->reader)->objectId))
        identity->ApplyLocalVisibility(true);
}

void ClientObjectScene::OnLocalSpawnSceneObject(ReceivedMessage* message)
{
    if (NetworkIdentity* identity = Found(ReadIntoReused(ClientObjectScene::s_SpawnSceneMessage, message->reader)->objectId))
        identity->ApplyLocalVisibility(true);
}

// Takes the id from the front of the message and hands the same reader on, so the identity
// continues at the first byte of state.
void ClientObjectScene::OnStateUpdate(ReceivedMessage* message)
{
    const NetworkObjectId id = message->reader->ReadInstanceId();
    NetworkLogDeveloper("OnStateUpdate: object " + Id(id) + " channel " + std::to_string(message->channelId));
    if (NetworkIdentity* identity = Found(id))
        identity->ApplyStateUpdate(message->reader, false, message->channelId);
    else
        NetworkLogWarning("OnStateUpdate: no object " + Id(id));
}

// The hash comes before the object id, and the call's arguments stay in the reader for the
// identity. The hash travels unsigned and is cast back to signed: 4294967295 becomes -1.
void ClientObjectScene::OnClientCall(ReceivedMessage* message)
{
    const int32_t hash = int32_t(message->reader->ReadVarUInt32());
    const NetworkObjectId id = message->reader->ReadInstanceId();
    NetworkLogDebug("OnClientCall: hash " + std::to_string(hash) + " object " + Id(id));
    if (NetworkIdentity* identity = Found(id))
        identity->HandleClientCall(hash, message->reader);
    else
        NetworkLogWarning("OnClientCall: no object " + Id(id) + " for " + NetworkedBehaviour::GetInvokerLabel(hash));
}

void ClientObjectScene::OnEventCall(ReceivedMessage* message)
{
    const int32_t hash = int32_t(message->reader->ReadVarUInt32());
    const NetworkObjectId id = message->reader->ReadInstanceId();
    if (NetworkIdentity* identity = Found(id))
        identity->HandleEventCall(hash, message->reader);
    else
        NetworkLogWarning("OnEventCall: no object " + Id(id));
}

// Here the id comes before the hash, the reverse of OnClientCall and OnEventCall. Swapping the two
// reads would misread both values.
void ClientObjectScene::OnListUpdate(ReceivedMessage* message)
{
    const NetworkObjectId id = message->reader->ReadInstanceId();
    const int32_t hash = int32_t(message->reader->ReadVarUInt32());
    if (NetworkIdentity* identity = Found(id))
        identity->HandleListUpdate(hash, message->reader);
    else
        NetworkLogWarning("OnListUpdate: no object " + Id(id));
}

// The connection serves the log line alone, where -1 stands for none. A notice for an unknown
// object is dropped, not kept for later as an ownership notice is.
void ClientObjectScene::OnAuthorityChange(ReceivedMessage* message)
{
    AuthorityBody* change = ReadIntoReused(ClientObjectScene::s_AuthorityMessage, message->reader);
    NetworkLogDebug("OnAuthorityChange: connection " + std::to_string(message->conn ? message->conn->m_ConnectionId : -1) + " object " +
                    Id(change->objectId));
    if (NetworkIdentity* identity = Found(change->objectId))
        identity->ApplyClientAuthority(change->authority);
}

// Makes an object the local player for a player id. If the object has not been spawned yet, the
// notice is queued and AdoptPendingOwner applies it after the object starts.
void ClientObjectScene::OnPlayerOwner(ReceivedMessage* message)
{
    OwnerBody* owner = ReadIntoReused(ClientObjectScene::s_OwnerMessage, message->reader);
    const auto playerId = int16_t(owner->playerControllerId);
    NetworkLogDebug("OnPlayerOwner: connection " + std::to_string(message->conn ? message->conn->m_ConnectionId : -1) + " player " +
                    std::to_string(playerId));
    PlayerSlot* previous = nullptr;
    // The conditions run left to right, so previous is read only after the lookup succeeded. The
    // old object is cleared before the new one is set; if both are the same object, it ends up as
    // the local player.
    if (message->conn && message->conn->GetPlayerHandle(playerId, previous) && previous->IsValid() && NetworkObjectAlive(previous->m_Identity))
        static_cast<NetworkIdentity*>(previous->m_Identity)->ClearLocalPlayerObject();
    if (NetworkIdentity* identity = Found(owner->objectId))
    {
        identity->MakeLocalPlayerObject(playerId);
        RegisterLocalPlayer(identity, playerId);
    }
    else
        pendingOwners()->Add(PendingOwner{owner->objectId, playerId});
}

void ClientObjectScene::InstallClientHandlers(NetworkClientCore* client, bool isLocalClient)
{
    // Binds a handler by its method name, looked up with one parameter. Renaming a handler means
    // changing its string here too. The delegate's target is null because the handlers are static.
    auto add = [client](int16_t type, const char* name, KavexClass* owner = gKavexClassSlot<ClientObjectScene>) {
        KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(owner, name, 1);
        client->AddHandlerIfFree(type, static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, nullptr, method)));
    };
    // The in-process client gets handlers that change visibility or the registry entry. Types 12,
    // 8, 4 and 9 are not installed for it.
    if (isLocalClient)
    {
        add(1, "OnLocalDestroyObject");
        add(13, "OnLocalHideObject");
        add(3, "OnLocalSpawnObject");
        add(10, "OnLocalSpawnSceneObject");
    }
    else
    {
        add(3, "OnSpawnObject");
        add(10, "OnSpawnSceneObject");
        add(12, "OnSpawnPhase");
        add(1, "OnDestroyObject");
        // For a remote client hiding is the same as destroying, while the in-process client maps
        // type 13 to a visibility change.
        add(13, "OnDestroyObject");
        add(8, "OnStateUpdate");
        add(4, "OnPlayerOwner");
        add(9, "OnListUpdate");
        add(NetworkAnimator::kStateType, "OnClientStateMessage", gKavexClassSlot<NetworkAnimator>);
        add(NetworkAnimator::kParametersType, "OnClientParametersMessage", gKavexClassSlot<NetworkAnimator>);
    }
    // From here on the handlers are the same for both kinds of client.
    add(15, "OnAuthorityChange");
    add(2, "OnClientCall");
    add(7, "OnEventCall");
    add(NetworkAnimator::kTriggerType, "OnClientTriggerMessage", gKavexClassSlot<NetworkAnimator>);
}

// Describes the entry as a value type, so the list below stores entries inline, not as references.
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "PendingOwner", PendingOwner, System::ValueType)
    KX_FIELD(objectId)
    KX_FIELD(playerId)
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", PendingOwnerList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
