// QuarnEngine.Networking.NetworkIdentity.
#include <string>
#include <vector>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkFrameUpdater.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
// Tracks a networked object's id, sides, owner and observers, and passes lifecycle events, remote
// calls and state to the behaviours beside it. On a server StartOnServer comes first: it makes the
// observer lists, settles the id and registers the object, and until then AddWatcher and
// RecomputeObservers have no list to work on. SendDirtyState writes changed state as one message
// per channel, and ApplyStateUpdate reads it back in component order. The id counter, the update
// writer and the authority callback are shared by all identities in the process.
uint32_t gNextObjectId = 1;
MessageWriter* gUpdateWriter = nullptr;
AuthorityChangedCallback* gAuthorityCallback = nullptr;

template <class T>
T* NewObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Made on first use and then kept for all state updates. SendDirtyState begins a new message in it
// for each channel, so its content must not be relied on past that point.
MessageWriter* UpdateWriter()
{
    if (!gUpdateWriter)
        gUpdateWriter = MessageWriter::New();
    return gUpdateWriter;
}

std::string ObjectText(NetworkIdentity* identity)
{
    return NetworkObjectName(identity->gameObject());
}

// A null store needs no barrier.
template <class T>
void Drop(T** slot)
{
    *slot = nullptr;
}

// An exception a behaviour threw in a fan-out: the fixed text, its message and
// its stack trace.
void LogBehaviourException(KavexObject* exception)
{
    auto* thrown = static_cast<KavexException*>(exception);
    const std::string message = thrown->m_Message ? CorlibStringToUTF8(thrown->m_Message) : "";
    const std::string trace = thrown->m_StackTrace ? CorlibStringToUTF8(thrown->m_StackTrace) : "";
    QuarnEngine::DebugLogError(CorlibStringFromUTF8("Exception in a networked behaviour: " + message + " " + trace));
}

// Calls the operation on the behaviour; what it throws is logged. The answer,
// or null when it threw.
KavexObject* CallLogged(NetworkedBehaviour* behaviour, BehaviourOperation operation, void** arguments = nullptr)
{
    KavexObject* exception = nullptr;
    KavexObject* answer = CallBehaviour(behaviour, operation, arguments, &exception);
    if (!exception)
        return answer;
    LogBehaviourException(exception);
    return nullptr;
}

// Calls the operation on every behaviour in component order; what one throws
// is logged and the rest still run.
void FanOut(BehaviourArray* behaviours, BehaviourOperation operation, void** arguments = nullptr)
{
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
        CallLogged((*behaviours)[i], operation, arguments);
}

bool InSet(ConnectionSet* set, PeerConnection* connection)
{
    return set->ContainsKey(connection);
}

// Compares by object identity and stops at the first match. RemoveAt shifts the later entries
// down, so going on with the same index would skip one; a connection that is not in the list
// changes nothing.
void RemoveFromList(ConnectionList* list, PeerConnection* connection)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (list->get_Item(i) == connection)
        {
            list->RemoveAt(i);
            return;
        }
    }
}
} // namespace

// ---- ids and flags

bool NetworkIdentity::get_onServer()
{
    // The flag alone is not enough: it can still be set on an object after the server core has
    // stopped.
    return m_OnServer && ServerCore().active();
}

uint32_t NetworkIdentity::GetNextObjectId()
{
    // Hands out the current value and then steps: with the counter at 5 the caller gets 5 and
    // PeekNextObjectId then shows 6.
    return gNextObjectId++;
}

// With the counter at 5, reserving 9 moves it to 10, and reserving 3 afterwards leaves it at 10.
// For UINT32_MAX, id + 1 would wrap to 0.
void NetworkIdentity::ReserveObjectId(uint32_t id)
{
    // The counter stays above ids handed out elsewhere; the largest id has no
    // successor and leaves it where it is.
    if (id >= gNextObjectId && id != UINT32_MAX)
        gNextObjectId = id + 1;
}

uint32_t NetworkIdentity::PeekNextObjectId()
{
    return gNextObjectId;
}

void NetworkIdentity::SetNextObjectIdForTests(uint32_t id)
{
    gNextObjectId = id;
}

