#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "artifacts/iOS/codegenerator/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

int EngineGetSelectedRenderingAPI()
{
    return ShellSelectedRenderingAPI();
}

void EngineDisplaysChanged()
{
    EnginePublishDisplayList();
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (core && core->Display_FireDisplaysUpdated)
        ScriptingInvocation(core->Display_FireDisplaysUpdated).Invoke();
}
