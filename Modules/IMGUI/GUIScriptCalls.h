#pragma once
// The managed GUI methods the native GUI calls back: capture, change marks,
// the brackets around one behaviour's OnGUI and the display mask of a
// script class. The layer that knows the managed classes fills the table;
// a null entry makes no call. Exceptions are dropped by the callers except
// where a call hands one back.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace IMGUI
{
struct GUIScriptCalls
{
    void (*makeMasterEventCurrent)(int32_t displayIndex) = nullptr;
    // The display bit mask of the class's method; -1 without the attribute.
    // A thrown exception is stored in *exception.
    int32_t (*getGUITargetAttrValue)(ScriptingClassPtr klass, const char* methodName, ScriptingObjectPtr* exception) = nullptr;
    // Whether the exception was the GUI's own exit.
    bool (*endGUIFromException)(ScriptingObjectPtr exception) = nullptr;
    void (*beginGUI)(int32_t skinMode, int32_t instanceID, int32_t layoutType) = nullptr;
    void (*endGUI)(int32_t layoutType) = nullptr;
    void (*markGUIChanged)() = nullptr;
    void (*takeCapture)() = nullptr;
    void (*removeCapture)() = nullptr;
    // The legacy mouse events learn that the GUI lies under the mouse.
    void (*setMouseMoved)() = nullptr;
};

// Null restores the empty table.
void SetGUIScriptCalls(const GUIScriptCalls* calls);
const GUIScriptCalls& GetGUIScriptCalls();
} // namespace IMGUI
