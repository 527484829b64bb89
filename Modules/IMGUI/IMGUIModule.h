#pragma once
// The running immediate-mode GUI module's objects.

namespace IMGUI
{
class GUIManager;

// Null outside the module's start and stop.
GUIManager* GetGUIManager();
} // namespace IMGUI
