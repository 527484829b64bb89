// QuarnEngine.Networking.NetworkLobbyManager: the server side. Seats for the
// players added in the lobby scene, their ready states (43), the game scene
// once all are ready, each client's report of that scene loaded (44) turning
// its lobby player into a game player, and the way back to the lobby (46).
#include <string>
#include <vector>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// The text goes into log lines, so a null connection gives "none" instead of being dereferenced.
std::string ConnectionText(PeerConnection* connection)
{
    return connection ? std::to_string(connection->m_ConnectionId) : "none";
}

// Position and rotation are taken by value because the engine call wants references it could write
// to; constants such as kOrigin could not be bound to those directly. The clone has the original's
// type, which makes the cast to GameObject hold.
GameObject* InstantiateAt(GameObject* original, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
{
    // Static, so the call site is built on the first clone and used again for later ones.
    static const KavexInternalCallSite<QuarnEngine::Object*(QuarnEngine::Object*, QuarnEngine::Vector3&, QuarnEngine::Quaternion&)> site(
        &gKavexClassSlot<QuarnEngine::Object>, "Internal_InstantiateSingle_Injected", 3);
    return static_cast<GameObject*>(site(original, position, rotation));
}

constexpr QuarnEngine::Vector3 kOrigin{0.0f, 0.0f, 0.0f};
// The w of 1 makes this the identity quaternion; four zeros would not be a rotation at all.
constexpr QuarnEngine::Quaternion kNoRotation{0.0f, 0.0f, 0.0f, 1.0f};

// Gives null for a missing or destroyed object as well as for one without the component, so
// callers need a single null test. The parameter is a plain KavexObject because the player slots'
// objects are passed in uncast.
NetworkLobbyPlayer* LobbyPlayerOf(KavexObject* gameObject)
{
    if (!NetworkObjectAlive(gameObject))
        return nullptr;
    auto* player = QuarnEngine::GetComponent<NetworkLobbyPlayer>(static_cast<GameObject*>(gameObject));
    return NetworkObjectAlive(player) ? player : nullptr;
}

// Also null for a missing or destroyed object; callers must test the result before reading the
// owner or the player id.
NetworkIdentity* IdentityOf(KavexObject* gameObject)
{
    if (!NetworkObjectAlive(gameObject))
        return nullptr;
    return QuarnEngine::GetComponent<NetworkIdentity>(static_cast<GameObject*>(gameObject));
}

// Counts valid slots and not the list's length, since the list can hold slots that are no longer
// valid: three entries with one invalid count as 2. A connection without a list counts as 0.
int32_t ValidHandleCount(PeerConnection* connection)
{
    int32_t count = 0;
    for (int32_t i = 0; connection->m_PlayerHandles && i < connection->m_PlayerHandles->get_Count(); ++i)
        count += connection->m_PlayerHandles->get_Item(i)->IsValid() ? 1 : 0;
    return count;
}

// The connection's player of that id; an error naming the id when it has none.
PlayerSlot* PlayerOfMessage(PeerConnection* connection, int32_t playerId, const char* message)
{
    PlayerSlot* slot = nullptr;
    // The range is tested before the cast to int16_t, because a wide id would wrap round to
    // someone else's: 65537 would become 1 and find player 1. It arrives as an int32_t from the
    // scene-loaded report.
    if (playerId >= 0 && playerId <= INT16_MAX && connection->GetPlayerHandle(int16_t(playerId), slot) && slot)
        return slot;
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError(std::string("NetworkLobbyManager: ") + message + " for unknown player id " + std::to_string(playerId) +
                        " on connection " + ConnectionText(connection));
    return nullptr;
}
} // namespace

// ---- the manager's hooks

void NetworkLobbyManager::LobbyOnServerStarting()
{
    // Leaving here means that no seats are made, no handlers are set and LobbyServerStarting does
    // not run.
    if (ManagerTextEmpty(m_LobbySceneName) || ManagerTextEmpty(m_GameSceneName))
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkLobbyManager: the lobby scene and the game scene must both be set; the lobby is not started");
        return;
    }
    // Seats come before the handlers, so that the array is there when the first message is
    // handled.
    EnsureSeats();
    ReplicationServer::SetHandler(kReadyStateType, LobbyHandler("HandleReadyState"));
    ReplicationServer::SetHandler(kSceneLoadedType, LobbyHandler("HandleSceneLoaded"));
    ReplicationServer::SetHandler(kReturnToLobbyType, LobbyHandler("HandleReturnToLobby"));
    LobbyServerStarting();
}

