#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"

bool StartScriptingRuntime(const char* dataFolder)
{
    core::string managed(dataFolder ? dataFolder : "Data");
    managed += "/Managed";
    // The runtime reads the folder for both its configuration and its data.
    const char* const arguments[] = {managed.c_str()};
    if (InitializeScriptingRoot(managed.c_str(), managed.c_str(), 1, arguments))
        return true;
    ConsolePrintf("   %s\n", "KAVEX initialization failed");
    ExitProcess(1);
    return false;
}
