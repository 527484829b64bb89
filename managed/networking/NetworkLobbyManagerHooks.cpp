// QuarnEngine.Networking.NetworkLobbyManager: the lobby hooks. A managed
// subclass's own override runs through the object's class; a plain lobby
// manager runs its default without the look-up.
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// The test is for the exact class, so any subclass counts as not plain, even one that overrides no
// hook; it then goes through Override.
bool IsPlainLobby(NetworkLobbyManager* lobby)
{
    return KavexObjectGetClass(lobby) == gKavexClassSlot<NetworkLobbyManager>;
}

// Each hook passes its own name as text, the number of managed parameters and an argument array.
// Count and array must agree: 1 goes with {connection}, 2 with {connection, &playerId}. A renamed
// hook needs its text changed too.
KavexObject* Override(NetworkLobbyManager* lobby, const char* name, int32_t parameterCount, void** arguments)
{
    return CallOverride(lobby, gKavexClassSlot<NetworkLobbyManager>, name, parameterCount, arguments);
}
} // namespace

void NetworkLobbyManager::LobbyHostStarting()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyHostStarting", 0, nullptr);
}

void NetworkLobbyManager::LobbyHostStopping()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyHostStopping", 0, nullptr);
}

// LobbyOnServerStarting calls this last, after the seats exist and the message handlers are set,
// so an override can rely on both.
void NetworkLobbyManager::LobbyServerStarting()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyServerStarting", 0, nullptr);
}

// LobbyOnServerPeerConnected calls this only for a connection it did not refuse.
void NetworkLobbyManager::LobbyServerPeerConnected(PeerConnection* connection)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection};
    Override(this, "LobbyServerPeerConnected", 1, arguments);
}

// By the time LobbyOnServerPeerDisconnected calls this, the connection's seats are emptied, so an
// override sees the lobby without its players.
void NetworkLobbyManager::LobbyServerPeerDisconnected(PeerConnection* connection)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection};
    Override(this, "LobbyServerPeerDisconnected", 1, arguments);
}

// Outside the lobby scene, the players that were waiting for the load have been handled before
// this runs.
void NetworkLobbyManager::LobbyServerSceneLoaded(KavexString* sceneName)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {sceneName};
    Override(this, "LobbyServerSceneLoaded", 1, arguments);
}

// Null means that no object was supplied; LobbyOnServerAddPlayerRequest then clones the lobby
// player template.
GameObject* NetworkLobbyManager::CreateLobbyPlayerObject(PeerConnection* connection, int16_t playerId)
{
    if (IsPlainLobby(this))
        return nullptr;
    // The connection is an object and goes as its pointer, while the int16_t is a value and goes
    // by address. That address is of this call's own parameter, so it is good only until the hook
    // returns.
    void* arguments[] = {connection, &playerId};
    return static_cast<GameObject*>(Override(this, "CreateLobbyPlayerObject", 2, arguments));
}

// Null sends MakeGamePlayer on to the game player template, placed at a start point if there is
// one.
GameObject* NetworkLobbyManager::CreateGamePlayerObject(PeerConnection* connection, int16_t playerId)
{
    if (IsPlainLobby(this))
        return nullptr;
    void* arguments[] = {connection, &playerId};
    return static_cast<GameObject*>(Override(this, "CreateGamePlayerObject", 2, arguments));
}

// The id is -1 when the removal request came without a player slot.
void NetworkLobbyManager::LobbyServerPlayerRemoved(PeerConnection* connection, int16_t playerId)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection, &playerId};
    Override(this, "LobbyServerPlayerRemoved", 2, arguments);
}

// True lets SceneLoadedForPlayer swap the game player in; false leaves the connection with its
// lobby player. The plain answer is true, so a lobby without overrides always swaps.
bool NetworkLobbyManager::LobbyPlayerToGamePlayer(GameObject* lobbyPlayerObject, GameObject* gamePlayerObject)
{
    if (IsPlainLobby(this))
        return true;
    void* arguments[] = {lobbyPlayerObject, gamePlayerObject};
    // The call hands back an object, which OverrideAnswer turns into the bool.
    return OverrideAnswer(Override(this, "LobbyPlayerToGamePlayer", 2, arguments));
}

// Unlike the other hooks, the default here does work: OwnAllPlayersReady runs for a plain lobby. A
// subclass is sent through Override instead.
void NetworkLobbyManager::AllPlayersReady()
{
    if (IsPlainLobby(this))
        return OwnAllPlayersReady();
    Override(this, "AllPlayersReady", 0, nullptr);
}

void NetworkLobbyManager::LobbyClientEntered()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyClientEntered", 0, nullptr);
}

void NetworkLobbyManager::LobbyClientExited()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyClientExited", 0, nullptr);
}

void NetworkLobbyManager::LobbyClientConnected(PeerConnection* connection)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection};
    Override(this, "LobbyClientConnected", 1, arguments);
}

void NetworkLobbyManager::LobbyClientDisconnected(PeerConnection* connection)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection};
    Override(this, "LobbyClientDisconnected", 1, arguments);
}

void NetworkLobbyManager::LobbyClientStarted(NetworkClientCore* started)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {started};
    Override(this, "LobbyClientStarted", 1, arguments);
}

void NetworkLobbyManager::LobbyClientStopping()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyClientStopping", 0, nullptr);
}

void NetworkLobbyManager::LobbyClientSceneLoaded(PeerConnection* connection)
{
    if (IsPlainLobby(this))
        return;
    void* arguments[] = {connection};
    Override(this, "LobbyClientSceneLoaded", 1, arguments);
}

void NetworkLobbyManager::LobbyAddPlayerFailed()
{
    if (IsPlainLobby(this))
        return;
    Override(this, "LobbyAddPlayerFailed", 0, nullptr);
}