void NetworkIdentity::AssignObjectId(NetworkObjectId id)
{
    m_ObjectId = id;
    // An object without an id is no longer on the server. Clearing the flag also lets
    // StartOnServer run again, since it returns early while the flag is set.
    if (id.IsEmpty())
        m_OnServer = false;
}

void NetworkIdentity::AssignAssetHash(const AssetHash& hash)
{
    // Only a different hash over a valid one is refused; setting the same hash again passes
    // quietly, and an invalid one can be replaced.
    if (m_AssetHash.IsValid() && !(m_AssetHash == hash))
    {
        NetworkLogWarning("SetDynamicAssetId object already has an assetId <" + m_AssetHash.Text() + ">");
        return;
    }
    m_AssetHash = hash;
}

// Flags are only ever turned on here, so merging false leaves a side as it was.
void NetworkIdentity::MergeSideFlags(bool onClient, bool onServer)
{
    m_OnClient |= onClient;
    m_OnServer |= onServer;
}

void NetworkIdentity::MakeLocalPlayerObject(int16_t playerId)
{
    m_IsLocalPlayerObject = true;
    m_PlayerId = playerId;
    // Remembered before control is taken, so OnAuthorityGained is sent only on a real change and
    // not to an object that already had control.
    const bool hadControl = m_HasControl;
    if (m_OwnerAuthority)
        m_HasControl = true;
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
    {
        // Both calls are made on one behaviour before the next gets its first, so each learns that
        // it is the local player before it learns of its authority.
        CallLogged((*behaviours)[i], BehaviourOperation::OnBecameLocalPlayer);
        if (m_OwnerAuthority && !hadControl)
            CallLogged((*behaviours)[i], BehaviourOperation::OnAuthorityGained);
    }
}

void NetworkIdentity::ClearLocalPlayerObject()
{
    m_IsLocalPlayerObject = false;
    // When the server and its local client run in this process, the object keeps its control after
    // it stops being the local player.
    if (ServerCore().active() && ServerCore().localClientActive())
        return;
    m_HasControl = false;
}

void NetworkIdentity::SetServerConnection(PeerConnection* connection)
{
    KavexGCWriteBarrier(&m_ServerConnection, connection);
}

void NetworkIdentity::SetOwnerConnection(PeerConnection* connection, int16_t playerId)
{
    KavexGCWriteBarrier(&m_OwnerConnection, connection);
    m_PlayerId = playerId;
}

void NetworkIdentity::ResetState()
{
    // Does nothing unless a reset was requested through the pending flag, which is taken down at
    // once so that a request is served a single time.
    if (!m_ResetPending)
        return;
    m_ResetPending = false;
    m_OnClient = m_OnServer = m_HasControl = m_IsLocalPlayerObject = false;
    m_ObjectId = NetworkObjectId::Zero;
    Drop(&m_ServerConnection);
    Drop(&m_OwnerConnection);
    m_PlayerId = -1;
    // Dropping the cached array makes the next Behaviours() call search the components again.
    Drop(&m_Behaviours);
    DropAllObservers();
    Drop(&m_AuthorityOwner);
}

// ---- authority

void NetworkIdentity::SetAuthorityOwner(PeerConnection* connection)
{
    if (m_AuthorityOwner)
        NetworkLogError("SetAuthorityOwner: " + ObjectText(this) + " already has an owner");
    KavexGCWriteBarrier(&m_AuthorityOwner, connection);
    connection->AddOwned(this);
}

// Cuts only this side of the link: the connection's own record of the object is not touched.
// RevokeClientAuthority calls RemoveOwned as well.
void NetworkIdentity::ClearAuthorityOwner()
{
    Drop(&m_AuthorityOwner);
}

void NetworkIdentity::SetHasControl(bool authority)
{
    // Behaviours are told only of changes, so repeating the same value sends them nothing.
    if (m_HasControl == authority)
        return;
    m_HasControl = authority;
    if (authority)
        NotifyAuthorityGained();
    else
        NotifyAuthorityLost();
}

void NetworkIdentity::ApplyClientAuthority(bool authority)
{
    if (!m_OwnerAuthority)
    {
        NetworkLogError("HandleClientAuthority " + ObjectText(this) + " does not have owner authority");
        return;
    }
    SetHasControl(authority);
}

