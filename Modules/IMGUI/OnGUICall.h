#pragma once
// One scripted behaviour's OnGUI call: the GUI and clip passes around the
// managed method, the managed brackets, and what an exception inside it
// does. Also the behaviours' blocks of control IDs and their target
// displays, and how the GUI manager reaches scripted behaviours.
#include <cstdint>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct GUIStateBlock
{
    IMGUI::ControlIDList controlIDs;
};

namespace IMGUI
{
struct GUIBehaviourCalls;

// Answers whether the display's event is Used afterwards; false while the
// GUI is suspended or the behaviour is gone.
bool CallBehaviourOnGUI(int32_t display, GUIStateBlock*& block, int32_t layoutType, int32_t skinMode, ScriptingMethodPtr method,
                        int32_t instanceID);
ControlIDList& GetOrCreateControlIDs(GUIStateBlock*& block);
void DestroyGUIStateBlock(GUIStateBlock* block);
uint32_t GetGUITargetDisplays(ScriptingClassPtr klass);
// How the manager calls scripted behaviours.
const GUIBehaviourCalls& GetScriptedBehaviourCalls();
} // namespace IMGUI
