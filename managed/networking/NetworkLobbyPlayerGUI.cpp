// QuarnEngine.Networking.NetworkLobbyPlayer: the default lobby GUI, one
// column per seat: a remote player's id and ready flag; the local player's
// state with its ready or not-ready button and, while not ready, a leave
// button.
#include <string>
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkGUIControls.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkManagerSupport.h"

using namespace QuarnEngine::Networking;

namespace
{
QuarnEngine::Rect Row(float x, float y)
{
    return QuarnEngine::Rect(x, y, NetworkLobbyPlayer::kGuiWidth, NetworkLobbyPlayer::kGuiHeight);
}
} // namespace

void NetworkLobbyPlayer::OnGUI()
{
    if (!m_ShowDefaultGui)
        return;
    if (NetworkLobbyManager* lobby = FindLobbyManager())
        if (!lobby->m_DrawLobbyGui || !ManagerTextsEqual(FirstLoadedSceneName(), lobby->m_LobbySceneName))
            return;
    const float x = kGuiLeft + kGuiSeatStep * float(m_SeatIndex);
    if (get_isLocalPlayerObject())
        DrawLocalPlayer(x, kGuiTop);
    else
        DrawRemotePlayer(x, kGuiTop);
}

void NetworkLobbyPlayer::DrawRemotePlayer(float x, float y)
{
    NetworkLabel(Row(x, y), "Player [" + std::to_string(get_objectId().Value()) + "]");
    NetworkLabel(Row(x, y + kGuiRowStep), std::string("Ready [") + (m_IsReady ? "True" : "False") + "]");
}

void NetworkLobbyPlayer::DrawLocalPlayer(float x, float y)
{
    NetworkLabel(Row(x, y), m_IsReady ? "You are ready" : "You are not ready");
    y += kGuiRowStep;
    if (m_IsReady)
    {
        if (NetworkButton(Row(x, y), "Not ready"))
            SendNotReadyMessage();
        return;
    }
    if (NetworkButton(Row(x, y), "Ready"))
        SendReadyMessage();
    // Leaves without the checks of RemoveLocalPlayer.
    if (NetworkButton(Row(x, y + kGuiRowStep), "Leave"))
        ClientObjectScene::RequestRemovePlayer(get_playerSlotId());
}