void NetworkIdentity::SendAuthority(PeerConnection* connection, bool authority)
{
    // {object id packed, authority as one byte} on channel 0.
    MessageWriter* writer = MessageWriter::New();
    // Built in a writer of its own, which keeps it apart from a state update that may be under way
    // in the shared one.
    writer->BeginMessage(kAuthorityType);
    writer->WriteVarUInt32(m_ObjectId.Value());
    writer->WriteBool(authority);
    writer->EndMessage();
    connection->SendWriterContent(writer, 0);
    // Runs after the message is sent, for grants and revocations alike; the flag tells them apart.
    if (gAuthorityCallback)
        gAuthorityCallback->Invoke(connection, this, authority);
}

bool NetworkIdentity::GrantClientAuthority(PeerConnection* connection)
{
    if (!get_onServer())
    {
        NetworkLogError("AssignClientAuthority can only be called on the server for spawned objects.");
        return false;
    }
    if (!m_OwnerAuthority)
    {
        NetworkLogError("AssignClientAuthority can only be used for objects with owner authority set.");
        return false;
    }
    // The present owner passes this test, so granting to it again sends the authority message
    // again. A null connection is reported here if there is an owner, and by the next test if
    // there is none.
    if (m_AuthorityOwner && m_AuthorityOwner != connection)
    {
        NetworkLogError("AssignClientAuthority for " + ObjectText(this) + " already has an owner. Use RemoveClientAuthority() first.");
        return false;
    }
    if (!connection)
    {
        NetworkLogError("AssignClientAuthority for " + ObjectText(this) + " has a null connection.");
        return false;
    }
    KavexGCWriteBarrier(&m_AuthorityOwner, connection);
    connection->AddOwned(this);
    // The server gives up its own control before the client is told. StartOnServer leaves an
    // owner-authority object without control, so a first grant usually skips this; after a revoke
    // has given control back, the next grant runs it.
    if (m_HasControl)
    {
        m_HasControl = false;
        NotifyAuthorityLost();
    }
    SendAuthority(connection, true);
    return true;
}

bool NetworkIdentity::RevokeClientAuthority(PeerConnection* connection)
{
    if (!get_onServer())
    {
        NetworkLogError("RemoveClientAuthority can only be called on the server for spawned objects.");
        return false;
    }
    // An object with an owner connection belongs to a player, and its authority cannot be taken
    // away through this call.
    if (m_OwnerConnection)
    {
        NetworkLogError("RemoveClientAuthority cannot remove authority for a player object");
        return false;
    }
    // Tested before the comparison below: with no owner, a null connection would compare equal and
    // RemoveOwned would be called through it.
    if (!m_AuthorityOwner)
    {
        NetworkLogError("RemoveClientAuthority for " + ObjectText(this) + " has no owner.");
        return false;
    }
    if (m_AuthorityOwner != connection)
    {
        NetworkLogError("RemoveClientAuthority for " + ObjectText(this) + " has a different owner.");
        return false;
    }
    connection->RemoveOwned(this);
    Drop(&m_AuthorityOwner);
    // Control falls back to the server, and its behaviours hear of it before the former owner is
    // sent the message.
    if (!m_HasControl)
    {
        m_HasControl = true;
        NotifyAuthorityGained();
    }
    SendAuthority(connection, false);
    return true;
}

void NetworkIdentity::AddAuthorityCallback(AuthorityChangedCallback* callback)
{
    if (!callback)
        return;
    // Combining yields a new delegate and does not change the old one, so the result has to be
    // stored for the added callback to count.
    gAuthorityCallback = static_cast<AuthorityChangedCallback*>(CorlibDelegateCombine(gAuthorityCallback, callback));
}

void NetworkIdentity::ClearAuthorityCallbacks()
{
    gAuthorityCallback = nullptr;
}

// ---- lifecycle fan-out

