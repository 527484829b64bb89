// QuarnEngine.Networking.NetworkLobbyManager: the lobby GUI, drawn in the
// lobby scene: a box, and while a client runs a button that adds a player.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/GUI.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

void NetworkLobbyManager::OnGUI()
{
    if (!m_DrawLobbyGui || !InLobbyScene())
        return;
    QuarnEngine::GUI::Box(QuarnEngine::Rect(kBoxX, kBoxY, kBoxWidth, kBoxHeight), KavexStringNew("Players"));
    if (!NetworkClientCore::clientsActive())
        return;
    if (QuarnEngine::GUI::Button(QuarnEngine::Rect(kButtonX, kButtonY, kButtonWidth, kButtonHeight), KavexStringNew("Add Player")))
        AddPlayerFromGui();
}
