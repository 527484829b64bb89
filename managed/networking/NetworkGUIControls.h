#pragma once
// The controls the networking components' panels draw with (the manager's
// HUD, the lobby's box and seats): the immediate-mode GUI's, unless a test
// puts its own in place.
#include <string>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkGUIControls
{
    void (*label)(Rect position, KavexString* text);
    void (*box)(Rect position, KavexString* text);
    bool (*button)(Rect position, KavexString* text);
    KavexString* (*textField)(Rect position, KavexString* text);
};
// Null restores the immediate-mode GUI's controls.
void NetworkSetGUIControlsForTests(const NetworkGUIControls* controls);

void NetworkLabel(Rect position, const std::string& text);
void NetworkBox(Rect position, const std::string& text);
// True when the button was pressed.
bool NetworkButton(Rect position, const std::string& text);
// The text as edited this event.
KavexString* NetworkTextField(Rect position, KavexString* text);
} // namespace QuarnEngine::Networking