BehaviourArray* NetworkIdentity::Behaviours()
{
    // The component search runs once and its result is kept until ResetState drops it, so a
    // behaviour added to the object in between is not seen.
    if (!m_Behaviours)
    {
        static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> site(&gKavexClassSlot<Component>,
                                                                                                "GetComponentsForListInternal", 2);
        auto* found = NewObject<List<KavexObject*>>();
        site(this, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkedBehaviour>)), found);
        // The engine fills an untyped list, which is copied in order into a typed array. That
        // order is the one state is written and read in, so it has to be kept.
        auto* behaviours = static_cast<BehaviourArray*>(KavexArrayNew(gKavexClassSlot<NetworkedBehaviour>, uintptr_t(found->get_Count())));
        for (int32_t i = 0; i < found->get_Count(); ++i)
            KavexGCWriteBarrier(&(*behaviours)[uintptr_t(i)], static_cast<NetworkedBehaviour*>(found->get_Item(i)));
        KavexGCWriteBarrier(&m_Behaviours, behaviours);
    }
    return m_Behaviours;
}

void NetworkIdentity::StartOnServer(bool allowNonZeroId)
{
    if (m_OnServer)
        return;
    m_OnServer = true;
    // Without owner authority the server controls the object from the start; with it, control
    // waits for a grant or for the local player.
    m_HasControl = !m_OwnerAuthority;
    // The lists are made before the object is registered and its behaviours run, so that a watcher
    // added from one of those calls finds them in place.
    KavexGCWriteBarrier(&m_Observers, NewObject<ConnectionList>());
    KavexGCWriteBarrier(&m_ObserverIds, NewObject<System::Collections::Generic::Dictionary<int32_t, int32_t>>());
    Behaviours();
    // An empty id is replaced by the next free one. An id that is already set is kept, and is
    // accepted only when the caller allows it.
    if (m_ObjectId.IsEmpty())
        m_ObjectId = NetworkObjectId{GetNextObjectId()};
    else if (!allowNonZeroId)
    {
        NetworkLogError("Object has non-zero netId " + m_ObjectId.Text() + " for " + ObjectText(this));
        return;
    }
    NetworkLogDeveloper("OnStartServer " + ObjectText(this) + " GUID:" + m_ObjectId.Text());
    // Registered before the fan-out, so a behaviour's OnServerSideStart can already look the
    // object up by its id.
    ServerCore().registerObject(m_ObjectId.Value(), gameObject());
    FanOut(Behaviours(), BehaviourOperation::OnServerSideStart);
    // With a local client in the same process one object serves both sides, so it is registered
    // with the client too and its client start follows the server start directly.
    if (NetworkClientCore::clientsActive() && ServerCore().localClientActive())
    {
        ClientSide().registerObject(m_ObjectId.Value(), gameObject());
        StartOnClient();
    }
    // Comes last, so behaviours hear of their authority after their start calls on both sides have
    // run.
    if (m_HasControl)
        NotifyAuthorityGained();
}

void NetworkIdentity::StartOnClient()
{
    m_OnClient = true;
    BehaviourArray* behaviours = Behaviours();
    NetworkLogDeveloper("OnStartClient " + ObjectText(this) + " GUID:" + m_ObjectId.Text() + " ownerAuthority:" +
                        (m_OwnerAuthority ? "True" : "False"));
    // The two calls are paired per behaviour: the second behaviour's BeforeClientStart runs after
    // the first one's OnClientSideStart.
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
    {
        CallLogged((*behaviours)[i], BehaviourOperation::BeforeClientStart);
        CallLogged((*behaviours)[i], BehaviourOperation::OnClientSideStart);
    }
}

void NetworkIdentity::NotifyAuthorityGained()
{
    FanOut(Behaviours(), BehaviourOperation::OnAuthorityGained);
}

void NetworkIdentity::NotifyAuthorityLost()
{
    FanOut(Behaviours(), BehaviourOperation::OnAuthorityLost);
}

void NetworkIdentity::ApplyLocalVisibility(bool visible)
{
    // A bool is passed by the address of its value, unlike the connection in CanObserve, which is
    // an object and goes in as its own pointer.
    void* arguments[] = {&visible};
    FanOut(Behaviours(), BehaviourOperation::OnLocalVisibilityChanged, arguments);
}

