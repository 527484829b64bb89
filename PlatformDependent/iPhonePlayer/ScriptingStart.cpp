#include "PlatformDependent/iPhonePlayer/ScriptingStart.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Runtime/Utilities/PathNameUtility.h"

bool StartScriptingRuntime(const char* dataFolder)
{
    const core::string managed = AppendPathName(core::string(dataFolder && dataFolder[0] ? dataFolder : "Data"), "Managed");
    // The runtime reads the folder for both its configuration and its data.
    const char* const arguments[] = {""};
    return InitializeScriptingRoot(managed.c_str(), managed.c_str(), 1, arguments);
}
