// QuarnEngine.Networking.NetworkMigrationManager: peer lists, parked players,
// choosing and promoting the new host, and reconnecting to it.
#include "managed/networking/NetworkMigrationManager.h"
#include <algorithm>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/DictionaryDescription.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// T needs a class slot. The parked player types created with this get theirs from the
// registrations at the end of the file.
template <class T>
T* NewOf()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Binds a one-parameter method of this class to the given target. The name is looked up at run
// time, so it must match a method registered below, and renaming a handler means changing both
// places.
MessageHandler* InstanceHandler(KavexObject* target, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkMigrationManager>, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, target, method));
}

// HandleReconnectRequest uses this to tell a parked object, which was deactivated, from one that
// is already back in play.
bool IsActive(GameObject* gameObject)
{
    static const KavexInternalCallSite<bool(GameObject*)> site(&gKavexClassSlot<GameObject>, "get_activeSelf", 0);
    return site(gameObject);
}

void SetActive(GameObject* gameObject, bool active)
{
    static const KavexInternalCallSite<void(GameObject*, bool)> site(&gKavexClassSlot<GameObject>, "SetActive", 1);
    site(gameObject, active);
}

// Null and empty text give the same result. A caller for whom the difference matters has to test
// for null first, as SentByOldPeer does.
std::string Text(KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

// A managed array has a fixed length, so callers gather entries in a vector first and convert
// once. An empty vector yields an array of length 0, not null.
PeerPlayerEntries* EntriesOf(const std::vector<PeerPlayerEntry>& entries)
{
    auto* array = static_cast<PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<PeerPlayerEntry>, entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        (*array)[i] = entries[i];
    return array;
}
} // namespace

void NetworkMigrationManager::ctor()
{
    m_MigrationEnabled = true;
    m_ShowPanels = true;
    m_PanelX = 10;
    m_PanelY = 300;
    // -1 means that no peer list has given this peer a connection id yet. HandleHostLoss refuses
    // to go on in that state.
    m_FormerConnectionId = -1;
    // These objects are created up front because HandlePeerList and ParkPlayer use the list body
    // and the table without a null test. The write barrier tells the garbage collector about each
    // stored reference.
    KavexGCWriteBarrier(&m_NewHostRecord, NewBody<PeerRecordBody>());
    KavexGCWriteBarrier(&m_PeerListBody, NewBody<PeerListBody>());
    KavexGCWriteBarrier(&m_ParkedPlayers, NewOf<ParkedPlayerTable>());
}

// The client is used at once and must not be null. The match is only stored here, and is handed on
// when this peer is promoted to host.
void NetworkMigrationManager::Initialize(NetworkClientCore* client, MatchConnectionInfo* match)
{
    NetworkLogDeveloper("NetworkMigrationManager: initialized");
    KavexGCWriteBarrier(&m_Client, client);
    KavexGCWriteBarrier(&m_MatchInfo, match);
    client->AddHandlerIfFree(kPeerListType, InstanceHandler(this, "HandlePeerList"));
    client->AddHandlerIfFree(kPeerAuthorityType, InstanceHandler(this, "HandlePeerAuthority"));
    // The authority callback has three parameters, so InstanceHandler, which looks for methods
    // with one, cannot build this delegate.
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkMigrationManager>, "BroadcastAuthorityChange", 3);
    NetworkIdentity::AddAuthorityCallback(
        static_cast<AuthorityChangedCallback*>(CorlibDelegateCreate(gKavexClassSlot<AuthorityChangedCallback>, this, method)));
}

// ---- parked players

void NetworkMigrationManager::ParkPlayer(GameObject* gameObject, int32_t oldConnectionId, NetworkObjectId objectId, int16_t playerControllerId)
{
    // Parked entries are grouped by the connection id the peer had on the old host. The first
    // object of a peer creates its list, and later ones join it.
    ParkedPlayerList* list = nullptr;
    if (!m_ParkedPlayers->TryGetValue(oldConnectionId, KavexOut<ParkedPlayerList*>{&list}))
    {
        list = NewOf<ParkedPlayerList>();
        m_ParkedPlayers->set_Item(oldConnectionId, list);
    }
    auto* parked = NewOf<ParkedPlayer>();
    parked->objectId = objectId;
    parked->playerControllerId = playerControllerId;
    KavexGCWriteBarrier(&parked->obj, gameObject);
    // The address the old host gave for that peer: a new host's own peer
    // list soon replaces the old one.
    for (uintptr_t i = 0; m_Peers && i < m_Peers->Length(); ++i)
        if (PeerRecordBody* peer = (*m_Peers)[i]; peer && peer->connectionId == oldConnectionId)
        {
            KavexGCWriteBarrier(&parked->peerAddress, peer->address);
            break;
        }
    // The entry is added even if no peer record matched and no address was set. SentByOldPeer
    // turns down a remote connection for an entry whose address is null.
    list->Add(parked);
}