bool NetworkIdentity::CanObserve(PeerConnection* connection)
{
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
    {
        void* arguments[] = {connection};
        // A behaviour that throws counts as accepting.
        KavexObject* answer = CallLogged((*behaviours)[i], BehaviourOperation::AcceptsObserver, arguments);
        // One refusal settles it and the remaining behaviours are not asked. An object without
        // behaviours accepts every connection.
        if (answer && !*static_cast<bool*>(KavexObjectUnbox(answer)))
            return false;
    }
    return true;
}

void NetworkIdentity::NotifyNetworkDestroyed()
{
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
        (*behaviours)[i]->OnDestroyedOnNetwork();
    // Cleared after the loop, so get_onServer can still answer true inside the callbacks. With the
    // flag down, a later OnDestroy does not ask the server core to destroy the object a second
    // time.
    m_OnServer = false;
}

void NetworkIdentity::OnDestroy()
{
    if (m_OnServer && ServerCore().active())
        ServerCore().destroyObject(gameObject());
}

// ---- serialization and invocation

void NetworkIdentity::WriteAllState(MessageWriter* writer)
{
    // Every behaviour writes its full state back to back, whatever its channel, with nothing put
    // between them here. A reader must therefore go through the same behaviours in the same order.
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
        (*behaviours)[i]->WriteState(writer, true);
}

void NetworkIdentity::ApplyStateUpdate(MessageReader* reader, bool initialState, int32_t channelId)
{
    BehaviourArray* behaviours = GetBehavioursOfChannel(channelId, initialState);
    // Each behaviour takes its part from the shared reader and leaves it where the next one
    // starts, so one that reads too little or too much shifts all that follow.
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
        (*behaviours)[i]->ReadState(reader, initialState);
}

BehaviourArray* NetworkIdentity::GetBehavioursOfChannel(int32_t channelId, bool initialState)
{
    if (initialState && !m_Behaviours)
        return Behaviours();
    BehaviourArray* all = Behaviours();
    // Collected first because the managed array needs its length when it is made; component order
    // is kept.
    std::vector<NetworkedBehaviour*> matching;
    for (uintptr_t i = 0; i < all->Length(); ++i)
    {
        if ((*all)[i]->GetSendChannel() == channelId)
            matching.push_back((*all)[i]);
    }
    auto* result = static_cast<BehaviourArray*>(KavexArrayNew(gKavexClassSlot<NetworkedBehaviour>, matching.size()));
    for (size_t i = 0; i < matching.size(); ++i)
        KavexGCWriteBarrier(&(*result)[i], matching[i]);
    return result;
}

bool NetworkIdentity::GetInvokeComponent(int32_t hash, KavexClass* declaringType, NetworkedBehaviour*& behaviour)
{
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
    {
        KavexClass* klass = KavexObjectGetClass((*behaviours)[i]);
        // A subclass matches as well, so a call declared in a base class reaches the derived
        // behaviour. The first match in component order wins: with two behaviours of the same
        // class, the second never receives the call.
        if (klass == declaringType || KavexClassIsSubclassOf(klass, declaringType, false))
        {
            behaviour = (*behaviours)[i];
            return true;
        }
    }
    behaviour = nullptr;
    NetworkLogError("Found no behaviour for incoming [" + NetworkedBehaviour::GetInvokerLabel(hash) + "] on " + ObjectText(this) +
                    ", the server and client should have the same NetworkedBehaviour instances [netId=" + m_ObjectId.Text() + "].");
    return false;
}

void NetworkIdentity::HandleInvocation(InvokeKind kind, int32_t hash, MessageReader* reader)
{
    const std::string label = NetworkedBehaviour::GetInvokerLabel(hash);
    // Checked before anything that uses ObjectText, which reads the game object's name; the
    // warning names the object by id only.
    if (!NetworkObjectAlive(gameObject()))
    {
        NetworkLogWarning("Invocation [" + label + "] received for a destroyed object [netId=" + m_ObjectId.Text() + "].");
        return;
    }
    KavexClass* invokeClass = nullptr;
    InvokeFunction* function = nullptr;
    if (!NetworkedBehaviour::GetInvoker(kind, hash, invokeClass, function))
    {
        NetworkLogError("Found no receiver for incoming [" + label + "] on " + ObjectText(this) + ", the server and client should have "
                        "the same NetworkedBehaviour instances [netId=" + m_ObjectId.Text() + "].");
        return;
    }
    NetworkedBehaviour* behaviour = nullptr;
    // GetInvokeComponent has already logged an error with the details when it fails, so a missing
    // behaviour leaves two log entries.
    if (!GetInvokeComponent(hash, invokeClass, behaviour))
    {
        NetworkLogWarning("Invocation [" + label + "] handler not found [netId=" + m_ObjectId.Text() + "]");
        return;
    }
    function->Invoke(behaviour, reader);
}

