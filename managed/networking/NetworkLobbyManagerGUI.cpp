// QuarnEngine.Networking.NetworkLobbyManager: the lobby GUI, drawn in the
// lobby scene: a box, and while a client runs a button that adds a player.
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkGUIControls.h"
#include "managed/networking/NetworkLobbyManager.h"

using namespace QuarnEngine::Networking;

void NetworkLobbyManager::OnGUI()
{
    if (!m_DrawLobbyGui || !InLobbyScene())
        return;
    NetworkBox(QuarnEngine::Rect(kBoxX, kBoxY, kBoxWidth, kBoxHeight), "Players");
    if (!NetworkClientCore::clientsActive())
        return;
    if (NetworkButton(QuarnEngine::Rect(kButtonX, kButtonY, kButtonWidth, kButtonHeight), "Add Player"))
        AddPlayerFromGui();
}
