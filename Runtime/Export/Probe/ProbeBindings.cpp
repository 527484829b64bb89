// The native side of "QuarnProbe.dll", the script class of the player's
// end-to-end tests: a line on the console naming the script's game object,
// and a quit request as scripts make one.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void ProbeWriteLine(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    const GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    const core::string line = Scripting::ScriptingStringToCoreString(text);
    ConsolePrintf("probe %s: %s\n", gameObject ? gameObject->GetName() : "?", line.c_str());
}

void ProbeQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit(0);
}

void RegisterProbeInternalCalls(void*)
{
    RegisterInternalCall("QuarnProbe.Probe::WriteLine", reinterpret_cast<const void*>(&ProbeWriteLine));
    RegisterInternalCall("QuarnProbe.Probe::Quit", reinterpret_cast<const void*>(&ProbeQuit));
}
} // namespace

static StaticInitCleanupEntry gProbeBindingsStaticInit(&RegisterProbeInternalCalls, nullptr, 0);