// ---- observers

bool NetworkIdentity::HasObserverId(int32_t connectionId)
{
    // The id table does not exist before StartOnServer, and until then no connection counts as an
    // observer.
    return m_ObserverIds && m_ObserverIds->ContainsKey(connectionId);
}

void NetworkIdentity::AddWatcher(PeerConnection* connection)
{
    if (!m_Observers)
    {
        NetworkLogError("AddObserver for " + ObjectText(this) + " observer list is null");
        return;
    }
    if (HasObserverId(connection->m_ConnectionId))
    {
        NetworkLogDebug("Duplicate observer " + connection->Describe() + " added for " + ObjectText(this));
        return;
    }
    NetworkLogDeveloper("Added observer " + connection->Describe() + " added for " + ObjectText(this));
    m_Observers->Add(connection);
    // The dictionary serves as a set for quick lookup by connection id; the stored 0 carries no
    // meaning. It must change together with the list.
    m_ObserverIds->set_Item(connection->m_ConnectionId, 0);
    connection->AddVisibleObject(this);
}

void NetworkIdentity::RemoveWatcher(PeerConnection* connection)
{
    if (!m_Observers)
        return;
    RemoveFromList(m_Observers, connection);
    m_ObserverIds->Remove(connection->m_ConnectionId);
    // Updates the connection's side too, after the list and the id table here have let go of it.
    connection->RemoveVisibleObject(this, false);
}

// Unlike RemoveWatcher, this leaves the connection's record of visible objects alone, so a caller
// working through that record is not called back into it.
void NetworkIdentity::RemoveObserverInternal(PeerConnection* connection)
{
    if (!m_Observers)
        return;
    RemoveFromList(m_Observers, connection);
    m_ObserverIds->Remove(connection->m_ConnectionId);
}

void NetworkIdentity::DropAllObservers()
{
    if (!m_Observers)
        return;
    for (int32_t i = 0; i < m_Observers->get_Count(); ++i)
        m_Observers->get_Item(i)->RemoveVisibleObject(this, true);
    // The list and the table are emptied but not dropped, so AddWatcher still works on them
    // afterwards.
    m_Observers->Clear();
    m_ObserverIds->Clear();
}

