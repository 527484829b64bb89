// QuarnEngine.Networking.NetworkLobbyManager: the lobby GUI, drawn in the
// lobby scene: a box, and while a client runs a button that adds a player.
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkLobbyGUIControls.h"
#include "managed/networking/NetworkLobbyManager.h"

using namespace QuarnEngine::Networking;

void NetworkLobbyManager::OnGUI()
{
    if (!m_DrawLobbyGui || !InLobbyScene())
        return;
    LobbyBox(QuarnEngine::Rect(kBoxX, kBoxY, kBoxWidth, kBoxHeight), "Players");
    if (!NetworkClientCore::clientsActive())
        return;
    if (LobbyButton(QuarnEngine::Rect(kButtonX, kButtonY, kButtonWidth, kButtonHeight), "Add Player"))
        AddPlayerFromGui();
}