void NetworkLobbyManager::LobbyOnHostStarting()
{
    LobbyHostStarting();
}

void NetworkLobbyManager::LobbyOnHostStopping()
{
    LobbyHostStopping();
}

void NetworkLobbyManager::LobbyOnServerPeerConnected(PeerConnection* connection)
{
    const char* refusal = nullptr;
    if (get_playerCount() > m_PlayerCapacity)
        refusal = "the lobby is full";
    else if (!InLobbyScene())
        refusal = "the server is not in the lobby scene";
    // A refused connection is dropped before any player is marked dirty, and the connected hook
    // does not run for it.
    if (refusal)
    {
        if (LogFilter::get_IsWarningEnabled())
            NetworkLogWarning("NetworkLobbyManager: connection " + ConnectionText(connection) + " refused: " + refusal);
        connection->Disconnect();
        return;
    }
    // Bit 1 is the lobby player's state mask. Marking each seated player has its seat and ready
    // flag sent again now that there is a new peer to learn them.
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
        if (NetworkLobbyPlayer* player = SeatedPlayer(seat))
            player->MarkDirty(1);
    LobbyServerPeerConnected(connection);
}

void NetworkLobbyManager::LobbyOnServerPeerDisconnected(PeerConnection* connection)
{
    OwnOnServerPeerDisconnected(connection);
    // The scan goes on after a match because one connection may own several seats, up to
    // m_PlayersPerConnectionLimit.
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
    {
        NetworkLobbyPlayer* player = SeatedPlayer(seat);
        NetworkIdentity* identity = player ? IdentityOf(ManagerGameObject(player)) : nullptr;
        if (!identity || identity->m_OwnerConnection != connection)
            continue;
        // The seat is emptied before its object is destroyed, so the array does not keep pointing
        // at a destroyed player. The local pointer still serves the next line.
        KavexGCWriteBarrier(&(*m_LobbySeats)[seat], static_cast<NetworkLobbyPlayer*>(nullptr));
        ReplicationServer::DestroyObject(ManagerGameObject(player));
    }
    LobbyServerPeerDisconnected(connection);
}

// The connection stays open: the client is sent a message without fields and may ask again later.
// The reason is only logged here, not sent.
void NetworkLobbyManager::RefuseAddPlayer(PeerConnection* connection, const char* reason)
{
    if (LogFilter::get_IsWarningEnabled())
        NetworkLogWarning("NetworkLobbyManager: no player added for connection " + ConnectionText(connection) + ": " + reason);
    connection->Send(kAddPlayerFailedType, NewBody<NoFieldsBody>());
}

// The limit and the seat are settled before any object is created, so these refusals leave nothing
// to clean up. A request outside the lobby scene is dropped without an answer.
void NetworkLobbyManager::LobbyOnServerAddPlayerRequest(PeerConnection* connection, int16_t playerId)
{
    if (!InLobbyScene())
        return;
    // With a limit of 2, a connection that has one valid player may add another, and one that has
    // two is refused.
    if (ValidHandleCount(connection) >= m_PlayersPerConnectionLimit)
        return RefuseAddPlayer(connection, "it has as many players as a connection may have");
    const uint8_t seat = FindFreeSeat();
    if (seat == kNoSeat)
        return RefuseAddPlayer(connection, "every seat is taken");
    // A subclass's object comes first; the template is the fallback and is needed only when the
    // hook gives null.
    GameObject* created = CreateLobbyPlayerObject(connection, playerId);
    if (!created)
    {
        GameObject* original = m_LobbyPlayerTemplate ? ManagerGameObject(m_LobbyPlayerTemplate) : nullptr;
        if (!NetworkObjectAlive(original))
            return RefuseAddPlayer(connection, "no lobby player template is set");
        created = InstantiateAt(original, kOrigin, kNoRotation);
    }
    NetworkLobbyPlayer* player = LobbyPlayerOf(created);
    if (!player)
        return RefuseAddPlayer(connection, "the lobby player object has no NetworkLobbyPlayer");
    // The seat number must be set before AttachPlayer, since WriteLobbyState sends m_SeatIndex to
    // the peers and StartInLobby uses it there to index the seats.
    player->m_SeatIndex = seat;
    // Filling the array entry makes the next FindFreeSeat pass over this seat. The write goes
    // through the barrier because the array belongs to the garbage collector.
    KavexGCWriteBarrier(&(*m_LobbySeats)[seat], player);
    ReplicationServer::AttachPlayer(connection, created, playerId);
}

