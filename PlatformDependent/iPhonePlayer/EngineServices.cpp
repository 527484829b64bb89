#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "Runtime/Misc/Player.h"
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

bool EngineUseCustomAppBackgroundBehavior()
{
    PlayerSettingsForPlatform settings;
    return GetPlayerServices().getPlayerSettings(settings) && settings.iosUseCustomAppBackgroundBehavior;
}