void NetworkIdentity::RecomputeObservers(bool initialize)
{
    if (!m_Observers)
        return;
    auto* newSet = NewObject<ConnectionSet>();
    auto* oldSet = NewObject<ConnectionSet>();
    for (int32_t i = 0; i < m_Observers->get_Count(); ++i)
        oldSet->set_Item(m_Observers->get_Item(i), 0);

    // Every behaviour is asked, even after one has answered true, because each may add connections
    // to the same new set. A single true makes that set decide who observes.
    bool custom = false;
    BehaviourArray* behaviours = Behaviours();
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
        custom |= (*behaviours)[i]->OnObserversRebuild(newSet, initialize);

    ConnectionList* remote = ServerCore().connections();
    ConnectionList* local = ServerCore().localConnections();
    if (!custom)
    {
        // Without custom rules the observers are filled in once, with every ready connection; a
        // later recompute leaves them as they are.
        if (!initialize)
            return;
        for (ConnectionList* list : {remote, local})
        {
            for (int32_t i = 0; list && i < list->get_Count(); ++i)
            {
                PeerConnection* connection = list->get_Item(i);
                if (connection && connection->m_IsReady)
                    AddWatcher(connection);
            }
        }
        return;
    }

    // From here the old and new sets are compared. With A and B before, B and C now, and all of
    // them ready, C is shown the object, A has it removed, B is left alone, and the list becomes B
    // and C.
    bool changed = false;
    for (int32_t i = 0; i < newSet->get_Count(); ++i)
    {
        auto* connection = static_cast<PeerConnection*>((*newSet->m_Keys)[uintptr_t(i)]);
        if (!connection)
            continue;
        if (!connection->m_IsReady)
        {
            NetworkLogWarning("Observer is not ready for " + ObjectText(this) + " " + connection->Describe());
            continue;
        }
        // On the first pass every ready connection is shown the object, even one that was already
        // in the old set.
        if (initialize || !InSet(oldSet, connection))
        {
            connection->AddVisibleObject(this);
            NetworkLogDebug("New observer for " + ObjectText(this) + " " + connection->Describe());
            changed = true;
        }
    }
    for (int32_t i = 0; i < oldSet->get_Count(); ++i)
    {
        auto* connection = static_cast<PeerConnection*>((*oldSet->m_Keys)[uintptr_t(i)]);
        if (!InSet(newSet, connection))
        {
            connection->RemoveVisibleObject(this, false);
            NetworkLogDebug("Removed observer for " + ObjectText(this) + " " + connection->Describe());
            changed = true;
        }
    }
    if (initialize)
    {
        // A local client shares this very object, so when the new set leaves it out, the
        // behaviours are told to hide it locally.
        for (int32_t i = 0; local && i < local->get_Count(); ++i)
        {
            if (!InSet(newSet, local->get_Item(i)))
                ApplyLocalVisibility(false);
        }
    }
    // With nobody added or removed, the present list and id table stay in use.
    if (!changed)
        return;
    // A new list is filled and then swapped in, so the old one is never seen half rebuilt. The id
    // table is refilled in the same loop, which keeps the two in step.
    auto* observers = NewObject<ConnectionList>();
    m_ObserverIds->Clear();
    for (int32_t i = 0; i < newSet->get_Count(); ++i)
    {
        auto* connection = static_cast<PeerConnection*>((*newSet->m_Keys)[uintptr_t(i)]);
        if (!connection)
            continue;
        observers->Add(connection);
        m_ObserverIds->set_Item(connection->m_ConnectionId, 0);
    }
    KavexGCWriteBarrier(&m_Observers, observers);
}

// ---- state updates

void NetworkIdentity::SendDirtyState()
{
    BehaviourArray* behaviours = Behaviours();
    uint32_t mask = 0;
    for (uintptr_t i = 0; i < behaviours->Length(); ++i)
    {
        // A negative channel adds nothing to the mask. Behaviours with changes on channels 0 and 2
        // give 1 | 4 = 5, and the loop below then builds two messages.
        const int32_t channel = (*behaviours)[i]->DirtySendChannel();
        // Channels past the mask's 32 bits cannot be named in it.
        if (channel >= 0 && channel < 32)
            mask |= 1u << channel;
    }
    if (mask == 0)
        return;
    const int32_t channelCount = ServerCore().channelCount();
    const int32_t maxPacketSize = ServerCore().maxPacketSize();
    MessageWriter* writer = UpdateWriter();
    // Stops at the server's channel count, and at 32 because a wider shift of a 32-bit value is
    // undefined.
    for (int32_t channel = 0; channel < channelCount && channel < 32; ++channel)
    {
        if (!(mask & (1u << channel)))
            continue;
        writer->BeginMessage(kStateUpdateType);
        writer->WriteVarUInt32(m_ObjectId.Value());
        bool wrote = false;
        // Takes all behaviours of the channel, not just the changed ones, since ApplyStateUpdate
        // calls ReadState on each of them at the other end.
        BehaviourArray* ofChannel = GetBehavioursOfChannel(channel, false);
        for (uintptr_t i = 0; i < ofChannel->Length(); ++i)
        {
            NetworkedBehaviour* behaviour = (*ofChannel)[i];
            const uint32_t before = writer->get_Position();
            if (behaviour->WriteState(writer, false))
            {
                // Cleared only once the state has been written, so a behaviour that wrote nothing
                // keeps its pending changes.
                behaviour->ClearDirty();
                wrote = true;
            }
            // The size of this behaviour's part alone: from position 6 to 1506 is 1500 bytes.
            // Going over the packet size only logs a warning, and the message is still sent.
            const int32_t written = int32_t(writer->get_Position() - before);
            if (written > maxPacketSize)
                NetworkLogWarning("Large state update of " + std::to_string(written) + " bytes for netId:" + m_ObjectId.Text() + " from script:" +
                                  KavexClassGetName(KavexObjectGetClass(behaviour)));
        }
        // A message that no behaviour wrote to is neither ended nor sent; the next channel begins
        // its own.
        if (!wrote)
            continue;
        writer->EndMessage();
        ServerCore().sendWriterToReadyPeers(gameObject(), writer, channel);
    }
}

