// QuarnEngine.Networking.ReplicationServer: players bound to connections,
// readiness, the clients' ready, remove-player and command requests, and
// spawning and destroying networked objects.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalClientConnection.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// Message types used by the sends below. Each type goes out with one particular body class, so the
// two have to change together: SendSpawn, for one, pairs 3 with SpawnAssetBody and 10 with
// SpawnSceneObjectBody, while 1 and 13 both carry an InstanceIdBody.
constexpr int16_t kDestroyType = 1;
constexpr int16_t kSpawnAssetType = 3;
constexpr int16_t kOwnerType = 4;
constexpr int16_t kSpawnSceneType = 10;
constexpr int16_t kSpawnPhaseType = 12;
constexpr int16_t kHideType = 13;
constexpr int16_t kNotReadyType = 36;
// IsSpawnableSceneObject compares these as whole values, not as bit masks: an object whose flags
// are exactly 8 or 61 is left out, while flags of 9 go on to the scene id test.
constexpr int32_t kTemplateHideFlags = 8;
constexpr int32_t kHiddenHideFlags = 61;

// An error line whatever the package's log level.
void AlwaysLogError(const std::string& text)
{
    QuarnEngine::DebugLogError(CorlibStringFromUTF8(text), nullptr);
}

std::string IdText(const PeerConnection* connection)
{
    // A null connection prints as -1, so log lines can be built without testing the pointer first.
    return std::to_string(connection ? connection->m_ConnectionId : -1);
}

bool IsLocalConnection(PeerConnection* connection)
{
    // This is an exact class comparison: an instance of a class derived from LocalClientConnection
    // would count as remote. The cast to LocalClientConnection in SetupLocalPlayer relies on this
    // test.
    return connection && KavexObjectGetClass(connection) == gKavexClassSlot<LocalClientConnection>;
}

