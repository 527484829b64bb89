#pragma once
// A GUI state for the style tests: display 0 with an event of its own, in
// a Layout pass begun on its clip stack.
#include <memory>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"

inline std::unique_ptr<IMGUI::GUIState> MakeLayoutPassGUIState()
{
    auto state = std::make_unique<IMGUI::GUIState>(0);
    state->CreateOwnedEvent();
    state->GetEvent().type = IMGUI::kEventLayout;
    state->clipState.BeginOnGUI(state->GetEvent());
    return state;
}