void NetworkLobbyManager::LobbyOnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* player)
{
    // Id and seat are both read before OwnOnServerRemovePlayerRequest runs, as they may not be
    // readable from the slot afterwards. A null slot gives -1.
    const int16_t playerId = player ? player->m_PlayerControllerId : int16_t(-1);
    // The seat is emptied only if it really holds this player, so a stale m_SeatIndex cannot push
    // somebody else out.
    if (NetworkLobbyPlayer* leaving = player ? LobbyPlayerOf(player->m_GameObject) : nullptr)
        if (SeatedPlayer(leaving->m_SeatIndex) == leaving)
            KavexGCWriteBarrier(&(*m_LobbySeats)[leaving->m_SeatIndex], static_cast<NetworkLobbyPlayer*>(nullptr));
    OwnOnServerRemovePlayerRequest(connection, player);
    // One body is made on first use and kept in a static, then refilled for each seat below.
    if (!s_ReadyStateOut)
        KavexGCWriteBarrier(&s_ReadyStateOut, NewBody<ReadyStateBody>());
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
    {
        NetworkLobbyPlayer* seated = SeatedPlayer(seat);
        if (!seated)
            continue;
        // A departure cancels everyone's readiness: with three players ready and one leaving, the
        // other two must both declare themselves ready again. Each reset is broadcast under its
        // seat number.
        seated->m_IsReady = false;
        s_ReadyStateOut->slotId = seated->m_SeatIndex;
        s_ReadyStateOut->readyState = false;
        ReplicationServer::BroadcastReady(nullptr, kReadyStateType, s_ReadyStateOut);
    }
    LobbyServerPlayerRemoved(connection, playerId);
}

void NetworkLobbyManager::LobbyChangeServerScene(KavexString* sceneName)
{
    // Two empty names could compare as equal, so the name must also be set. Restoring comes before
    // the scene change, while the game players to be replaced are still there.
    if (ManagerTextsEqual(sceneName, m_LobbySceneName) && !ManagerTextEmpty(sceneName))
        RestoreLobbyPlayers();
    OwnChangeServerScene(sceneName);
}

// Undoes the swap made by SceneLoadedForPlayer: for each owned seat the game player is destroyed
// and the lobby object, which was kept across the scene load, becomes the connection's player
// again under the same id.
void NetworkLobbyManager::RestoreLobbyPlayers()
{
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
    {
        NetworkLobbyPlayer* player = SeatedPlayer(seat);
        GameObject* lobbyObject = player ? ManagerGameObject(player) : nullptr;
        NetworkIdentity* identity = IdentityOf(lobbyObject);
        if (!identity || !identity->m_OwnerConnection)
            continue;
        PeerConnection* owner = identity->m_OwnerConnection;
        PlayerSlot* slot = nullptr;
        // A player that never got a game object still has the lobby object in its slot; the
        // comparison keeps that one from being destroyed.
        if (owner->GetPlayerHandle(identity->m_PlayerId, slot) && slot && slot->m_GameObject != lobbyObject)
            ReplicationServer::DestroyObject(static_cast<GameObject*>(slot->m_GameObject));
        if (!ReplicationServer::get_Active())
            continue;
        // Last round's flag would otherwise still be counted by CountReadyPlayers.
        player->m_IsReady = false;
        ReplicationServer::SwapPlayer(owner, lobbyObject, identity->m_PlayerId);
    }
}