QuarnEngine::TransformApi* TransformOf(KavexObject* gameObject)
{
    // The call site is a function-local static, so it is constructed once, on the first call, and
    // reused afterwards. The other engine wrappers below follow the same pattern.
    static const KavexInternalCallSite<QuarnEngine::Transform*(GameObject*)> transformOf(&gKavexClassSlot<GameObject>, "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(transformOf(static_cast<GameObject*>(gameObject)));
}

int32_t HideFlagsOf(KavexObject* gameObject)
{
    static const KavexInternalCallSite<int32_t(QuarnEngine::Object*)> hideFlags(&gKavexClassSlot<QuarnEngine::Object>, "get_hideFlags", 0);
    return hideFlags(static_cast<QuarnEngine::Object*>(gameObject));
}

bool IsActiveInHierarchy(KavexObject* gameObject)
{
    static const KavexInternalCallSite<bool(GameObject*)> active(&gKavexClassSlot<GameObject>, "get_activeInHierarchy", 0);
    return active(static_cast<GameObject*>(gameObject));
}

void Activate(KavexObject* gameObject)
{
    static const KavexInternalCallSite<void(GameObject*, bool)> setActive(&gKavexClassSlot<GameObject>, "SetActive", 1);
    setActive(static_cast<GameObject*>(gameObject), true);
}

// The slot of the connection at the id whose player object still lives.
bool HasLivePlayer(PeerConnection* connection, int16_t id)
{
    PlayerSlot* slot = nullptr;
    // A slot whose game object has been destroyed does not count, so AttachPlayer can use that id
    // again.
    return connection->GetPlayerHandle(id, slot) && NetworkObjectAlive(slot->m_GameObject);
}

bool HasPlayerSlots(PeerConnection* connection)
{
    // Covers both a list that was never created and one that is empty, which lets
    // DestroyConnectionPlayers use the list without a null check once this has returned true.
    return connection->m_PlayerHandles && connection->m_PlayerHandles->get_Count() > 0;
}

// Links both sides: the connection gets the slot and the identity gets its owner connection and
// player id. SpawnOwned reads m_OwnerConnection to recognise a player, and AnnouncePlayerOwner
// sends the identity's player id, so this has to run before either.
void StorePlayerSlot(PeerConnection* connection, NetworkIdentity* identity, PlayerSlot* slot)
{
    connection->SetPlayerHandle(slot);
    identity->SetOwnerConnection(connection, slot->m_PlayerControllerId);
}

// Completes the binding for a player of the in-process client by calling into that client directly
// instead of sending it an owner message. False means the connection is remote and nothing was
// changed, and BindPlayer then carries on with the networked path.
bool SetupLocalPlayer(PeerConnection* connection, NetworkIdentity* identity, PlayerSlot* slot)
{
    NetworkLogDeveloper("ReplicationServer::SetupLocalPlayer: connection " + IdText(connection));
    if (!IsLocalConnection(connection))
        return false;
    NetworkLogDeveloper("ReplicationServer::SetupLocalPlayer: the host's own player");
    // An empty object id means the object has not been started on the server yet. An object that
    // already has an id keeps it and is not started twice.
    if (identity->m_ObjectId.IsEmpty())
        identity->StartOnServer(true);
    identity->RecomputeObservers(true);
    // With a null connection the spawn goes to the object's ready observers, so the observers are
    // recomputed first.
    ReplicationServer::SendSpawn(identity, nullptr);
    static_cast<LocalClientConnection*>(connection)->m_Client->AddLocalPlayer(slot);
    // Authority is only filled in when nobody holds it; an existing owner stays in place.
    if (!identity->m_AuthorityOwner)
        identity->SetAuthorityOwner(connection);
    identity->SetHasControl(true);
    identity->MakeLocalPlayerObject(slot->m_PlayerControllerId);
    return true;
}

void AnnouncePlayerOwner(PeerConnection* connection, NetworkIdentity* identity, GameObject* player)
{
    // The owner message identifies the player by object id, so an object without one is spawned
    // first. That also puts its spawn ahead of the owner message.
    if (identity->m_ObjectId.IsEmpty())
        ReplicationServer::SpawnObject(player);
    auto* body = NewBody<OwnerBody>();
    body->objectId = identity->m_ObjectId;
    body->playerControllerId = identity->m_PlayerId;
    connection->Send(kOwnerType, body);
}

// The last steps of attaching and swapping a player.
bool BindPlayer(PeerConnection* connection, NetworkIdentity* identity, GameObject* player, int16_t id, bool markReady)
{
    PlayerSlot* slot = PlayerSlot::New(player, id);
    StorePlayerSlot(connection, identity, slot);
    // Readiness comes before the spawning steps because ready broadcasts skip connections that are
    // not ready; done later, the new owner could miss the spawn of its own player.
    if (markReady)
        ReplicationServer::MarkReady(connection);
    if (SetupLocalPlayer(connection, identity, slot))
        return true;
    NetworkLogDebug("ReplicationServer: player " + identity->m_ObjectId.Text() + " asset " + identity->m_AssetHash.Text() + " added");
    AnnouncePlayerOwner(connection, identity, player);
    // Applies only to identities that ask for owner authority, and again only fills an empty
    // owner: if another connection already holds authority, it keeps it.
    if (identity->m_OwnerAuthority && identity->m_AuthorityOwner != connection)
    {
        if (!identity->m_AuthorityOwner)
            identity->SetAuthorityOwner(connection);
    }
    return true;
}

void GiveHash(GameObject* gameObject, const AssetHash& hash)
{
    NetworkIdentity* identity = nullptr;
    // An object that is null or has no identity is passed over silently here, because the attach,
    // swap or spawn call that follows does its own check and reports it.
    if (gameObject && NetworkIdentityAccess().identityOf(gameObject))
    {
        identity = static_cast<NetworkIdentity*>(NetworkIdentityAccess().identityOf(gameObject));
        identity->AssignAssetHash(hash);
    }
}
} // namespace

// ---- players

