#pragma once
// The controls the lobby's GUIs draw with: the immediate-mode GUI's, unless
// a test puts its own in place.
#include <string>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkLobbyGUIControls
{
    void (*label)(Rect position, KavexString* text);
    void (*box)(Rect position, KavexString* text);
    bool (*button)(Rect position, KavexString* text);
};
// Null restores the immediate-mode GUI's controls.
void NetworkLobbySetGUIControlsForTests(const NetworkLobbyGUIControls* controls);

void LobbyLabel(Rect position, const std::string& text);
void LobbyBox(Rect position, const std::string& text);
// True when the button was pressed.
bool LobbyButton(Rect position, const std::string& text);
} // namespace QuarnEngine::Networking