// Both ids must match within the old connection's list. A player is found by its object id and
// controller id, while an object that is not a player is parked with controller id -1 and must be
// asked for with -1. Null covers an unknown connection as well as an unmatched object.
ParkedPlayer* NetworkMigrationManager::FindParkedPlayer(int32_t oldConnectionId, NetworkObjectId objectId, int16_t playerControllerId)
{
    ParkedPlayerList* list = nullptr;
    if (!m_ParkedPlayers->TryGetValue(oldConnectionId, KavexOut<ParkedPlayerList*>{&list}))
        return nullptr;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        ParkedPlayer* parked = list->get_Item(i);
        if (parked->objectId == objectId && parked->playerControllerId == playerControllerId)
            return parked;
    }
    return nullptr;
}

void NetworkMigrationManager::DropParkedPlayers(int32_t oldConnectionId)
{
    // Forgets the peer's whole list at once. The game objects in it are neither destroyed nor
    // activated here.
    m_ParkedPlayers->Remove(oldConnectionId);
}

// Ends one migration round. The peer records and the parked players are kept: the records go to
// the client scene together with the reconnect id, and the parked players are still needed for
// peers that have yet to return.
void NetworkMigrationManager::ResetMigration(int32_t reconnectId)
{
    // Until another peer list arrives, HandleHostLoss returns false because of this value. A
    // caller that still needs the old id must read it before the reset.
    m_FormerConnectionId = -1;
    m_AwaitingPromotion = m_AwaitingReconnect = m_LostHost = m_OwnHostShutDown = false;
    ClientObjectScene::SetReconnectId(reconnectId, m_Peers);
    if (NetworkManager* manager = NetworkManager::get_singleton())
        manager->SetHostMigration(this);
}

// ---- server side

void NetworkMigrationManager::BroadcastAuthorityChange(PeerConnection* connection, NetworkIdentity* identity, bool authority)
{
    auto* body = NewBody<AuthorityChangeBody>();
    // A change without a connection is sent with id -1.
    body->connectionId = connection ? connection->m_ConnectionId : -1;
    body->objectId = identity->m_ObjectId;
    body->hasAuthority = authority;
    NetworkLogDebug("NetworkMigrationManager: authority change of object " + identity->m_ObjectId.Text());
    // This keeps the clients' records current between full peer lists, as HandlePeerAuthority
    // edits the matching record on arrival. The connection list can hold null slots, so each one
    // is tested.
    ConnectionList* connections = ReplicationServer::get_Connections();
    for (int32_t i = 0; i < connections->get_Count(); ++i)
        if (PeerConnection* peer = connections->get_Item(i))
            peer->Send(kPeerAuthorityType, body);
}