namespace
{
bool PlayerIdentityOf(GameObject* player, const char* operation, NetworkIdentity*& identity)
{
    if (ReplicationServer::TryGetIdentity(player, identity))
        return true;
    // TryGetIdentity has already logged the object; this second line adds which player operation
    // was refused.
    NetworkLogError(std::string("ReplicationServer::") + operation + ": player object " + NetworkObjectName(player) + " has no NetworkIdentity");
    return false;
}
} // namespace

bool ReplicationServer::TryGetIdentity(GameObject* gameObject, NetworkIdentity*& identity)
{
    // Liveness is tested on the game object before the identity lookup and then on the identity
    // itself, since a reference can be non-null while the engine object behind it is destroyed. On
    // failure the out parameter is left untouched, which is why callers start it at null.
    KavexObject* found = gameObject && NetworkObjectAlive(gameObject) ? NetworkIdentityAccess().identityOf(gameObject) : nullptr;
    if (!found || !NetworkObjectAlive(found))
    {
        NetworkLogError("ReplicationServer: object " + NetworkObjectName(gameObject) + " has no NetworkIdentity");
        return false;
    }
    identity = static_cast<NetworkIdentity*>(found);
    return true;
}

bool ReplicationServer::CheckPlayerSlotId(int16_t id)
{
    // Accepts 0 up to and including kMaxPlayerId. Ids above kManyPlayersId but within the maximum
    // only draw a warning and still pass.
    if (id < 0)
    {
        NetworkLogError("ReplicationServer: player id " + std::to_string(id) + " is negative");
        return false;
    }
    if (id > kMaxPlayerId)
    {
        NetworkLogError("ReplicationServer: player id " + std::to_string(id) + " is too high, the maximum is " + std::to_string(kMaxPlayerId));
        return false;
    }
    if (id > kManyPlayersId)
        NetworkLogWarning("ReplicationServer: player id " + std::to_string(id) + " is unusually high");
    return true;
}

bool ReplicationServer::AttachPlayer(PeerConnection* connection, GameObject* player, int16_t id, const AssetHash& hash)
{
    // The hash has to be in place before the overload below runs, because that call may spawn the
    // object and SendSpawn copies the identity's hash into the message.
    GiveHash(player, hash);
    return AttachPlayer(connection, player, id);
}

bool ReplicationServer::AttachPlayer(PeerConnection* connection, GameObject* player, int16_t id)
{
    NetworkIdentity* identity = nullptr;
    if (!PlayerIdentityOf(player, "AttachPlayer", identity))
        return false;
    // Clears what the identity kept from earlier use before it is bound to this connection.
    // SwapPlayer does not do this.
    identity->ResetState();
    if (!CheckPlayerSlotId(id))
        return false;
    // Attaching never replaces a living player; SwapPlayer is the call for that.
    if (HasLivePlayer(connection, id))
    {
        NetworkLogError("ReplicationServer::AttachPlayer: player " + std::to_string(id) + " exists already");
        return false;
    }
    return BindPlayer(connection, identity, player, id, true);
}

bool ReplicationServer::SwapPlayer(PeerConnection* connection, GameObject* player, int16_t id, const AssetHash& hash)
{
    GiveHash(player, hash);
    return SwapPlayer(connection, player, id);
}

bool ReplicationServer::SwapPlayer(PeerConnection* connection, GameObject* player, int16_t id)
{
    NetworkIdentity* identity = nullptr;
    if (!PlayerIdentityOf(player, "SwapPlayer", identity) || !CheckPlayerSlotId(id))
        return false;
    NetworkLogDeveloper("ReplicationServer::SwapPlayer: connection " + IdText(connection) + " player " + std::to_string(id));
    PlayerSlot* previous = nullptr;
    // The previous player object is not destroyed. It only stops being the local player and loses
    // its authority owner, so the caller decides what becomes of it. An empty slot is no error:
    // the swap then simply binds the new player.
    if (connection->GetPlayerHandle(id, previous) && NetworkObjectAlive(previous->m_Identity))
    {
        auto* old = static_cast<NetworkIdentity*>(previous->m_Identity);
        old->ClearLocalPlayerObject();
        old->ClearAuthorityOwner();
    }
    return BindPlayer(connection, identity, player, id, false);
}