void NetworkLobbyManager::LobbyOnServerSceneLoaded(KavexString* sceneName)
{
    if (!InLobbyScene())
    {
        AwaitingPlayerList* list = AwaitingPlayers();
        // Looping over a copy keeps the walk valid if an override called on the way changes the
        // list.
        std::vector<AwaitingPlayer*> awaiting;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            awaiting.push_back(list->get_Item(i));
        for (AwaitingPlayer* entry : awaiting)
            SceneLoadedForPlayer(entry->connection, entry->lobbyPlayer);
        // Cleared after the loop, because until then the list is what keeps the entries referenced
        // for the garbage collector.
        list->Clear();
    }
    LobbyServerSceneLoaded(sceneName);
}

// ---- server operations

uint8_t NetworkLobbyManager::FindFreeSeat()
{
    const int32_t seats = m_LobbySeats ? int32_t(m_LobbySeats->Length()) : 0;
    // Takes the lowest free seat, within the capacity, the real array length and kMaxCapacity:
    // with seats 0 and 2 taken the answer is 1. kNoSeat is returned when none is free, and callers
    // must test for it before indexing.
    for (int32_t seat = 0; seat < m_PlayerCapacity && seat < seats && seat < kMaxCapacity; ++seat)
        if (!SeatedPlayer(seat))
            return uint8_t(seat);
    return kNoSeat;
}

int32_t NetworkLobbyManager::CountReadyPlayers(PeerConnection* connection)
{
    int32_t ready = 0;
    for (int32_t i = 0; connection->m_PlayerHandles && i < connection->m_PlayerHandles->get_Count(); ++i)
    {
        PlayerSlot* slot = connection->m_PlayerHandles->get_Item(i);
        // Invalid slots are skipped, and a slot that already holds a game player adds nothing
        // because LobbyPlayerOf finds no lobby component on it.
        if (!slot->IsValid())
            continue;
        NetworkLobbyPlayer* player = LobbyPlayerOf(slot->m_GameObject);
        ready += player && player->m_IsReady ? 1 : 0;
    }
    return ready;
}

void NetworkLobbyManager::CheckAllSeatsReady()
{
    if (!InLobbyScene())
        return;
    int32_t connections = 0;
    int32_t ready = 0;
    auto* list = ReplicationServer::get_Connections();
    for (int32_t i = 0; list && i < list->get_Count(); ++i)
        if (PeerConnection* connection = list->get_Item(i))
        {
            ++connections;
            ready += CountReadyPlayers(connection);
        }
    // Two totals are compared. Three connections with two ready players do not start; with three
    // ready they do, unless m_MinimumPlayers is 4. A minimum of 0 or less switches that second
    // test off.
    if (ready < connections || (m_MinimumPlayers > 0 && ready < m_MinimumPlayers))
        return;
    // Entries left from an earlier round must go before the new scene change, or they would be
    // replayed along with the new ones.
    AwaitingPlayers()->Clear();
    AllPlayersReady();
}

// On a server that is not active this logs a line and changes nothing.
void NetworkLobbyManager::ReturnAllToLobby()
{
    if (!ReplicationServer::get_Active())
    {
        QuarnEngine::DebugLog(
            CorlibStringFromUTF8("NetworkLobbyManager: ReturnAllToLobby is for the server; a client asks with RequestReturnToLobby"));
        return;
    }
    ChangeServerScene(m_LobbySceneName);
}

GameObject* NetworkLobbyManager::MakeGamePlayer(PeerConnection* connection, int16_t playerId)
{
    // An object supplied by the hook is returned where it stands; start points apply only to
    // clones of the template.
    if (GameObject* created = CreateGamePlayerObject(connection, playerId))
        return created;
    if (!NetworkObjectAlive(m_GamePlayerTemplate))
        return nullptr;
    QuarnEngine::Vector3 position = kOrigin;
    QuarnEngine::Quaternion rotation = kNoRotation;
    if (QuarnEngine::Transform* start = PickStartPoint())
    {
        auto* placed = static_cast<QuarnEngine::TransformApi*>(start);
        position = placed->get_position();
        rotation = placed->get_rotation();
    }
    // Without a start point the clone stands at the origin, unrotated.
    return InstantiateAt(m_GamePlayerTemplate, position, rotation);
}