// Builds one record per live connection, with its address, port, players and owned objects, then
// sends the same records to all connections. Clients keep the latest list so that they can choose
// a new host without the old one.
void NetworkMigrationManager::SendPeerList()
{
    if (!m_MigrationEnabled)
        return;
    ConnectionList* connections = ReplicationServer::get_Connections();
    TransportLayer* layer = NetworkManager::transport();
    std::vector<PeerRecordBody*> records;
    for (int32_t i = 0; i < connections->get_Count(); ++i)
    {
        PeerConnection* connection = connections->get_Item(i);
        if (!connection)
            continue;
        // The transport fills these through references. For the first slot the address and port
        // are replaced below.
        KavexString* address = nullptr;
        int32_t port = 0;
        uint64_t network = 0;
        uint16_t node = 0;
        uint8_t error = 0;
        layer->Operations().GetConnectionInfo(layer, ReplicationServer::get_HostId(), connection->m_ConnectionId, address, port, network, node, error);
        auto* record = NewBody<PeerRecordBody>();
        record->connectionId = connection->m_ConnectionId;
        record->port = port;
        // The connection in slot 0 is taken as the host itself. Other peers need the port it
        // listens on, not the port of a single connection, and its address is given as the fixed
        // host text.
        if (i == 0)
        {
            record->port = ReplicationServer::get_ListenPort();
            record->isHost = true;
            KavexGCWriteBarrier(&record->address, KavexStringNew(kHostAddress));
        }
        else
            KavexGCWriteBarrier(&record->address, address);
        // Player objects come first, with their controller ids. Slots that are empty or whose
        // identity is no longer alive are left out.
        std::vector<PeerPlayerEntry> entries;
        for (int32_t s = 0; connection->m_PlayerHandles && s < connection->m_PlayerHandles->get_Count(); ++s)
        {
            PlayerSlot* slot = connection->m_PlayerHandles->get_Item(s);
            if (slot && NetworkObjectAlive(slot->m_Identity))
                entries.push_back({static_cast<NetworkIdentity*>(slot->m_Identity)->m_ObjectId, slot->m_PlayerControllerId});
        }
        for (int32_t o = 0; connection->m_OwnedObjects && o < connection->m_OwnedObjects->get_Count(); ++o)
        {
            const NetworkObjectId id{uint32_t((*connection->m_OwnedObjects->m_Keys)[uintptr_t(o)])};
            GameObject* owned = ReplicationServer::FindObject(id);
            KavexObject* identity = owned ? NetworkIdentityAccess().identityOf(owned) : nullptr;
            // Only owned objects that are not players are added here, marked by controller id -1.
            // Players were already listed by the loop above and would otherwise appear twice.
            if (identity && NetworkObjectAlive(identity) && static_cast<NetworkIdentity*>(identity)->m_PlayerId == -1)
                entries.push_back({id, -1});
        }
        // A peer without entries keeps its player array unset, which is why readers of the records
        // test playerIds before using it.
        if (!entries.empty())
            KavexGCWriteBarrier(&record->playerIds, EntriesOf(entries));
        records.push_back(record);
    }
    // Sized by the records gathered, not by the connections, so null connection slots leave no
    // gaps. With slots 0, 1 and 2 and slot 1 null, the array holds two records.
    auto* peers = static_cast<PeerRecords*>(KavexArrayNew(gKavexClassSlot<PeerRecordBody>, records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        KavexGCWriteBarrier(&(*peers)[i], records[i]);
    KavexGCWriteBarrier(&m_PeerListBody->peers, peers);
    for (int32_t i = 0; i < connections->get_Count(); ++i)
        if (PeerConnection* connection = connections->get_Item(i))
        {
            // One body serves all sends, so this id has to be rewritten just before each of them.
            // The peer on connection 3 receives 3 and finds its own record by it.
            m_PeerListBody->oldServerConnectionId = connection->m_ConnectionId;
            connection->Send(kPeerListType, m_PeerListBody);
        }
}

// ---- client side

void NetworkMigrationManager::HandlePeerList(ReceivedMessage* message)
{
    NetworkLogDebug("NetworkMigrationManager: peer list received");
    // The message is read into the body kept since construction, and m_Peers then points at the
    // array inside it.
    message->ReadInto(m_PeerListBody);
    KavexGCWriteBarrier(&m_Peers, m_PeerListBody->peers);
    // This is the peer's id on the present host. It becomes the former id once that host is lost,
    // and is what the new host knows this peer's parked objects by.
    m_FormerConnectionId = m_PeerListBody->oldServerConnectionId;
    for (uintptr_t i = 0; m_Peers && i < m_Peers->Length(); ++i)
    {
        PeerRecordBody* peer = (*m_Peers)[i];
        if (peer && peer->connectionId == m_FormerConnectionId)
        {
            // The mark lets OwnChooseNewHost tell whether the chosen record is this very peer.
            peer->isYou = true;
            break;
        }
    }
    PeersChanged(m_PeerListBody);
}

void NetworkMigrationManager::HandlePeerAuthority(ReceivedMessage* message)
{
    auto* body = NewBody<AuthorityChangeBody>();
    message->ReadInto(body);
    NetworkLogDebug("NetworkMigrationManager: authority of object " + body->objectId.Text() + " for connection " + std::to_string(body->connectionId));
    // Without a peer list there is nothing to edit, and the change is not reported through
    // AuthorityChanged either.
    if (!m_Peers)
        return;
    for (uintptr_t i = 0; i < m_Peers->Length(); ++i)
    {
        PeerRecordBody* peer = (*m_Peers)[i];
        if (!peer || peer->connectionId != body->connectionId)
            continue;
        // The record's array cannot grow or shrink, so its entries are copied out, edited and
        // stored as a new array. Objects 5 and 7 become 5, 7 and 9 when 9 is granted, or just 7
        // when 5 is withdrawn.
        std::vector<PeerPlayerEntry> entries;
        for (uintptr_t e = 0; peer->playerIds && e < peer->playerIds->Length(); ++e)
            entries.push_back((*peer->playerIds)[e]);
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const PeerPlayerEntry& entry) { return entry.objectId == body->objectId; });
        if (body->hasAuthority)
        {
            // A grant that is already listed ends the handler here, so the record stays as it is
            // and AuthorityChanged does not run for it.
            if (same != entries.end())
                return;
            // Controller id -1 marks an owned object that is not a player, the same convention
            // SendPeerList uses.
            entries.push_back({body->objectId, -1});
        }
        else if (same != entries.end())
            entries.erase(same);
        KavexGCWriteBarrier(&peer->playerIds, EntriesOf(entries));
    }
    // Reached even when no record has the connection id, for example -1. The lookup may find no
    // local object, so the callback has to cope with null.
    AuthorityChanged(ClientObjectScene::FindLocalObject(body->objectId), body->connectionId, body->hasAuthority);
}