void ReplicationServer::DestroyConnectionPlayers(PeerConnection* connection)
{
    // The player list decides whether anything happens at all: without slots the method returns
    // before it looks at the owned objects.
    if (!HasPlayerSlots(connection))
    {
        NetworkLogWarning("ReplicationServer::DestroyConnectionPlayers: connection " + IdText(connection) + " has no players");
        return;
    }
    if (auto* owned = connection->m_OwnedObjects)
    {
        // The ids are copied out first because DestroyObject reaches DestroyIdentity, which calls
        // RemoveOwned on the authority owner and so changes the very set being walked.
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < owned->get_Count(); ++i)
            ids.push_back(uint32_t((*owned->m_Keys)[uintptr_t(i)]));
        // Each id is looked up afresh, so an object that went away while an earlier one was being
        // destroyed is skipped.
        for (uint32_t id : ids)
            if (GameObject* gameObject = FindObject(NetworkObjectId{id}))
                DestroyObject(gameObject);
    }
    System::Collections::Generic::List<PlayerSlot*>* slots = connection->m_PlayerHandles;
    for (int32_t i = 0; i < slots->get_Count(); ++i)
    {
        PlayerSlot* slot = slots->get_Item(i);
        if (!slot->IsValid())
            continue;
        if (NetworkObjectAlive(slot->m_Identity))
            DestroyIdentity(static_cast<NetworkIdentity*>(slot->m_Identity), true);
        // Slots are managed objects, so even clearing a reference goes through the collector's
        // write barrier. The list itself is emptied only after the loop, which keeps the indexes
        // stable while it runs.
        KavexGCWriteBarrier(&slot->m_GameObject, static_cast<KavexObject*>(nullptr));
    }
    slots->Clear();
}

// ---- readiness

void ReplicationServer::MarkReady(PeerConnection* connection)
{
    ReplicationServer* server = Instance();
    NetworkLogDebug("ReplicationServer::MarkReady: connection " + IdText(connection));
    // A repeated ready request ends here, so the object table is not sent to the same connection
    // twice. MarkNotReady clears the flag and makes a new round possible.
    if (connection->m_IsReady)
    {
        NetworkLogDebug("ReplicationServer::MarkReady: connection " + IdText(connection) + " is ready already");
        return;
    }
    if (!HasPlayerSlots(connection) && LogFilter::get_IsDebugEnabled())
        NetworkLogWarning("ReplicationServer::MarkReady: connection " + IdText(connection) + " has no players yet");
    // Set before any observer is added, because ShowTo sends nothing to a connection that is not
    // ready.
    connection->m_IsReady = true;
    System::Collections::Generic::List<KavexObject*>* identities = server->m_Objects->m_Identities;
    // The local client shares the server's objects, so it gets no spawn phase messages. Objects
    // are started on the client in place instead.
    if (IsLocalConnection(connection))
    {
        NetworkLogDeveloper("ReplicationServer::MarkReady: the local client");
        for (int32_t i = 0; i < identities->get_Count(); ++i)
        {
            auto* identity = static_cast<NetworkIdentity*>(identities->get_Item(i));
            if (!identity || !NetworkObjectAlive(identity) || !NetworkObjectAlive(identity->gameObject()))
                continue;
            if (identity->CanObserve(connection))
                identity->AddWatcher(connection);
            // An object already running on the client is not started a second time. Note that
            // starting does not depend on CanObserve, which only governs the watcher entry above.
            if (!identity->m_OnClient)
            {
                NetworkLogDeveloper("ReplicationServer::MarkReady: object " + identity->m_ObjectId.Text() + " starts on the local client");
                identity->StartOnClient();
            }
        }
        return;
    }
    NetworkLogDebug("ReplicationServer::MarkReady: " + std::to_string(identities->get_Count()) + " objects for connection " + IdText(connection));
    // The remote client gets the initial objects between two phase messages, state 0 before the
    // loop and state 1 after it. With three observable objects the order is 0, the work for the
    // three objects, then 1.
    auto* phase = NewBody<SpawnFinishedBody>();
    phase->state = 0;
    connection->Send(kSpawnPhaseType, phase);
    for (int32_t i = 0; i < identities->get_Count(); ++i)
    {
        auto* identity = static_cast<NetworkIdentity*>(identities->get_Item(i));
        // Entries can outlive their engine object, so a dead one is reported and skipped instead
        // of ending the whole round and leaving out the closing phase message.
        if (!identity || !NetworkObjectAlive(identity))
        {
            NetworkLogWarning("ReplicationServer::MarkReady: an object of the table is missing");
            continue;
        }
        // Inactive objects are left out of the initial set for a remote client; the local branch
        // above has no such test.
        if (!IsActiveInHierarchy(identity->gameObject()))
            continue;
        NetworkLogDebug("ReplicationServer::MarkReady: object " + NetworkObjectName(identity->gameObject()) + " " + identity->m_ObjectId.Text());
        if (identity->CanObserve(connection))
            identity->AddWatcher(connection);
    }
    // The same body is reused for the closing message, with only its state changed.
    phase->state = 1;
    connection->Send(kSpawnPhaseType, phase);
}