void NetworkIdentity::StaticUpdate()
{
    ServerCore().update();
    NetworkClientCore::PollAllClients();
    NetworkManager::PollSceneLoad();
}

// ---- registration

namespace
{
// Lets the registration below offer the observer list as a plain object, without a change to
// NetworkIdentity itself.
struct NetworkIdentityMembers : NetworkIdentity
{
    KavexObject* Observers() { return m_Observers; }
    void AssignObjectIdBoxed(NetworkObjectId id) { AssignObjectId(id); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AuthorityChangedCallback", AuthorityChangedCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkIdentity", NetworkIdentity, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Stored with the scene or prefab, and kept by an instantiated copy.
    kx.Field("m_SceneObjectId", &Self::m_SceneObjectId, kKavexFieldPrivate);
    // Attributes carry no field name and belong to the field registered just before them, so each
    // pair of lines has to stay together.
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_AssetHash", &Self::m_AssetHash, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_ServerSideOnly", &Self::m_ServerSideOnly, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_OwnerAuthority", &Self::m_OwnerAuthority, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    // From here on the fields are runtime state and are registered without the serialize
    // attribute.
    kx.Field("m_OnClient", &Self::m_OnClient, kKavexFieldPrivate);
    kx.Field("m_OnServer", &Self::m_OnServer, kKavexFieldPrivate);
    kx.Field("m_HasControl", &Self::m_HasControl, kKavexFieldPrivate);
    kx.Field("m_IsLocalPlayerObject", &Self::m_IsLocalPlayerObject, kKavexFieldPrivate);
    kx.Field("m_ServerConnection", &Self::m_ServerConnection, kKavexFieldPrivate);
    kx.Field("m_OwnerConnection", &Self::m_OwnerConnection, kKavexFieldPrivate);
    kx.Field("m_PlayerId", &Self::m_PlayerId, kKavexFieldPrivate);
    kx.Field("m_Behaviours", &Self::m_Behaviours, kKavexFieldPrivate);
    kx.Field("m_ObserverIds", &Self::m_ObserverIds, kKavexFieldPrivate);
    kx.Field("m_Observers", &Self::m_Observers, kKavexFieldPrivate);
    kx.Field("m_AuthorityOwner", &Self::m_AuthorityOwner, kKavexFieldPrivate);
    kx.Field("m_ResetPending", &Self::m_ResetPending, kKavexFieldPrivate);
    // Binds the managed static field to this file's global, so both names share one storage.
    kx.StaticField("s_UpdateWriter", &gUpdateWriter, kKavexFieldPrivate);
    kx.StaticField("s_AuthorityCallback", &gAuthorityCallback, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_onServer)
    KX_METHOD(StartOnServer)
    kx.MethodAttribute<ServerSideAttribute>();
    // As with fields, a method attribute marks the method registered right before it.
    KX_METHOD(RecomputeObservers)
    kx.MethodAttribute<ServerSideAttribute>();
    KX_METHOD(StartOnClient)
    kx.MethodAttribute<ClientSideAttribute>();
    KX_METHOD(GrantClientAuthority)
    KX_METHOD(RevokeClientAuthority)
    KX_METHOD(OnDestroy)
    KX_METHOD(SendDirtyState)
    KX_STATIC(StaticUpdate)
    KX_STATIC(CreateStaticUpdater)
    kx.Method<&NetworkIdentityMembers::Observers>("get_observers");
KX_END()