// Walks every object in the last peer list, this peer's own included, and sets it aside under its
// owner's old connection id. Nothing happens when no list has been received.
void NetworkMigrationManager::ParkPlayerObjects()
{
    NetworkLogDeveloper("NetworkMigrationManager: parks the peers' objects");
    for (uintptr_t i = 0; m_Peers && i < m_Peers->Length(); ++i)
    {
        PeerRecordBody* peer = (*m_Peers)[i];
        for (uintptr_t e = 0; peer && peer->playerIds && e < peer->playerIds->Length(); ++e)
        {
            const PeerPlayerEntry entry = (*peer->playerIds)[e];
            NetworkLogDeveloper("NetworkMigrationManager: parks object " + entry.objectId.Text());
            GameObject* gameObject = ClientObjectScene::FindLocalObject(entry.objectId);
            // The list may name objects this client does not have. They are reported and skipped,
            // and the rest are still parked.
            if (!gameObject)
            {
                NetworkLogWarning("NetworkMigrationManager: peer " + std::to_string(peer->connectionId) + " has no object " + entry.objectId.Text());
                continue;
            }
            // The inactive state is more than hiding the object: HandleReconnectRequest refuses to
            // return a parked object that is active.
            SetActive(gameObject, false);
            ParkPlayer(gameObject, peer->connectionId, entry.objectId, entry.playerControllerId);
        }
    }
}

// Returns true when the migration should go on. The refusals for platform, client and setting come
// before any state changes, so those paths leave the scene and the flags untouched.
bool NetworkMigrationManager::HandleHostLoss(PeerConnection* connection)
{
    NetworkLogDebug("NetworkMigrationManager: the host was lost");
    if (PYLNModulePlatform() == kWebPlatform)
    {
        NetworkLogError("NetworkMigrationManager: host migration is not available on this platform");
        return false;
    }
    if (!m_Client)
    {
        NetworkLogError("NetworkMigrationManager: no client");
        return false;
    }
    if (!m_MigrationEnabled)
    {
        NetworkLogError("NetworkMigrationManager: host migration is off");
        return false;
    }
    m_LostHost = true;
    ParkPlayerObjects();
    // Closes this peer's own connection to the lost host, if the client still has one. By now the
    // objects are already parked.
    if (PeerConnection* own = m_Client->m_Connection)
    {
        TransportLayer* layer = NetworkManager::transport();
        uint8_t error = 0;
        layer->Operations().Disconnect(layer, m_Client->m_HostId, own->m_ConnectionId, error);
    }
    // No peer list has given this peer an id, so it could not identify itself to a new host.
    // HostLost is not called in this case.
    if (m_FormerConnectionId == -1)
        return false;
    // HostLost receives the choice by reference. It starts at 0, which means go on, and any other
    // value set there makes this method return false.
    int32_t choice = 0;
    HostLost(connection, choice);
    return choice == 0;
}