void ReplicationServer::MarkNotReady(PeerConnection* connection)
{
    // Makes the call harmless for a connection that is not ready: nothing is sent and no observing
    // is undone twice.
    if (!connection->m_IsReady)
        return;
    NetworkLogDebug("ReplicationServer::MarkNotReady: connection " + IdText(connection));
    // The flag drops before observing stops, so ready broadcasts and ShowTo already pass this
    // connection over during the clean-up.
    connection->m_IsReady = false;
    connection->StopObservingAll();
    connection->Send(kNotReadyType, NewBody<NoFieldsBody>());
}

void ReplicationServer::MarkAllNotReady()
{
    ConnectionList* connections = ExistingConnections();
    // The connection list may be null, which the loop condition treats as empty, and it may hold
    // null entries for unused ids.
    for (int32_t i = 0; connections && i < connections->get_Count(); ++i)
        if (PeerConnection* connection = connections->get_Item(i))
            MarkNotReady(connection);
}

void ReplicationServer::ShowTo(NetworkIdentity* identity, PeerConnection* connection)
{
    // Nothing is queued for a connection that is not ready. It gets its objects later, when
    // MarkReady walks the object table.
    if (connection->m_IsReady)
        SendSpawn(identity, connection);
}

void ReplicationServer::HideFrom(NetworkIdentity* identity, PeerConnection* connection)
{
    // Unlike ShowTo, this does not look at readiness, so the message also goes to a connection
    // whose ready flag is already cleared.
    auto* body = NewBody<InstanceIdBody>();
    body->objectId = identity->m_ObjectId;
    connection->Send(kHideType, body);
}

// ---- the clients' requests

void ReplicationServer::HandleReady(ReceivedMessage* message)
{
    NetworkLogDebug("ReplicationServer: connection " + IdText(message->conn) + " is ready");
    MarkReady(message->conn);
}

void ReplicationServer::HandleRemovePlayer(ReceivedMessage* message)
{
    // The shared message body is a static, so the statics have to be set up before it is read
    // into.
    InitStatics();
    message->ReadInto(s_RemovePlayerBody);
    // Copied out at once, because s_RemovePlayerBody is reused and the next request overwrites it.
    const int16_t id = s_RemovePlayerBody->value;
    PlayerSlot* slot = nullptr;
    if (!message->conn->GetPlayerHandle(id, slot))
    {
        NetworkLogError("ReplicationServer: connection " + IdText(message->conn) + " has no player " + std::to_string(id) + " to remove");
        return;
    }
    // The player is taken from the slot before the handle is removed, so the object to destroy is
    // still at hand afterwards. The handle goes first, so the connection no longer lists the
    // player while it is being destroyed.
    KavexObject* player = slot->m_GameObject;
    message->conn->RemovePlayerHandle(id);
    DestroyObject(static_cast<GameObject*>(player));
}

