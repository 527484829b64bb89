// The immediate-mode GUI's managed calls, through the IMGUI class table's
// invokers: installed into the module's seam at start-up, removed at
// shut-down. Each call drops its exception except where the GUI asks for it.
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "artifacts/iOS/codegenerator/IMGUIScriptingClasses.h"
#include "Runtime/Input/InputLegacyScriptingClasses.h"

namespace
{
// Passing a local exception variable is what keeps a failure silent: with null instead, the
// invoker would log it.
void CallMakeMasterEventCurrent(int32_t displayIndex)
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::Event_Internal_MakeMasterEventCurrent(displayIndex, &dropped);
}

// The managed method takes a type object, so the class is converted first. The caller's exception
// pointer goes straight through: null here means that an exception is logged.
int32_t CallGetGUITargetAttrValue(ScriptingClassPtr klass, const char* methodName, ScriptingObjectPtr* exception)
{
    return IMGUIScriptingInvokers::GUITargetAttribute_GetGUITargetAttrValue(Scripting::ClassToSystemType(klass), methodName, exception);
}

// Also returns false when the method's slot is null, since no call is made then.
bool CallEndGUIFromException(ScriptingObjectPtr thrown)
{
    ScriptingExceptionPtr dropped = nullptr;
    return IMGUIScriptingInvokers::GUIUtility_EndGUIFromException(thrown, &dropped);
}

// The third value is matched by position and reaches the invoker's useGUILayout parameter.
void CallBeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutType)
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::GUIUtility_BeginGUI(skinMode, instanceID, layoutType, &dropped);
}

void CallEndGUI(int32_t layoutType)
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::GUIUtility_EndGUI(layoutType, &dropped);
}

void CallMarkGUIChanged()
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::GUIUtility_MarkGUIChanged(&dropped);
}

void CallTakeCapture()
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::GUIUtility_TakeCapture(&dropped);
}

void CallRemoveCapture()
{
    ScriptingExceptionPtr dropped = nullptr;
    IMGUIScriptingInvokers::GUIUtility_RemoveCapture(&dropped);
}

// Unlike its neighbours, this goes through the InputLegacy table, so it depends on that module's
// record and not on the IMGUI one.
void CallSetMouseMoved()
{
    ScriptingExceptionPtr dropped = nullptr;
    InputLegacyScriptingInvokers::SendMouseEvents_SetMouseMoved(&dropped);
}

// The unused pointer parameter is there to fit the start-up callback's signature. No managed
// lookup happens here; the tables are first touched when a call is made.
void InstallIMGUIScriptCalls(void*)
{
    IMGUI::GUIScriptCalls calls;
    calls.makeMasterEventCurrent = &CallMakeMasterEventCurrent;
    calls.getGUITargetAttrValue = &CallGetGUITargetAttrValue;
    calls.endGUIFromException = &CallEndGUIFromException;
    calls.beginGUI = &CallBeginGUI;
    calls.endGUI = &CallEndGUI;
    calls.markGUIChanged = &CallMarkGUIChanged;
    calls.takeCapture = &CallTakeCapture;
    calls.removeCapture = &CallRemoveCapture;
    calls.setMouseMoved = &CallSetMouseMoved;
    IMGUI::SetGUIScriptCalls(&calls);
}

void RemoveIMGUIScriptCalls(void*)
{
    IMGUI::SetGUIScriptCalls(nullptr);
}
} // namespace

// Constructing this static object registers the install and remove pair, so nothing has to call
// either function by name.
static StaticInitCleanupEntry gIMGUIScriptCallsStaticInit(&InstallIMGUIScriptCalls, &RemoveIMGUIScriptCalls, 0);