bool NetworkMigrationManager::HandleOwnShutdown()
{
    NetworkLogDebug("NetworkMigrationManager: this peer's host shuts down");
    if (PYLNModulePlatform() == kWebPlatform)
    {
        NetworkLogError("NetworkMigrationManager: host migration is not available on this platform");
        return false;
    }
    // The notification runs before the peer check, so it is given even when the method then
    // returns false for want of a peer list.
    HostShutDown();
    if (!m_Peers)
    {
        NetworkLogError("NetworkMigrationManager: no peers are known");
        return false;
    }
    // A list of exactly one record leaves no other peer to take over, so the flag is not set, yet
    // the result is still true.
    if (m_Peers->Length() != 1)
        m_OwnHostShutDown = true;
    return true;
}

// Picks the lowest connection id among the peers that are not the host. Peers holding the same
// list reach the same answer without exchanging messages. With ids 0 (host), 3 and 2, the record
// for 2 wins, and thisPeer is true only on the peer whose own id is 2.
bool NetworkMigrationManager::OwnChooseNewHost(PeerRecordBody*& record, bool& thisPeer)
{
    thisPeer = false;
    record = nullptr;
    if (!m_Peers)
    {
        NetworkLogError("NetworkMigrationManager: no peers to choose a new host from");
        return false;
    }
    // A placeholder whose id stands for no candidate, so the first eligible peer with a lower id
    // replaces it. It also lets the loop compare without a null test.
    auto* candidate = NewBody<PeerRecordBody>();
    candidate->connectionId = kNoCandidate;
    KavexGCWriteBarrier(&candidate->address, KavexStringNew(""));
    int32_t ownId = -1;
    for (uintptr_t i = 0; i < m_Peers->Length(); ++i)
    {
        PeerRecordBody* peer = (*m_Peers)[i];
        // The old host is skipped by its flag, and id 0 is skipped as well.
        if (!peer || peer->connectionId == 0 || peer->isHost)
            continue;
        if (peer->isYou)
            ownId = peer->connectionId;
        if (peer->connectionId < candidate->connectionId)
            candidate = peer;
    }
    // Set even when the method returns false for want of a candidate; the record is then the
    // placeholder with an empty address. Only a missing peer list leaves it null.
    record = candidate;
    if (candidate->connectionId == kNoCandidate)
        return false;
    // If no record was marked as this peer's, ownId is still -1.
    thisPeer = ownId == candidate->connectionId;
    NetworkLogDeveloper("NetworkMigrationManager: the new host is " + Text(candidate->address));
    return true;
}

// Turns this peer into the host. The steps depend on their order, since the takeover and the
// clean-up both read the former connection id that ResetMigration clears. On failure nothing is
// reset, so the former id and the parked players remain.
bool NetworkMigrationManager::PromoteToHost(int32_t port)
{
    NetworkLogDebug("NetworkMigrationManager: becomes the host on port " + std::to_string(port));
    // Registered before the takeover, so that the handler is in place by the time peers can
    // connect to the new server.
    ReplicationServer::SetHandler(kReconnectType, InstanceHandler(this, "HandleReconnectRequest"));
    NetworkClientCore* client = ReplicationServer::TakeOverAsHost(m_Client, port, m_MatchInfo, m_FormerConnectionId, m_Peers);
    if (!client)
    {
        NetworkLogError("NetworkMigrationManager: taking over as host failed");
        return false;
    }
    if (NetworkManager* manager = NetworkManager::get_singleton())
    {
        // The singleton manager has to learn of both new roles: its server handlers are registered
        // and it adopts the local client. Without a manager the promotion continues with a
        // warning.
        manager->RegisterServerHandlers();
        manager->AttachClient(client);
    }
    else
        QuarnEngine::DebugLogWarning(CorlibStringFromUTF8("NetworkMigrationManager: no NetworkManager adopts the new host's client"), nullptr);
    // The takeover returned the client to use from now on, so it needs its own peer list handler,
    // as Initialize gave the earlier one.
    client->AddHandlerIfFree(kPeerListType, InstanceHandler(this, "HandlePeerList"));
    KavexGCWriteBarrier(&m_Client, client);
    // Must come before ResetMigration, which sets the id to -1; the call would then miss this
    // peer's own list.
    DropParkedPlayers(m_FormerConnectionId);
    ResetMigration(-1);
    // Sent last, so that the connected peers get a list that describes the new host instead of the
    // old one.
    SendPeerList();
    return true;
}

// ---- the new host