void ReplicationServer::HandleCommand(ReceivedMessage* message)
{
    // The read order is part of the message format: first the command hash, then the object id.
    // What is left in the reader belongs to the command and is passed on unread to
    // HandleServerCommand.
    const auto hash = int32_t(message->reader->ReadVarUInt32());
    const NetworkObjectId id = message->reader->ReadInstanceId();
    GameObject* target = FindObject(id);
    if (!target)
    {
        NetworkLogWarning("ReplicationServer: command for object " + id.Text() + " that is not there");
        return;
    }
    KavexObject* found = NetworkIdentityAccess().identityOf(target);
    if (!found || !NetworkObjectAlive(found))
    {
        NetworkLogWarning("ReplicationServer: command for object " + id.Text() + " without a NetworkIdentity");
        return;
    }
    auto* identity = static_cast<NetworkIdentity*>(found);
    PeerConnection* sender = message->conn;
    // A sender may command an object in two ways: it is one of the sender's own player objects,
    // matched by object id, or the sender is its authority owner. Any other command is dropped
    // with a warning before the command code runs.
    bool allowed = false;
    System::Collections::Generic::List<PlayerSlot*>* slots = sender->m_PlayerHandles;
    // The loop ends at the first matching slot, and a sender without a slot list simply matches
    // nothing.
    for (int32_t i = 0; slots && i < slots->get_Count() && !allowed; ++i)
    {
        PlayerSlot* slot = slots->get_Item(i);
        allowed = slot->IsValid() && NetworkObjectAlive(slot->m_GameObject) && NetworkObjectAlive(slot->m_Identity) &&
                  static_cast<NetworkIdentity*>(slot->m_Identity)->m_ObjectId == id;
    }
    if (!allowed && identity->m_AuthorityOwner != sender)
    {
        NetworkLogWarning("ReplicationServer: command for object " + id.Text() + " without authority from connection " + IdText(sender));
        return;
    }
    NetworkLogDeveloper("ReplicationServer: command " + std::to_string(hash) + " for object " + id.Text());
    identity->HandleServerCommand(hash, message->reader);
}

// ---- spawning and destroying

void ReplicationServer::SpawnObject(GameObject* gameObject, const AssetHash& hash)
{
    GiveHash(gameObject, hash);
    SpawnObject(gameObject);
}

void ReplicationServer::SpawnObject(GameObject* gameObject)
{
    if (!CanSpawn(gameObject))
        return;
    Instance();
    // An inactive server refuses the spawn with only a log line. The method returns nothing, so
    // callers such as SpawnOwned have to check the identity afterwards.
    if (!s_Active)
    {
        NetworkLogError("ReplicationServer::SpawnObject: the server is not active; " + NetworkObjectName(gameObject) + " is not spawned");
        return;
    }
    NetworkIdentity* identity = nullptr;
    if (!TryGetIdentity(gameObject, identity))
    {
        NetworkLogError("ReplicationServer::SpawnObject: " + NetworkObjectName(gameObject) + " has no NetworkIdentity");
        return;
    }
    // The order matters: the reset clears old state, StartOnServer makes the object a server
    // object, and only then are observers worked out for it.
    identity->ResetState();
    identity->StartOnServer(false);
    NetworkLogDebug("ReplicationServer::SpawnObject: instance " + identity->m_ObjectId.Text() + " asset " + identity->m_AssetHash.Text());
    identity->RecomputeObservers(true);
}

