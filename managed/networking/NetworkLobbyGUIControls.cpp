// The lobby GUIs' controls: the immediate-mode GUI's, or a test's recorder.
#include "managed/networking/NetworkLobbyGUIControls.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/imgui/GUI.h"

using namespace QuarnEngine::Networking;

namespace
{
// Captureless lambdas convert to plain function pointers, and they fill the struct by position:
// label, box, button. Label and box share a signature, so swapping them would still compile.
const NetworkLobbyGUIControls kImmediateControls = {
    [](QuarnEngine::Rect position, KavexString* text) { QuarnEngine::GUI::Label(position, text); },
    [](QuarnEngine::Rect position, KavexString* text) { QuarnEngine::GUI::Box(position, text); },
    [](QuarnEngine::Rect position, KavexString* text) { return QuarnEngine::GUI::Button(position, text); },
};
const NetworkLobbyGUIControls* gControls = &kImmediateControls;
} // namespace

// Keeps the pointer and copies nothing, so a test's table must stay alive until another table or
// null is set.
void QuarnEngine::Networking::NetworkLobbySetGUIControlsForTests(const NetworkLobbyGUIControls* controls)
{
    gControls = controls ? controls : &kImmediateControls;
}

void QuarnEngine::Networking::LobbyLabel(Rect position, const std::string& text)
{
    gControls->label(position, CorlibStringFromUTF8(text));
}

void QuarnEngine::Networking::LobbyBox(Rect position, const std::string& text)
{
    gControls->box(position, CorlibStringFromUTF8(text));
}

// Makes a new managed string from the UTF-8 text on each call, as the label and box do.
bool QuarnEngine::Networking::LobbyButton(Rect position, const std::string& text)
{
    return gControls->button(position, CorlibStringFromUTF8(text));
}