bool NetworkMigrationManager::SentByOldPeer(PeerConnection* connection, int32_t oldConnectionId, ParkedPlayer* parked)
{
    // A message without a connection cannot be tied to any peer.
    if (!connection)
        return false;
    // The new host's own client asks for this peer's players in-process.
    if (ReplicationServer::s_Instance && connection == ReplicationServer::s_Instance->LocalConnection())
        return oldConnectionId == m_FormerConnectionId;
    // A remote peer is recognised by the address the old host reported for it, compared as text
    // with the address of the new connection. A parked entry without an address matches nobody.
    return parked->peerAddress && Text(parked->peerAddress) == Text(connection->m_Address);
}

// Answers a peer that asks for an object it had on the old host. The object must be parked under
// the given ids, the sender must be the peer that owned it, and the object must still be inactive.
// Only then is it passed to a returning callback, and each refusal is logged.
void NetworkMigrationManager::HandleReconnectRequest(ReceivedMessage* message)
{
    auto* body = NewBody<PlayerReattachBody>();
    message->ReadInto(body);
    // Narrowed to the type the parked entries use, so that the comparison is like with like; -1
    // stays -1.
    const auto playerId = int16_t(body->playerControllerId);
    NetworkLogDeveloper("NetworkMigrationManager: reconnect of connection " + std::to_string(body->oldConnectionId) + " object " + body->objectId.Text());
    ParkedPlayer* parked = FindParkedPlayer(body->oldConnectionId, body->objectId, playerId);
    if (!parked)
    {
        NetworkLogError("NetworkMigrationManager: nothing is parked for connection " + std::to_string(body->oldConnectionId) + " object " +
                        body->objectId.Text() + " player " + std::to_string(playerId));
        return;
    }
    if (!SentByOldPeer(message->conn, body->oldConnectionId, parked))
    {
        NetworkLogError("NetworkMigrationManager: connection " + std::to_string(message->conn ? message->conn->m_ConnectionId : -1) +
                        " is not the peer that was connection " + std::to_string(body->oldConnectionId));
        return;
    }
    // Parking deactivates an object and restoring activates it, so an active one has already been
    // returned. A second request for the same object stops here.
    if (!parked->obj || IsActive(parked->obj))
    {
        NetworkLogError("NetworkMigrationManager: object " + body->objectId.Text() + " is active already");
        return;
    }
    NetworkLogDebug("NetworkMigrationManager: returns object " + body->objectId.Text());
    // Controller id -1 means an object that is not a player. Players take one of two callbacks,
    // and the one with a reader is used only when the peer sent extra data.
    if (playerId == -1)
        ObjectReturning(message->conn, parked->obj, body->oldConnectionId);
    else if (body->payloadSize != 0)
        PlayerReturning(message->conn, parked->obj, body->oldConnectionId, playerId, MessageReader::New(body->payload));
    else
        PlayerReturning(message->conn, parked->obj, body->oldConnectionId, playerId);
}

// Needs an active server and at least the old connection's entry in the parked table. Every path
// that does not end in an attached player logs an error and returns false.
bool NetworkMigrationManager::RestorePlayer(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId)
{
    if (!ReplicationServer::get_Active())
    {
        NetworkLogError("NetworkMigrationManager: no server is active to restore a player");
        return false;
    }
    NetworkLogDebug("NetworkMigrationManager: restores player " + std::to_string(playerControllerId) + " of connection " +
                    std::to_string(oldConnectionId));
    if (m_ParkedPlayers->ContainsKey(oldConnectionId))
    {
        // Undoes the deactivation done when parking, before the object is spawned and attached to
        // its new connection.
        SetActive(player, true);
        ReplicationServer::SpawnObject(player);
        if (ReplicationServer::AttachPlayer(connection, player, playerControllerId))
        {
            // The connection now has a player that the last list lacked, so the peers are sent a
            // fresh one.
            if (ReplicationServer::get_LocalClientActive())
                SendPeerList();
            return true;
        }
    }
    NetworkLogError("NetworkMigrationManager: player " + std::to_string(playerControllerId) + " of connection " + std::to_string(oldConnectionId) +
                    " was not restored");
    return false;
}