bool ReplicationServer::SpawnOwned(GameObject* gameObject, GameObject* player)
{
    // Resolves the player object to the connection that owns it and leaves the spawning to the
    // overload that takes a connection. An object with an identity but no owner connection is
    // refused, since it was never bound as a player.
    KavexObject* found = player && NetworkObjectAlive(player) ? NetworkIdentityAccess().identityOf(player) : nullptr;
    if (!found || !NetworkObjectAlive(found))
    {
        AlwaysLogError("ReplicationServer::SpawnOwned: player " + NetworkObjectName(player) + " has no NetworkIdentity");
        return false;
    }
    PeerConnection* owner = static_cast<NetworkIdentity*>(found)->m_OwnerConnection;
    if (!owner)
    {
        AlwaysLogError("ReplicationServer::SpawnOwned: " + NetworkObjectName(player) + " is not a player");
        return false;
    }
    return SpawnOwned(gameObject, owner);
}

bool ReplicationServer::SpawnOwned(GameObject* gameObject, const AssetHash& hash, PeerConnection* connection)
{
    GiveHash(gameObject, hash);
    return SpawnOwned(gameObject, connection);
}

bool ReplicationServer::SpawnOwned(GameObject* gameObject, PeerConnection* connection)
{
    // Checked before anything is spawned, so a refusal leaves the object untouched.
    if (!connection->m_IsReady)
    {
        AlwaysLogError("ReplicationServer::SpawnOwned: connection " + IdText(connection) + " is not ready");
        return false;
    }
    SpawnObject(gameObject);
    NetworkIdentity* identity = nullptr;
    if (!TryGetIdentity(gameObject, identity))
        return false;
    // SpawnObject reports nothing back, so this is where a refused spawn shows; authority is
    // granted only to an object that is on the server.
    if (!identity->get_onServer())
        return false;
    return identity->GrantClientAuthority(connection);
}

bool ReplicationServer::IsSpawnableSceneObject(NetworkIdentity* identity)
{
    const int32_t flags = HideFlagsOf(identity->gameObject());
    if (flags == kTemplateHideFlags || flags == kHiddenHideFlags)
        return false;
    // A scene id of 0 marks an object that does not come from the scene. SendSpawn uses the same
    // value to choose between its two messages.
    return identity->m_SceneObjectId != 0;
}

bool ReplicationServer::SpawnSceneObjects()
{
    // An inactive server has nothing to spawn and still returns true, so the result does not tell
    // whether objects were spawned.
    if (!s_Active)
        return true;
    static const KavexInternalCallSite<KavexArrayOf<QuarnEngine::Object*>*(KavexTypeObject*)> findAll(&gKavexClassSlot<QuarnEngine::Resources>,
                                                                                                      "FindObjectsOfTypeAll", 1);
    KavexArrayOf<QuarnEngine::Object*>* found = findAll(reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkIdentity>)));
    // Two passes over the same array: the first resets and activates every scene object, the
    // second spawns them. With objects A and B, B is already reset and active when A is spawned,
    // so code run by A's spawn does not meet a half-prepared B.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (uintptr_t i = 0; found && i < found->Length(); ++i)
        {
            auto* identity = static_cast<NetworkIdentity*>(static_cast<KavexObject*>((*found)[i]));
            // Tested again in the second pass, because activating or spawning one object can
            // destroy another.
            if (!NetworkObjectAlive(identity) || !IsSpawnableSceneObject(identity))
                continue;
            if (pass == 0)
            {
                NetworkLogDebug("ReplicationServer::SpawnSceneObjects: scene object " + std::to_string(identity->m_SceneObjectId) + " " +
                                NetworkObjectName(identity->gameObject()));
                identity->ResetState();
                Activate(identity->gameObject());
                continue;
            }
            SpawnObject(static_cast<GameObject*>(identity->gameObject()));
            identity->SetHasControl(true);
        }
    }
    return true;
}

