// QuarnEngine.Networking.NetworkLobbyPlayer: the default lobby GUI, one
// column per seat: a remote player's id and ready flag; the local player's
// state with its ready or not-ready button and, while not ready, a leave
// button.
#include <string>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/imgui/GUI.h"
#include "managed/networking/ClientObjectScene.h"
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

KavexString* Caption(const std::string& text)
{
    return CorlibStringFromUTF8(text);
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
    QuarnEngine::GUI::Label(Row(x, y), Caption("Player [" + std::to_string(get_objectId().Value()) + "]"));
    QuarnEngine::GUI::Label(Row(x, y + kGuiRowStep), Caption(std::string("Ready [") + (m_IsReady ? "True" : "False") + "]"));
}

void NetworkLobbyPlayer::DrawLocalPlayer(float x, float y)
{
    QuarnEngine::GUI::Label(Row(x, y), Caption(m_IsReady ? "You are ready" : "You are not ready"));
    y += kGuiRowStep;
    if (m_IsReady)
    {
        if (QuarnEngine::GUI::Button(Row(x, y), Caption("Not ready")))
            SendNotReadyMessage();
        return;
    }
    if (QuarnEngine::GUI::Button(Row(x, y), Caption("Ready")))
        SendReadyMessage();
    // Leaves without the checks of RemoveLocalPlayer.
    if (QuarnEngine::GUI::Button(Row(x, y + kGuiRowStep), Caption("Leave")))
        ClientObjectScene::RequestRemovePlayer(get_playerSlotId());
}
