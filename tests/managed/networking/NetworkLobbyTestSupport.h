#pragma once
// A lobby over the recording transport: a scene whose name the test sets, a
// lobby manager of a game's subclass that records its hooks, lobby players
// that record their reactions, a recorder of the lobby GUIs' controls, and
// the messages the tests hand to the handlers.
#include <functional>
#include <string>
#include <vector>
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

class RuntimeScene;

namespace NetworkingTests
{
// What the recording lobby manager and players did, in order ("all ready",
// "removed 2 0", "entered 1", "ready 0 true", ...).
std::vector<std::string>& LobbyLog();

// A lobby player of a game: records its lobby reactions with its seat.
struct RecordingLobbyPlayer : Net::NetworkLobbyPlayer
{
    void OnEnteredLobby();
    void OnExitedLobby();
    void OnReadyChanged(bool readyState);
};

// A lobby manager of a game: records the hooks the tests look for; its
// AllPlayersReady only records, and LobbyPlayerToGamePlayer answers
// s_AllowReplacement.
struct RecordingLobbyManager : Net::NetworkLobbyManager
{
    static bool s_AllowReplacement;
    void AllPlayersReady();
    void LobbyServerPeerConnected(Net::PeerConnection* connection);
    void LobbyServerPlayerRemoved(Net::PeerConnection* connection, int16_t playerId);
    bool LobbyPlayerToGamePlayer(QuarnEngine::GameObject* lobbyPlayerObject, QuarnEngine::GameObject* gamePlayerObject);
    void LobbyClientEntered();
    void LobbyClientExited();
    void LobbyAddPlayerFailed();
};

// One control a lobby GUI drew; the button at the pressed position answers true.
struct DrawnControl
{
    std::string kind;
    float x, y, width, height;
    std::string text;
};

class LobbyTest : public ReplicationServerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The name the first loaded scene has.
    void SetSceneName(const char* name);
    // A lobby manager of that class ("NetworkLobbyManager" or the recording
    // one), with the scenes "Lobby" and "Game" and both templates.
    Net::NetworkLobbyManager* NewLobby(bool recording = true);
    // A networked object with a recording lobby player in the seat, owned by
    // the connection as its player of that id when one is given.
    Net::NetworkLobbyPlayer* NewLobbyPlayer(uint8_t seat, Net::PeerConnection* owner = nullptr, int16_t playerId = 0);
    // The message as the handlers get it from the connection.
    static Net::ReceivedMessage* Message(Net::PeerConnection* from, Net::NetworkMessageBase* body);
    static Net::ReceivedMessage* ReadyMessage(Net::PeerConnection* from, uint8_t slotId, bool ready);
    static Net::ReceivedMessage* SceneLoadedMessage(Net::PeerConnection* from, int32_t playerId);
    // The framed messages sent on the connection: type and payload.
    struct SentMessage
    {
        int16_t type;
        std::vector<uint8_t> payload;
    };
    static std::vector<SentMessage> SentTo(int32_t connectionId);
    static std::vector<int16_t> TypesSentTo(int32_t connectionId);

    // The GUI's controls since the recorder was cleared.
    static std::vector<DrawnControl>& Drawn();
    static void PressAt(float x, float y);

    Net::NetworkLobbyManager* m_Lobby = nullptr;
    Net::NetworkLobbyPlayer* m_LobbyTemplate = nullptr;
    Net::NetworkIdentity* m_GameTemplate = nullptr;
    RuntimeScene* m_Scene = nullptr;
};
} // namespace NetworkingTests
