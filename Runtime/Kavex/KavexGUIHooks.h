#pragma once
// The seam through which scripted behaviours take part in the immediate-mode
// GUI: the GUI module installs it when it starts. Without it a behaviour
// with OnGUI is left out and says so once it is added.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct BehaviourListNode;
struct GUIStateBlock;

struct KavexGUIHooks
{
    // Runs OnGUI for the display with the behaviour's block of control IDs
    // (made on first use); answers whether the event was used.
    bool (*callOnGUI)(int32_t display, GUIStateBlock*& block, int32_t layoutType, int32_t skinMode, ScriptingMethodPtr method,
                      int32_t instanceID) = nullptr;
    void (*registerBehaviour)(BehaviourListNode& node) = nullptr;
    // The display bit mask of the class's OnGUI.
    uint32_t (*getTargetDisplays)(ScriptingClassPtr klass) = nullptr;
    void (*destroyBlock)(GUIStateBlock* block) = nullptr;
};

// Null removes the hooks.
void SetKavexGUIHooks(const KavexGUIHooks* hooks);
const KavexGUIHooks* GetKavexGUIHooks();
