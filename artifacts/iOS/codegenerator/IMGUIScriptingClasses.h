#pragma once
// The managed classes and methods that the engine code of the immediate-mode GUI module calls, one
// slot each in this order, resolved in "QuarnEngine.IMGUIModule.dll" once per scripting domain.
// Read slots through GetIMGUIScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_IMGUI_SCRIPTING_CLASSES(X) \
    X(Event_Internal_MakeMasterEventCurrent, Method, "QuarnEngine", "Event", "Internal_MakeMasterEventCurrent") \
    X(GUI_CallWindowDelegate, Method, "QuarnEngine", "GUI", "CallWindowDelegate") \
    X(GUIContent, QuietClass, "QuarnEngine", "GUIContent", "") \
    X(GUISkin, Class, "QuarnEngine", "GUISkin", "") \
    X(GUIStyle, Class, "QuarnEngine", "GUIStyle", "") \
    X(GUITargetAttribute_GetGUITargetAttrValue, Method, "QuarnEngine", "GUITargetAttribute", "GetGUITargetAttrValue") \
    X(GUIUtility_EndContainerGUIFromException, Method, "QuarnEngine", "GUIUtility", "EndContainerGUIFromException") \
    X(GUIUtility_EndGUIFromException, Method, "QuarnEngine", "GUIUtility", "EndGUIFromException") \
    X(GUIUtility_ProcessEvent, Method, "QuarnEngine", "GUIUtility", "ProcessEvent") \
    X(GUIUtility_BeginGUI, Method, "QuarnEngine", "GUIUtility", "BeginGUI") \
    X(GUIUtility_EndGUI, Method, "QuarnEngine", "GUIUtility", "EndGUI") \
    X(GUIUtility_MarkGUIChanged, Method, "QuarnEngine", "GUIUtility", "MarkGUIChanged") \
    X(GUIUtility_RemoveCapture, Method, "QuarnEngine", "GUIUtility", "RemoveCapture") \
    X(GUIUtility_TakeCapture, Method, "QuarnEngine", "GUIUtility", "TakeCapture")

struct IMGUIScriptingClasses
{
    QUARN_IMGUI_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(IMGUI)

// Invokers: slot, target, result, parameters, arguments. Each takes a last
// exception out-parameter: given, the exception lands there unlogged; null,
// it is logged. A null slot makes no call and gives the empty result.
#define QUARN_IMGUI_SCRIPTING_INVOKERS(X) \
    X(Event_Internal_MakeMasterEventCurrent, Static, None, (int32_t displayIndex), (displayIndex)) \
    X(GUI_CallWindowDelegate, Static, None, (ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin, int32_t forceRect, float width, float height, ScriptingObjectPtr style), (callback, id, instanceID, skin, forceRect, width, height, style)) \
    X(GUITargetAttribute_GetGUITargetAttrValue, Static, Int, (ScriptingObjectPtr klass, const char* methodName), (klass, methodName)) \
    X(GUIUtility_EndGUIFromException, Static, Bool, (ScriptingObjectPtr thrown), (thrown)) \
    X(GUIUtility_BeginGUI, Static, None, (int32_t skinMode, int32_t instanceID, int32_t useGUILayout), (skinMode, instanceID, useGUILayout)) \
    X(GUIUtility_EndGUI, Static, None, (int32_t layoutType), (layoutType)) \
    X(GUIUtility_MarkGUIChanged, Static, None, (), ()) \
    X(GUIUtility_RemoveCapture, Static, None, (), ()) \
    X(GUIUtility_TakeCapture, Static, None, (), ())

namespace IMGUIScriptingInvokers
{
QUARN_IMGUI_SCRIPTING_INVOKERS(QUARN_DECLARE_SCRIPTING_INVOKER)
}