void ReplicationServer::SendSpawn(NetworkIdentity* identity, PeerConnection* connection)
{
    // Server-only objects are never announced to clients.
    if (identity->m_ServerSideOnly)
        return;
    QuarnEngine::TransformApi* transform = TransformOf(identity->gameObject());
    MessageWriter* state = MessageWriter::New();
    identity->WriteAllState(state);
    // State that wrote no bytes travels as a null payload rather than an empty array.
    ByteArray* payload = state->get_Position() > 0 ? state->CopyBytes() : nullptr;
    NetworkMessageBase* body = nullptr;
    int16_t type = 0;
    // Scene id 0 means the client has to create the object from its asset, so the asset hash is
    // sent. Otherwise the object is already in the client's scene and its scene id is enough to
    // find it.
    if (identity->m_SceneObjectId == 0)
    {
        auto* spawn = NewBody<SpawnAssetBody>();
        spawn->objectId = identity->m_ObjectId;
        spawn->assetId = identity->m_AssetHash;
        spawn->position = transform->get_position();
        spawn->rotation = transform->get_rotation();
        // The body is a managed object, so storing the payload reference goes through the write
        // barrier to let the collector see it.
        KavexGCWriteBarrier(&spawn->payload, payload);
        body = spawn;
        type = kSpawnAssetType;
    }
    else
    {
        auto* spawn = NewBody<SpawnSceneObjectBody>();
        spawn->objectId = identity->m_ObjectId;
        spawn->sceneId = SceneObjectId{identity->m_SceneObjectId};
        spawn->position = transform->get_position();
        KavexGCWriteBarrier(&spawn->payload, payload);
        body = spawn;
        type = kSpawnSceneType;
    }
    // A given connection gets the message whatever its readiness, so callers such as ShowTo check
    // that first. Null means all ready observers of the object.
    if (connection)
        connection->Send(type, body);
    else
        BroadcastReady(static_cast<GameObject*>(identity->gameObject()), type, body);
}

void ReplicationServer::DestroyObject(GameObject* gameObject)
{
    if (!gameObject || !NetworkObjectAlive(gameObject))
    {
        NetworkLogDeveloper("ReplicationServer::DestroyObject: no object");
        return;
    }
    // An object without an identity is left alone, not destroyed, because the server does not
    // manage it.
    if (KavexObject* identity = NetworkIdentityAccess().identityOf(gameObject))
        DestroyIdentity(static_cast<NetworkIdentity*>(identity), true);
}

void ReplicationServer::Unspawn(GameObject* gameObject)
{
    if (!gameObject || !NetworkObjectAlive(gameObject))
    {
        NetworkLogDeveloper("ReplicationServer::Unspawn: no object");
        return;
    }
    // Differs from DestroyObject only in the false: clients are told to drop the object, while the
    // server's game object lives on.
    if (KavexObject* identity = NetworkIdentityAccess().identityOf(gameObject))
        DestroyIdentity(static_cast<NetworkIdentity*>(identity), false);
}

void ReplicationServer::DestroyIdentity(NetworkIdentity* identity, bool destroyGameObject)
{
    NetworkLogDebug("ReplicationServer::DestroyIdentity: instance " + identity->m_ObjectId.Text());
    ReplicationServer* server = Instance();
    // Taken out of the table first, so lookups made by the steps below no longer find the object
    // by its id.
    if (server->m_Objects->Contains(identity->m_ObjectId))
        server->m_Objects->RemoveObject(identity->m_ObjectId);
    if (PeerConnection* owner = identity->m_AuthorityOwner)
        owner->RemoveOwned(identity);
    auto* body = NewBody<InstanceIdBody>();
    body->objectId = identity->m_ObjectId;
    auto* gameObject = static_cast<GameObject*>(identity->gameObject());
    // Has to come before DropAllObservers, since the observer list is what says who receives the
    // destroy message.
    BroadcastObservers(gameObject, kDestroyType, body);
    identity->DropAllObservers();
    // With a client in the same process, its object table is cleaned up directly as well.
    if (NetworkClientCore::clientsActive() && server->m_LocalClientActive)
    {
        identity->NotifyNetworkDestroyed();
        ClientObjectScene::Objects()->RemoveObject(identity->m_ObjectId);
    }
    if (destroyGameObject)
        ObjectRegistryEngineCalls().destroy(gameObject);
    // Comes last because the steps above still read the identity's object id and observers.
    identity->RequestReset();
}
