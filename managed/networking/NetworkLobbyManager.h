#pragma once
// A network manager with a waiting room. While the server is in the lobby
// scene every player a client adds gets a lobby player in a numbered seat;
// once enough players are ready the server changes to the game scene, and as
// each client reports that scene loaded its lobby player is replaced by a
// game player. Returning to the lobby reverses the replacement. A game
// customises the lobby by overriding the Lobby... hooks.
#include <cstdint>
#include <string>
#include "managed/networking/NetworkManager.h"

namespace QuarnEngine::Networking
{
struct NetworkLobbyPlayer;
struct ReadyStateBody;
struct IntegerBody;
struct MessageHandler;

// A player that reported the game scene loaded while the server was still
// in the lobby scene.
struct AwaitingPlayer : KavexObject
{
    PeerConnection* connection;
    GameObject* lobbyPlayer;
};
using AwaitingPlayerList = System::Collections::Generic::List<AwaitingPlayer*>;
using LobbySeatArray = KavexArrayOf<NetworkLobbyPlayer*>;

struct NetworkLobbyManager : NetworkManager
{
    bool m_DrawLobbyGui;
    int32_t m_PlayerCapacity;
    int32_t m_PlayersPerConnectionLimit;
    // 0: no minimum.
    int32_t m_MinimumPlayers;
    NetworkLobbyPlayer* m_LobbyPlayerTemplate;
    GameObject* m_GamePlayerTemplate;
    KavexString* m_LobbySceneName;
    KavexString* m_GameSceneName;
    AwaitingPlayerList* m_AwaitingPlayers;
    // Seat i holds the lobby player whose seat index is i, or null.
    LobbySeatArray* m_LobbySeats;

    static constexpr int16_t kReadyStateType = 43;
    static constexpr int16_t kSceneLoadedType = 44;
    static constexpr int16_t kAddPlayerFailedType = 45;
    static constexpr int16_t kReturnToLobbyType = 46;
    // Seat indices are single bytes and this one means "no free seat".
    static constexpr uint8_t kNoSeat = 255;
    static constexpr int32_t kMaxCapacity = 254;
    // The lobby GUI's box and its add-player button.
    static constexpr float kBoxX = 90;
    static constexpr float kBoxY = 180;
    static constexpr float kBoxWidth = 500;
    static constexpr float kBoxHeight = 150;
    static constexpr float kButtonX = 100;
    static constexpr float kButtonY = 300;
    static constexpr float kButtonWidth = 120;
    static constexpr float kButtonHeight = 20;

    // The records the handlers read into, reused: 43 and 44 on the server,
    // 43 on the client (also the not-ready notices of a removal).
    static ReadyStateBody* s_ReadyStateIn;
    static IntegerBody* s_SceneLoadedIn;
    static ReadyStateBody* s_ReadyStateOut;

    // The defaults of the manager and of the lobby.
    void ctor();

    // ---- Settings.
    void set_lobbyScene(KavexString* name);
    // Capacity at least 1 (at most 254, with a warning: seats are bytes),
    // the per-connection limit and the minimum within the capacity, and
    // templates without a NetworkIdentity cleared with a warning.
    void OnValidate();
    // m_AwaitingPlayers, made when a script left it null.
    AwaitingPlayerList* AwaitingPlayers();
    // The seats, made when the array is empty.
    void EnsureSeats();
    // The active scene is the lobby scene.
    bool InLobbyScene();

    // ---- The bodies of the base's hooks this manager overrides, registered
    // under the base's names: callers go through the base's hook.
    void LobbyOnServerStarting();
    void LobbyOnHostStarting();
    void LobbyOnHostStopping();
    void LobbyOnServerPeerConnected(PeerConnection* connection);
    void LobbyOnServerPeerDisconnected(PeerConnection* connection);
    void LobbyOnServerAddPlayerRequest(PeerConnection* connection, int16_t playerId);
    void LobbyOnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* player);
    void LobbyChangeServerScene(KavexString* sceneName);
    void LobbyOnServerSceneLoaded(KavexString* sceneName);
    void LobbyOnClientStarted(NetworkClientCore* started);
    void LobbyOnClientConnected(PeerConnection* connection);
    void LobbyOnClientDisconnected(PeerConnection* connection);
    void LobbyOnClientStopping();
    void LobbyOnClientSceneLoaded(PeerConnection* connection);

    // ---- The server side.
    // The lowest seat below the capacity that is empty or whose player is
    // gone; 255 when none is.
    uint8_t FindFreeSeat();
    static int32_t CountReadyPlayers(PeerConnection* connection);
    // Every connection's players ready (and at least the minimum): the game
    // starts.
    void CheckAllSeatsReady();
    void ReturnAllToLobby();
    void SceneLoadedForPlayer(PeerConnection* connection, GameObject* lobbyPlayerObject);
    void HandleReadyState(ReceivedMessage* message);
    void HandleSceneLoaded(ReceivedMessage* message);
    void HandleReturnToLobby(ReceivedMessage* message);

    // ---- The client side.
    void EnterLobbyOnClient();
    void ExitLobbyOnClient();
    // Asks the server to bring everybody back to the lobby (46); false
    // without a connected client.
    bool RequestReturnToLobby();
    // The first free player id of the first client, added.
    void AddPlayerFromGui();
    void HandleSeatReadyState(ReceivedMessage* message);
    void HandleAddPlayerFailed(ReceivedMessage* message);
    void OnGUI();

    // ---- The lobby hooks, in slot order. Each runs a managed subclass's
    // override, else the default.
    void LobbyHostStarting();
    void LobbyHostStopping();
    void LobbyServerStarting();
    void LobbyServerPeerConnected(PeerConnection* connection);
    void LobbyServerPeerDisconnected(PeerConnection* connection);
    void LobbyServerSceneLoaded(KavexString* sceneName);
    // Null: the lobby player template is used.
    GameObject* CreateLobbyPlayerObject(PeerConnection* connection, int16_t playerId);
    // Null: the game player template is used.
    GameObject* CreateGamePlayerObject(PeerConnection* connection, int16_t playerId);
    void LobbyServerPlayerRemoved(PeerConnection* connection, int16_t playerId);
    // False stops the replacement.
    bool LobbyPlayerToGamePlayer(GameObject* lobbyPlayerObject, GameObject* gamePlayerObject);
    // The default changes the server to the game scene.
    void AllPlayersReady();
    void LobbyClientEntered();
    void LobbyClientExited();
    void LobbyClientConnected(PeerConnection* connection);
    void LobbyClientDisconnected(PeerConnection* connection);
    void LobbyClientStarted(NetworkClientCore* started);
    void LobbyClientStopping();
    void LobbyClientSceneLoaded(PeerConnection* connection);
    void LobbyAddPlayerFailed();

    void OwnAllPlayersReady() { ChangeServerScene(m_GameSceneName); }

protected:
    // A handler bound to this manager's method of that name.
    MessageHandler* LobbyHandler(const char* name);
    static void LobbyDebug(const std::string& text);
    // The lobby player of the seat, when it is taken and its object lives.
    NetworkLobbyPlayer* SeatedPlayer(int32_t seat);
    // The new game player of the connection: the hook's, else the template
    // at the next start point.
    GameObject* MakeGamePlayer(PeerConnection* connection, int16_t playerId);
    void RefuseAddPlayer(PeerConnection* connection, const char* reason);
    // Every seated lobby player takes its game player's place again.
    void RestoreLobbyPlayers();
};
} // namespace QuarnEngine::Networking
