// QuarnEngine.Networking.NetworkLobbyManager: the client side. Entering and
// leaving the lobby with the connection and the scene loads, the seats'
// ready states (43), a refused add-player (45), the request to return to
// the lobby (46) and the GUI's add-player.
#include <string>
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/PeerConnection.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
// A template that is unset or destroyed is logged as an error and skipped, so the client's start
// carries on and the other template is still registered.
void RegisterSpawnable(GameObject* original, const char* what)
{
    if (NetworkObjectAlive(original))
        return ClientObjectScene::RegisterTemplate(original);
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError(std::string("NetworkLobbyManager: no ") + what + " template is set");
}

// The lowest player id below the capacity that the handles leave free; -1
// when none is.
int16_t FreePlayerId(System::Collections::Generic::List<PlayerSlot*>* handles, int32_t capacity)
{
    // A null list counts as empty. It is never dereferenced below: with a positive capacity the
    // next test returns 0, and otherwise the loop does not run.
    const int32_t count = handles ? handles->get_Count() : 0;
    // While the list is shorter than the capacity, its length is the new id: two handles with
    // capacity 4 give 2.
    if (count < capacity)
        return int16_t(count);
    // Here the list has at least capacity entries, so each index is in range. With capacity 4 and
    // four handles of which number 1 is invalid, the answer is 1.
    for (int32_t id = 0; id < capacity; ++id)
        if (!handles->get_Item(id)->IsValid())
            return int16_t(id);
    return -1;
}
} // namespace

// ---- the manager's hooks

void NetworkLobbyManager::LobbyOnClientStarted(NetworkClientCore* started)
{
    // The seats come first because ready states are matched to players through them; without the
    // array each one would be reported as a seat with no player.
    EnsureSeats();
    RegisterSpawnable(m_LobbyPlayerTemplate ? ManagerGameObject(m_LobbyPlayerTemplate) : nullptr, "lobby player");
    RegisterSpawnable(m_GamePlayerTemplate, "game player");
    // Type 43 travels both ways. This client handler takes a seat's state from the server, while
    // HandleReadyState is the server's.
    started->AddHandler(kReadyStateType, LobbyHandler("HandleSeatReadyState"));
    started->AddHandler(kAddPlayerFailedType, LobbyHandler("HandleAddPlayerFailed"));
    // Runs last, so an override finds the seats made and both handlers added.
    LobbyClientStarted(started);
}

void NetworkLobbyManager::LobbyOnClientConnected(PeerConnection* connection)
{
    LobbyClientConnected(connection);
    EnterLobbyOnClient();
    OwnOnClientConnected(connection);
}

void NetworkLobbyManager::LobbyOnClientDisconnected(PeerConnection* connection)
{
    // The seated players are not told here; they hear of leaving from ExitLobbyOnClient, when the
    // client stops or another scene loads.
    LobbyClientDisconnected(connection);
    OwnOnClientDisconnected(connection);
}

void NetworkLobbyManager::LobbyOnClientStopping()
{
    LobbyClientStopping();
    ExitLobbyOnClient();
}

void NetworkLobbyManager::LobbyOnClientSceneLoaded(PeerConnection* connection)
{
    // There are three outcomes: another scene leaves the lobby, the lobby scene with a connected
    // client enters it, and the lobby scene without a connection does neither.
    if (!InLobbyScene())
        ExitLobbyOnClient();
    else if (client && client->get_connected())
        EnterLobbyOnClient();
    OwnOnClientSceneLoaded(connection);
    LobbyClientSceneLoaded(connection);
}

// ---- client operations

void NetworkLobbyManager::EnterLobbyOnClient()
{
    LobbyClientEntered();
    // The array is read again on each pass, so the loop copes with a null array and with one
    // replaced during a player's callback.
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
        if (NetworkLobbyPlayer* player = (*m_LobbySeats)[seat])
        {
            // Cleared before the callback, so OnEnteredLobby already sees the player as not ready.
            // This changes the local copy only and sends nothing.
            player->m_IsReady = false;
            player->OnEnteredLobby();
        }
}

// Leaves the ready flags as they are; they are reset on the next entry.
void NetworkLobbyManager::ExitLobbyOnClient()
{
    LobbyClientExited();
    for (int32_t seat = 0; m_LobbySeats && seat < int32_t(m_LobbySeats->Length()); ++seat)
        if (NetworkLobbyPlayer* player = (*m_LobbySeats)[seat])
            player->OnExitedLobby();
}

bool NetworkLobbyManager::RequestReturnToLobby()
{
    if (!client || !client->get_connected())
        return false;
    client->SendToServer(kReturnToLobbyType, NewBody<NoFieldsBody>());
    // True means the request was handed to the client for sending, not that the server has acted
    // on it.
    return true;
}

void NetworkLobbyManager::AddPlayerFromGui()
{
    if (!NetworkClientCore::clientsActive())
        return LobbyDebug("no client is active to add a player to");
    ClientList* clients = NetworkClientCore::clientList();
    NetworkClientCore* first = clients->get_Count() > 0 ? clients->get_Item(0) : nullptr;
    PeerConnection* peer = first ? first->get_peer() : nullptr;
    if (!peer)
        return LobbyDebug("the first client has no connection");
    // The id is bounded by the lobby's capacity; the per-connection limit is not consulted here.
    const int16_t id = FreePlayerId(peer->m_PlayerHandles, m_PlayerCapacity);
    const bool ready = ClientObjectScene::get_ready();
    // Logged before the check below, so a full lobby shows up as player -1.
    LobbyDebug("adding player " + std::to_string(id) + (ready ? " (ready)" : " (not ready)"));
    if (id == -1)
        return LobbyDebug("no space for another player");
    // Without a ready connection the peer is passed along explicitly; a ready client needs only
    // the id.
    if (ready)
        ClientObjectScene::RequestAddPlayer(id);
    else
        ClientObjectScene::RequestAddPlayer(peer, id);
}

// ---- client handlers

void NetworkLobbyManager::HandleSeatReadyState(ReceivedMessage* message)
{
    ReadyStateBody* state = ReadIntoReused(s_ReadyStateOut, message->reader);
    const uint8_t seat = state->slotId;
    // The seat number comes from the message, so it goes through the range and life checks of
    // SeatedPlayer before anything is written.
    NetworkLobbyPlayer* player = SeatedPlayer(seat);
    if (!player)
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkLobbyManager: a ready state for seat " + std::to_string(seat) + ", which holds no player");
        return;
    }
    // The field is set before the callback, so code run by OnReadyChanged reads the new state from
    // the player as well.
    player->m_IsReady = state->readyState;
    player->OnReadyChanged(state->readyState);
}

// The message's content is not read, but the parameter must stay: LobbyHandler looks for a method
// with exactly one.
void NetworkLobbyManager::HandleAddPlayerFailed(ReceivedMessage*)
{
    LobbyDebug("the server refused the player");
    LobbyAddPlayerFailed();
}