// The counterpart of RestorePlayer for objects that are not players: the connection becomes the
// owner, and no player slot is involved.
bool NetworkMigrationManager::RestoreObject(PeerConnection* connection, GameObject* gameObject, int32_t oldConnectionId)
{
    if (!ReplicationServer::get_Active())
    {
        NetworkLogError("NetworkMigrationManager: no server is active to restore an object");
        return false;
    }
    NetworkLogDebug("NetworkMigrationManager: restores an object of connection " + std::to_string(oldConnectionId));
    if (m_ParkedPlayers->ContainsKey(oldConnectionId))
    {
        SetActive(gameObject, true);
        if (KavexObject* identity = NetworkIdentityAccess().identityOf(gameObject))
        {
            // Clears the object id and the server flag left from before the migration, so that
            // SpawnOwned does not start from the old host's state. RestorePlayer does no such
            // reset.
            static_cast<NetworkIdentity*>(identity)->m_ObjectId = NetworkObjectId::Zero;
            static_cast<NetworkIdentity*>(identity)->m_OnServer = false;
        }
        return ReplicationServer::SpawnOwned(gameObject, connection);
    }
    NetworkLogError("NetworkMigrationManager: an object of connection " + std::to_string(oldConnectionId) + " was not restored");
    return false;
}

void NetworkMigrationManager::OwnPeersChanged(PeerListBody* peers)
{
    // The array is tested as well as the body, so a missing list is logged as 0 peers.
    NetworkLogDeveloper("NetworkMigrationManager: " + std::to_string(peers && peers->peers ? peers->peers->Length() : 0) + " peers");
}

void NetworkMigrationManager::OwnAuthorityChanged(GameObject* gameObject, int32_t connectionId, bool authority)
{
    // The object can be null here, because HandlePeerAuthority passes on whatever its local lookup
    // returned.
    NetworkLogDeveloper("NetworkMigrationManager: authority of " + NetworkObjectName(gameObject) + " for connection " + std::to_string(connectionId) +
                        (authority ? " granted" : " withdrawn"));
}

// ---- registration

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ParkedPlayer", ParkedPlayer, KavexObject)
    KX_FIELD(objectId)
    KX_FIELD(playerControllerId)
    KX_FIELD(obj)
    KX_FIELD(peerAddress)
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ParkedPlayerList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this concrete list to the open generic List definition.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "Dictionary`2", ParkedPlayerTable, KavexObject)
    DescribeDictionary(kx);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkMigrationManager", NetworkMigrationManager, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // Fields from m_Client on are described as private. The former connection id and the migration
    // flags are not described at all.
    KX_FIELD(m_MigrationEnabled)
    KX_FIELD(m_ShowPanels)
    KX_FIELD(m_PanelX)
    KX_FIELD(m_PanelY)
    kx.Field("m_Client", &Self::m_Client, kKavexFieldPrivate);
    kx.Field("m_MatchInfo", &Self::m_MatchInfo, kKavexFieldPrivate);
    kx.Field("m_NewHostAddress", &Self::m_NewHostAddress, kKavexFieldPrivate);
    kx.Field("m_NewHostRecord", &Self::m_NewHostRecord, kKavexFieldPrivate);
    kx.Field("m_PeerListBody", &Self::m_PeerListBody, kKavexFieldPrivate);
    kx.Field("m_Peers", &Self::m_Peers, kKavexFieldPrivate);
    kx.Field("m_ParkedPlayers", &Self::m_ParkedPlayers, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // InstanceHandler and Initialize look these methods up by name, so removing an entry breaks
    // the matching handler even though the code still compiles.
    KX_METHOD(HandlePeerList)
    KX_METHOD(HandlePeerAuthority)
    KX_METHOD(HandleReconnectRequest)
    KX_METHOD(BroadcastAuthorityChange)
    KX_METHOD(OnGUI)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    // The Own methods are the default bodies, registered as virtual under the names without that
    // prefix, so a derived class can replace them.
    kx.Method<&Self::OwnHostLost>("HostLost", kVirtual);
    kx.Method<&Self::OwnHostShutDown>("HostShutDown", kVirtual);
    kx.Method<&Self::OwnPlayerReturning>("PlayerReturning", kVirtual);
    // Shares its name with the entry above. The two are told apart by their parameters, this one
    // taking the reader for the peer's extra data as well.
    kx.Method<&Self::OwnPlayerReturningWithExtra>("PlayerReturning", kVirtual);
    kx.Method<&Self::OwnObjectReturning>("ObjectReturning", kVirtual);
    kx.Method<&Self::OwnPeersChanged>("PeersChanged", kVirtual);
    kx.Method<&Self::OwnAuthorityChanged>("AuthorityChanged", kVirtual);
    kx.Method<&Self::OwnChooseNewHost>("ChooseNewHost", kVirtual);
KX_END()