void NetworkLobbyManager::SceneLoadedForPlayer(PeerConnection* connection, GameObject* lobbyPlayerObject)
{
    // Once the swap is done the slot holds the game object, so a repeated report normally ends
    // here instead of making a second game player.
    if (!LobbyPlayerOf(lobbyPlayerObject))
        return;
    LobbyDebug("scene " + ManagerText(FirstLoadedSceneName()) + " loaded for connection " + ConnectionText(connection));
    if (InLobbyScene())
    {
        // The server has not loaded the game scene yet: replayed once it has.
        auto* entry = static_cast<AwaitingPlayer*>(KavexObjectNew(gKavexClassSlot<AwaitingPlayer>));
        // The entry is a garbage-collected object, so both references are stored through the
        // barrier. LobbyOnServerSceneLoaded later passes them back to this method.
        KavexGCWriteBarrier(&entry->connection, connection);
        KavexGCWriteBarrier(&entry->lobbyPlayer, lobbyPlayerObject);
        AwaitingPlayers()->Add(entry);
        return;
    }
    NetworkIdentity* identity = IdentityOf(lobbyPlayerObject);
    if (!identity)
        return;
    const int16_t playerId = identity->m_PlayerId;
    GameObject* game = MakeGamePlayer(connection, playerId);
    if (!game)
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkLobbyManager: no game player template is set; player " + std::to_string(playerId) + " of connection " +
                            ConnectionText(connection) + " stays a lobby player");
        return;
    }
    // A false answer skips the swap, and the connection keeps its lobby player.
    if (!LobbyPlayerToGamePlayer(lobbyPlayerObject, game))
        return;
    ReplicationServer::SwapPlayer(connection, game, playerId);
}

// ---- server handlers

void NetworkLobbyManager::HandleReadyState(ReceivedMessage* message)
{
    LobbyDebug("ready state from connection " + ConnectionText(message->conn));
    ReadyStateBody* state = ReadIntoReused(s_ReadyStateIn, message->reader);
    // In the incoming message slotId is the player's id on its own connection, whereas the notice
    // below carries the seat. Player 0 of a connection, sitting in seat 3, arrives as 0 and goes
    // out as 3.
    PlayerSlot* slot = PlayerOfMessage(message->conn, state->slotId, "a ready state");
    if (!slot)
        return;
    NetworkLobbyPlayer* player = LobbyPlayerOf(slot->m_GameObject);
    if (!player)
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkLobbyManager: player " + std::to_string(state->slotId) + " of connection " +
                            ConnectionText(message->conn) + " is not a lobby player");
        return;
    }
    const bool readyState = state->readyState;
    player->m_IsReady = readyState;
    auto* notice = NewBody<ReadyStateBody>();
    notice->slotId = player->m_SeatIndex;
    notice->readyState = readyState;
    ReplicationServer::BroadcastReady(nullptr, kReadyStateType, notice);
    // Must follow the flag's update, or the last player to become ready would not be counted.
    CheckAllSeatsReady();
}

void NetworkLobbyManager::HandleSceneLoaded(ReceivedMessage* message)
{
    LobbyDebug("scene loaded by connection " + ConnectionText(message->conn));
    IntegerBody* loaded = ReadIntoReused(s_SceneLoadedIn, message->reader);
    // The value is the player id as a full int32_t; PlayerOfMessage checks its range and logs an
    // unknown one.
    if (PlayerSlot* slot = PlayerOfMessage(message->conn, loaded->value, "a scene-loaded report"))
        SceneLoadedForPlayer(message->conn, static_cast<GameObject*>(slot->m_GameObject));
}

// The request carries nothing that is read here; ReturnAllToLobby checks that the server is active
// and moves everybody.
void NetworkLobbyManager::HandleReturnToLobby(ReceivedMessage* message)
{
    LobbyDebug("return to the lobby asked by connection " + ConnectionText(message->conn));
    ReturnAllToLobby();
}
